// BMP files: the written bytes, round trips, and files the reader refuses.
#include <cstring>

#include "interchange/interchange_test_support.h"

namespace oculon::interchange::testing {
namespace {

// The top byte is widened before its 24-bit shift so it cannot land in the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint8_t noise(int x, int y, int c) { return static_cast<uint8_t>((x * 5 + y * 11 + c * 77) & 0xFF); }

// A BMP header followed by `data`.
std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t bits, uint32_t imageSize,
                         const std::vector<uint8_t>& data, uint32_t offset = 54) {
  // The header block is offset bytes long and zero beyond the fields set here, so data starts at
  // that offset; bits per pixel goes in as two little-endian bytes.
  std::vector<uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bits);
  b[29] = static_cast<uint8_t>(bits >> 8);
  put32(34, imageSize);
  std::vector<uint8_t> file(b);
  file.resize(b.size() + data.size());
  if (!data.empty()) std::memcpy(file.data() + b.size(), data.data(), data.size());
  return file;
}

class BmpFileTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder and path.
  ScratchFolder folder;
  std::string path = folder.file("picture.bmp");
};

TEST_F(BmpFileTest, ThreeByteImageWritesTheFixedHeaderAndReadsBack) {
  TestImage img(101, 10, 3, noise);
  ASSERT_EQ(VXToBMPFile(img.get(), path.c_str()), 0);
  const std::vector<uint8_t> b = readBytes(path);
  // 54 header bytes plus 10 rows of 304 bytes: 3094.
  ASSERT_EQ(b.size(), 3094u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // The writer leaves the file size field zero.
  EXPECT_EQ(le32(b, 2), 0u) << "file size field";
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 101u);
  // A negative height marks top-down rows.
  EXPECT_EQ(static_cast<int32_t>(le32(b, 22)), -10);
  EXPECT_EQ(b[26], 1);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(le32(b, 30), 0u);
  EXPECT_EQ(le32(b, 34), 3040u);
  VXImage back{};
  ASSERT_EQ(BMPFileToVX(path.c_str(), &back), 0);
  EXPECT_EQ(back.width, 101);
  EXPECT_EQ(back.height, 10);
  EXPECT_EQ(back.bytesPerPixel, 3);
  EXPECT_EQ(back.stride, 304);
  EXPECT_EQ(std::memcmp(back.pixels, img->pixels, 3040), 0);
  VX_ReleaseImage(&back);
}

TEST_F(BmpFileTest, OneByteImageHasNoColourTable) {
  TestImage img(48, 48, 1, noise);
  ASSERT_EQ(VXToBMPFile(img.get(), path.c_str()), 0);
  const std::vector<uint8_t> b = readBytes(path);
  // No colour table is written, so pixel data starts at byte 54.
  EXPECT_EQ(b.size(), 54u + 48 * 48);
  EXPECT_EQ(b[28], 8);
  EXPECT_EQ(b[54], img.at(0, 0));
}

TEST_F(BmpFileTest, OrdinaryFilesLoadInFileRowOrder) {
  // Bottom-up 8-bit file with a colour table: rows are not turned over.
  std::vector<uint8_t> rows = {1, 2, 3, 0, 4, 5, 6, 0};
  std::vector<uint8_t> withTable(1024 + rows.size(), 0xEE);
  std::memcpy(withTable.data() + 1024, rows.data(), rows.size());
  // Image size 8 over 2 rows gives a stride of 4; the offset is then patched to 1078 to skip the
  // 1024-byte table.
  writeBytes(path, bmp(3, 2, 8, 8, withTable, 54));
  std::vector<uint8_t> file = readBytes(path);
  // Point the data offset past the table.
  file[10] = static_cast<uint8_t>((54 + 1024) & 0xFF);
  file[11] = static_cast<uint8_t>((54 + 1024) >> 8);
  writeBytes(path, file);
  VXImage img{};
  ASSERT_EQ(BMPFileToVX(path.c_str(), &img), 0);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.stride, 4);
  // A positive height would mean bottom-up, yet the rows are loaded in file order.
  EXPECT_EQ(img.pixels[0], 1) << "the file's first row is the image's top row";
  EXPECT_EQ(img.pixels[4], 4);

  // Two 4-byte pixels fill the 8-byte row exactly, so pixels[4] is the second pixel's first byte.
  writeBytes(path, bmp(2, -1, 32, 8, {9, 8, 7, 6, 5, 4, 3, 2}));
  ASSERT_EQ(BMPFileToVX(path.c_str(), &img), 0);
  EXPECT_EQ(img.bytesPerPixel, 4);
  EXPECT_EQ(img.pixels[4], 5);
  VX_ReleaseImage(&img);
}

