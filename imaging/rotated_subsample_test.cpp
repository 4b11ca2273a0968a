// The turned subsampling: sampling positions, clamping and block sizes.
#include <cmath>
#include <vector>

#include "imaging/imaging_test_support.h"

namespace oculon::imaging::testing {
namespace {

using Vector = std::vector<uint16_t>;

// The sampling rule written out plainly, one position at a time.
Vector reference(const VXImage& img, const VXRegion& r, uint16_t angle) {
  Vector v(256, 0);
  // 0.017444… is 3.14 / 180, the per-degree factor the header documents. With the same factor, the
  // reference and the library give the same cosines and sines.
  const double theta = angle * 0.017444444444444446;
  const double c = std::cos(theta), s = std::sin(theta);
  // The centre wraps to 16 bits as the library's does. For example, left 65512 with width 48 gives
  // 65536, which becomes 0.
  const int cx = static_cast<uint16_t>(r.left + r.width / 2);
  const int cy = static_cast<uint16_t>(r.top + r.height / 2);
  const int hw = r.width / 2, hh = r.height / 2, hbw = r.blockWidth / 2, hbh = r.blockHeight / 2;
  int k = 0;
  // Block rows run from the top (i = hh) downward and columns from the left. With a region of 48
  // and blocks of 3: i runs 24, 21, … −21 and j runs −24 … 21, so 16 × 16 blocks.
  for (int i = hh; i > -hh; i -= r.blockHeight)
    for (int j = -hw; j < hw; j += r.blockWidth) {
      if (k == 256) return v;
      unsigned sum = 0;
      // The sample rows are u = i + hbh down to i − hbh + 1 and the sample columns v = j − hbw … j
      // + hbw − 1. That is 2·hbh by 2·hbw positions, which matches the divisor below.
      for (int u = i + hbh; u >= i - hbh + 1; --u)
        for (int vv = j - hbw; vv <= j + hbw - 1; ++vv) {
          double xd = cx + vv * c + u * s;
          double yd = cy - u * c + vv * s;
          int x = static_cast<int>(std::trunc(xd)), y = static_cast<int>(std::trunc(yd));
          x = x < 0 ? 0 : x > img.width - 1 ? img.width - 1 : x;
          y = y < 0 ? 0 : y > img.height - 1 ? img.height - 1 : y;
          sum += img.pixels[y * img.stride + x * img.bytesPerPixel];
        }
      v[k++] = static_cast<uint16_t>(sum / (4 * hbh * hbw));
    }
  return v;
}

// A deterministic pattern that differs by column, row and channel, so a wrong position or channel
// shows up as a wrong sum.
uint8_t noise(int x, int y, int c) { return static_cast<uint8_t>((x * 31 + y * 17 + x * y + c) & 0xFF); }

TEST(RotatedSubsampleTest, AngleZeroAveragesTheBlocksStraddlingEachCell) {
  TestImage t(200, 150, 3, [](int x, int, int) { return static_cast<uint8_t>(x); });
  // With the centre at (74, 64) and angle 0, a sample lies at x = cx + v, y = cy − u. Block column
  // c samples x = 49 + 3c and 50 + 3c. The four samples sum to 2a + 2b, so dividing by 4 gives (a
  // + b) / 2.
  VXRegion r = region(50, 40, 48, 48, 3, 3);  // centre (74, 64)
  Vector v(256);
  VX_RotatedSubsample(t.get(), &r, 0, v.data());
  for (int row = 0; row < 16; ++row)
    for (int c = 0; c < 16; ++c)
      ASSERT_EQ(v[16 * row + c], ((74 - 25 + 3 * c) + (74 - 24 + 3 * c)) / 2) << row << "," << c;
}

TEST(RotatedSubsampleTest, FirstAndLastComponentsAtAngleZero) {
  TestImage t(200, 150, 1, noise);
  VXRegion r = region(50, 40, 48, 48, 3, 3);
  const int cx = 74, cy = 64;
  Vector v(256);
  VX_RotatedSubsample(t.get(), &r, 0, v.data());
  // v[0] is the block at i = 24, j = −24: u is 25 and 24, v is −25 and −24. v[255] is at i = −21,
  // j = 21: u is −20 and −21, v is 20 and 21.
  EXPECT_EQ(v[0],
            (t.at(cx - 25, cy - 25) + t.at(cx - 24, cy - 25) + t.at(cx - 25, cy - 24) + t.at(cx - 24, cy - 24)) / 4);
  EXPECT_EQ(v[255],
            (t.at(cx + 20, cy + 20) + t.at(cx + 21, cy + 20) + t.at(cx + 20, cy + 21) + t.at(cx + 21, cy + 21)) / 4);
}

TEST(RotatedSubsampleTest, MatchesThePlainRuleAtManyAnglesAndPlaces) {
  TestImage t(120, 90, 3, noise);
  // The second region's centre wraps to (0, 4). The third region's centre, (124, 94), lies past
  // the 120 × 90 image. The last region has 60 × 45 block positions, but only 256 fit the vector.
  const VXRegion regions[] = {
      region(30, 20, 48, 48, 3, 3),  region(65536 - 24, 65536 - 20, 48, 48, 3, 3),  // centre near the top-left corner
      region(100, 70, 48, 48, 3, 3),                                                // reaching past the bottom-right
      region(10, 10, 31, 20, 5, 4),                                                 // odd sizes
      region(0, 0, 120, 90, 2, 2),                                                  // more blocks than the vector holds
  };
  for (const VXRegion& r : regions)
    for (uint16_t angle : {0, 1, 37, 45, 90, 135, 180, 270, 359, 360, 725}) {
      Vector v(256);
      VX_RotatedSubsample(t.get(), &r, angle, v.data());
      ASSERT_EQ(v, reference(t.image, r, angle)) << "left " << r.left << " angle " << angle;
    }
}

TEST(RotatedSubsampleTest, HeadingPointsToTheTopOfTheVector) {
  // Bright to the right of x = 100, dark elsewhere.
  TestImage t(200, 200, 1, [](int x, int, int) { return static_cast<uint8_t>(x >= 100 ? 255 : 0); });
  // Centre (46 + 24, 76 + 24) = (70, 100).
  VXRegion r = region(100 - 24 - 30, 100 - 24, 48, 48, 3, 3);  // centre (70, 100)
  Vector v(256);
  // At 90 degrees, x ≈ cx + u. The top samples, u = 25, then land near 94.98 and truncate to 94.
  VX_RotatedSubsample(t.get(), &r, 90, v.data());  // heading right: top rows of blocks at x 94..
  EXPECT_EQ(v[0], 0) << "top row reaches x = 94 only";
  r.left = static_cast<uint16_t>(r.left + 10);  // centre (80, 100): top rows reach x = 104
  VX_RotatedSubsample(t.get(), &r, 90, v.data());
  EXPECT_EQ(v[0], 255);
  EXPECT_EQ(v[255], 0) << "the bottom rows look back";
}

TEST(RotatedSubsampleTest, EdgeCentresRepeatBorderPixels) {
  // Only column 0 and row 0 are bright, so any clamped position reads 200.
  TestImage t(30, 30, 1, [](int x, int y, int) { return static_cast<uint8_t>(x == 0 || y == 0 ? 200 : 10); });
  // 65512 + 24 wraps to 0 on both axes. The first block's samples then have negative x and y,
  // which clamp to pixel (0, 0).
  VXRegion r = region(65536 - 24, 65536 - 24, 48, 48, 3, 3);  // centre (0, 0)
  Vector v(256);
  VX_RotatedSubsample(t.get(), &r, 0, v.data());
  EXPECT_EQ(v[0], 200) << "everything up and left of the corner is the corner pixel";
}

TEST(RotatedSubsampleTest, BlocksWithoutSamplesLeaveTheVectorZero) {
  TestImage t(100, 100, 1, noise);
  // Height 0 or 1 gives hh = 0, so the row loop never runs. Block width 1 or block height 0 makes
  // hbw or hbh zero, which returns early.
  for (VXRegion r : {region(10, 10, 48, 0, 3, 3), region(10, 10, 48, 1, 3, 3), region(10, 10, 48, 48, 1, 3),
                     region(10, 10, 48, 48, 3, 0)}) {
    // The vector is filled with 0xAAAA beforehand, so the test proves the call clears it.
    Vector v(256, 0xAAAA);
    VX_RotatedSubsample(t.get(), &r, 30, v.data());
    EXPECT_EQ(v, Vector(256, 0));
  }
}

}  // namespace
}  // namespace oculon::imaging::testing
