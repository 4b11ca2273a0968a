// Checks the reference chip against the register table's own examples, so
// that the judge of the library is itself held to the text.
#include <gtest/gtest.h>

#include <vector>

#include "reference/reference_library.h"

namespace oculon::reference {
namespace {

std::vector<uint16_t> constantVector(uint16_t value) { return std::vector<uint16_t>(256, value); }

class ReferenceChipTest : public ::testing::Test {
 protected:
  void SetUp() override { lib.NX_Init(); }

  void enterSaveRestore() { lib.NX_Write(REG_STATUS, STATUS_SAVE_RESTORE); }
  void teach(const std::vector<uint16_t>& vector, uint16_t category) {
    lib.NX_RecoVector(vector.data(), static_cast<uint16_t>(vector.size()));
    lib.NX_Write(REG_CATEGORY, category);
  }

  ReferenceLibrary lib;
};

// Before NX_Init the engine is absent: writes return 2048 and store nothing, and reads give the
// power-on zeros. Only NX_Init's reset brings the maximum field to 16384 and the region's left
// edge to 200, and after it writes return 0.
TEST(ReferenceChipBeforeInit, WritesAreIgnoredAndReturn2048) {
  ReferenceLibrary lib;
  EXPECT_EQ(lib.NX_Write(REG_RESET_POINTER, 0), 2048);
  EXPECT_EQ(lib.NX_Write(REG_MAX_INFLUENCE_FIELD, 77), 2048);
  EXPECT_EQ(lib.NX_Read(REG_MAX_INFLUENCE_FIELD), 0);
  EXPECT_EQ(lib.NX_Read(REG_GLOBAL_CONTEXT), 0);
  EXPECT_EQ(lib.NX_Init(), 2048);
  EXPECT_EQ(lib.NX_Read(REG_MAX_INFLUENCE_FIELD), 16384);
  EXPECT_EQ(lib.NX_Read(REG_ROI_LEFT), 200);
  EXPECT_EQ(lib.NX_Write(REG_RESET_POINTER, 0), 0);
}

// A write to register 3 sets the component index. A value past 255 does not wrap modulo 256: it
// starts the next vector at component 0, as 256, 300 and 0xFFFF all show.
TEST_F(ReferenceChipTest, ComponentIndexWriteOutsideTheVectorStartsAtZero) {
  const struct {
    uint16_t written;
    uint16_t index;
  } cases[] = {{0, 0}, {254, 254}, {255, 255}, {256, 0}, {300, 0}, {0xFFFF, 0}};
  for (const auto& c : cases) {
    lib.NX_Write(REG_DISTANCE, c.written);
    EXPECT_EQ(lib.chip().componentIndex(), c.index) << c.written;
  }
}

// Write-only, reserved and out-of-table registers all read 0xFFFF, whether or not save-restore
// mode is on.
TEST_F(ReferenceChipTest, RegistersWithoutReadingReadNoneInBothModes) {
  for (uint16_t status : {uint16_t{0}, STATUS_SAVE_RESTORE}) {
    lib.NX_Write(REG_STATUS, status);
    for (uint16_t reg : {2, 8, 9, 12, 14, 16, 23, 27, 31, 32, 0x8000, 0xFFFF})
      EXPECT_EQ(lib.NX_Read(reg), 0xFFFF) << "register " << reg << " status " << status;
  }
}

// The value 18 comes from NX_Read itself. The chip treats register 64 as unknown, and a write to
// it is ignored and returns the neuron count.
TEST_F(ReferenceChipTest, IdentityIsAnsweredOnlyByTheEntryPoint) {
  EXPECT_EQ(lib.NX_Read(REG_IDENTITY), 18);
  EXPECT_EQ(lib.chip().read(REG_IDENTITY), 0xFFFF);
  EXPECT_EQ(lib.NX_Write(REG_IDENTITY, 5), 2048);
  EXPECT_EQ(lib.NX_Read(REG_IDENTITY), 18);
}

// 0x0030 is save-restore (0x0010) together with nearest-neighbour (0x0020); setting one must not
// drop the other.
TEST_F(ReferenceChipTest, StatusKeepsSaveRestoreAndNearestNeighbourTogether) {
  lib.NX_Write(REG_STATUS, 0x0030);
  EXPECT_EQ(lib.NX_Read(REG_STATUS), 0x0030);
}

// After 256 writes the component index wraps from 255 back to 0, and reads of register 1 step it
// the same way. So the values 1, 4, ..., 766 come back in order and leave the index at 0.
TEST_F(ReferenceChipTest, SaveRestoreComponentReadsWrapTheIndex) {
  enterSaveRestore();
  for (uint16_t k = 0; k < 256; ++k) lib.NX_Write(REG_COMPONENT, static_cast<uint16_t>(3 * k + 1));
  EXPECT_EQ(lib.chip().componentIndex(), 0);
  lib.NX_Write(REG_RESET_POINTER, 0);
  for (uint16_t k = 0; k < 256; ++k) EXPECT_EQ(lib.NX_Read(REG_COMPONENT), 3 * k + 1);
  EXPECT_EQ(lib.chip().componentIndex(), 0);
}

// Filling category 5 commits all 2048 neurons. In save-restore mode each read of register 4
// returns the pointer neuron's category and moves the pointer on. The pointer stops at 2048, where
// every per-neuron register reads 0xFFFF without moving it.
TEST_F(ReferenceChipTest, NeuronPointerNeverPasses2048) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  enterSaveRestore();
  lib.NX_Write(REG_RESET_POINTER, 0);
  for (int n = 0; n < 2048; ++n) ASSERT_EQ(lib.NX_Read(REG_CATEGORY), 5) << n;
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(lib.chip().neuronPointer(), 2048);
  for (uint16_t reg : {REG_NEURON_CONTEXT, REG_COMPONENT, REG_INFLUENCE_FIELD, REG_NEURON_ID})
    EXPECT_EQ(lib.NX_Read(reg), 0xFFFF) << reg;
  EXPECT_EQ(lib.chip().neuronPointer(), 2048);
}

TEST_F(ReferenceChipTest, SaveRestoreReadsPastTheLastNeuronStillStepTheIndex) {
  // Only their neuron access is skipped: that is why a read of register 4
  // there needs the pointer set back to 2048.
  enterSaveRestore();
  for (int n = 0; n < 2048; ++n) lib.NX_Read(REG_CATEGORY);
  ASSERT_EQ(lib.chip().neuronPointer(), 2048);
  // At pointer 2048 a component read returns no neuron data but still moves the index from 0 to 1,
  // and the following category read sets it back to 0.
  lib.NX_Read(REG_COMPONENT);
  EXPECT_EQ(lib.chip().componentIndex(), 1);
  lib.NX_Read(REG_CATEGORY);
  EXPECT_EQ(lib.chip().componentIndex(), 0);
  // Writes there change nothing at all.
  lib.NX_Write(REG_FILL_COMPONENT, 9);
  lib.NX_Write(REG_COMPONENT, 5);
  EXPECT_EQ(lib.chip().componentIndex(), 1);
}

// A write to register 15 frees every neuron and returns maximum field, minimum field, global
// context and status to 16384, 2, 1 and 0. The six region registers and register 28 keep what was
// written, for example 51 for register 17.
TEST_F(ReferenceChipTest, ForgetRestoresResetValuesAndKeepsRegionAndAuxStatus) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  lib.NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  lib.NX_Write(REG_MIN_INFLUENCE_FIELD, 9);
  lib.NX_Write(REG_GLOBAL_CONTEXT, 7);
  lib.NX_Write(REG_STATUS, 0x0030);
  for (uint16_t reg = REG_ROI_LEFT; reg <= REG_BLOCK_HEIGHT; ++reg) lib.NX_Write(reg, reg * 3);
  lib.NX_Write(REG_AUX_STATUS, 0x1234);

