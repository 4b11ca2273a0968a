// Region scanning: positions, grid size, learning and recognition.
#include <vector>

#include "imaging/imaging_test_support.h"
#include "library/current_engine.h"
#include "library/scan_buffer.h"

namespace oculon::library::testing {

using imaging::testing::region;
using imaging::testing::TestImage;

namespace {

// Each test starts from the load state with the scan buffer released and the engine initialised,
// so the counts and records it checks come only from its own scans; TearDown releases the buffer
// again before the next test.
class RegionScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetToLoadState();
    VX_Close();
    NX_Init();
  }
  void TearDown() override { VX_Close(); }
  // All zero, so the matches byte at RECO_SUMMARY_MATCHES is 0 unless a test sets it.
  std::vector<uint8_t> summary = std::vector<uint8_t>(RECO_SUMMARY_BYTES, 0);
};

// A checkerboard of 20-pixel squares, the same in every channel: the square at (0, 0) is dark
// (20), and its right and lower neighbours are bright (200).
uint8_t squares(int x, int y, int) { return static_cast<uint8_t>(((x / 20) + (y / 20)) % 2 ? 200 : 20); }

TEST_F(RegionScanTest, PositionsGridAndRecords) {
  struct Case {
    uint16_t x0, y0, aw, ah, step;
    int records, aux1, aux2;
  };
  // A region 20 wide fits only where it ends before x0 + aw. With aw 100 and step 20, columns
  // start at 0, 20, 40 and 60 (80 + 20 is not below 100), and 4 by 4 gives 16 records. With step
  // 30 they start at 0, 30 and 60, giving 9. aux1 and aux2 receive the column and row counts.
  const Case cases[] = {
      {0, 0, 100, 100, 20, 16, 4, 4},
      {0, 0, 100, 100, 30, 9, 3, 3},
      {0, 0, 10, 100, 20, 20, 5, 4},    // area narrower than the region: the whole width
      {100, 0, 100, 100, 20, 0, 0, 4},  // no column: rows still count
  };
  TestImage t(100, 100, 1, squares);
  for (const Case& c : cases) {
    // Made afresh each pass at (7, 9), a position no scan uses, so the checks below show that the
    // call leaves left and top as given.
    VXRegion r = region(7, 9, 20, 20, 4, 4);
    VX_RecoRegion(t.get(), &r, c.x0, c.y0, c.aw, c.ah, c.step, c.step, summary.data());
    EXPECT_EQ(currentEngine().scanBuffer.count, c.records) << c.aw << " step " << c.step;
    EXPECT_EQ(t->aux1, c.aux1);
    EXPECT_EQ(t->aux2, c.aux2);
    EXPECT_EQ(r.left, 7) << "the region is put back";
    EXPECT_EQ(r.top, 9);
  }
  // The last scan of the first case, again, to look at its records.
  VXRegion r = region(0, 0, 20, 20, 4, 4);
  VX_RecoRegion(t.get(), &r, 0, 0, 100, 100, 20, 20, summary.data());
  // With 4 columns, record 5 is the region at (20, 20); words 274 and 275 hold that position.
  const uint16_t* rec = currentEngine().scanBuffer.record(5);  // row 1, column 1
  EXPECT_EQ(rec[274], 20);
  EXPECT_EQ(rec[275], 20);
  // That square is dark because 1 + 1 is even, so every component is 20. A 20 by 20 region in 4 by
  // 4 blocks has 5 × 5 = 25 components, in words 0 to 24, and word 25 stays 0.
  EXPECT_EQ(rec[0], 20);
  EXPECT_EQ(rec[24], 20);
  EXPECT_EQ(rec[25], 0) << "25 components";
}

TEST_F(RegionScanTest, EveryRecordHoldsTheGreySubsampleOfItsPosition) {
  // Regions reaching past the right and bottom edges included.
  TestImage t(97, 83, 3,
              [](int x, int y, int c) { return static_cast<uint8_t>((x * 29 + y * 53 + c * 7 + x * y) & 0xFF); });
  VXRegion r = region(0, 0, 20, 17, 3, 4);
  VX_RecoRegion(t.get(), &r, 2, 1, 200, 200, 7, 6, summary.data());
  // Keeps the loop below from passing on a scan that made only a few records.
  ASSERT_GT(currentEngine().scanBuffer.count, 150);
  std::vector<uint16_t> expected(256);
  for (int i = 0; i < currentEngine().scanBuffer.count; ++i) {
    const uint16_t* rec = currentEngine().scanBuffer.record(i);
    // Words 274 and 275 give each record's position, so the expected vector is taken at that spot
    // with the same region size and blocks.
    VXRegion at = region(rec[274], rec[275], 20, 17, 3, 4);
    VX_GreySubsample(t.get(), &at, expected.data());
    ASSERT_EQ(std::vector<uint16_t>(rec, rec + 256), expected) << "position " << rec[274] << "," << rec[275];
  }
}

