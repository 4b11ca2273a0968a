// The bitmap bridges: row layout, padding, clipping, palettes, turned view.
#include "interchange/interchange_test_support.h"

namespace oculon::interchange::testing {
namespace {

// A pattern fixed by coordinates and channel, so every copied byte can be checked against its
// source position.
uint8_t noise(int x, int y, int c) { return static_cast<uint8_t>((x * 7 + y * 31 + c * 101) & 0xFF); }

// Surface rows carry 8 spare bytes, so copying must follow the surface's bytesPerRow, not its
// width.
TEST(PictureBoxToVXTest, CopiesTheSurfaceIntoPaddedBlueGreenRedRows) {
  for (int32_t format : {VX_SURFACE_BGRX32, VX_SURFACE_BGR24}) {
    TestSurface s(120, 12, format, 8);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 120; ++x)
        for (int c = 0; c < 3; ++c) s.pixel(x, y)[c] = noise(x, y, c);
    TestImage img(2, 2, 1);
    // A field the function never sets, to show the rest of the record survives.
    img->aux1 = 9;
    EXPECT_EQ(PictureBoxToVX(nullptr, s.handle(), 101, 10, img.get()), VX_SURFACE_OK);
    EXPECT_EQ(img->width, 101);
    EXPECT_EQ(img->height, 10);
    EXPECT_EQ(img->bytesPerPixel, 3);
    EXPECT_EQ(img->bitsPerSample, 8);
    EXPECT_EQ(img->stride, 304);
    EXPECT_EQ(img->aux1, 9);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 101; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(img.at(x, y, c), noise(x, y, c)) << x << "," << y;
      // Byte 303 is the one byte of padding after 101 pixels of 3 bytes.
      ASSERT_EQ(img->pixels[y * 304 + 303], 0) << "padding";
    }
    // Row 10 is the extra row allocated beyond the height.
    for (int i = 0; i < 304; ++i) ASSERT_EQ(img->pixels[10 * 304 + i], 0) << "spare row";
  }
}

TEST(PictureBoxToVXTest, WhatTheSurfaceDoesNotCoverStaysZero) {
  TestSurface s(4, 3, VX_SURFACE_BGRX32);
  std::fill(s.bytes.begin(), s.bytes.end(), 0x77);
  VXImage img{};
  EXPECT_EQ(PictureBoxToVX(nullptr, s.handle(), 6, 5, &img), VX_SURFACE_OK);
  // A 4×3 surface inside a 6×5 image: (3,2) is covered, while (4,2) and row 3 are not.
  EXPECT_EQ(img.pixels[2 * img.stride + 3 * 3], 0x77);
  EXPECT_EQ(img.pixels[2 * img.stride + 3 * 4], 0);
  EXPECT_EQ(img.pixels[3 * img.stride], 0);
  VX_ReleaseImage(&img);
}

TEST(PictureBoxToVXTest, UnusableSurfacesStillReplaceTheBlockWithZeros) {
  TestSurface good(4, 4, VX_SURFACE_BGRX32);
  struct Case {
    const char* name;
    VXSurface surface;
    int32_t code;
    bool null;
  };
  // Each case returns its code yet still swaps the 8×8 block of fives for a 3×3 block of zeros.
  const Case cases[] = {
      {"no surface", {}, VX_SURFACE_NULL, true},
      {"no pixels", {nullptr, 4, 4, 16, VX_SURFACE_BGRX32}, VX_SURFACE_MALFORMED, false},
      {"rows too short", {good.bytes.data(), 4, 4, 15, VX_SURFACE_BGRX32}, VX_SURFACE_MALFORMED, false},
      {"negative size", {good.bytes.data(), -4, 4, 16, VX_SURFACE_BGRX32}, VX_SURFACE_MALFORMED, false},
      {"unknown format", {good.bytes.data(), 4, 4, 16, 7}, VX_SURFACE_MALFORMED, false},
  };
  for (const Case& c : cases) {
    TestImage img(8, 8, 3, [](int, int, int) { return uint8_t{5}; });
    VXSurface surface = c.surface;
    EXPECT_EQ(PictureBoxToVX(nullptr, c.null ? nullptr : &surface, 3, 3, img.get()), c.code) << c.name;
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img.at(1, 1), 0) << c.name;
  }
}