  lib.NX_Write(REG_COMMITTED, 0);

  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);
  EXPECT_EQ(lib.NX_Read(REG_MAX_INFLUENCE_FIELD), 16384);
  EXPECT_EQ(lib.NX_Read(REG_MIN_INFLUENCE_FIELD), 2);
  EXPECT_EQ(lib.NX_Read(REG_GLOBAL_CONTEXT), 1);
  EXPECT_EQ(lib.NX_Read(REG_STATUS), 0);
  for (uint16_t reg = REG_ROI_LEFT; reg <= REG_BLOCK_HEIGHT; ++reg) EXPECT_EQ(lib.NX_Read(reg), reg * 3);
  EXPECT_EQ(lib.NX_Read(REG_AUX_STATUS), 0x1234);
}

// A category fill sets every neuron's category, so any non-zero value commits all 2048 neurons and
// 0 frees them all.
TEST_F(ReferenceChipTest, CategoryFillCommitsOrFreesTheWholeStore) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 2048);
  lib.NX_Write(REG_FILL_CATEGORY, 0);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);
}

// With nothing committed nothing fires, so the status bits stay clear and every result register
// reads 0xFFFF. The category write that follows commits neuron 0. It gets identifier 1, context 1
// from the reset global context, the reset maximum field 0x4000 and the broadcast components.
TEST_F(ReferenceChipTest, EmptyStoreRecognisesNothingThenCommitsWithTheMaximumField) {
  const auto v = constantVector(40);
  EXPECT_EQ(lib.NX_RecoVector(v.data(), 256), 0xFFFF);
  EXPECT_EQ(lib.NX_Read(REG_STATUS) & (STATUS_UNCERTAIN | STATUS_IDENTIFIED), 0);
  EXPECT_EQ(lib.NX_Read(REG_DISTANCE), 0xFFFF);
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), 0xFFFF);
  EXPECT_EQ(lib.NX_Read(REG_LAST_CATEGORY), 0xFFFF);

  lib.NX_Write(REG_CATEGORY, 5);
  const Neuron n0 = lib.chip().neuron(0);
  EXPECT_EQ(n0.category, 5);
  EXPECT_EQ(n0.identifier, 1);
  EXPECT_EQ(n0.context, 1);
  EXPECT_EQ(n0.influenceField, 0x4000);
  EXPECT_EQ(n0.components[255], 40);
}

