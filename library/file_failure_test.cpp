// NX_LastFileError through the C interface: each failing file call names
// its file and why, and a call that does not fail leaves an empty text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oculon.h"
#include "testing/scratch_files.h"

namespace {

using oculon::testing::FileSizeLimit;
using oculon::testing::ScratchFolder;
using oculon::testing::writeBytes;

// Replaces every "{dir}/" (6 characters) with folder.file(""), which must end in a separator for
// "{dir}/none.brn" to become the path the call used.
std::string expand(std::string text, const ScratchFolder& folder) {
  const std::string dir = folder.file("");
  for (size_t at; (at = text.find("{dir}/")) != std::string::npos;) text.replace(at, 6, dir);
  return text;
}

// Writes the low `bytes` bytes of v little-endian at `at`, so 54 at offset 10 becomes 0x36 0 0 0.
void putLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 54 header bytes of a top-down BMP, with the fields the cases change,
// and `pixels` bytes after them.
std::vector<uint8_t> bmp(int32_t width, int32_t height, int bits, uint32_t imageSize, size_t pixels) {
  // Zero-filled, so only the standard BMP header fields set below differ: pixel-data offset at 10,
  // info-header size at 14, width at 18, height at 22, planes at 26, bits per pixel at 28 and
  // image size at 34.
  std::vector<uint8_t> b(54 + pixels, 0);
  b[0] = 'B';
  b[1] = 'M';
  putLe(b, 10, 54, 4);
  putLe(b, 14, 40, 4);
  putLe(b, 18, static_cast<uint32_t>(width), 4);
  // A negative height marks a top-down BMP, so a height of 2 is stored as -2.
  putLe(b, 22, static_cast<uint32_t>(-height), 4);
  putLe(b, 26, 1, 2);
  putLe(b, 28, bits, 2);
  putLe(b, 34, imageSize, 4);
  return b;
}

// A 4 x 2 colour picture the library made, to write.
struct Picture {
  // The defaults give the 4 x 2 picture; the full-disk cases ask for larger ones.
  Picture(uint16_t width = 4, uint16_t height = 2) {
    image.width = width;
    image.height = height;
    image.bytesPerPixel = 3;
    VX_CreateImage(&image);
  }
  ~Picture() { VX_ReleaseImage(&image); }
  VXImage image{};
};

// {7} sets the first component to 7 and the rest to 0; the one committed neuron gives a save
// something to write, unlike SaveEmptyStore.
void teachOne() {
  NX_Init();
  uint16_t v[OCULON_COMPONENTS] = {7};
  NX_RecoVector(v, OCULON_COMPONENTS);
  NX_Write(REG_CATEGORY, 3);
}

struct FailureCase {
  const char* name;
  // Makes what the call needs in the folder, calls, and gives its result.
  std::function<long(const ScratchFolder&)> call;
  // The expected return value: 0 for a failing knowledge-file call, 1 or -1 for the picture calls,
  // and 0 for the JPEG writer, whose lambdas return 0L.
  long result;
  std::string text;  // "{dir}/" stands for the folder
};

// The expected text's 134234112 is 8192 × 5462 × 3, the size in the file name at three bytes a
// pixel; the limit 134217728 is 2^27.
const std::string kBigJpeg =
    std::string(OCULON_SOURCE_DIR) + "/fuzz/corpus/jpeg_file/baseline_8192x5462_in_662_bytes.jpg";

const FailureCase kCases[] = {
    {"LoadMissingKnowledge", [](const ScratchFolder& f) { return long{NX_LoadBRN(f.file("none.brn").c_str())}; }, 0,
     "cannot open {dir}/none.brn: No such file or directory"},
    {"LoadFolderAsKnowledge", [](const ScratchFolder& f) { return long{NX_LoadBRN(f.file("").c_str())}; }, 0,
     "cannot read {dir}/: Is a directory"},
    {"LoadShortKnowledge",
     [](const ScratchFolder& f) {
       NX_Init();
       // 1070134 is 5174 + 520 × 2048, the size of a file for one chip of 2048 neurons.
       writeBytes(f.file("short.brn"), std::vector<uint8_t>(10, 0));
       return long{NX_LoadBRN(f.file("short.brn").c_str())};
     },
     0, "{dir}/short.brn is not a knowledge file of 2048 neurons: 10 bytes, not 1070134"},
    // A longer file would be cut short: refused, with nothing changed.
    {"LoadKnowledgeWithABytePastTheEnd",
     [](const ScratchFolder& f) {
       teachOne();
       const std::string path = f.file("long.brn");
       NX_SaveBRN(path.c_str());
       std::vector<uint8_t> bytes = oculon::testing::readBytes(path);
       // One byte more than the saved file, 1070135 bytes.
       bytes.push_back(0);
       writeBytes(path, bytes);
       NX_Init();
       return long{NX_LoadBRN(path.c_str())};
     },
     0, "{dir}/long.brn is longer than a knowledge file of 2048 neurons: 1070135 bytes, at most 1070134"},
    {"SaveIntoMissingFolder",
     [](const ScratchFolder& f) {
       teachOne();
       return long{NX_SaveBRN(f.file("none/net.brn").c_str())};
     },
     0, "cannot open {dir}/none/net.brn: No such file or directory"},
    {"SaveBeyondTheFileSizeLimit",
     [](const ScratchFolder& f) {
       teachOne();
       // The limit lasts until the lambda returns, and 1000 bytes is far below the 1070134 a save
       // writes, so the write fails with EFBIG.
       FileSizeLimit limit(1000);
       return long{NX_SaveBRN(f.file("net.brn").c_str())};
     },
     0, "cannot write {dir}/net.brn: File too large"},
    // Saving an empty store also gives 0; the empty text tells it worked.
    {"SaveEmptyStore",
     [](const ScratchFolder& f) {
       NX_Init();
       return long{NX_SaveBRN(f.file("empty.brn").c_str())};
     },
     0, ""},
    {"WriteBmpIntoMissingFolder",
     [](const ScratchFolder& f) {
       Picture p;
       return long{VXToBMPFile(&p.image, f.file("none/p.bmp").c_str())};
     },
     1, "cannot open {dir}/none/p.bmp: No such file or directory"},
    {"WriteBmpOnFullDisk",
     [](const ScratchFolder&) {
       // /dev/full opens but fails writes with ENOSPC, so the failure reported is a write failure,
       // not an open one.
       Picture p(2000, 2000);
       return long{VXToBMPFile(&p.image, "/dev/full")};
     },
     -1, "cannot write /dev/full: No space left on device"},
    {"ReadMissingBmp",
     [](const ScratchFolder& f) {
       VXImage image{};
       return long{BMPFileToVX(f.file("none.bmp").c_str(), &image)};
     },
     1, "cannot open {dir}/none.bmp: No such file or directory"},
    {"ReadBmpShorterThanItsHeaders",
     [](const ScratchFolder& f) {
       writeBytes(f.file("p.bmp"), std::vector<uint8_t>(10, 'B'));
       VXImage image{};
       return long{BMPFileToVX(f.file("p.bmp").c_str(), &image)};
     },
     1, "{dir}/p.bmp: refused BMP header: the file holds 10 bytes, fewer than the 54 of its headers"},
    {"ReadBmpOfWidthZero",
     [](const ScratchFolder& f) {
       writeBytes(f.file("p.bmp"), bmp(0, 2, 24, 0, 0));
       VXImage image{};
       return long{BMPFileToVX(f.file("p.bmp").c_str(), &image)};
     },
     1, "{dir}/p.bmp: refused BMP header: width 0, not 1 to 65535"},
    {"ReadBmpOf16Bits",
     [](const ScratchFolder& f) {
       writeBytes(f.file("p.bmp"), bmp(2, 2, 16, 8, 8));
       VXImage image{};
       return long{BMPFileToVX(f.file("p.bmp").c_str(), &image)};
     },
     1, "{dir}/p.bmp: refused BMP header: bits per pixel 16, not 8, 24 or 32"},
    {"ReadBmpWithRowsTooShortForItsWidth",
     [](const ScratchFolder& f) {
       writeBytes(f.file("p.bmp"), bmp(4, 2, 24, 16, 16));
       VXImage image{};
       return long{BMPFileToVX(f.file("p.bmp").c_str(), &image)};
     },
     1,
     "{dir}/p.bmp: refused BMP header: image size 16 over 2 rows gives rows of 8 bytes, fewer than the 12 of 4 pixels"},
    {"ReadBmpWithoutItsPixelRows",
     [](const ScratchFolder& f) {
       // Image size 24, but only 10 pixel bytes follow the headers: the file is 54 + 10 = 64
       // bytes, while its header promises data up to byte 78.
       writeBytes(f.file("p.bmp"), bmp(4, 2, 24, 24, 10));
       VXImage image{};
       return long{BMPFileToVX(f.file("p.bmp").c_str(), &image)};
     },
     1, "{dir}/p.bmp: refused BMP header: pixel data at offset 54 of 24 bytes runs past the end of the 64-byte file"},
    {"ReadMissingJpeg",
     [](const ScratchFolder& f) {
       VXImage image{};
       return long{JPEGFileToVX(f.file("none.jpg").c_str(), &image)};
     },
     1, "cannot open {dir}/none.jpg: No such file or directory"},
    {"ReadJpegThatIsNone",
     [](const ScratchFolder& f) {
       // A GIF signature; the message quotes its first two bytes in hex.
       writeBytes(f.file("p.jpg"), {'G', 'I', 'F', '8', '9', 'a'});
       VXImage image{};
       return long{JPEGFileToVX(f.file("p.jpg").c_str(), &image)};
     },
     1, "{dir}/p.jpg: Not a JPEG file: starts with 0x47 0x49"},
    {"ReadJpegAboveThePictureLimit",
     [](const ScratchFolder&) {
       VXImage image{};
       return long{JPEGFileToVX(kBigJpeg.c_str(), &image)};
     },
     1, kBigJpeg + ": refused JPEG file: a picture of 134234112 bytes, above the picture limit of 134217728"},
    {"WriteJpegIntoMissingFolder",
     [](const ScratchFolder& f) {
       Picture p;
       // The JPEG writer returns nothing, so these cases check only the text.
       VXToJPEGFile(&p.image, f.file("none/p.jpg").c_str(), 90);
       return 0L;
     },
     0, "cannot open {dir}/none/p.jpg: No such file or directory"},
    {"WriteJpegOnFullDisk",
     [](const ScratchFolder&) {
       Picture p(256, 256);
       VXToJPEGFile(&p.image, "/dev/full", 100);
       return 0L;
     },
     0, "cannot write /dev/full: No space left on device"},
    {"WriteJpegOfNoRows",
     [](const ScratchFolder& f) {
       // A zero-initialised image has no rows; only its bytes per pixel are set.
       VXImage empty{};
       empty.bytesPerPixel = 3;
       VXToJPEGFile(&empty, f.file("p.jpg").c_str(), 90);
       return 0L;
     },
     0, "{dir}/p.jpg: Empty JPEG image (DNL not supported)"},
};

// GoogleTest prints a case by its name through this overload.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FileFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  ScratchFolder folder;
};

