// Checks the reference's batch learning and recognition against the
// worked examples of the strategies and of the category tally.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "reference/reference_library.h"

namespace oculon::reference {
namespace {

using namespace layout;

// Each test runs on a freshly initialised single library.
class ReferenceBatchTest : public ::testing::Test {
 protected:
  void SetUp() override { lib.NX_Init(); }

  // Records whose components are all `values[i]`, taught with `categories[i]`.
  static std::vector<uint16_t> constantRecords(const std::vector<uint16_t>& values,
                                               const std::vector<uint16_t>& categories = {}) {
    // Zero-filled, so the status, match and score words start at 0. Values beyond the given
    // categories keep teach category 0.
    std::vector<uint16_t> records(values.size() * kVectorRecordWords, 0);
    for (size_t i = 0; i < values.size(); ++i) {
      for (size_t k = 0; k < 256; ++k) records[i * kVectorRecordWords + k] = values[i];
      if (i < categories.size()) records[i * kVectorRecordWords + kTeachCategoryWord] = categories[i];
    }
    return records;
  }

  // The record count is the buffer length divided by 284. settings is passed by reference because
  // strategy 1 writes parameter A back.
  uint16_t learn(std::vector<uint16_t>& records, std::array<uint16_t, 6>& settings) {
    return lib.NX_LearnVectors(records.data(), static_cast<uint16_t>(records.size() / kVectorRecordWords),
                               settings.data());
  }