// The maximum field (1) is below the minimum (2). So the new neuron takes the minimum field and
// its category word gains 0x8000: 5 becomes 0x8005.
TEST_F(ReferenceChipTest, MaximumFieldBelowTheMinimumCommitsADegenerateNeuron) {
  lib.NX_Write(REG_MAX_INFLUENCE_FIELD, 1);
  teach(constantVector(40), 5);
  EXPECT_EQ(lib.chip().neuron(0).category, 0x8005);
  EXPECT_EQ(lib.chip().neuron(0).influenceField, 2);
}

// The second teach finds neuron 0 firing at distance 0 with the same category, so nothing new is
// committed.
TEST_F(ReferenceChipTest, TeachingTheSameVectorTwiceCommitsOnce) {
  teach(constantVector(9), 5);
  teach(constantVector(9), 5);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 1);
}

// Teaching 9 finds neuron 0 of category 5 at distance 0. Its field cannot shrink below the minimum
// 2, so it is marked degenerate, and the new neuron at the same point gets the same treatment.
// Recognition then returns the lower word, 0x8005, with the uncertain bit set and the identified
// bit clear.
TEST_F(ReferenceChipTest, AnotherCategoryAtDistanceZeroMakesBothNeuronsDegenerate) {
  const auto v = constantVector(9);
  teach(v, 5);
  teach(v, 9);
  EXPECT_EQ(lib.chip().neuron(0).category, 0x8005);
  EXPECT_EQ(lib.chip().neuron(0).influenceField, 2);
  EXPECT_EQ(lib.chip().neuron(1).category, 0x8009);
  EXPECT_EQ(lib.chip().neuron(1).influenceField, 2);

  EXPECT_EQ(lib.NX_RecoVector(v.data(), 256), 0x8005);
  EXPECT_EQ(lib.NX_Read(REG_STATUS) & (STATUS_UNCERTAIN | STATUS_IDENTIFIED), STATUS_UNCERTAIN);
}

