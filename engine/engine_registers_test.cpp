// The register file: what each read and write does in both modes, reset,
// fills, the neuron pointer and the write results.
#include "engine/engine_test_support.h"

namespace oculon::engine::testing {
namespace {

using RegisterTest = EngineTest;

// The fixture has not run init() here, so the engine is not yet enabled.
TEST_F(RegisterTest, WritesBeforeEnableChangeNothingAndReturn2048) {
  EXPECT_EQ(e.write(REG_GLOBAL_CONTEXT, 5), 2048);
  EXPECT_EQ(e.write(REG_RESET_POINTER, 0), 2048);
  EXPECT_EQ(e.write(REG_FILL_CATEGORY, 3), 2048);
  // The zero state, not the reset values.
  EXPECT_EQ(e.read(REG_GLOBAL_CONTEXT), 0);
  EXPECT_EQ(e.read(REG_MIN_INFLUENCE_FIELD), 0);
  EXPECT_EQ(e.read(REG_MAX_INFLUENCE_FIELD), 0);
  EXPECT_EQ(e.read(REG_COMMITTED), 0);
  EXPECT_EQ(e.read(REG_ROI_LEFT), 0);
  EXPECT_EQ(e.initialise(), 0) << "initialise needs the engine present";
}

TEST_F(RegisterTest, OnlyResetPointerWriteReturnsZeroOncePresent) {
  init();
  for (uint16_t reg = 0; reg < 70; ++reg) {
    // Writing 0 to the committed register forgets the store, so it and the status register stay
    // out of the loop.
    if (reg == REG_COMMITTED || reg == REG_STATUS) continue;
    const int32_t expected = reg == REG_RESET_POINTER ? 0 : 2048;
    EXPECT_EQ(e.write(reg, 0), expected) << "register " << reg;
  }
  EXPECT_EQ(e.write(0xFFFF, 1), 2048);
}

TEST_F(RegisterTest, InitialiseGivesResetValuesAndRegionDefaults) {
  init();
  const std::pair<uint16_t, uint16_t> expected[] = {{REG_MIN_INFLUENCE_FIELD, 2}, {REG_MAX_INFLUENCE_FIELD, 0x4000},
                                                    {REG_GLOBAL_CONTEXT, 1},      {REG_STATUS, 0},
                                                    {REG_COMMITTED, 0},           {REG_ROI_LEFT, 200},
                                                    {REG_ROI_TOP, 120},           {REG_ROI_WIDTH, 340},
                                                    {REG_ROI_HEIGHT, 220},        {REG_BLOCK_WIDTH, 20},
                                                    {REG_BLOCK_HEIGHT, 20},       {REG_LAST_DISTANCE, 0},
                                                    {REG_LAST_CATEGORY, 0}};
  for (auto [reg, value] : expected) EXPECT_EQ(e.read(reg), value) << "register " << reg;
  // The last neuron of the one-chip store shows initialise's context 1 and field 0x4000 at the
  // store's end, with identifier and category still 0.
  NeuronContent n = readNeuron(2047);
  EXPECT_EQ(n.context, 1);
  EXPECT_EQ(n.field, 0x4000);
  EXPECT_EQ(n.identifier, 0);
  EXPECT_EQ(n.category, 0);
}

TEST_F(RegisterTest, ReadsThatDoNotApplyAnswerFFFFInEitherMode) {
  init();
  struct Case {
    uint16_t reg;
    bool normal;
    bool saveRestore;
  };
  // Each flag marks a mode in which the read must answer 0xFFFF, and false leaves that mode
  // unchecked. REG_COMPONENT, REG_NEURON_CONTEXT and REG_INFLUENCE_FIELD are checked only in
  // normal mode, and REG_DISTANCE only in S-R mode.
  const Case cases[] = {{REG_NEURON_CONTEXT, true, false},
                        {REG_COMPONENT, true, false},
                        {REG_LAST_COMPONENT, true, true},
                        {REG_DISTANCE, false, true},
                        {REG_INFLUENCE_FIELD, true, false},
                        {REG_FILL_COMPONENT, true, true},
                        {REG_FILL_CATEGORY, true, true},
                        {REG_RESET_POINTER, true, true},
                        {REG_ROI_DEFAULTS, true, true},
                        {14, true, true},
                        {16, true, true},
                        {23, true, true},
                        {27, true, true},
                        {32, true, true},
                        {REG_IDENTITY, true, true},
                        {0x8000, true, true},
                        {0xFFFF, true, true}};
  // A committed neuron with non-FFFF fields, so that a wrong mapping shows.
  e.write(REG_STATUS, STATUS_SAVE_RESTORE);
  e.write(REG_RESET_POINTER, 0);
  e.write(REG_NEURON_CONTEXT, 3);
  e.write(REG_CATEGORY, 4);
  for (bool sr : {false, true}) {
    e.write(REG_STATUS, sr ? STATUS_SAVE_RESTORE : 0);
    // The pointer returns to neuron 0 in each mode, so a read wrongly routed to the pointer neuron
    // would show its context 3 or category 4.
    e.write(REG_RESET_POINTER, 0);
    for (const Case& c : cases) {
      if (sr ? c.saveRestore : c.normal) {
        EXPECT_EQ(e.read(c.reg), 0xFFFF) << "register " << c.reg << (sr ? " S-R" : " normal");
      }
    }
  }
}

TEST_F(RegisterTest, ForgetRestoresResetValuesButKeepsRegionAndAux) {
  init();
  e.write(REG_ROI_LEFT, 7);
  e.write(REG_BLOCK_HEIGHT, 9);
  teach(filled(10), 3);
  e.write(REG_AUX_STATUS, 0x1234);
  e.write(REG_MAX_INFLUENCE_FIELD, 99);
  e.write(REG_MIN_INFLUENCE_FIELD, 98);
  e.write(REG_GLOBAL_CONTEXT, 5);
  e.write(REG_STATUS, 0x0030);
  ASSERT_EQ(e.read(REG_STATUS), 0x0030);
  // A write of 0 to the committed register forgets. 16384 is 0x4000, the reset maximum field, and
  // neuron 0 returns to context 1 with zero components, category and identifier.
  e.write(REG_COMMITTED, 0);
  EXPECT_EQ(e.read(REG_COMMITTED), 0);
  EXPECT_EQ(e.read(REG_MAX_INFLUENCE_FIELD), 16384);
  EXPECT_EQ(e.read(REG_MIN_INFLUENCE_FIELD), 2);
  EXPECT_EQ(e.read(REG_GLOBAL_CONTEXT), 1);
  EXPECT_EQ(e.read(REG_STATUS), 0);
  EXPECT_EQ(e.read(REG_ROI_LEFT), 7);
  EXPECT_EQ(e.read(REG_BLOCK_HEIGHT), 9);
  EXPECT_EQ(e.read(REG_AUX_STATUS), 0x1234);
  NeuronContent n = readNeuron(0);
  EXPECT_EQ(n.context, 1);
  EXPECT_EQ(n.components[0], 0);
  EXPECT_EQ(n.category, 0);
  EXPECT_EQ(n.identifier, 0);
}

TEST_F(RegisterTest, ForgetKeepsTheFiringListForTheReadOut) {
  init();
  teach(filled(10), 3);
  // Neuron 0 holds tens, so twelves are 2 × 256 = 512 away, inside 0x4000.
  broadcast(filled(12));  // fires at distance 512
  e.write(REG_COMMITTED, 0);
  // Forgetting leaves the firing list as it was, so the read-out still answers neuron 0
  // (identifier 1).
  EXPECT_EQ(e.read(REG_DISTANCE), 512);
  EXPECT_EQ(e.read(REG_CATEGORY), 3);
  EXPECT_EQ(e.read(REG_NEURON_ID), 1);
}

TEST_F(RegisterTest, RegionDefaultsAlsoClearLastDistanceAndCategory) {
  init();
  teach(filled(0), 5);
  e.recognise(filled(1).data(), 256);
  // One away in each of 256 components gives 256.
  ASSERT_EQ(e.read(REG_LAST_DISTANCE), 256);
  e.write(REG_ROI_WIDTH, 1);
  // This write restores the region defaults and also zeros the last distance and category.
  e.write(REG_ROI_DEFAULTS, 0);
  EXPECT_EQ(e.read(REG_ROI_WIDTH), 340);
  EXPECT_EQ(e.read(REG_LAST_DISTANCE), 0);
  EXPECT_EQ(e.read(REG_LAST_CATEGORY), 0);
}

TEST_F(RegisterTest, ComponentIndexWriteTakesOnly0To255) {
  init();
  // Values above 255 set index 0, so 256 and 300 both land at component 0 rather than 300 becoming
  // 44.
  const std::pair<uint16_t, int> cases[] = {{255, 255}, {0, 0}, {17, 17}, {256, 0}, {300, 0}};
  for (auto [value, index] : cases) {
    e.write(REG_DISTANCE, value);
    e.write(REG_FILL_COMPONENT, static_cast<uint16_t>(value + 1));  // lands at the index
    NeuronContent n = readNeuron(5);
    EXPECT_EQ(n.components[index], value + 1) << "written " << value;
  }
}

TEST_F(RegisterTest, SaveRestoreComponentReadsWrapTheIndexBackTo0) {
  init();
  Vector v(kComponents);
  // k × 257 gives each component a distinct value from 0 to 65535, so a misplaced read shows up.
  for (int k = 0; k < kComponents; ++k) v[k] = static_cast<uint16_t>(k * 257);
  writeNeuron(3, v, 7);
  seek(3);
  for (int k = 0; k < kComponents; ++k) ASSERT_EQ(e.read(REG_COMPONENT), v[k]) << k;
  EXPECT_EQ(e.read(REG_COMPONENT), v[0]) << "index wrapped to 0";
}

TEST_F(RegisterTest, CategoryReadsWalkTheStoreAndStopPastTheLastNeuron) {
  init();
  e.write(REG_FILL_CATEGORY, 5);
  // Neuron 2047 gets zero components and category 9, plus writeNeuron's default field 0x4000 and
  // context 1.
  writeNeuron(2047, {}, 9);
  seek(0);
  // Each category read answers the pointer neuron's category and moves the pointer on: neurons
  // 0..2046 give 5, neuron 2047 gives 9, and then the pointer rests at 2048.
  for (int n = 0; n < 2047; ++n) ASSERT_EQ(e.read(REG_CATEGORY), 5) << n;
  EXPECT_EQ(e.read(REG_CATEGORY), 9);
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  // The pointer rests at 2048: the pointer neuron's registers touch nothing.
  for (uint16_t reg : {REG_NEURON_CONTEXT, REG_COMPONENT, REG_INFLUENCE_FIELD, REG_NEURON_ID, REG_CATEGORY})
    EXPECT_EQ(e.read(reg), 0xFFFF) << "register " << reg;
  e.write(REG_NEURON_CONTEXT, 4);
  e.write(REG_COMPONENT, 4);
  e.write(REG_INFLUENCE_FIELD, 4);
  // These writes past the end change nothing, as the checks on neuron 2047 below show.
  e.write(REG_CATEGORY, 4);
  // The component write past the end did not move the index either.
  e.write(REG_FILL_COMPONENT, 42);
  // Category reads reset the component index, so 42 lands at component 0.
  EXPECT_EQ(readNeuron(100).components[0], 42);
  EXPECT_EQ(readNeuron(2047).category, 9);
  EXPECT_EQ(readNeuron(2047).context, 1);
  EXPECT_EQ(readNeuron(2047).field, 0x4000);
}

TEST_F(RegisterTest, ReadsPastTheLastNeuronStillStepTheComponentIndex) {
  init();
  // 2048 category reads leave the pointer past the last neuron.
  seek(2048);
  EXPECT_EQ(e.read(REG_COMPONENT), 0xFFFF);
  e.write(REG_FILL_COMPONENT, 7);  // lands on component 1: the read stepped the index
  EXPECT_EQ(e.read(REG_CATEGORY), 0xFFFF);
  e.write(REG_FILL_COMPONENT, 9);  // component 0 again: the category read reset it
  e.write(REG_RESET_POINTER, 0);
  // From neuron 0 the reads give component 0 and then component 1, which hold the two fills'
  // values.
  EXPECT_EQ(e.read(REG_COMPONENT), 9);
  EXPECT_EQ(e.read(REG_COMPONENT), 7);
}

TEST_F(RegisterTest, SaveRestoreCategoryWriteSetsIdentifierFromThePointer) {
  init();
  writeNeuron(0, filled(1), 7);
  NeuronContent n = readNeuron(0);
  // The identifier is the pointer position plus one, so neuron 0 gets 1, and its nonzero category
  // commits it.
  EXPECT_EQ(n.identifier, 1);
  EXPECT_EQ(n.category, 7);
  EXPECT_EQ(committed(), 1);
}

TEST_F(RegisterTest, CategoryFillCommitsOrFreesTheWholeStore) {
  init();
  e.write(REG_FILL_CATEGORY, 5);
  // One chip holds 2048 neurons, and a nonzero fill commits them all; a fill of 0 frees them all.
  EXPECT_EQ(committed(), 2048);
  EXPECT_EQ(readNeuron(10).identifier, 0) << "identifiers are not changed";
  e.write(REG_FILL_CATEGORY, 0);
  EXPECT_EQ(committed(), 0);
}

TEST_F(RegisterTest, StatusWordKeepsEveryBitWritten) {
  init();
  e.write(REG_STATUS, 0x0030);
  EXPECT_EQ(e.read(REG_STATUS), 0x0030);
  e.write(REG_STATUS, 0xFFC3);
  // Every set bit of 0xFFC3 reads back unchanged.
  EXPECT_EQ(e.read(REG_STATUS), 0xFFC3);
}

TEST_F(RegisterTest, CommittedCountStopsAtTheFirstFreeNeuronUntilTheGapIsFilled) {
  init();
  writeNeuron(0, filled(0), 1);
  writeNeuron(2, filled(0), 3);
  // The count runs from neuron 0 to the first free neuron; neuron 1 is free, so committed neuron 2
  // is not counted.
  EXPECT_EQ(committed(), 1);
  writeNeuron(1, filled(0), 2);
  // Filling neuron 1 closes the gap, so neurons 0..2 count and the result is 3.
  EXPECT_EQ(committed(), 3);
  writeNeuron(1, filled(0), 0);
  // Category 0 frees neuron 1, so the count stops there again even though neuron 2 stays
  // committed.
  EXPECT_EQ(committed(), 1);
}

}  // namespace
}  // namespace oculon::engine::testing
