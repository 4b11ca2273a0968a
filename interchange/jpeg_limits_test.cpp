// JPEG files beyond the picture limits: declared giants fail before they
// cost, and the scan and working-memory limits refuse what djpeg with the
// same limits refuses.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "interchange/interchange_test_support.h"
#include "interchange/jpeg_reading.h"
#include "interchange/jpeg_test_support.h"

namespace oculon::interchange::testing {
namespace {

// A 3 x 3 grey image and a copy of its record and pixels, to tell whether a
// read left it exactly as it was.
struct WatchedImage {
  TestImage image{3, 3, 1, [](int x, int y, int) { return static_cast<uint8_t>(10 * x + y + 1); }};
  VXImage record = image.image;
  std::vector<uint8_t> pixels{image->pixels, image->pixels + 4 * image->stride};
  bool unchanged() {
    return std::memcmp(&record, image.get(), sizeof record) == 0 &&
           std::equal(pixels.begin(), pixels.end(), image->pixels);
  }
};

// What JPEGFileToVX did with a file in a child process: its result, whether
// the image stayed as it was, and how far the child's peak resident memory
// rose above what it started with.
struct ChildRead {
  int result = -1;
  bool unchanged = false;
  long peakGrowthKiB = -1;
};

ChildRead readInChild(const std::string& file) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    rusage start{};
    getrusage(RUSAGE_SELF, &start);  // the peak so far is what the child inherited
    ChildRead report;
    {
      WatchedImage watched;
      report.result = JPEGFileToVX(file.c_str(), watched.image.get());
      report.unchanged = watched.unchanged();
    }
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    report.peakGrowthKiB = end.ru_maxrss - start.ru_maxrss;
    const bool written = write(channel[1], &report, sizeof report) == sizeof report;
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  ChildRead report;
  if (read(channel[0], &report, sizeof report) != sizeof report) report = {};
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return report;
}

#ifdef DJPEG_PROGRAM
// Whether djpeg run with `options` decodes `file`.
bool djpegDecodes(const std::string& options, const std::string& file) {
  return std::system(
             (std::string(DJPEG_PROGRAM) + " " + options + " -outfile /dev/null " + file + " 2>/dev/null").c_str()) ==
         0;
}
#endif

class JpegLimitsTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::string path = folder.file("picture.jpg");
  const ScopedEnvironment defaultLimits{"OCULON_MAX_PICTURE_MB", nullptr};
};

TEST_F(JpegLimitsTest, DeclaredGiantPicturesFailBeforeTheyCostWithTheImageUnchanged) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      // Found by the fuzzer: it used to take 3.8 GB and 23 s, and succeed.
      {"progressive 10248 x 64035 in 138 bytes",
       readBytes(JPEG_CORPUS_DIR "/progressive_10248x64035_in_138_bytes.jpg")},
      {"baseline colour 8192 x 5462, one row past the picture limit",
       readBytes(JPEG_CORPUS_DIR "/baseline_8192x5462_in_662_bytes.jpg")},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file.empty()) << c.name;
    writeBytes(path, c.file);
    const ChildRead read = readInChild(path);
    EXPECT_EQ(read.result, 1) << c.name;
    EXPECT_TRUE(read.unchanged) << c.name;
    EXPECT_GE(read.peakGrowthKiB, 0) << c.name;
    EXPECT_LT(read.peakGrowthKiB, 100 * 1024) << c.name;
  }
}

TEST_F(JpegLimitsTest, PictureLimitComesFromTheEnvironment) {
  struct Case {
    const char* megabytes;
    uint16_t height;
    bool decoded;
  };
  // Grey rows of 1024 bytes: 1024 of them are 1 MiB.
  const Case cases[] = {
      {"1", 1024, true}, {"1", 1025, false}, {"2", 1025, true},    {nullptr, 1025, true},
      {"0", 1025, true}, {"-1", 1025, true}, {"4097", 1025, true}, {"1x", 1025, true},
  };
  for (const Case& c : cases) {
    const std::string label =
        std::string(c.megabytes ? c.megabytes : "unset") + " MiB, " + std::to_string(c.height) + " rows";
    writeRawJpeg(path, 1024, c.height, 1, JCS_GRAYSCALE);
    const ScopedEnvironment limit("OCULON_MAX_PICTURE_MB", c.megabytes);
    WatchedImage watched;
    EXPECT_EQ(JPEGFileToVX(path.c_str(), watched.image.get()), 1) << label << ": grey";
    EXPECT_EQ(watched.image->height, c.decoded ? c.height : 3) << label;
    EXPECT_EQ(watched.unchanged(), !c.decoded) << label;
  }
}

TEST_F(JpegLimitsTest, FileOfMoreScansThanTheLimitIsRefusedAsDjpegRefusesIt) {
  for (const int scans : {int{OCULON_MAX_JPEG_SCANS}, OCULON_MAX_JPEG_SCANS + 1}) {
    const std::vector<jpeg_scan_info> script = progressiveScans(scans);
    ASSERT_EQ(static_cast<int>(script.size()), scans);
    writeRawJpeg(path, 64, 48, 3, JCS_RGB, [&](jpeg_compress_struct& c) {
      c.scan_info = script.data();
      c.num_scans = scans;
    });
    const bool withinLimit = scans <= OCULON_MAX_JPEG_SCANS;
    WatchedImage watched;
    EXPECT_EQ(JPEGFileToVX(path.c_str(), watched.image.get()), withinLimit ? 3 : 1) << scans;
    EXPECT_EQ(watched.unchanged(), !withinLimit) << scans;
#ifdef DJPEG_PROGRAM
    EXPECT_EQ(djpegDecodes("-maxscans " + std::to_string(OCULON_MAX_JPEG_SCANS), path), withinLimit) << scans;
#endif
  }
}

// Only files that keep the whole picture's coefficients (progressive and
// multi-scan ones) need working memory in proportion to the picture.
TEST_F(JpegLimitsTest, FileNeedingMoreWorkingMemoryThanTheLimitFailsAsDjpegFails) {
  struct Case {
    const char* name;
    bool progressive;
    long kilobytes;
    bool decoded;
  };
  // 600 x 600 colour without subsampling: 2.16 MB of coefficients.
  const Case cases[] = {
      {"progressive within 1000 kB", true, 1000, false},
      {"progressive within 4000 kB", true, 4000, true},
      {"baseline within 1000 kB", false, 1000, true},
  };
  for (const Case& c : cases) {
    writeRawJpeg(path, 600, 600, 3, JCS_RGB, [&](jpeg_compress_struct& j) {
      j.comp_info[0].h_samp_factor = j.comp_info[0].v_samp_factor = 1;
      if (c.progressive) jpeg_simple_progression(&j);
    });
    oculon_picture_limits limits{64u << 20, static_cast<size_t>(c.kilobytes) * 1000, 100};
    WatchedImage watched;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(oculon_read_jpeg(path.c_str(), watched.image.get(), &limits), c.decoded ? 3 : 1) << c.name;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(watched.unchanged(), !c.decoded) << c.name;
    EXPECT_EQ(message.empty(), c.decoded) << c.name << ": libjpeg says why";
#ifdef DJPEG_PROGRAM
    EXPECT_EQ(djpegDecodes("-maxmemory " + std::to_string(c.kilobytes), path), c.decoded) << c.name;
#endif
  }
}

}  // namespace
}  // namespace oculon::interchange::testing
