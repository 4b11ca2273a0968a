// Distances, firing, result flags and the best-match read-out.
#include "engine/engine_test_support.h"

namespace oculon::engine::testing {
namespace {

class RecognitionTest : public EngineTest {
 protected:
  void SetUp() override { init(); }
};

// No neuron is committed, so every read-out answers 0xFFFF. The new vector's clearing fills entry
// 0 even at count 0, so the identifier a take reports from entry 0 is 0xFFFF rather than the
// storage's zero.
TEST_F(RecognitionTest, EmptyStoreRecognisesNothing) {
  e.write(REG_AUX_STATUS, 0x00FF);
  broadcast(filled(3));
  EXPECT_EQ(e.read(REG_STATUS) & (STATUS_IDENTIFIED | STATUS_UNCERTAIN), 0);
  EXPECT_EQ(e.read(REG_AUX_STATUS), 0x00F3) << "bits 2 and 3 follow the status";
  EXPECT_EQ(e.read(REG_DISTANCE), 0xFFFF);
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(e.recognise(filled(3).data(), 256), 0xFFFF);
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 0xFFFF);
  EXPECT_EQ(e.read(REG_LAST_CATEGORY), 0xFFFF);
  EXPECT_EQ(e.read(REG_NEURON_ID), 0xFFFF);
}

TEST_F(RecognitionTest, SumAndLargestDifferenceNorms) {
  writeNeuron(0, filled(0), 1, 0xFFFF, 1);
  writeNeuron(1, filled(0), 2, 0xFFFF, 0x81);
  // Sum norm under context 1: only neuron 0.
  EXPECT_EQ(e.recognise(filled(255).data(), 256), 1);
  // 256 differences of 255 sum to 65280, which is under 65536, so nothing wraps here.
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 65280);
  // Largest difference under context 0x81: only neuron 1.
  e.write(REG_GLOBAL_CONTEXT, 0x81);
  EXPECT_EQ(e.recognise(filled(255).data(), 256), 2);
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 255);
}

TEST_F(RecognitionTest, SumNormWrapsModulo65536) {
  Vector v = filled(0);
  v[0] = 0xFFFF;
  v[1] = 0x0003;  // 65535 + 3 wraps to 2
  writeNeuron(0, filled(0), 1, 100);
  e.write(REG_STATUS, STATUS_KNN);
  e.recognise(v.data(), 256);
  // |0xFFFF − 0| + |3 − 0| = 65538, which leaves 2 modulo 65536. KNN mode makes the neuron fire
  // whatever its field, so this distance reaches the read-out.
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 2);
}

TEST_F(RecognitionTest, GlobalContextSelectsWhichNeuronsTakePart) {
  writeNeuron(0, filled(0), 1, 0xFFFF, 1);
  writeNeuron(1, filled(0), 2, 0xFFFF, 5);
  writeNeuron(2, filled(0), 3, 0xFFFF, 0x85);
  struct Case {
    uint16_t context;
    std::vector<uint16_t> categories;
    uint16_t distance;
  };
  // Context 0 admits every neuron, and in these cases any other context admits only neurons with
  // that exact context word; 7 matches none. The sum norm gives 256 × 10 = 2560; the largest
  // difference is 10.
  const Case cases[] = {
      {0, {1, 2, 3}, 2560},  // every neuron, sum norm
      {5, {2}, 2560},
      {0x85, {3}, 10},  // largest difference
      {7, {}, 0xFFFF},
  };
  for (const Case& c : cases) {
    e.write(REG_GLOBAL_CONTEXT, c.context);
    broadcast(filled(10));
    EXPECT_EQ(e.read(REG_DISTANCE), c.distance) << "context " << c.context;
    // All entries tie on distance, so categories come out smallest word first (1, 2, 3); the next
    // read finds the list exhausted.
    for (uint16_t cat : c.categories) EXPECT_EQ(e.read(REG_CATEGORY), cat) << "context " << c.context;
    EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF) << "context " << c.context;
  }
}

// Neuron 0's field is 256. A vector one away in every component is exactly 256 away, and zeroing
// one component brings it to 255, just inside.
TEST_F(RecognitionTest, FiresOnlyStrictlyInsideTheInfluenceField) {
  writeNeuron(0, filled(0), 4, 256);
  broadcast(filled(1));  // distance 256: not below 256
  EXPECT_EQ(e.read(REG_STATUS) & STATUS_IDENTIFIED, 0);
  Vector v = filled(1);
  v[0] = 0;  // distance 255
  broadcast(v);
  EXPECT_EQ(e.read(REG_STATUS) & STATUS_IDENTIFIED, STATUS_IDENTIFIED);
}