TEST_F(RegionScanTest, EmptyStoreRecognisesNothingAndListsEveryPosition) {
  TestImage t(100, 100, 1, squares);
  VXRegion r = region(0, 0, 20, 20, 4, 4);
  // Step 40 gives columns and rows at 0 and 40 only (80 + 20 is not below 100), so 4 records. With
  // no neurons the call returns 0, and the status and category words stay 0.
  EXPECT_EQ(VX_RecoRegion(t.get(), &r, 0, 0, 100, 100, 40, 40, summary.data()), 0);
  ASSERT_EQ(currentEngine().scanBuffer.count, 4);
  EXPECT_EQ(currentEngine().scanBuffer.record(3)[258], 0);
  EXPECT_EQ(currentEngine().scanBuffer.record(3)[264], 0);
  std::vector<uint16_t> out(12, 0xAAAA);
  // The third argument is the last record index, and 100 reaches past the 4 records. In record
  // order, each record fills three words: its x, its y and a third word that is 0 here.
  VX_GetVObjects(nullptr, out.data(), 100);
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 0, 0, 40, 0, 0, 0, 40, 0, 40, 40, 0}));
  std::fill(out.begin(), out.end(), 0xAAAA);
  // An index of -1 writes nothing; an index of 0 writes only record 0's three words.
  VX_GetVObjects(nullptr, out.data(), -1);
  EXPECT_EQ(out[0], 0xAAAA);
  VX_GetVObjects(nullptr, out.data(), 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0xAAAA) << "record 0 only";
}

TEST_F(RegionScanTest, LearnThenRecogniseARegion) {
  TestImage t(100, 100, 1, squares);
  VXRegion r = region(0, 0, 20, 20, 4, 4);
  // Word 2 is the field limit and word 4 the category taught, 7, which recognition returns below.
  uint16_t settings[6] = {0, 0, 1000, STRATEGY_SUPERVISED, 7, 0};  // field 1000
  // One position, the dark square at (0, 0): a region ends before x0 + aw,
  // so an area of 20 would hold none.
  EXPECT_EQ(VX_LearnRegion(t.get(), &r, 0, 0, 20, 20, 20, 20, settings), 0);
  // An area of 21 fits the position at 0, since 0 + 20 is below 21, so exactly one neuron is
  // learned.
  EXPECT_EQ(VX_LearnRegion(t.get(), &r, 0, 0, 21, 21, 20, 20, settings), 1);
  summary[RECO_SUMMARY_MATCHES] = 1;
  // The first row of squares: dark, bright, dark, bright.
  EXPECT_EQ(VX_RecoRegion(t.get(), &r, 0, 0, 100, 21, 20, 20, summary.data()), 7);
  // Record 0 is the learned dark square, with status 1 and category 7. Record 1 differs by 180 in
  // each of its 25 components, 4500 in all, far beyond the field of 1000.
  EXPECT_EQ(currentEngine().scanBuffer.record(0)[258], 1);
  EXPECT_EQ(currentEngine().scanBuffer.record(0)[264], 7);
  EXPECT_EQ(currentEngine().scanBuffer.record(1)[258], 0) << "a bright square";
  std::vector<uint16_t> out(12, 0xAAAA);
  // Record i owns words 3i to 3i + 2. A matched record leaves its three words as they were, so
  // out[0] keeps 0xAAAA while the unmatched record 1 at (20, 0) writes 20 into out[3].
  VX_GetVObjects(nullptr, out.data(), 3);
  EXPECT_EQ(out[0], 0xAAAA) << "matched positions are not listed";
  EXPECT_EQ(out[3], 20);
}

TEST_F(RegionScanTest, NoScanWithoutPixelsOrWithAStepOf0) {
  TestImage t(100, 100, 1, squares);
  VXRegion r = region(0, 0, 20, 20, 4, 4);
  VX_RecoRegion(t.get(), &r, 0, 0, 100, 100, 20, 20, summary.data());
  ASSERT_EQ(currentEngine().scanBuffer.count, 16);
  // This image has a size but no pixel block: learning over it returns 0 and commits no neuron.
  VXImage empty{};
  empty.width = empty.height = 100;
  uint16_t settings[6] = {0, 0, 0, STRATEGY_SUPERVISED, 7, 0};
  EXPECT_EQ(VX_LearnRegion(&empty, &r, 0, 0, 100, 100, 20, 20, settings), 0);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 0);
  // A step of 0 returns 0 without touching the 16 records of the earlier scan.
  EXPECT_EQ(VX_RecoRegion(t.get(), &r, 0, 0, 100, 100, 0, 20, summary.data()), 0);
  EXPECT_EQ(currentEngine().scanBuffer.count, 16) << "the buffer stays";
}

TEST_F(RegionScanTest, CloseTwiceThenScanAgain) {
  TestImage t(100, 100, 1, squares);
  VXRegion r = region(0, 0, 20, 20, 4, 4);
  VX_RecoRegion(t.get(), &r, 0, 0, 100, 100, 20, 20, summary.data());
  // The second close finds nothing to release. Afterwards the buffer holds no record, so listing
  // writes nothing.
  VX_Close();
  VX_Close();
  std::vector<uint16_t> out(3, 0xAAAA);
  VX_GetVObjects(nullptr, out.data(), 5);
  EXPECT_EQ(out[0], 0xAAAA);
  // A new scan rebuilds the buffer with the same 16 records.
  VX_RecoRegion(t.get(), &r, 0, 0, 100, 100, 20, 20, summary.data());
  EXPECT_EQ(currentEngine().scanBuffer.count, 16);
}

}  // namespace
}  // namespace oculon::library::testing
