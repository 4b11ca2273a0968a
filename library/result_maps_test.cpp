// Result maps of the last scan.
#include <cstdlib>
#include <vector>

#include "imaging/imaging_test_support.h"
#include "library/current_engine.h"
#include "library/scan_buffer.h"

namespace oculon::library::testing {

namespace {

// TearDown releases both the scan buffer and the map's pixels.
class ResultMapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetToLoadState();
    NX_Init();
  }
  void TearDown() override {
    VX_Close();
    VX_ReleaseImage(&map);
  }
  // Scan records made by hand: (status, distance, category, identifier).
  void records(std::initializer_list<std::array<uint16_t, 4>> results) {
    // Closing first releases any earlier buffer, and calloc leaves every other word 0.
    VX_Close();
    ScanBuffer& b = currentEngine().scanBuffer;
    b.records = static_cast<uint16_t*>(std::calloc(results.size() * kVectorRecordWords, 2));
    for (const auto& r : results) {
      uint16_t* rec = b.records + b.count * kVectorRecordWords;
      // Words 258, 259, 264 and 269 hold status, distance, category and identifier.
      rec[258] = r[0];
      rec[259] = r[1];
      rec[264] = r[2];
      rec[269] = r[3];
      ++b.count;
    }
  }
  // Only the first width bytes of a row, without the stride's padding.
  std::vector<uint8_t> row(int y) { return {map.pixels + y * map.stride, map.pixels + y * map.stride + map.width}; }
  VXImage map{};
};

TEST_F(ResultMapsTest, EachMapTypeInRowOrder) {
  // 3 by 2 pixels take the 4 records in row order, so row 1 shows only the last record and then
  // zeros. With a scale of 1000, distance 200 gives 200 × 245 / 1000 = 49. Type 9 is unknown and
  // paints 0.
  records({{1, 500, 300, 2}, {0, 0xFFFF, 0xFFFF, 0xFFFF}, {2, 1000, 0x8005, 259}, {1, 200, 7, 9}});
  map.width = 3;
  map.height = 2;
  map.aux1 = 1000;
  struct Case {
    uint16_t type;
    std::vector<uint8_t> row0, row1;
  };
  const Case cases[] = {
      {MAP_STATUS, {1, 0, 2}, {1, 0, 0}},
      {MAP_DISTANCE, {122, 255, 255}, {49, 0, 0}},
      {MAP_CATEGORY, {44, 0, 5}, {7, 0, 0}},
      {MAP_IDENTIFIER, {2, 0, 3}, {9, 0, 0}},
      {9, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    VX_BuildTransform(c.type, &map);
    EXPECT_EQ(map.bytesPerPixel, 1);
    EXPECT_EQ(map.stride, 4);
    EXPECT_EQ(row(0), c.row0) << "type " << c.type;
    EXPECT_EQ(row(1), c.row1) << "type " << c.type;
  }
}

TEST_F(ResultMapsTest, UnscaledDistanceLevels) {
  // With no scale: 200 / 16 = 12, 1000 / 64 + 16 = 31, and both 15359 and 15360 reach 255.
  records({{1, 200, 1, 1}, {1, 1000, 1, 1}, {1, 15359, 1, 1}, {1, 15360, 1, 1}, {0, 0xFFFF, 0xFFFF, 0}});
  map.width = 5;
  map.height = 1;
  VX_BuildTransform(MAP_DISTANCE, &map);
  EXPECT_EQ(row(0), (std::vector<uint8_t>{12, 31, 255, 255, 255}));
}

TEST_F(ResultMapsTest, CodeMapPaintsTheMatchingNeuronsPrototype) {
  NeuronRecord n{};
  n.context = 1;
  for (int k = 0; k < 256; ++k) n.components[k] = static_cast<uint16_t>(k);
  n.influenceField = 100;
  n.category = 3;
  // Written as neuron 0, the neuron that identifier 1 in the records names.
  NX_WriteNeuron(0, &n.context);
  records({{1, 0, 3, 1}, {0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 3, 1}, {1, 0, 3, 1}, {1, 0, 3, 1}});
  map.width = 32;
  map.height = 32;
  // Four 16 by 16 blocks fill the map, so only 4 of the 5 records are used. Block (16, 0) takes
  // the unmatched record 1 and stays 0; block (16, 16) takes record 3.
  EXPECT_EQ(VX_BuildCodeTransform(&map, 16, 16), 4);
  EXPECT_EQ(map.pixels[0], 0);
  EXPECT_EQ(map.pixels[15], 15);
  // Component 255 sits at row 15, column 15 of the block.
  EXPECT_EQ(map.pixels[15 * map.stride + 15], 255);
  EXPECT_EQ(map.pixels[5 * map.stride + 16 + 5], 0) << "the unmatched block stays 0";
  EXPECT_EQ(map.pixels[16 * map.stride + 16 + 1], 1);

  // After closing there are no records, so nothing is painted and both maps are all 0.
  VX_Close();
  EXPECT_EQ(VX_BuildCodeTransform(&map, 16, 16), 0);
  VX_BuildTransform(MAP_STATUS, &map);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(row(y), std::vector<uint8_t>(32, 0));
}

}  // namespace
}  // namespace oculon::library::testing
