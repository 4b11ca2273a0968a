// A guard against the library choosing a path many times slower than the
// other one: on stores and views where recognising with lower bounds and
// recognising plainly differ several times over, the path the library
// chooses by itself must not cost much more than the better of the two,
// measured moments apart in processor time of the calling thread.  The
// margins are wide, so that noise cannot fail it; the full comparison with
// the release before is release_matrix in scripts/bench.sh.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "library/current_engine.h"
#include "oculon.h"
#include "testing/real_data.h"

namespace {

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Medians of the work with bounds allowed (the library's own choice) and
// with them off, in rounds that alternate.
struct Timing {
  double chosen, plain;
};
Timing timeBothWays(const std::function<void()>& work, int rounds = 5) {
  auto& engine = oculon::library::currentEngine().core;
  std::vector<double> chosen, plain;
  for (int r = 0; r < rounds; ++r)
    for (bool bounds : {true, false}) {
      engine.setPruning(bounds);
      const double start = threadSeconds();
      work();
      (bounds ? chosen : plain).push_back(threadSeconds() - start);
    }
  engine.setPruning(true);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(chosen), median(plain)};
}

class PathGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("OCULON_THREADS", "1", 1);
    oculon::library::resetToLoadState();
    NX_Init();
  }
  void TearDown() override {
    VX_Close();
    unsetenv("OCULON_THREADS");
  }
};

// Random prototypes learnt with a maximum field of 0x8000: a grey view lies
// inside nearly every field, a dark one inside none, and lower bounds tell
// the dark ones apart at once.  A scan over a picture of both used to give
// the grey views to the bounds too, at three times the plain path's cost.
TEST_F(PathGuardTest, AScanWhereMostNeuronsFireCostsNoMoreThanThePlainPath) {
  NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  std::mt19937 rng(42);
  std::vector<uint16_t> v(256);
  for (int n = 0; n < 2048; ++n) {
    for (auto& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
    NX_RecoVector(v.data(), 256);
    NX_Write(REG_CATEGORY, static_cast<uint16_t>(1 + n % 100));
  }
  NX_Write(REG_STATUS, 0);
  VXImage picture{};
  picture.width = 400;
  picture.height = 300;
  picture.bytesPerPixel = 1;
  ASSERT_EQ(VX_CreateImage(&picture), 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[y * picture.stride + x] = static_cast<uint8_t>((y < 80 ? 10 : 128) + rng() % 5);
  VXRegion region{0, 0, 0, 48, 48, 3, 3};
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  summary[RECO_SUMMARY_MATCHES] = 1;
  const Timing t = timeBothWays(
      [&] { VX_RecoRegion(&picture, &region, 0, 0, picture.width, picture.height, 4, 4, summary.data()); });
  EXPECT_LT(t.chosen, 1.5 * t.plain) << "chosen " << t.chosen << " s, plain " << t.plain << " s";
  VX_ReleaseImage(&picture);
}

// Fashion-MNIST's block averages stored one a neuron: lower bounds leave a
// few per cent of the neurons to compare, and a single vector costs about a
// third of the plain path.
TEST_F(PathGuardTest, ARealStoreIsRecognisedWithBoundsAtAFractionOfThePlainCost) {
  static const std::optional<oculon::testing::FashionMnist> set = oculon::testing::loadFashionMnist();
  if (!set) GTEST_SKIP() << "dataset-fashion-mnist is not installed";
  NeuronRecord r{};
  for (int n = 0; n < 2048; ++n) {
    r.context = 1;
    std::copy_n(set->train.data() + n * 256, 256, r.components);
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(set->trainLabels[n] + 1);
    NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
  NX_Write(REG_STATUS, STATUS_KNN);
  const Timing single = timeBothWays([&] {
    for (int i = 0; i < 300; ++i) NX_RecoVector(set->test.data() + i * 256, 256);
  });
  EXPECT_LT(single.chosen, 0.7 * single.plain)
      << "NX_RecoVector: chosen " << single.chosen << " s, plain " << single.plain << " s";
}

// Random prototypes and random views: bounds prune nothing, and trying them
// must not cost much.
TEST_F(PathGuardTest, BoundsThatPruneNothingCostLittle) {
  std::mt19937 rng(7);
  NeuronRecord r{};
  for (int n = 0; n < 2048; ++n) {
    r.context = 1;
    for (auto& c : r.components) c = static_cast<uint16_t>(rng() & 0xFF);
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(1 + n % 100);
    NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
  std::vector<uint16_t> views(500 * 256);
  for (auto& c : views) c = static_cast<uint16_t>(rng() & 0xFF);
  for (uint16_t mode : {uint16_t{0}, uint16_t{STATUS_KNN}}) {
    NX_Write(REG_STATUS, mode);
    const Timing t = timeBothWays([&] {
      for (int i = 0; i < 500; ++i) NX_RecoVector(views.data() + i * 256, 256);
    });
    EXPECT_LT(t.chosen, 1.5 * t.plain) << "mode " << mode << ": chosen " << t.chosen << " s, plain " << t.plain << " s";
  }
}

}  // namespace