TEST_F(RecognitionTest, NearestNeighbourModeFiresWhateverTheField) {
  writeNeuron(0, filled(100), 6, 1);
  e.write(REG_STATUS, STATUS_KNN);
  EXPECT_EQ(e.recognise(filled(0).data(), 256), 6);
  // Field 1 is far below 100 × 256 = 25600, yet in KNN mode the neuron fires and its distance is
  // recorded.
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 25600);
}

TEST_F(RecognitionTest, UncertainOnceTwoCategoriesFireAndStaysSo) {
  writeNeuron(0, filled(0), 7);
  writeNeuron(1, filled(0), 3);
  writeNeuron(2, filled(0), 7);  // agrees with the first again
  e.write(REG_AUX_STATUS, 0xFF00);
  // All three fire at distance 256, inside the default field 0x4000. Neuron 1's 3 differs from
  // entry 0's 7, so the result is uncertain, and the aux word keeps its written high byte beside
  // the uncertain bit.
  broadcast(filled(1));
  EXPECT_EQ(e.read(REG_STATUS), STATUS_UNCERTAIN);
  EXPECT_EQ(e.read(REG_AUX_STATUS), 0xFF00 | STATUS_UNCERTAIN);
}

TEST_F(RecognitionTest, BestMatchTieBreaksOnCategoryWordThenNeuronOrder) {
  writeNeuron(0, filled(9), 7);
  writeNeuron(1, filled(0), 7);
  writeNeuron(2, filled(0), 3);
  writeNeuron(3, filled(0), 3);
  writeNeuron(4, filled(0), 0x8001);  // degenerate: compared as the whole word
  broadcast(filled(0));
  // Neuron 0 is 9 × 256 = 2304 away and the rest are 0 away. At distance 0 the words sort 3, 3, 7,
  // 0x8001, with the two 3s in list order. Identifiers are neuron index + 1, so neuron 0's 7 (id
  // 1) comes last.
  const std::pair<uint16_t, uint16_t> expected[] = {{3, 3}, {3, 4}, {7, 2}, {0x8001, 5}, {7, 1}};
  for (auto [category, id] : expected) {
    EXPECT_EQ(e.read(REG_CATEGORY), category);
    EXPECT_EQ(e.read(REG_NEURON_ID), id);
  }
  EXPECT_EQ(e.read(REG_DISTANCE), 0xFFFF);
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(e.read(REG_NEURON_ID), 1) << "exhausted: the first firing neuron's identifier";
}

TEST_F(RecognitionTest, DistanceReadGivesTheEntryAboutToBeTaken) {
  writeNeuron(0, filled(4), 1);
  writeNeuron(1, filled(2), 2);
  broadcast(filled(0));
  // Neuron 1 at 2 × 256 = 512 is nearer than neuron 0 at 4 × 256 = 1024. A distance read only
  // peeks at the smallest key, while a category read takes it.
  EXPECT_EQ(e.read(REG_DISTANCE), 512);
  EXPECT_EQ(e.read(REG_DISTANCE), 512) << "reading the distance takes nothing";
  EXPECT_EQ(e.read(REG_CATEGORY), 2);
  EXPECT_EQ(e.read(REG_DISTANCE), 1024);
  EXPECT_EQ(e.read(REG_CATEGORY), 1);
}

TEST_F(RecognitionTest, NearestEntriesOfCategoryFFFFBlockFartherOnes) {
  // Category word 0xFFFF can never be chosen; the take then marks entry 0
  // and answers 0xFFFF although a farther entry remains.
  writeNeuron(0, filled(1), 2);
  // Neuron 1 fires at distance 0 with word 0xFFFF, and neuron 0 at 256 with category 2. The best
  // key's word is 0xFFFF, so entry 0 (neuron 0, first in list order) is marked instead, erasing
  // the only entry that could be taken.
  writeNeuron(1, filled(0), 0xFFFF);
  broadcast(filled(0));
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(e.read(REG_NEURON_ID), 1) << "entry 0 was taken instead";
  EXPECT_EQ(e.read(REG_DISTANCE), 0) << "the blocking entry stays";
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
}

