// Image records, pixel access and palettes.
#include <vector>

#include "imaging/imaging_test_support.h"
#include "imaging/palette.h"

namespace oculon::imaging::testing {
namespace {

// 5 pixels of 3 bytes make 15 bytes, rounded to 16; 12 stays 12; 1 rounds to 4; 16383 by 4 is
// 65532, the widest that still fits 16 bits.
TEST(ImageTest, CreateImageRoundsTheStrideAndZeroesBlockAndSpareRow) {
  struct Case {
    uint16_t width, bpp, stride;
  };
  for (Case c : {Case{5, 3, 16}, Case{4, 3, 12}, Case{1, 1, 4}, Case{16383, 4, 65532}}) {
    VXImage img{};
    img.width = c.width;
    img.height = 3;
    img.bytesPerPixel = c.bpp;
    ASSERT_EQ(VX_CreateImage(&img), 0);
    EXPECT_EQ(img.stride, c.stride) << c.width << "x" << c.bpp;
    // Four rows of a three-row picture: the spare row after the picture must be zero as well.
    for (size_t i = 0; i < 4u * img.stride; ++i) ASSERT_EQ(img.pixels[i], 0) << i;
    VX_ReleaseImage(&img);
  }
}

// Creating again on a record that holds a block replaces that block, and only a bits-per-sample of
// 0 is set to 8.
TEST(ImageTest, CreateImageDefaultsAndKeepsAuxWords) {
  VXImage img{};
  img.width = 2;
  img.height = 2;
  img.aux1 = 7;
  ASSERT_EQ(VX_CreateImage(&img), 0);
  EXPECT_EQ(img.bytesPerPixel, 1);
  EXPECT_EQ(img.bitsPerSample, 8);
  EXPECT_EQ(img.aux1, 7);
  img.bitsPerSample = 16;
  ASSERT_EQ(VX_CreateImage(&img), 0);  // frees the first block
  EXPECT_EQ(img.bitsPerSample, 16) << "only 0 is replaced";
  VX_ReleaseImage(&img);
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, 2);
  ASSERT_EQ(VX_CreateImage(&img), 0) << "a released record can be created again";
  VX_ReleaseImage(&img);
}

// The copies share t's block; each refusal must leave both pointer and stride alone so that t's
// destructor frees it once. 21845 by 3 is 65535 bytes, whose padded stride would not fit 16 bits.
TEST(ImageTest, CreateImageRefusalsChangeNothing) {
  TestImage t(4, 4, 1);
  uint8_t* const block = t->pixels;
  struct Case {
    uint16_t width, height, bpp;
  };
  for (Case c : {Case{0, 4, 1}, Case{4, 0, 1}, Case{21845, 4, 3}, Case{65535, 1, 1}}) {
    VXImage copy = t.image;
    copy.width = c.width;
    copy.height = c.height;
    copy.bytesPerPixel = c.bpp;
    EXPECT_EQ(VX_CreateImage(&copy), 1) << c.width << "x" << c.height;
    EXPECT_EQ(copy.pixels, block);
    EXPECT_EQ(copy.stride, 4);
  }
}

TEST(ImageTest, GetPixelInsideAndOutside) {
  // Sample (2, 1, 2) is 100 + 10 + 6 + 2 = 118.
  TestImage t(3, 2, 3, [](int x, int y, int c) { return static_cast<uint8_t>(100 + 10 * y + 3 * x + c); });
  EXPECT_EQ(VX_GetPixel(t.get(), 2, 1, 2), 100 + 10 + 6 + 2);
  EXPECT_EQ(VX_GetPixel(t.get(), 0, 0, 0), 100);
  EXPECT_EQ(VX_GetPixel(t.get(), 3, 0, 0), 1);
  EXPECT_EQ(VX_GetPixel(t.get(), 0, 2, 0), 1);
  EXPECT_EQ(VX_GetPixel(t.get(), 0, 0, 3), 1);
  // A record with sizes but no block refuses like a coordinate outside.
  VXImage empty{};
  empty.width = empty.height = empty.bytesPerPixel = 5;
  EXPECT_EQ(VX_GetPixel(&empty, 0, 0, 0), 1);
}

TEST(ImageTest, GetPixelsClipsAndNeverWritesPastWord256) {
  TestImage t(4, 3, 1, [](int x, int y, int) { return static_cast<uint8_t>(1 + x + 10 * y); });
  // 300 words filled with 0xAAAA show whether anything past word 255 is written.
  std::vector<uint16_t> v(300, 0xAAAA);
  EXPECT_EQ(VX_GetPixels(t.get(), 2, 0, 5, 2, v.data()), 0);
  // Columns 2 and 3 of rows 0 and 1 give 3, 4, 13 and 14; the word after them keeps the zero fill.
  EXPECT_EQ((std::vector<uint16_t>(v.begin(), v.begin() + 5)), (std::vector<uint16_t>{3, 4, 13, 14, 0}));
  EXPECT_EQ(v[255], 0);
  EXPECT_EQ(v[256], 0xAAAA);

  VX_GetPixels(t.get(), 4, 0, 2, 2, v.data());
  EXPECT_EQ(v[0], 0) << "a rectangle starting at the right edge";

  TestImage big(20, 20, 1, [](int, int, int) { return uint8_t{9}; });
  std::fill(v.begin(), v.end(), 0xAAAA);
  VX_GetPixels(big.get(), 0, 0, 20, 20, v.data());  // 400 pixels
  EXPECT_EQ(v[255], 9);
  EXPECT_EQ(v[256], 0xAAAA);

  // With no block the 256 words are still zeroed.
  VXImage empty{};
  empty.width = empty.height = empty.bytesPerPixel = 5;
  std::fill(v.begin(), v.end(), 0xAAAA);
  VX_GetPixels(&empty, 0, 0, 2, 2, v.data());
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[255], 0);
}

// Palette 1 after VX_InitPalette holds 200 in red and blue at entry 200; a palette number of
// 0xFFFF leaves palette 2 as set.
TEST(PaletteTest, InitAndSetFillOnlyExistingPalettes) {
  EXPECT_EQ(palette(2)[200].red, 0) << "black until set";
  VX_InitPalette(1);
  EXPECT_EQ(palette(1)[200].red, 200);
  EXPECT_EQ(palette(1)[200].blue, 200);
  std::vector<uint8_t> r(256, 1), g(256, 2), b(256, 255);
  VX_SetPalette(2, r.data(), g.data(), b.data());
  EXPECT_EQ(palette(2)[7].green, 2);
  EXPECT_EQ(palette(2)[7].blue, 255);
  VX_InitPalette(3);
  VX_SetPalette(0xFFFF, r.data(), g.data(), b.data());
  EXPECT_EQ(palette(2)[7].green, 2);
}

}  // namespace
}  // namespace oculon::imaging::testing
