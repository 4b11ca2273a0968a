// Upright subsampling and the block fit.
#include <vector>

#include "imaging/imaging_test_support.h"

namespace oculon::imaging::testing {
namespace {

using Vector = std::vector<uint16_t>;

uint8_t pattern(int x, int y, int c) { return static_cast<uint8_t>((x * 7 + y * 13 + c * 50) & 0xFF); }

// Truncated integer mean of channel c over the block: the rule the library's averages must match.
uint16_t meanOf(TestImage& t, int x0, int y0, int bw, int bh, int c = 0) {
  uint32_t sum = 0;
  for (int y = y0; y < y0 + bh; ++y)
    for (int x = x0; x < x0 + bw; ++x) sum += t.at(x, y, c);
  return static_cast<uint16_t>(sum / (bw * bh));
}

TEST(GreySubsampleTest, RegionInsideGives256TruncatedMeans) {
  TestImage t(100, 80, 3, pattern);
  VXRegion r = region(10, 5, 48, 48, 3, 3);
  Vector v(256, 0xAAAA);
  VX_GreySubsample(t.get(), &r, v.data());
  // The region is 48 / 3 = 16 blocks a side, exactly 256. Component k is block column k % 16 of
  // block row k / 16.
  for (int k = 0; k < 256; ++k) ASSERT_EQ(v[k], meanOf(t, 10 + 3 * (k % 16), 5 + 3 * (k / 16), 3, 3)) << k;
}

TEST(GreySubsampleTest, BlocksStartingInsideTheImageAreAveragedWhole) {
  // Width 10 with stride 12: the last block (columns 8..11) reads the row's
  // two padding bytes, as the stride lays them out.
  TestImage t(10, 8, 1, [](int x, int, int) { return static_cast<uint8_t>(10 * x); });
  t.at(10, 0) = 200;  // padding of rows 0 and 1 (stride 12)
  t.at(11, 0) = 200;
  t.at(10, 1) = 200;
  t.at(11, 1) = 200;
  // right = min(20, 10) = 10, so blocks start at columns 0, 4 and 8. The first is 0, 10, 20, 30
  // over two rows, giving 15.
  VXRegion r = region(0, 0, 20, 2, 4, 2);
  Vector v(256, 0xAAAA);
  VX_GreySubsample(t.get(), &r, v.data());
  EXPECT_EQ(v[0], 15);
  EXPECT_EQ(v[1], 55);
  EXPECT_EQ(v[2], (80 + 90 + 200 + 200) / 4);
  EXPECT_EQ(v[3], 0);
}

TEST(GreySubsampleTest, BlocksPastTheLastRowReadNothingOutsideThePicture) {
  TestImage t(8, 5, 1, [](int, int, int) { return uint8_t{100}; });
  // bottom = min(3 + 8, 5) = 5, so only the block row at y = 3 exists. Its two image rows give 8
  // samples of 100: 800 / 16 = 50.
  VXRegion r = region(0, 3, 8, 8, 4, 4);  // rows 3..6; rows 5 and 6 are past the picture
  Vector v(256, 0xAAAA);
  VX_GreySubsample(t.get(), &r, v.data());
  EXPECT_EQ(v[0], 50) << "the missing rows count as the zero spare row would";
  EXPECT_EQ(v[1], 50);
  EXPECT_EQ(v[2], 0);
}

TEST(GreySubsampleTest, RegionsThatYieldNoBlock) {
  TestImage t(50, 50, 1, pattern);
  struct Case {
    const char* name;
    VXRegion r;
  };
  // left 65528 + 48 wraps to right 40. That is below left, so no column starts.
  const Case cases[] = {
      {"left at the width", region(50, 0, 20, 20, 4, 4)},
      {"negative left as a 16-bit pattern", region(65536 - 8, 0, 48, 48, 3, 3)},
      {"block width 0", region(0, 0, 20, 20, 0, 4)},
      {"block height 0", region(0, 0, 20, 20, 4, 0)},
  };
  for (const Case& c : cases) {
    Vector v(256, 0xAAAA);
    VX_GreySubsample(t.get(), &c.r, v.data());
    EXPECT_EQ(v, Vector(256, 0)) << c.name;
  }
}

TEST(GreySubsampleTest, MoreThan256BlocksFillTheFirst256InRowOrder) {
  TestImage t(600, 500, 1, pattern);
  // 255 = 7 · 34 + 17, so the last stored block is row 7, column 17. v has 300 words so a write
  // past 256 would show.
  VXRegion r = region(200, 120, 340, 340, 10, 10);  // 34 x 34 blocks
  Vector v(300, 0xAAAA);
  VX_GreySubsample(t.get(), &r, v.data());
  EXPECT_EQ(v[0], meanOf(t, 200, 120, 10, 10));
  EXPECT_EQ(v[255], meanOf(t, 200 + 10 * (255 - 7 * 34), 120 + 70, 10, 10));
  EXPECT_EQ(v[256], 0xAAAA);
}

TEST(ColorSubsampleTest, ChannelsFollowOneAnother) {
  TestImage t(60, 60, 3, pattern);
  // 45 / 5 gives 9 × 9 = 81 blocks a channel, 243 in all. The remaining 13 words stay cleared.
  VXRegion r = region(5, 5, 45, 45, 5, 5);
  Vector v(256, 0xAAAA);
  EXPECT_EQ(VX_ColorSubsample(t.get(), &r, v.data()), 0);
  for (int c = 0; c < 3; ++c)
    for (int b = 0; b < 81; ++b)
      ASSERT_EQ(v[81 * c + b], meanOf(t, 5 + 5 * (b % 9), 5 + 5 * (b / 9), 5, 5, c)) << c << "/" << b;
  EXPECT_EQ(Vector(v.begin() + 243, v.end()), Vector(13, 0));
}

TEST(ColorSubsampleTest, StopsAt256AcrossChannels) {
  TestImage t(60, 60, 3, pattern);
  // Channel 2 starts at component 200. Component 255 is its 55th block: row 5, column 5, at (20,
  // 20).
  VXRegion r = region(0, 0, 40, 40, 4, 4);  // 100 blocks a channel
  Vector v(300, 0xAAAA);
  VX_ColorSubsample(t.get(), &r, v.data());
  EXPECT_EQ(v[200], meanOf(t, 0, 0, 4, 4, 2));
  EXPECT_EQ(v[255], meanOf(t, 4 * 5, 4 * 5, 4, 4, 2));
  EXPECT_EQ(v[256], 0xAAAA);
}

TEST(BlockfitTest, SmallestSquareBlockThatFits) {
  struct Case {
    uint16_t w, h, colour, d, fw, fh;
  };
  // For example, 100 × 30 under a limit of 256: d = 3 gives 33 · 10 = 330, but d = 4 gives 25 · 7
  // = 175. The sides are then cut to 100 and 28. Colour 1 uses a limit of 85, so 48 × 48 needs d =
  // 5 (9 · 9 = 81), since d = 4 gives 144.
  const Case cases[] = {
      {48, 48, 0, 3, 48, 48},
      {48, 48, 1, 5, 45, 45},
      {100, 30, 0, 4, 100, 28},
      {0, 48, 0, 1, 0, 48},
      {48, 48, 2, 3, 48, 48},
      {16, 16, 0, 1, 16, 16},
      // Sides whose product of quotients passes 2^31.
      {58881, 58881, 0, 3464, 55424, 55424},
      {65535, 65535, 1, 6554, 58986, 58986},
  };
  for (const Case& c : cases) {
    uint16_t w = c.w, h = c.h, bw = 0, bh = 0;
    VX_ROIBlockfit(&w, &h, c.colour, &bw, &bh);
    EXPECT_EQ(bw, c.d) << c.w << "x" << c.h << " colour " << c.colour;
    EXPECT_EQ(bh, c.d);
    EXPECT_EQ(w, c.fw);
    EXPECT_EQ(h, c.fh);
  }
}

}  // namespace
}  // namespace oculon::imaging::testing