  ReferenceLibrary lib;
};

// With B = 0 the passes repeat; two distant records commit one neuron each.
TEST_F(ReferenceBatchTest, SupervisedPassesRepeatUntilNothingIsCommitted) {
  auto farApart = constantRecords({0, 200}, {3, 4});
  std::array<uint16_t, 6> settings{0, 0, 0, kStrategySupervised, 0, 0};
  EXPECT_EQ(learn(farApart, settings), 2);
}

TEST_F(ReferenceBatchTest, SupervisedSinglePassLeavesTheSecondPassUndone) {
  // On component 0 alone: 0 and 10 of category 3, then 5 of category 4,
  // which narrows the first neuron so that 10 is only learnt in a second pass.
  std::vector<uint16_t> records(3 * kVectorRecordWords, 0);
  const uint16_t first[] = {0, 10, 5};
  const uint16_t category[] = {3, 3, 4};
  for (int i = 0; i < 3; ++i) {
    records[i * kVectorRecordWords] = first[i];
    records[i * kVectorRecordWords + kTeachCategoryWord] = category[i];
  }
  // B = 1 stops after the first pass with 2 neurons; B = 0 runs a second pass that learns the
  // record at 10.
  const struct {
    uint16_t parameterB;
    uint16_t committed;
  } cases[] = {{1, 2}, {0, 3}};
  for (const auto& c : cases) {
    // The library is shared across cases, so each case first empties the store.
    lib.NX_Write(REG_COMMITTED, 0);
    std::array<uint16_t, 6> settings{0, 0, 0, kStrategySupervised, 0, c.parameterB};
    EXPECT_EQ(learn(records, settings), c.committed) << "B = " << c.parameterB;
  }
}

// The three records lie far enough apart that each is unrecognised when broadcast and takes the
// next number. Starting at 0 numbers from 1; starting at 0xFFFF wraps to 1 after it.
TEST_F(ReferenceBatchTest, AutomaticCategoriesAreNumberedFromParameterA) {
  const struct {
    uint16_t first;
    std::vector<uint16_t> committed;
    uint16_t next;
  } cases[] = {{0, {1, 2, 3}, 4}, {0xFFFF, {0xFFFF, 1, 2}, 3}, {7, {7, 8, 9}, 10}};
  for (const auto& c : cases) {
    lib.NX_Write(REG_COMMITTED, 0);
    auto records = constantRecords({0, 100, 200});
    std::array<uint16_t, 6> settings{0, 0, 0, kStrategyAutoCategory, c.first, 0};
    EXPECT_EQ(learn(records, settings), 3);
    EXPECT_EQ(settings[kSettingsParameterA], c.next);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(lib.chip().neuron(n).category, c.committed[n]) << c.first;
  }
}

// With context 1 no stored neuron answers, so every distance is 0xFFFF and 0xFFFF / 1 / 8 = 8191.
// With context 0 each record finds itself at 0.
TEST_F(ReferenceBatchTest, NearestNeighbourScoreNeedsGlobalContextZero) {
  const struct {
    uint16_t globalContext;
    uint16_t score;
  } cases[] = {{0, 0}, {1, 8191}};
  for (const auto& c : cases) {
    lib.NX_Write(REG_GLOBAL_CONTEXT, c.globalContext);
    auto records = constantRecords({0, 30, 90});
    std::array<uint16_t, 6> settings{0, 0, 0, kStrategyKnnScore, 1, 0};
    EXPECT_EQ(learn(records, settings), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i * kVectorRecordWords + kScoreWord], c.score);
    EXPECT_EQ(lib.NX_Read(REG_STATUS), 0);
  }
}

TEST_F(ReferenceBatchTest, NearestNeighbourScoreAveragesTheNearestK) {
  lib.NX_Write(REG_GLOBAL_CONTEXT, 0);
  auto records = constantRecords({0, 1, 3});
  std::array<uint16_t, 6> settings{0, 0, 0, kStrategyKnnScore, 2, 0};
  learn(records, settings);
  // Record 0: distances 0 and 256, mean 128, / 8 = 16.
  EXPECT_EQ(records[kScoreWord], 16);
  // Record 1: itself at 0 and record 0 at 256, so again 16.
  EXPECT_EQ(records[kVectorRecordWords + kScoreWord], 16);
  // Record 2: distances 0 and 512, mean 256, / 8 = 32.
  EXPECT_EQ(records[2 * kVectorRecordWords + kScoreWord], 32);
}

// Strategy 4 matches no case, yet both fields are written and the norm sets bit 7 over the context
// 1 left by NX_Init, giving 0x81.
TEST_F(ReferenceBatchTest, UnknownStrategyStillAppliesLimitsAndNorm) {
  auto records = constantRecords({0});
  std::array<uint16_t, 6> settings{1, 9, 900, 4, 0, 0};
  EXPECT_EQ(learn(records, settings), 0);
  EXPECT_EQ(lib.NX_Read(REG_MIN_INFLUENCE_FIELD), 9);
  EXPECT_EQ(lib.NX_Read(REG_MAX_INFLUENCE_FIELD), 900);
  EXPECT_EQ(lib.NX_Read(REG_GLOBAL_CONTEXT), 0x81);
}

TEST_F(ReferenceBatchTest, CategoryTargetCountsFromTheBaseAndHalvesTheMinimumField) {
  // One record on an empty store: the first pass learns category 2 under a
  // minimum field of 0x8000, so the neuron is degenerate; then the passes
  // find the vector recognised and only halve the field.
  const struct {
    uint16_t target;
    uint16_t lastMinimumField;
  } cases[] = {{2, 0x8000}, {10, 1}};
  for (const auto& c : cases) {
    lib.NX_Write(REG_COMMITTED, 0);
    auto records = constantRecords({50});
    std::array<uint16_t, 6> settings{0, 0, 0, kStrategyCategoryTarget, 0, c.target};
    EXPECT_EQ(learn(records, settings), 1);
    // Category 2 carries bit 15, and the field is the 0x8000 minimum in force on the first pass.
    EXPECT_EQ(lib.chip().neuron(0).category, 0x8002);
    EXPECT_EQ(lib.chip().neuron(0).influenceField, 0x8000);
    EXPECT_EQ(lib.NX_Read(REG_MIN_INFLUENCE_FIELD), c.lastMinimumField) << c.target;
  }
}

// A zeroed summary means the match count is 0 unless a test sets it.
class ReferenceRecoVectorsTest : public ReferenceBatchTest {
 protected:
  std::vector<uint8_t> summary = std::vector<uint8_t>(kRecoSummaryBytes, 0);