TEST_F(BmpFileTest, RefusedFilesLeaveTheImageExactlyAsItWas) {
  const std::vector<uint8_t> data(64, 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // Each case fails a different check. For example, stride below the row has 16 / 2 = 8 bytes for
  // 4 × 3 = 12, and rows the file does not hold needs 54 + 64 bytes from a 94-byte file.
  const Case cases[] = {
      {"height 0", bmp(2, 0, 24, 8, data)},
      {"width 0", bmp(0, 2, 24, 8, data)},
      {"negative width", bmp(-2, 2, 24, 16, data)},
      {"16 bits per pixel", bmp(2, 2, 16, 8, data)},
      {"4 bits per pixel", bmp(2, 2, 4, 8, data)},
      {"image size 0", bmp(2, 2, 24, 0, data)},
      {"stride below the row", bmp(4, 2, 24, 16, data)},
      {"rows the file does not hold", bmp(4, 4, 24, 64, std::vector<uint8_t>(40, 1))},
      {"width beyond 16 bits", bmp(70000, 1, 8, 70000, data)},
      {"height beyond 16 bits", bmp(1, 70000, 8, 70000 * 4, data)},
      {"stride beyond 16 bits", bmp(1, 1, 8, 70000, data)},
      {"shorter than its headers", std::vector<uint8_t>(40, 'B')},
      {"empty", {}},
  };
  TestImage img(3, 3, 1, noise);
  // Comparing the whole record byte for byte shows no field, not even the pixel pointer, changed.
  const VXImage before = img.image;
  for (const Case& c : cases) {
    writeBytes(path, c.file);
    EXPECT_EQ(BMPFileToVX(path.c_str(), img.get()), 1) << c.name;
    EXPECT_EQ(std::memcmp(&before, img.get(), sizeof before), 0) << c.name;
  }
  // A missing file fails at open and also leaves the pixel block in place.
  EXPECT_EQ(BMPFileToVX(folder.file("absent.bmp").c_str(), img.get()), 1);
  EXPECT_EQ(img->pixels, before.pixels);
}

TEST_F(BmpFileTest, ImageSizeBeyondThePictureLimitIsRefused) {
  // Rows of 1024 bytes: 1024 of them are 1 MiB.
  const ScopedEnvironment oneMebibyte("OCULON_MAX_PICTURE_MB", "1");
  TestImage img(3, 3, 1, noise);
  const VXImage before = img.image;
  // 1025 rows of 1024 bytes is one row over the 1 MiB allowed; 1024 rows are exactly at the limit
  // and load.
  writeBytes(path, bmp(1024, -1025, 8, 1024 * 1025, std::vector<uint8_t>(1024 * 1025, 7)));
  EXPECT_EQ(BMPFileToVX(path.c_str(), img.get()), 1);
  EXPECT_EQ(std::memcmp(&before, img.get(), sizeof before), 0);

  writeBytes(path, bmp(1024, -1024, 8, 1024 * 1024, std::vector<uint8_t>(1024 * 1024, 7)));
  ASSERT_EQ(BMPFileToVX(path.c_str(), img.get()), 0);
  EXPECT_EQ(img->height, 1024);
}

TEST_F(BmpFileTest, WriterReportsAPathThatCannotBeCreated) {
  TestImage img(2, 2, 1);
  // A failed open returns 1; failed writes return -1.
  EXPECT_EQ(VXToBMPFile(img.get(), folder.file("no/such/folder.bmp").c_str()), 1);
}

}  // namespace
}  // namespace oculon::interchange::testing
