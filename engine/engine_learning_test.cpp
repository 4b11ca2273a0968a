// Learning: shrinking, degenerate neurons, commits and their limits.
#include "engine/engine_test_support.h"

namespace oculon::engine::testing {
namespace {

class LearningTest : public EngineTest {
 protected:
  void SetUp() override { init(); }
};

TEST_F(LearningTest, FirstLessonCommitsNeuron0WithTheMaximumField) {
  e.write(REG_GLOBAL_CONTEXT, 9);
  teach(filled(4), 5);
  EXPECT_EQ(committed(), 1);
  NeuronContent n = readNeuron(0);
  EXPECT_EQ(n.identifier, 1);
  EXPECT_EQ(n.context, 9);
  EXPECT_EQ(n.field, 0x4000);
  EXPECT_EQ(n.category, 5);
  EXPECT_EQ(n.components[255], 4);
}

TEST_F(LearningTest, MaximumBelowMinimumCommitsADegenerateNeuron) {
  e.write(REG_MAX_INFLUENCE_FIELD, 1);
  teach(filled(4), 5);
  NeuronContent n = readNeuron(0);
  EXPECT_EQ(n.category, 0x8005);
  EXPECT_EQ(n.field, 2);
}

TEST_F(LearningTest, SameVectorSameCategoryCommitsOnce) {
  teach(filled(4), 5);
  teach(filled(4), 5);
  EXPECT_EQ(committed(), 1);
}

TEST_F(LearningTest, ConflictingLessonMakesBothNeuronsDegenerate) {
  teach(filled(4), 5);
  teach(filled(4), 9);
  EXPECT_EQ(committed(), 2);
  NeuronContent n0 = readNeuron(0), n1 = readNeuron(1);
  EXPECT_EQ(n0.category, 0x8005);
  EXPECT_EQ(n0.field, 2);
  EXPECT_EQ(n1.category, 0x8009);
  EXPECT_EQ(n1.field, 2);
  EXPECT_EQ(n1.identifier, 2);
  broadcast(filled(4));
  EXPECT_EQ(e.read(REG_STATUS) & (STATUS_UNCERTAIN | STATUS_IDENTIFIED), STATUS_UNCERTAIN);
  EXPECT_EQ(e.read(REG_CATEGORY), 0x8005);
}

TEST_F(LearningTest, NewNeuronFieldIsTheDistanceToTheNearestNeuronOfAnyCategory) {
  teach(filled(0), 1);
  teach(filled(100), 2);  // 25600 is beyond neuron 0's field: nothing fires
  EXPECT_EQ(readNeuron(1).field, 0x4000) << "bounded by the maximum";
  e.write(REG_MAX_INFLUENCE_FIELD, 0xFFFF);
  teach(filled(10), 3);  // neuron 0 fires at 2560 and shrinks; neuron 1 (23040) does not fire
  EXPECT_EQ(readNeuron(0).field, 2560);
  EXPECT_EQ(readNeuron(1).field, 0x4000) << "neuron 1 did not fire";
  EXPECT_EQ(readNeuron(2).field, 2560);
  EXPECT_EQ(readNeuron(2).category, 3);
}

TEST_F(LearningTest, CategoryZeroOnlyShrinks) {
  teach(filled(0), 1);
  teach(filled(0), 2);   // now neurons 0 (0x8001) and 1 (0x8002)
  broadcast(filled(1));  // distance 256 is beyond both fields of 2
  teach(filled(1), 7);   // neuron 2, field 256 (nearest neuron)
  broadcast(filled(1));
  e.write(REG_CATEGORY, 0);
  EXPECT_EQ(committed(), 3);
  NeuronContent n = readNeuron(2);
  EXPECT_EQ(n.category, 0x8007) << "shrunk to distance 0, below the minimum";
  EXPECT_EQ(n.field, 2);
}

TEST_F(LearningTest, ShrinkClearsTheFiredFlagSoASecondLessonCommits) {
  teach(filled(0), 1);
  broadcast(filled(1));      // neuron 0 fires at 256
  e.write(REG_CATEGORY, 2);  // shrinks it to 256 and commits neuron 1
  EXPECT_EQ(committed(), 2);
  EXPECT_EQ(readNeuron(0).field, 256);
  EXPECT_EQ(readNeuron(1).field, 256);
  // Learning the same evaluation again: neuron 0 no longer fired, so neuron 2
  // is committed; neuron 1's accumulator was cleared when the vector began,
  // so the nearest distance is 0 and the new neuron is degenerate.
  e.write(REG_CATEGORY, 2);
  EXPECT_EQ(committed(), 3);
  EXPECT_EQ(readNeuron(2).category, 0x8002);
  EXPECT_EQ(readNeuron(2).field, 2);
}

TEST_F(LearningTest, NearestNeighbourModeWidensOtherCategoriesAndStopsOnOwn) {
  teach(filled(0), 1);
  e.write(REG_MIN_INFLUENCE_FIELD, 1);
  e.write(REG_STATUS, STATUS_KNN);
  teach(filled(200), 2);  // neuron 0 fires at 51200 in KNN mode: field widens
  EXPECT_EQ(readNeuron(0).field, 51200);
  EXPECT_EQ(readNeuron(1).field, 0x4000);
  teach(filled(150), 2);  // neuron 1 (category 2) is in context: no commit
  EXPECT_EQ(committed(), 2);
}

TEST_F(LearningTest, OutOfContextNeuronsNeitherFireNorBoundTheNewField) {
  teach(filled(0), 1);
  e.write(REG_GLOBAL_CONTEXT, 2);
  teach(filled(1), 1);
  NeuronContent n = readNeuron(1);
  EXPECT_EQ(n.context, 2);
  EXPECT_EQ(n.field, 0x4000);
}

TEST_F(LearningTest, NothingIsCommittedOnceTheLastNeuronIsCommitted) {
  writeNeuron(2047, filled(0), 3);
  teach(filled(50), 4);
  EXPECT_EQ(committed(), 0);
  EXPECT_EQ(readNeuron(0).category, 0);

  e.write(REG_COMMITTED, 0);
  e.write(REG_FILL_CATEGORY, 6);
  teach(filled(50), 4);
  EXPECT_EQ(committed(), 2048);
}

TEST_F(LearningTest, CommittingBeforeAGapJoinsTheNeuronsBehindIt) {
  writeNeuron(1, filled(200), 9, 0x4000);
  EXPECT_EQ(committed(), 0);
  broadcast(filled(200));
  EXPECT_EQ(e.read(REG_DISTANCE), 0xFFFF) << "neuron 1 is behind the gap";
  e.write(REG_CATEGORY, 4);
  EXPECT_EQ(committed(), 2);
  broadcast(filled(200));
  EXPECT_EQ(e.read(REG_CATEGORY), 4);
  EXPECT_EQ(e.read(REG_CATEGORY), 9);
}

TEST_F(LearningTest, CategoryWithBit15IsStoredAsGiven) {
  teach(filled(3), 0x8003);
  EXPECT_EQ(readNeuron(0).category, 0x8003);
  EXPECT_EQ(readNeuron(0).field, 0x4000);
}

}  // namespace
}  // namespace oculon::engine::testing