// left and right lie 10 + 10 = 20 apart, so teaching right shrinks neuron 0's field to 20. The
// zero vector is 10 from each. The best match is category 3 (identifier 2) though it was committed
// later. The next category read gives 7 and the third finds the list exhausted, after which
// register 10 reads 1.
TEST_F(ReferenceChipTest, EqualDistancesAreTakenBySmallestCategoryThenNeuronOrder) {
  std::vector<uint16_t> left(256, 0), right(256, 0);
  left[0] = 10;
  right[1] = 10;
  teach(left, 7);
  teach(right, 3);
  // The first neuron was shrunk to 20; both lie at 10 from the zero vector.
  const auto zero = constantVector(0);
  EXPECT_EQ(lib.NX_RecoVector(zero.data(), 256), 3);
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 2);
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 7);
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 1);
}

// With the nearest-neighbour bit, a neuron in context fires whatever its field. Here the neuron at
// the zero vector answers a vector 200 x 256 = 51200 away.
TEST_F(ReferenceChipTest, NearestNeighbourModeFiresWhateverTheField) {
  teach(constantVector(0), 4);
  lib.NX_Write(REG_STATUS, STATUS_KNN);
  const auto far = constantVector(200);
  EXPECT_EQ(lib.NX_RecoVector(far.data(), 256), 4);
  EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), 51200);
}

// The probe lies 30 + 20 = 50 from each neuron by the sum of differences, and 30 by the largest
// difference. Context 0 selects all three neurons and 5 selects only its own. 0x85 carries
// CONTEXT_MAX_NORM, so it uses the largest difference and gives 30. Context 2 has no neuron, so
// nothing fires.
TEST_F(ReferenceChipTest, GlobalContextSelectsTheNeuronsAndTheNorm) {
  // Neurons of contexts 1, 5 and 0x85 at the zero vector.
  for (uint16_t context : {uint16_t{1}, uint16_t{5}, uint16_t{0x85}}) {
    lib.NX_Write(REG_GLOBAL_CONTEXT, context);
    teach(constantVector(0), context);
  }
  ASSERT_EQ(lib.NX_Read(REG_COMMITTED), 3);
  std::vector<uint16_t> probe(256, 0);
  probe[0] = 30;
  probe[1] = 20;
  const struct {
    uint16_t globalContext;
    uint16_t firing;  // how many neurons fire
    uint16_t distance;
  } cases[] = {{0, 3, 50}, {5, 1, 50}, {0x85, 1, 30}, {2, 0, 0xFFFF}};
  for (const auto& c : cases) {
    lib.NX_Write(REG_GLOBAL_CONTEXT, c.globalContext);
    lib.NX_RecoVector(probe.data(), 256);
    EXPECT_EQ(lib.chip().firingCount(), c.firing) << c.globalContext;
    EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), c.distance) << c.globalContext;
  }
}

