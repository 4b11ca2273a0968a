// oculon scan FILE.brn PICTURE -o MAP.bmp: a region scan of a BMP or JPEG
// picture and its category map.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>

#include "tools/oculon/cli_errors.h"
#include "tools/oculon/commands.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/output_files.h"
#include "tools/oculon/progress.h"

namespace oculon::cli {

namespace {

// Holds the scan options that CLI11 fills in while parsing. The callback reads them afterwards
// through the shared pointer it captures.
struct ScanOptions {
  std::string knowledge;
  std::string picture;
  std::string output;
  std::string region;  // WxH; empty: the knowledge file's region
  std::string blocks;  // WxH; empty: the knowledge file's blocks
  int step = 0;        // 0: the block width
};

// Sizes are 16-bit here. kSizeText keeps user-given sizes within 1 to 65535, so they fit.
struct Size {
  uint16_t width, height;
};

// A scan with more positions than this is refused before it starts (see the check after the
// position count).
constexpr long kMostPositions = 65535;  // what one scan keeps

// Expects text that kSizeText has already accepted, so there is always an 'x' with digits on both
// sides. For example, "640x480" gives {640, 480}.
Size parseSize(const std::string& text) {
  const size_t x = text.find('x');
  return {static_cast<uint16_t>(std::stoul(text.substr(0, x))), static_cast<uint16_t>(std::stoul(text.substr(x + 1)))};
}

// Accepts one to five digits on each side of the 'x'. It then checks that each side is in the
// range 1 to 65535, so the uint16_t casts in parseSize cannot wrap. "70000x10" and "0x8" are
// refused. An empty returned string means the text passed.
const CLI::Validator kSizeText(
    [](std::string& text) -> std::string {
      static const std::regex pattern("([0-9]{1,5})x([0-9]{1,5})");
      std::smatch m;
      if (!std::regex_match(text, m, pattern) || std::stoul(m[1]) < 1 || std::stoul(m[1]) > 65535 ||
          std::stoul(m[2]) < 1 || std::stoul(m[2]) > 65535)
        return "expected WIDTHxHEIGHT, each 1 to 65535, not " + text;
      return "";
    },
    "WxH");

// While it lives, the standard error stream goes nowhere: libjpeg's message
// for a damaged picture reaches the user once, in the one line of the
// failure text.
class QuietStandardError {
 public:
  // Keeps a copy of the real standard error before redirecting it. The flush first sends text
  // already buffered to the real stream rather than to /dev/null. If /dev/null cannot be opened,
  // standard error is left as it was.
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
      dup2(nowhere, STDERR_FILENO);
      close(nowhere);
    }
  }
  // The flush sends anything buffered while quiet to /dev/null, not to the restored stream. The
  // saved descriptor is then put back and closed.
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

// A BMP or JPEG picture, told apart by its first bytes.
class Picture {
 public:
  // Refuses a folder with its own message before opening. It then reads two bytes: "BM" means BMP,
  // and FF D8 means JPEG. A file shorter than two bytes leaves the zeros in magic, so it falls to
  // the "not a BMP or JPEG" error.
  explicit Picture(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      throw BadInput("cannot read " + path + ": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadInput("cannot open " + path + ": " + std::strerror(errno));
    unsigned char magic[2] = {};
    in.read(reinterpret_cast<char*>(magic), 2);
    if (magic[0] == 'B' && magic[1] == 'M') {
      // The BMP reader reports failure by returning nonzero. The library's last file error holds
      // the message.
      if (BMPFileToVX(path.c_str(), &image_) != 0) throw BadInput(NX_LastFileError());
    } else if (magic[0] == 0xFF && magic[1] == 0xD8) {
      {
        // Standard error is silenced only while the JPEG is decoded. Failure is then told by a
        // non-empty last file error, not by a return value.
        QuietStandardError quiet;
        JPEGFileToVX(path.c_str(), &image_);
      }
      if (*NX_LastFileError() != '\0') throw BadInput(NX_LastFileError());
    } else {
      throw BadInput::in(path, "not a BMP or JPEG picture");
    }
  }
  ~Picture() { VX_ReleaseImage(&image_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // A reference into this Picture; it is only valid while the Picture lives.
  VXImage& image() { return image_; }

 private:
  VXImage image_{};
};

// For example, {640, 480} gives "640 x 480".
std::string sizeText(Size s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

}  // namespace

// Registers the scan subcommand. Its options live in a shared object that the callback captures,
// so they outlive this function.
void addScanCommand(CLI::App& app) {
  auto o = std::make_shared<ScanOptions>();
  CLI::App* cmd =
      app.add_subcommand("scan",
                         "Slide a region over a BMP or JPEG picture, recognise the grey feature vector (block means "
                         "of the first sample, blue in colour pictures) at every position where the region fits, and "
                         "write the category map: one 8-bit pixel per position, the low 8 bits of its category, 0 "
                         "where nothing was recognised.  BMP rows are taken in the order the file stores them: a "
                         "bottom-up BMP (positive height, the kind most programs write) is scanned upside down, so its "
                         "map is upside down too and position rows count from the picture's bottom; top-down BMP files "
                         "(as oculon writes its maps) and JPEG pictures are read top row first.");
  cmd->add_option("FILE", o->knowledge, "Knowledge file (.brn)")->required();
  cmd->add_option("PICTURE", o->picture, "BMP or JPEG picture")->required();
  cmd->add_option("-o,--output", o->output, "Category map to write (.bmp)")->required();
  cmd->add_option("--region", o->region, "Region size (default: the knowledge file's region)")->check(kSizeText);
  cmd->add_option("--blocks", o->blocks, "Block size (default: the knowledge file's blocks)")->check(kSizeText);
  cmd->add_option("--step", o->step, "Step between positions in pixels (default: the block width)")
      ->check(CLI::Range(1, 65535));
  // Steps run in this order: the output folder check, then loading the knowledge, then reading the
  // picture. The default sizes below come from registers read only after the knowledge is loaded.
  cmd->callback([o] {
    refuseFolder(o->output);
    const LoadedKnowledge loaded = loadKnowledge(o->knowledge);
    Picture picture(o->picture);
    VXImage& image = picture.image();
    // An empty --region takes the width and height from the REG_ROI registers.
    const Size region =
        o->region.empty() ? Size{NX_Read(REG_ROI_WIDTH), NX_Read(REG_ROI_HEIGHT)} : parseSize(o->region);
    const Size blocks =
        o->blocks.empty() ? Size{NX_Read(REG_BLOCK_WIDTH), NX_Read(REG_BLOCK_HEIGHT)} : parseSize(o->blocks);
    // --step wins; otherwise the block width is used, at least 1, so the division in the position
    // count is never by zero. For example, 16x16 blocks and no --step give a step of 16.
    const uint16_t step = static_cast<uint16_t>(o->step > 0 ? o->step : std::max<uint16_t>(blocks.width, 1));
    // Only sizes taken from the registers can be zero here, because sizes from the command line
    // are at least 1.
    if (region.width == 0 || region.height == 0 || blocks.width == 0 || blocks.height == 0)
      throw BadInput::in(o->knowledge, "holds no region to scan with; give --region and --blocks");
    // This check keeps the subtractions in the position count from going negative.
    if (region.width > image.width || region.height > image.height)
      throw BadInput::in(o->picture, "the region of " + sizeText(region) + " does not fit the picture of " +
                                         sizeText({image.width, image.height}));
    // Counts positions along each axis as (picture - region) / step + 1, multiplied in long. For
    // example, a 640x480 picture with a 64x64 region and step 16 gives 37 × 27 = 999 positions.
    const long positions =
        static_cast<long>((image.width - region.width) / step + 1) * ((image.height - region.height) / step + 1);
    // Reported against --step, since a larger step is what lowers the count.
    if (positions > kMostPositions)
      throw CLI::ValidationError(
          "--step", std::to_string(positions) + " positions are more than one scan keeps (65535); take a larger step");

    VXRegion r{0, 0, 0, region.width, region.height, blocks.width, blocks.height};
    // The scan fills this buffer. The per-category counters are read from it after the map is
    // written.
    uint8_t summary[RECO_SUMMARY_BYTES] = {};
    summary[RECO_SUMMARY_MATCHES] = 1;
    uint16_t most;
    {
      // A total of 0 means the bar shows only activity and elapsed time. It is destroyed at the
      // end of this block, so the bar is erased before anything is printed.
      Progress bar("scanning", 0);
      // The scan takes positions whose region ends before the area's end:
      // an area one pixel larger than the picture takes every position
      // where the region fits in it.
      const auto areaWidth = static_cast<uint16_t>(std::min<int>(image.width + 1, 65535));
      const auto areaHeight = static_cast<uint16_t>(std::min<int>(image.height + 1, 65535));
      // Returns the most frequent category, where 0 means unknown, as the summary line prints it.
      most = VX_RecoRegion(&image, &r, 0, 0, areaWidth, areaHeight, step, step, summary);
    }
    // The map takes its size from image.aux1 and aux2, which the output reports as the grid of
    // positions.
    VXImage map{};
    map.width = image.aux1;
    map.height = image.aux2;
    VX_BuildTransform(MAP_CATEGORY, &map);
    // If writeBmp throws, the map is released and the engine closed before rethrowing, as on the
    // normal path.
    try {
      writeBmp(o->output, map);
    } catch (...) {
      VX_ReleaseImage(&map);
      VX_Close();
      throw;
    }
    VX_ReleaseImage(&map);
    VX_Close();

    std::string out = std::to_string(positions) + " positions (" + sizeText({image.aux1, image.aux2}) + ") of a " +
                      sizeText(region) + " region in blocks of " + sizeText(blocks) + ", step " + std::to_string(step) +
                      "\n";
    // Reads 256 little-endian 4-byte counters, one per category, with 0 meaning unknown. For
    // example, the bytes 10 01 00 00 give 272.
    for (int c = 0; c < 256; ++c) {
      const uint8_t* counter = summary + RECO_SUMMARY_COUNTERS + 4 * c;
      // counter[3] is widened before the shift because an unsigned char promotes to int, and 255
      // << 24 does not fit an int.
      const uint32_t n = counter[0] | counter[1] << 8 | counter[2] << 16 | static_cast<uint32_t>(counter[3]) << 24;
      if (n > 0)
        out += (c == 0 ? std::string("unknown") : "category " + std::to_string(c)) + ": " + std::to_string(n) + "\n";
    }
    out += "most frequent: " + (most == 0 ? std::string("unknown") : "category " + std::to_string(most)) + "\n";
    // Writes to standard output, once the progress bar is gone.
    writeText("-", out);
  });
}

}  // namespace oculon::cli