TEST(VXToPictureBoxTest, GreyPalettesAndColourPixels) {
  TestImage grey(5, 2, 1, [](int x, int, int) { return static_cast<uint8_t>(40 * x); });
  TestSurface s(5, 2, VX_SURFACE_BGRX32);
  struct Case {
    uint16_t palette;
    uint8_t expected;
  };
  VX_InitPalette(1);
  // The checked pixel has grey level 3 × 40 = 120; the fourth byte of a 32-bit surface is set to
  // 0xFF.
  for (Case c : {Case{0, 120}, Case{1, 120}, Case{2, 0}, Case{3, 120}}) {
    VXToPictureBox(grey.get(), nullptr, s.handle(), c.palette);
    EXPECT_EQ(s.pixel(3, 1)[0], c.expected) << "palette " << c.palette;
    EXPECT_EQ(s.pixel(3, 1)[2], c.expected);
    EXPECT_EQ(s.pixel(3, 1)[3], 0xFF);
  }
  TestImage colour(5, 2, 3, noise);
  VXToPictureBox(colour.get(), nullptr, s.handle(), 2);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.pixel(4, 1)[c], noise(4, 1, c)) << "the palette is ignored";
}

TEST(VXToPictureBoxTest, ClipsToTheSurface) {
  TestImage colour(10, 10, 3, noise);
  // With one extra byte per row, bytesPerRow is 13 and byte 12 is row 0's padding.
  TestSurface s(4, 3, VX_SURFACE_BGR24, 1);
  VXToPictureBox(colour.get(), nullptr, s.handle(), 0);
  EXPECT_EQ(s.pixel(3, 2)[1], noise(3, 2, 1));
  EXPECT_EQ(s.bytes[12], 0) << "the surface's own row padding is not written";
}

TEST(RegionToPictureBoxTest, AngleZeroShowsTheSquareUnturned) {
  TestImage img(200, 200, 3, noise);
  TestSurface s(48, 48, VX_SURFACE_BGRX32);
  // Centre 100 less the half size 24 puts the window's top-left at (76,76).
  RegionToPictureBox(img.get(), nullptr, s.handle(), 100, 100, 48, 48, 0, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(s.pixel(x, y)[c], noise(76 + x, 76 + y, c)) << x << "," << y;
}

TEST(RegionToPictureBoxTest, NinetyDegreesPutsTheRightSideOnTop) {
  TestImage img(200, 200, 1, [](int x, int, int) { return static_cast<uint8_t>(x >= 110 ? 255 : 0); });
  TestSurface s(48, 48, VX_SURFACE_BGRX32);
  RegionToPictureBox(img.get(), nullptr, s.handle(), 100, 100, 48, 48, 90, 0);
  // At 90 degrees x = i + 100, so the top row (i = 24) samples x = 124, white, and the bottom row
  // (i = -23) samples x = 77, black.
  EXPECT_EQ(s.pixel(24, 0)[0], 255) << "the heading (right) is up";
  EXPECT_EQ(s.pixel(24, 47)[0], 0);
}

TEST(RegionToPictureBoxTest, CentresNearAndOffTheEdgeRepeatTheBorder) {
  TestImage img(100, 100, 1, [](int x, int y, int) {
    return static_cast<uint8_t>(x == 0 ? 200 : y == 0 ? 100 : x == 99 ? 50 : 10);
  });
  TestSurface s(48, 48, VX_SURFACE_BGRX32);
  RegionToPictureBox(img.get(), nullptr, s.handle(), 2, 50, 48, 48, 0, 0);
  // Column 0 maps to x = 2 - 24 = -22, clamped to 0; row 24 maps to y = 50.
  EXPECT_EQ(s.pixel(0, 24)[0], 200);
  // A look-ahead point just off the left edge, passed as a 16-bit pattern.
  RegionToPictureBox(img.get(), nullptr, s.handle(), static_cast<uint16_t>(-10), 50, 48, 48, 0, 0);
  // Read as signed, column 0 maps to -34 and clamps to 0; read as 65526 it would clamp to 99.
  // Column 40 maps to x = 6.
  EXPECT_EQ(s.pixel(0, 24)[0], 200) << "the left border, not the right one";
  EXPECT_EQ(s.pixel(40, 24)[0], 10);
}

TEST(RegionToPictureBoxTest, HeightBelowTwoShowsBlack) {
  TestImage img(50, 50, 1, [](int, int, int) { return uint8_t{99}; });
  // Height 0 allocates one byte and sets no rows, so the 0x33 stays; height 1 sets one unsampled,
  // black row.
  for (uint16_t h : {0, 1}) {
    TestSurface s(48, 2, VX_SURFACE_BGRX32);
    std::fill(s.bytes.begin(), s.bytes.end(), 0x33);
    RegionToPictureBox(img.get(), nullptr, s.handle(), 25, 25, 48, h, 0, 0);
    EXPECT_EQ(s.pixel(5, 0)[0], h == 0 ? 0x33 : 0) << "height " << h;
  }
}

}  // namespace
}  // namespace oculon::interchange::testing
