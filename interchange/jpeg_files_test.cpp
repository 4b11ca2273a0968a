// JPEG files through libjpeg: round trips, settings, refusals and failures.
#include <cstdio>
#include <cstring>

#include "interchange/interchange_test_support.h"
#include "interchange/jpeg_test_support.h"

namespace oculon::interchange::testing {
namespace {

// Channel 0 rises by 4 a column and channel 1 by 6 a row, while channel 2 stays at 128: gentle
// gradients that quality 100 barely changes; at 45 x 30 the largest values are 176 and 174, inside
// a byte.
uint8_t smooth(int x, int y, int c) { return static_cast<uint8_t>(c == 0 ? 4 * x : c == 1 ? 6 * y : 128); }

class JpegFilesTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::string path = folder.file("picture.jpg");

  // A file-size limit makes the writes fail, as a full disk does.  Returns
  // what the writer said.
  std::string writeBigPictureOnAFullDisk() {
    TestImage big(400, 300, 3, [](int x, int y, int c) { return static_cast<uint8_t>(x * 13 ^ y * 7 ^ c * 91); });
    const oculon::testing::FileSizeLimit fullDisk(8192);
    ::testing::internal::CaptureStderr();
    VXToJPEGFile(big.get(), path.c_str(), 100);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(JpegFilesTest, ColourRoundTripWithPaddedRows) {
  TestImage img(45, 30, 3, smooth);  // stride 136, not 135
  // Whole rows are copied, padding included, so a byte the writer touched even between rows shows
  // up as a difference.
  const std::vector<uint8_t> before(img->pixels, img->pixels + 31 * img->stride);
  VXToJPEGFile(img.get(), path.c_str(), 100);
  EXPECT_EQ(std::vector<uint8_t>(img->pixels, img->pixels + 31 * img->stride), before)
      << "the image is not changed by writing";
  VXImage back{};
  // 3 is libjpeg's JCS_YCbCr, the file's own colour space, which the reader returns on success.
  ASSERT_EQ(JPEGFileToVX(path.c_str(), &back), 3) << "YCbCr";
  EXPECT_EQ(back.width, 45);
  EXPECT_EQ(back.height, 30);
  EXPECT_EQ(back.bytesPerPixel, 3);
  // The reader packs rows tightly: 45 pixels of 3 bytes make 135, one less than the source's
  // stride.
  EXPECT_EQ(back.stride, 135);
  EXPECT_EQ(back.aux1, 45);
  EXPECT_EQ(back.aux2, 30);
  // aux3 counts the rows actually read, so a short read would show here.
  EXPECT_EQ(back.aux3, 30);
  int worst = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 45; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(back.pixels[y * 135 + 3 * x + c] - img.at(x, y, c)));
  EXPECT_LE(worst, 6) << "within the loss of quality 100, and rows without shear";
  VX_ReleaseImage(&back);
}

TEST_F(JpegFilesTest, QualityZeroIsSeventyAndWritingIsRepeatable) {
  TestImage img(40, 20, 3, smooth);
  // The writer treats 0 as quality 70, so this must produce the same bytes as the next call.
  VXToJPEGFile(img.get(), path.c_str(), 0);
  const auto zero = readBytes(path);
  VXToJPEGFile(img.get(), path.c_str(), 70);
  EXPECT_EQ(readBytes(path), zero);
  VXToJPEGFile(img.get(), path.c_str(), 70);
  EXPECT_EQ(readBytes(path), zero);
  VXToJPEGFile(img.get(), path.c_str(), 100);
  // A different quality must change the bytes, which shows that the comparisons above can fail.
  EXPECT_NE(readBytes(path), zero);
}

TEST_F(JpegFilesTest, GreyRoundTrip) {
  TestImage img(17, 9, 1, smooth);
  VXToJPEGFile(img.get(), path.c_str(), 100);
  VXImage back{};
  EXPECT_EQ(JPEGFileToVX(path.c_str(), &back), 1) << "greyscale";
  EXPECT_EQ(back.bytesPerPixel, 1);
  EXPECT_EQ(back.stride, 17);
  VX_ReleaseImage(&back);
}

#ifdef DJPEG_PROGRAM
TEST_F(JpegFilesTest, DecodedPixelsEqualLibjpegsDefaultDecoding) {
  TestImage img(37, 23, 3, [](int x, int y, int c) { return static_cast<uint8_t>((x * y + 40 * c) & 0xFF); });
  VXToJPEGFile(img.get(), path.c_str(), 80);
  const std::string ppm = folder.file("reference.ppm");
  ASSERT_EQ(std::system((std::string(DJPEG_PROGRAM) + " -pnm -outfile " + ppm + " " + path).c_str()), 0);
  const std::vector<uint8_t> reference = readBytes(ppm);
  const std::string head = "P6\n37 23\n255\n";
  ASSERT_EQ(std::string(reference.begin(), reference.begin() + head.size()), head);
  VXImage back{};
  ASSERT_EQ(JPEGFileToVX(path.c_str(), &back), 3);
  for (int i = 0; i < 37 * 23; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(back.pixels[3 * i + c], reference[head.size() + 3 * i + 2 - c]) << i;
  VX_ReleaseImage(&back);
}
#endif

TEST_F(JpegFilesTest, FourComponentFilesKeepThreeAndAZeroByte) {
  writeRawJpeg(path, 8, 8, 4, JCS_CMYK);
  VXImage back{};
  // 4 is JCS_CMYK; for more than one component the reader writes only three bytes a pixel, in
  // reversed order.
  EXPECT_EQ(JPEGFileToVX(path.c_str(), &back), 4) << "CMYK";
  EXPECT_EQ(back.bytesPerPixel, 4);
  EXPECT_EQ(back.stride, 32);
  // The reader's loop never writes the fourth byte of a pixel; the test expects it to be zero.
  EXPECT_EQ(back.pixels[3], 0);
  EXPECT_NE(back.pixels[0], 0);
  VX_ReleaseImage(&back);
}

TEST_F(JpegFilesTest, RefusedAndBrokenFilesLeaveTheImageUnchanged) {
  TestImage img(3, 3, 1, smooth);
  const VXImage before = img.image;
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"two components", [&] { writeRawJpeg(path, 8, 8, 2, JCS_UNKNOWN); }},
      {"row beyond 16 bits", [&] { writeRawJpeg(path, 30000, 1, 3, JCS_RGB); }},
      {"not a JPEG",
       [&] {
         writeBytes(path, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'});
       }},
      {"empty", [&] { writeBytes(path, {}); }},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(JPEGFileToVX(path.c_str(), img.get()), 1) << c.name;
    // Comparing the record byte by byte catches any change to a field or to the pixels pointer.
    EXPECT_EQ(std::memcmp(&before, img.get(), sizeof before), 0) << c.name;
  }
  // A missing file fails at fopen, before libjpeg is involved.
  EXPECT_EQ(JPEGFileToVX(folder.file("absent.jpg").c_str(), img.get()), 1);
  EXPECT_EQ(img->pixels, before.pixels);
}

TEST_F(JpegFilesTest, WriterThatCannotCreateTheFileSaysSo) {
  TestImage img(4, 4, 3, smooth);
  // The folder "no" does not exist, so the temporary cannot be created and the writer reports the
  // open failure.
  const std::string bad = folder.file("no/such/dir.jpg");
  ::testing::internal::CaptureStderr();
  VXToJPEGFile(img.get(), bad.c_str(), 100);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + bad + "\n");
}

TEST_F(JpegFilesTest, EncoderErrorsLeaveNoFileAndTheProcessGoesOn) {
  VXImage empty{};
  empty.bytesPerPixel = 3;
  ::testing::internal::CaptureStderr();
  VXToJPEGFile(&empty, path.c_str(), 100);  // zero size: libjpeg refuses it
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  // A failed write abandons the temporary and never renames it, so nothing is left behind.
  EXPECT_TRUE(folder.empty());

  EXPECT_NE(writeBigPictureOnAFullDisk(), "");
  EXPECT_TRUE(folder.empty());
}

TEST_F(JpegFilesTest, FailedWriteKeepsThePictureThatWasThere) {
  TestImage small(8, 8, 3, smooth);
  VXToJPEGFile(small.get(), path.c_str(), 100);
  const std::vector<uint8_t> before = readBytes(path);
  ASSERT_FALSE(before.empty());

  EXPECT_NE(writeBigPictureOnAFullDisk(), "");
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.jpg"}) << "no temporary file is left";
}

TEST_F(JpegFilesTest, DeviceIsWrittenDirectly) {
  TestImage img(8, 8, 1, smooth);
  ::testing::internal::CaptureStderr();
  // /dev/null is not a regular file, so it is opened and closed directly with no temporary;
  // nothing on stderr means the close succeeded.
  VXToJPEGFile(img.get(), "/dev/null", 100);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace oculon::interchange::testing