// Comparing all-255 with all-zero, the summed norm gives 256 x 255 = 65280, while context 0x81,
// with the 0x80 bit, gives the largest single difference, 255. The maximum field is raised to
// 0xFFFF so the taught neuron still fires at 65280. Each case starts with a forget.
TEST_F(ReferenceChipTest, NormsOfAllOnesAgainstZeros) {
  const struct {
    uint16_t globalContext;
    uint16_t distance;
  } cases[] = {{1, 65280}, {0x81, 255}};
  for (const auto& c : cases) {
    lib.NX_Write(REG_COMMITTED, 0);
    lib.NX_Write(REG_GLOBAL_CONTEXT, c.globalContext);
    lib.NX_Write(REG_MAX_INFLUENCE_FIELD, 0xFFFF);
    teach(constantVector(0), 1);
    const auto ones = constantVector(255);
    lib.NX_RecoVector(ones.data(), 256);
    EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), c.distance) << c.globalContext;
  }
}

// Category 0 commits nothing but still shrinks a fired neuron of another category: neuron 0 fires
// at 100, and its field drops from 0x4000 to 100.
TEST_F(ReferenceChipTest, LearningCategoryZeroOnlyShrinks) {
  teach(constantVector(0), 3);
  std::vector<uint16_t> near(256, 0);
  near[7] = 100;
  lib.NX_RecoVector(near.data(), 256);
  lib.NX_Write(REG_CATEGORY, 0);
  EXPECT_EQ(lib.chip().neuron(0).influenceField, 100);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 1);
}

// With every neuron committed, teaching commits nothing, and the broadcast components are stored
// in no neuron.
TEST_F(ReferenceChipTest, FullStoreNeverCommitsAndStoresComponentsNowhere) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  const auto v = constantVector(77);
  teach(v, 6);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 2048);
  for (int n = 0; n < kChipNeurons; ++n) ASSERT_EQ(lib.chip().neuron(n).components[0], 0) << n;
}

// A one-component vector broadcasts only component 0 and keeps the distances already built up by
// the previous vector.
TEST_F(ReferenceChipTest, OneComponentVectorAddsToThePreviousAccumulators) {
  teach(constantVector(0), 2);
  std::vector<uint16_t> v(256, 0);
  v[0] = 5;
  lib.NX_RecoVector(v.data(), 256);
  ASSERT_EQ(lib.NX_Read(REG_LAST_DISTANCE), 5);
  const uint16_t one[] = {7};
  lib.NX_RecoVector(one, 1);  // component 0 of neuron 0 is 0: 5 + 7
  EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), 12);
}

// Two neurons are committed with zero components, with categories 9 and 0xFFFF, and {1, 1} lies 2
// from both. A later component write starts a new vector. Every entry's distance becomes 0xFFFF,
// while the firing count stays at 2.
TEST_F(ReferenceChipTest, NewVectorEmptiesTheWholeFiringList) {
  lib.NX_Write(REG_CATEGORY, 9);
  lib.NX_Write(REG_CATEGORY, 0xFFFF);
  const uint16_t ones[] = {1, 1};
  EXPECT_EQ(lib.NX_RecoVector(ones, 2), 9);
  lib.NX_Write(REG_COMPONENT, 1);
  EXPECT_EQ(lib.NX_Read(REG_DISTANCE), 0xFFFF);
  for (int i = 0; i < kChipNeurons; ++i) ASSERT_EQ(lib.chip().firingEntry(i).distance, 0xFFFF) << i;
  EXPECT_EQ(lib.chip().firingCount(), 2);
}

// The neuron of category 0xFFFF fires at distance 2 but is not returned as the category, so
// recognition gives 0xFFFF while the last distance still reads 2.
TEST_F(ReferenceChipTest, CategoryWordOfAllOnesIsNeverTaken) {
  lib.NX_Write(REG_CATEGORY, 0xFFFF);
  const uint16_t ones[] = {1, 1};
  EXPECT_EQ(lib.NX_RecoVector(ones, 2), 0xFFFF);
  EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), 2);
  // The exhausted read takes the first entry instead.
  EXPECT_EQ(lib.NX_Read(REG_DISTANCE), 0xFFFF);
}

}  // namespace
}  // namespace oculon::reference