TEST_P(FileFailureTest, FailingCallNamesItsFileAndWhy) {
  const FailureCase& c = GetParam();
  ::testing::internal::CaptureStderr();  // libjpeg's messages, which stay as they were
  // The stream is captured around the call and discarded, so only NX_LastFileError is compared.
  const long result = c.call(folder);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(std::string(NX_LastFileError()), expand(c.text, folder));
}

// Each case becomes its own test, named after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, FileFailureTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failing load sets the text; a recognition and NX_Init leave it as it was, and a BMP write that
// returns 0 empties it.
TEST(FileFailureText, CallThatWorksEmptiesItAndOtherEntryPointsLeaveIt) {
  ScratchFolder folder;
  NX_Init();
  EXPECT_EQ(NX_LoadBRN(folder.file("none.brn").c_str()), 0);
  const std::string failure = NX_LastFileError();
  EXPECT_NE(failure, "");
  uint16_t v[OCULON_COMPONENTS] = {};
  NX_RecoVector(v, OCULON_COMPONENTS);
  NX_Init();
  EXPECT_EQ(NX_LastFileError(), failure);
  Picture p;
  EXPECT_EQ(VXToBMPFile(&p.image, folder.file("p.bmp").c_str()), 0);
  EXPECT_STREQ(NX_LastFileError(), "");
}

// The standard error stream keeps the writer's own words.
TEST(FileFailureText, JpegWriterStillTellsTheStandardErrorStream) {
  ScratchFolder folder;
  Picture p;
  const std::string path = folder.file("none/p.jpg");
  ::testing::internal::CaptureStderr();
  // libjpeg's words differ from NX_LastFileError's: "can't open" here, against "cannot open"
  // there.
  VXToJPEGFile(&p.image, path.c_str(), 90);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + path + "\n");
}

}  // namespace