TEST_F(RecognitionTest, NewVectorEmptiesEveryEntryOfTheFiringList) {
  e.write(REG_CATEGORY, 9);       // neuron 0: zeros, category 9
  e.write(REG_CATEGORY, 0xFFFF);  // neuron 1: zeros, category 0xFFFF
  const uint16_t two[] = {1, 1};
  ASSERT_EQ(e.recognise(two, 2), 9);
  // clearEntries empties the first count entries, here both. Before that, entry 1 still held
  // neuron 1, untaken because its 0xFFFF word sorted after 9.
  e.write(REG_COMPONENT, 1);  // a new vector starts; the count stays until its last component
  EXPECT_EQ(e.read(REG_DISTANCE), 0xFFFF) << "entry 1 still holds the previous vector";
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  // The failed take marks entry 0, whose identifier the clearing set to 0xFFFF.
  EXPECT_EQ(e.read(REG_NEURON_ID), 0xFFFF);
}

TEST_F(RecognitionTest, TakeOnAListNeverFilledMarksEntry0) {
  // At load the list holds zeros: entry 0's identifier is 0.
  fresh();
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(e.read(REG_NEURON_ID), 0);
}

TEST_F(RecognitionTest, OneComponentVectorAddsToThePreviousAccumulators) {
  writeNeuron(0, filled(0), 5, 0xFFFF);
  e.recognise(filled(2).data(), 256);
  ASSERT_EQ(e.read(REG_LAST_DISTANCE), 512);
  const uint16_t one = 3;
  e.recognise(&one, 1);  // broadcast at index 0 as the last component
  // The accumulator is not cleared: 512 plus |3 − 0| gives 515, and a count of 0 adds the same 3
  // again to give 518.
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 515);
  e.recognise(&one, 0);
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 518);
}

TEST_F(RecognitionTest, CountAbove256BroadcastsOnly256) {
  writeNeuron(0, filled(0), 5, 0xFFFF);
  Vector v = filled(1, 300);
  EXPECT_EQ(e.recognise(v.data(), 300), 5);
  // Each of 256 components differs by 1, giving 256 rather than 300, since components past 256 are
  // not sent.
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 256);
}

TEST_F(RecognitionTest, RecogniseStartsAtAComponentIndexLeftElsewhere) {
  // With the index at 250, components land at 250..255 and wrap; the vector
  // starts (and the accumulators clear) only when the index passes 0.
  writeNeuron(0, filled(0), 5, 0xFFFF);
  // A distance write sets the component index, here to 250.
  e.write(REG_DISTANCE, 250);
  Vector v = filled(1);
  e.recognise(v.data(), 256);
  // Six components land at 250..255 and are lost when the index passes 0 and the accumulators
  // clear. The remaining 250 differences of 1 give 250.
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 250);
}

TEST_F(RecognitionTest, ReadyNeuronReceivesTheBroadcastAndFullStoreKeepsNothing) {
  writeNeuron(0, filled(0), 5);
  Vector v(kComponents);
  for (int k = 0; k < kComponents; ++k) v[k] = static_cast<uint16_t>(k);
  // Neuron 1, the first uncommitted neuron, takes each broadcast component while its category
  // stays 0.
  e.recognise(v.data(), 256);
  NeuronContent ready = readNeuron(1);
  EXPECT_EQ(ready.category, 0);
  for (int k = 0; k < kComponents; ++k) ASSERT_EQ(ready.components[k], k);

  e.write(REG_FILL_CATEGORY, 5);
  // Filling every category with 5 commits the whole store, so no neuron is left free to take the
  // 77s.
  e.recognise(filled(77).data(), 256);
  for (int n : {0, 1, 2047}) EXPECT_NE(readNeuron(n).components[0], 77) << n;
}

TEST_F(RecognitionTest, SaveRestoreModeRoutesComponentsIntoThePointerNeuron) {
  e.write(REG_STATUS, STATUS_SAVE_RESTORE);
  e.write(REG_RESET_POINTER, 0);
  Vector v = filled(9, 3);
  // In save-and-restore mode the components go into the pointer neuron instead of being compared,
  // so recognise answers 0xFFFF.
  EXPECT_EQ(e.recognise(v.data(), 3), 0xFFFF);
  NeuronContent n = readNeuron(0);
  EXPECT_EQ(n.components[0], 9);
  EXPECT_EQ(n.components[1], 9);
  EXPECT_EQ(n.components[2], 0) << "the last component is ignored in S-R mode";
}

}  // namespace
}  // namespace oculon::engine::testing