  // Reads counter c as a little-endian 32-bit value, as NX_RecoVectors stores it.
  int32_t counter(int c) const {
    const uint8_t* p = &summary[kSummaryCountersOffset + 4 * c];
    return p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24;
  }
  // Stores the match count as a little-endian word at byte 1536.
  void setMatches(uint16_t k) {
    summary[kSummaryMatchesOffset] = static_cast<uint8_t>(k);
    summary[kSummaryMatchesOffset + 1] = static_cast<uint8_t>(k >> 8);
  }
  uint16_t recognise(std::vector<uint16_t>& records) {
    return lib.NX_RecoVectors(records.data(), static_cast<uint16_t>(records.size() / kVectorRecordWords),
                              summary.data());
  }
  // Teaches the values in a single supervised pass, each with its own category.
  void teachConstants(const std::vector<uint16_t>& values, const std::vector<uint16_t>& categories) {
    auto records = constantRecords(values, categories);
    std::array<uint16_t, 6> settings{0, 0, 0, kStrategySupervised, 0, 1};
    learn(records, settings);
  }
};

TEST_F(ReferenceRecoVectorsTest, EmptyStoreTouchesNothing) {
  auto records = constantRecords({0});
  // The sentinels 77 and 9 show that the early return on an empty store writes neither the status
  // nor the counters.
  records[kRecognitionStatusWord] = 77;
  summary[kSummaryCountersOffset] = 9;
  EXPECT_EQ(recognise(records), 0);
  EXPECT_EQ(records[kRecognitionStatusWord], 77);
  EXPECT_EQ(summary[kSummaryCountersOffset], 9);
}

TEST_F(ReferenceRecoVectorsTest, MoreThanFiveMatchesAreCutToFiveAndWrittenBack) {
  // Four neurons with wide fields at 0, 1, 2 and 3 in every component.
  for (uint16_t n = 0; n < 4; ++n) {
    std::vector<uint16_t> neuron(kNeuronRecordWords, n);
    neuron[kNeuronContextWord] = 1;
    neuron[kNeuronFieldWord] = 0xFFFF;
    neuron[kNeuronCategoryWord] = static_cast<uint16_t>(n + 1);
    lib.NX_WriteNeuron(n, neuron.data());
  }
  // 9 is cut to 5. Only four neurons fire, so the fifth read gives 0xFFFF; the neuron at 3 lies 3
  // * 256 = 768 away.
  setMatches(9);
  auto records = constantRecords({0});
  recognise(records);
  EXPECT_EQ(summary[kSummaryMatchesOffset], 5);
  const uint16_t categories[] = {1, 2, 3, 4, 0xFFFF};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(records[kFirstCategoryWord + j], categories[j]) << j;
  EXPECT_EQ(records[kFirstDistanceWord + 3], 768);
  EXPECT_EQ(records[kFirstDistanceWord + 4], 0xFFFF);
  EXPECT_EQ(records[kFirstIdentifierWord + 3], 4);
  EXPECT_EQ(records[kFirstIdentifierWord + 4], 1);  // the exhausted list answers with the first
}

TEST_F(ReferenceRecoVectorsTest, TiedCountsGoToTheCategoryThatReachedThemFirst) {
  teachConstants({0, 100}, {2, 5});
  setMatches(1);
  // Categories 2, 5, 2, 5, 5, 2 both reach 3, but 5 reaches it first.
  auto records = constantRecords({0, 100, 0, 100, 100, 0});
  EXPECT_EQ(recognise(records), 5);
  EXPECT_EQ(counter(2), 3);
  EXPECT_EQ(counter(5), 3);
}

TEST_F(ReferenceRecoVectorsTest, UnrecognisedVectorsAreCountedAsCategoryZero) {
  teachConstants({0}, {2});
  setMatches(1);
  // Far from the only neuron, each vector reads category 0xFFFF, which the mask turns into 0x7FFF
  // and so counts as 0.
  auto records = constantRecords({200, 210, 220});
  EXPECT_EQ(recognise(records), 0);
  EXPECT_EQ(counter(0), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i * kVectorRecordWords + kRecognitionStatusWord], 0);
}

TEST_F(ReferenceRecoVectorsTest, WithoutMatchesTheRecordsOwnCategoryWordIsCounted) {
  teachConstants({0}, {2});
  setMatches(0);
  auto records = constantRecords({0, 0, 0});
  // Nothing is read with 0 matches, so these words are tallied as set: 0x8007 as 7, 300 skipped,
  // 0xFFFF as 0. The tie at 1 goes to 7, which came first.
  records[kFirstCategoryWord] = 0x8007;
  records[kVectorRecordWords + kFirstCategoryWord] = 300;
  records[2 * kVectorRecordWords + kFirstCategoryWord] = 0xFFFF;
  EXPECT_EQ(recognise(records), 7);
  EXPECT_EQ(counter(7), 1);
  EXPECT_EQ(counter(0), 1);
}

}  // namespace
}  // namespace oculon::reference
