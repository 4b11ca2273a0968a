// The four register entry points over the process engine.
#include <gtest/gtest.h>

#include <vector>

#include "library/current_engine.h"
#include "oculon.h"

namespace {

class RegisterEntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override { oculon::library::resetToLoadState(); }
};

// Before NX_Init, each write answers 2048 and leaves registers at 0, and recognition answers
// 0xFFFF.
TEST_F(RegisterEntryPointsTest, BeforeInitNothingChangesAndRecogniseAnswersFFFF) {
  std::vector<uint16_t> v(256, 3);
  EXPECT_EQ(NX_Write(REG_GLOBAL_CONTEXT, 9), 2048);
  EXPECT_EQ(NX_Write(REG_RESET_POINTER, 0), 2048);
  EXPECT_EQ(NX_RecoVector(v.data(), 256), 0xFFFF);
  EXPECT_EQ(NX_Read(REG_LAST_DISTANCE), 0);
  EXPECT_EQ(NX_Read(REG_LAST_CATEGORY), 0);
  EXPECT_EQ(NX_Read(REG_GLOBAL_CONTEXT), 0);
  EXPECT_EQ(NX_Read(REG_IDENTITY), 18);
}

TEST_F(RegisterEntryPointsTest, InitGivesCapacityAndDefaults) {
  EXPECT_EQ(NX_Init(), 2048);
  EXPECT_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 16384);
  EXPECT_EQ(NX_Read(REG_ROI_LEFT), 200);
  EXPECT_EQ(NX_Write(REG_RESET_POINTER, 0), 0);
  EXPECT_EQ(NX_Read(REG_IDENTITY), 18);
  // Writing the identity register also answers 2048.
  EXPECT_EQ(NX_Write(REG_IDENTITY, 5), 2048);
  EXPECT_EQ(oculon::library::currentEngine().core.capacity(), 2048);
}

TEST_F(RegisterEntryPointsTest, InitAgainForgetsEverything) {
  NX_Init();
  std::vector<uint16_t> v(256, 3);
  // A recognition followed by a category write commits one neuron from that vector.
  NX_RecoVector(v.data(), 256);
  NX_Write(REG_CATEGORY, 4);
  NX_Write(REG_ROI_TOP, 1);
  ASSERT_EQ(NX_Read(REG_COMMITTED), 1);
  NX_Init();
  EXPECT_EQ(NX_Read(REG_COMMITTED), 0);
  EXPECT_EQ(NX_Read(REG_ROI_TOP), 120);
}

TEST_F(RegisterEntryPointsTest, ApplicationTeachAndDriveSequence) {
  NX_Init();
  // -32768 as uint16_t is 0x8000, a field of 32768.
  NX_Write(REG_MAX_INFLUENCE_FIELD, static_cast<uint16_t>(-32768));
  std::vector<uint16_t> road(256, 192), grass(256, 0);
  NX_RecoVector(road.data(), 256);
  NX_Write(REG_CATEGORY, 360);
  NX_RecoVector(grass.data(), 256);
  NX_Write(REG_CATEGORY, 5);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 2);
  NX_Write(REG_STATUS, 0);
  std::vector<uint16_t> between(256, 100);  // inside both fields of 0x8000
  // Distances are sums over 256 components: |192 - 100| × 256 = 23552 to road and 100 × 256 =
  // 25600 to grass. Both lie within 32768, and the closer one, road, answers 360.
  EXPECT_EQ(NX_RecoVector(between.data(), 256), 360);
  EXPECT_EQ(NX_Read(REG_LAST_DISTANCE), 92 * 256);
  EXPECT_EQ(NX_Read(REG_LAST_CATEGORY), 360);
  // The best match was taken: the next read continues with the second best.
  EXPECT_EQ(NX_Read(REG_CATEGORY), 5);
  NX_Write(REG_STATUS, STATUS_KNN);
  std::vector<uint16_t> far(256, 90);
  // With nearest neighbour, 90 is 90 × 256 = 23040 from grass and 102 × 256 = 26112 from road, so
  // grass's category 5 answers.
  EXPECT_EQ(NX_RecoVector(far.data(), 256), 5);
  EXPECT_EQ(NX_Read(REG_LAST_DISTANCE), 90 * 256);
}

}  // namespace
