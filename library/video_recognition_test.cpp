// NX_RecoVideo: the region of registers 17 to 22 becomes the vector.
#include "imaging/imaging_test_support.h"
#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

using imaging::testing::TestImage;

class VideoRecognitionTest : public LibraryTest {
 protected:
  // The ready neuron receives every broadcast component: it shows the vector.
  std::vector<uint16_t> lastVector() {
    NeuronRecord r{};
    NX_ReadNeuron(NX_Read(REG_COMMITTED), words(r));
    return {r.components, r.components + 256};
  }
};

// Each pixel is x / 20 in every channel.
uint8_t columns(int x, int, int) { return static_cast<uint8_t>(x / 20); }

TEST_F(VideoRecognitionTest, DefaultRegionOverA400By400Image) {
  TestImage t(400, 400, 3, columns);
  // With no neuron, the answer and the last distance are both 0xFFFF.
  EXPECT_EQ(NX_RecoVideo(t.get()), 0xFFFF);
  EXPECT_EQ(NX_Read(REG_LAST_DISTANCE), 0xFFFF);
  const auto v = lastVector();
  // 10 block columns from 200 to 380, 11 rows from 120 to 320: 110 components.
  for (int k = 0; k < 110; ++k) ASSERT_EQ(v[k], 10 + k % 10) << k;
  for (int k = 110; k < 256; ++k) ASSERT_EQ(v[k], 0) << k;
}

TEST_F(VideoRecognitionTest, MoreThan256BlocksKeepTheFirst256) {
  TestImage t(540, 460, 1, [](int x, int y, int) { return static_cast<uint8_t>(x / 10 + y / 10); });
  const std::pair<uint16_t, uint16_t> region[] = {{REG_ROI_LEFT, 200},   {REG_ROI_TOP, 120},    {REG_ROI_WIDTH, 340},
                                                  {REG_ROI_HEIGHT, 340}, {REG_BLOCK_WIDTH, 10}, {REG_BLOCK_HEIGHT, 10}};
  for (auto [reg, value] : region) NX_Write(reg, value);
  NX_RecoVideo(t.get());
  const auto v = lastVector();
  // 340 by 340 in 10 by 10 blocks is 34 × 34 = 1156 blocks. The first, at (200, 120), averages 200
  // / 10 + 120 / 10 = 32.
  EXPECT_EQ(v[0], 20 + 12);
  EXPECT_EQ(v[7 * 34], 20 + 12 + 7) << "the eighth block row starts";
  EXPECT_EQ(v[255], 20 + 17 + 12 + 7) << "its 18th block";
}

TEST_F(VideoRecognitionTest, RegionBeyondTheImageIsAZeroVectorStillRecognised) {
  // The default region starts at x 200, past this 150-wide image, so the vector is all 0 and
  // matches the neuron learned from zeros at distance 0.
  TestImage t(150, 150, 1, columns);
  std::vector<uint16_t> zeros(256, 0);
  NX_RecoVector(zeros.data(), 256);
  NX_Write(REG_CATEGORY, 6);
  EXPECT_EQ(NX_RecoVideo(t.get()), 6);
  EXPECT_EQ(NX_Read(REG_LAST_DISTANCE), 0);
}

TEST_F(VideoRecognitionTest, BeforeInitNothingChanges) {
  // Without NX_Init the answer is 0xFFFF and the last distance stays 0.
  resetToLoadState();
  TestImage t(400, 400, 1, columns);
  EXPECT_EQ(NX_RecoVideo(t.get()), 0xFFFF);
  EXPECT_EQ(NX_Read(REG_LAST_DISTANCE), 0);
}

}  // namespace
}  // namespace oculon::library::testing
