// oculon scan: a category map of a picture, from BMP and JPEG files.
#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

void putLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A top-down 8-bit BMP without colour table, rows padded to 4 bytes; with
// `bottomUp` the usual kind instead: positive height, bottom row first.
std::vector<uint8_t> greyBmp(int width, int height, const std::function<uint8_t(int, int)>& pixel,
                             bool bottomUp = false) {
  const int stride = (width + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  putLe(b, 10, 54, 4);
  putLe(b, 14, 40, 4);
  putLe(b, 18, width, 4);
  putLe(b, 22, static_cast<uint32_t>(bottomUp ? height : -height), 4);
  putLe(b, 26, 1, 2);
  putLe(b, 28, 8, 2);
  putLe(b, 34, stride * height, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b[54 + (bottomUp ? height - 1 - y : y) * stride + x] = pixel(x, y);
  return b;
}

struct Map {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row, without padding
};

Map readMap(const std::string& path) {
  const std::vector<uint8_t> b = readBytes(path);
  Map m;
  if (b.size() < 54) return m;
  auto le32 = [&](size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
  };
  m.width = le32(18);
  m.height = -le32(22);
  const int stride = (m.width + 3) / 4 * 4;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) m.pixels.push_back(b.at(54 + y * stride + x));
  return m;
}

// A picture black on its left half (columns 0 to 31) and white on its right;
// a network that knows four black blocks (category 1) and four white ones
// (category 2), and nothing in between.
class ScanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBytes(picture, greyBmp(64, 32, [](int x, int) { return x < 32 ? 0 : 255; }));
    NX_Init();
    NX_InitProject();
    NeuronRecord black = neuron(1, {0, 0, 0, 0}, 10), white = neuron(2, {255, 255, 255, 255}, 10);
    NX_WriteNeuron(0, words(black));
    NX_WriteNeuron(1, words(white));
    // The region the network was taught with: 16 x 16 in blocks of 8 x 8.
    NX_Write(REG_ROI_WIDTH, 16);
    NX_Write(REG_ROI_HEIGHT, 16);
    NX_Write(REG_BLOCK_WIDTH, 8);
    NX_Write(REG_BLOCK_HEIGHT, 8);
    ASSERT_EQ(NX_SaveBRN(file.c_str()), 2);
  }

  // Positions 0, 8, ... 48 across and 0, 8, 16 down: the region at 24
  // covers both halves.
  void expectHalvesMapped(const ToolRun& run) {
    ASSERT_EQ(run.status, 0) << run.err;
    const Map m = readMap(map);
    ASSERT_EQ(m.width, 7);
    ASSERT_EQ(m.height, 3);
    const std::vector<uint8_t> row = {1, 1, 1, 0, 2, 2, 2};
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(std::vector<uint8_t>(m.pixels.begin() + 7 * y, m.pixels.begin() + 7 * y + 7), row) << "row " << y;
    EXPECT_EQ(lines(run.out).at(0), "21 positions (7 x 3) of a 16 x 16 region in blocks of 8 x 8, step 8");
    EXPECT_NE(run.out.find("category 1: 9\ncategory 2: 9\n"), std::string::npos) << run.out;
  }

  ScratchFolder folder;
  const std::string file = folder.file("net.brn");
  const std::string picture = folder.file("halves.bmp");
  const std::string map = folder.file("map.bmp");
};

TEST_F(ScanCommandTest, MapGivesEachPositionTheCategoryOfItsRegion) {
  expectHalvesMapped(
      runTool({"scan", file, picture, "--region", "16x16", "--blocks", "8x8", "--step", "8", "-o", map}));
}

TEST_F(ScanCommandTest, RegionBlocksAndStepDefaultToTheKnowledgeFiles) {
  expectHalvesMapped(runTool({"scan", file, picture, "-o", map}));
}

TEST_F(ScanCommandTest, JpegPicturesAreScannedToo) {
  const std::string jpeg = folder.file("halves.jpg");
  VXImage image{};
  ASSERT_EQ(BMPFileToVX(picture.c_str(), &image), 0);
  VXToJPEGFile(&image, jpeg.c_str(), 100);
  VX_ReleaseImage(&image);
  expectHalvesMapped(runTool({"scan", file, jpeg, "-o", map}));
}

// The library takes a BMP's rows in the order the file stores them, which
// stored files rely on; only the header said so.  A picture black above and
// white below, stored bottom row first, is scanned as white above: the map
// comes out upside down, as the help says.
TEST_F(ScanCommandTest, ABottomUpBmpIsScannedUpsideDownAsTheHelpSays) {
  const std::string help = runTool({"scan", "--help"}).out;
  EXPECT_NE(help.find("bottom-up BMP"), std::string::npos) << help;
  EXPECT_NE(help.find("upside down"), std::string::npos) << help;

  writeBytes(picture, greyBmp(
                          16, 64, [](int, int y) { return y < 32 ? 0 : 255; }, true));
  const ToolRun run = runTool({"scan", file, picture, "--step", "8", "-o", map});
  ASSERT_EQ(run.status, 0) << run.err;
  const Map m = readMap(map);
  ASSERT_EQ(m.width, 1);
  ASSERT_EQ(m.height, 7);
  EXPECT_EQ(m.pixels, (std::vector<uint8_t>{2, 2, 2, 0, 1, 1, 1}));
}

// A file of two chips was refused ("holds a network of 2 chips").  The white
// neuron now lies in the second chip, past 2046 grey ones that fire for no
// position.
TEST_F(ScanCommandTest, AFileOfTwoChipsIsScannedWithTheNeuronsOfBoth) {
  {
    ChainOfChips chain(2);
    NX_Init();
    NX_InitProject();
    NeuronRecord grey = neuron(3, {128, 128, 128, 128}, 10), black = neuron(1, {0, 0, 0, 0}, 10),
                 white = neuron(2, {255, 255, 255, 255}, 10);
    for (uint16_t i = 0; i < OCULON_NEURONS - 1; ++i) NX_WriteNeuron(i, words(grey));
    NX_WriteNeuron(OCULON_NEURONS - 1, words(black));
    NX_WriteNeuron(OCULON_NEURONS, words(white));
    NX_Write(REG_ROI_WIDTH, 16);
    NX_Write(REG_ROI_HEIGHT, 16);
    NX_Write(REG_BLOCK_WIDTH, 8);
    NX_Write(REG_BLOCK_HEIGHT, 8);
    ASSERT_EQ(NX_SaveBRN(file.c_str()), OCULON_NEURONS + 1);
  }
  expectHalvesMapped(runTool({"scan", file, picture, "-o", map}));
}

}  // namespace
}  // namespace oculon::cli::testing
