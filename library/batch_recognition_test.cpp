// NX_RecoVectors: per-record results and the category tally.
#include <cstring>

#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

// Each test gets a summary block whose bytes start at 0xEE, so any byte NX_RecoVectors leaves
// alone still reads 0xEE afterwards, as summary[0] does in the five-match case.
class BatchRecognitionTest : public LibraryTest {
 protected:
  std::vector<uint8_t> summary = std::vector<uint8_t>(RECO_SUMMARY_BYTES, 0xEE);
  // Stores k little-endian in the two bytes at RECO_SUMMARY_MATCHES: 9 gives 9 then 0, and 300
  // would give 44 then 1.
  void setMatches(uint16_t k) {
    summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(k);
    summary[RECO_SUMMARY_MATCHES + 1] = static_cast<uint8_t>(k >> 8);
  }
  // Counter c is the four bytes at RECO_SUMMARY_COUNTERS + 4c, copied out with memcpy in host byte
  // order, so counter(2) starts 8 bytes past the counters' start.
  int32_t counter(int c) {
    int32_t v;
    std::memcpy(&v, summary.data() + RECO_SUMMARY_COUNTERS + 4 * c, 4);
    return v;
  }
  // These tests commit one neuron under a category by recognising 256 equal components and then
  // writing the category.
  void teach(uint16_t fill, uint16_t category) {
    std::vector<uint16_t> v(256, fill);
    NX_RecoVector(v.data(), 256);
    NX_Write(REG_CATEGORY, category);
  }
};

TEST_F(BatchRecognitionTest, EmptyStoreTouchesNothing) {
  auto v = vectors({1});
  v[0].status = 9;
  setMatches(3);
  const auto before = summary;
  EXPECT_EQ(NX_RecoVectors(words(v), 1, summary.data()), 0);
  EXPECT_EQ(summary, before);
  EXPECT_EQ(v[0].status, 9);
}

TEST_F(BatchRecognitionTest, FillsUpToFiveMatchesAndWritesTheLimitBack) {
  teach(0, 2);
  teach(100, 3);
  auto v = vectors({10});
  v[0].left = 1234;
  setMatches(9);
  // The winning category is returned, and the 9 matches asked for come back in the summary as 5.
  EXPECT_EQ(NX_RecoVectors(words(v), 1, summary.data()), 2);
  EXPECT_EQ(summary[RECO_SUMMARY_MATCHES], 5);
  EXPECT_EQ(summary[0], 0xEE) << "the caller's part is not touched";
  const VectorRecord& r = v[0];
  EXPECT_EQ(r.status, 1);
  // 2560 is 256 components, each 10 away from the lesson of zeros; only that neuron is reported,
  // so the four slots after it keep 0xFFFF.
  const uint16_t distances[] = {2560, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const uint16_t categories[] = {2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const uint16_t ids[] = {1, 1, 1, 1, 1};  // exhausted: the first firing neuron
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(r.distances[j], distances[j]) << j;
    EXPECT_EQ(r.categories[j], categories[j]) << j;
    EXPECT_EQ(r.identifiers[j], ids[j]) << j;
  }
  EXPECT_EQ(r.left, 1234);
  EXPECT_EQ(counter(2), 1);
  EXPECT_EQ(counter(0), 0);
}

TEST_F(BatchRecognitionTest, MostFrequentCategoryWinsTiesGoToTheFirstToReachIt) {
  teach(0, 2);
  teach(200, 5);
  // Records 0, 2 and 5 fall under category 2, and records 1, 3 and 4 fall under category 5; both
  // reach three, but 5 gets its third at record 4, before 2 gets its third at record 5, so 5 is
  // returned.
  auto v = vectors({0, 200, 0, 200, 200, 0});
  setMatches(1);
  EXPECT_EQ(NX_RecoVectors(words(v), 6, summary.data()), 5);
  EXPECT_EQ(counter(2), 3);
  EXPECT_EQ(counter(5), 3);
}

TEST_F(BatchRecognitionTest, UnrecognisedVectorsCountAsCategory0) {
  teach(0, 2);
  auto v = vectors({200, 250});
  setMatches(1);
  EXPECT_EQ(NX_RecoVectors(words(v), 2, summary.data()), 0);
  EXPECT_EQ(v[0].status, 0);
  EXPECT_EQ(v[1].status, 0);
  // Both far records are tallied under category 0, and the call returns 0.
  EXPECT_EQ(counter(0), 2);
}

TEST_F(BatchRecognitionTest, UncertainDegenerateAndLargeCategories) {
  teach(0, 300);  // above 255: not counted
  auto v = vectors({0});
  setMatches(0);  // no match recorded: word 264 keeps what the record held
  v[0].categories[0] = 0x8007;
  // The tally reads 0x8007 as category 7, so the 0x8000 bit is not part of the counted category.
  EXPECT_EQ(NX_RecoVectors(words(v), 1, summary.data()), 7);
  EXPECT_EQ(counter(7), 1);
  setMatches(2);
  teach(0, 4);  // conflicting lesson: both degenerate, uncertain
  EXPECT_EQ(NX_RecoVectors(words(v), 1, summary.data()), 4);
  EXPECT_EQ(v[0].status, 2);
  EXPECT_EQ(v[0].categories[0], 0x8004);
  // 0x812C is 0x8000 with 300, the first lesson's category, which is still not tallied, so 4 wins.
  EXPECT_EQ(v[0].categories[1], 0x812C);
  EXPECT_EQ(counter(4), 1);
}

}  // namespace
}  // namespace oculon::library::testing

namespace oculon::library::testing {
namespace {

// Blocks of records read a rearranged copy of the store; a forget clears
// the components and a category fill commits them again without writing a
// single one.
TEST_F(BatchRecognitionTest, ForgetAndCategoryFillLeaveNoStaleCopyBehind) {
  auto recogniseOnes = [&] {
    std::vector<VectorRecord> v(65);
    for (auto& r : v) std::fill(std::begin(r.components), std::end(r.components), uint16_t{1});
    setMatches(1);
    NX_RecoVectors(words(v), static_cast<uint16_t>(v.size()), summary.data());
    return v[10].distances[0];
  };
  for (int k = 0; k < 256; ++k) NX_Write(REG_FILL_COMPONENT, 9);
  NX_Write(REG_FILL_CATEGORY, 5);
  ASSERT_EQ(NX_Read(REG_COMMITTED), 2048);
  EXPECT_EQ(recogniseOnes(), 8 * 256);
  NX_Write(REG_COMMITTED, 0);
  NX_Write(REG_FILL_CATEGORY, 5);
  ASSERT_EQ(NX_Read(REG_COMMITTED), 2048);
  EXPECT_EQ(recogniseOnes(), 256) << "every component 0 after the forget";
}

}  // namespace
}  // namespace oculon::library::testing
