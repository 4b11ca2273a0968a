// A region scan split over threads gives what one thread gives: every
// record, the object list, every map, the summary and the engine.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/imaging_test_support.h"
#include "library/library_test_support.h"
#include "library/scan_buffer.h"

namespace oculon::library::testing {
namespace {

using imaging::testing::region;
using imaging::testing::TestImage;

// One configuration: the norm and field for learning, the recognition status and matches byte, the
// scan steps, and the region's size with its square block.
struct ScanCase {
  const char* name;
  uint16_t status;  // 0 or STATUS_KNN
  uint16_t norm;    // learning settings word 0
  uint16_t matches;
  uint16_t xStep, yStep;
  int width, height;  // of the region
  int block;
};

// TearDown removes OCULON_THREADS so that later tests get the processor count from threadLimit
// again.
class ScanThreadsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("OCULON_THREADS");
    VX_Close();
  }

  // The scan of one case with `threads` threads, from a fresh library, and
  // everything that can be seen afterwards.
  std::vector<uint16_t> scanWith(const ScanCase& c, const char* threads) {
    // Set before the library is reset and reinitialised, so the whole observation runs with this
    // value in the environment.
    setenv("OCULON_THREADS", threads, 1);
    resetToLoadState();
    VX_Close();
    NX_Init();
    // Gradients and stripes, so that neighbouring positions look alike and
    // many neurons fire for each.
    TestImage picture(211, 157, 3, [](int x, int y, int ch) {
      return static_cast<uint8_t>((x * 3 + y * 2 + ch * 40 + ((x / 9 + y / 7) % 3) * 50) & 0xFF);
    });
    VXRegion r = region(0, 0, c.width, c.height, c.block, c.block);
    // The field limit follows the norm: a sum over components runs far higher than the largest
    // single difference.
    const uint16_t maxField = c.norm == 0 ? 12000 : 120;
    uint16_t settings[6] = {c.norm, 0, maxField, STRATEGY_AUTO_CATEGORY, 0, 0};
    VX_LearnRegion(picture.get(), &r, 0, 0, 211, 157, 13, 11, settings);
    // A neuron whose category word is never taken.
    NeuronRecord odd = neuron(0xFFFF, 120, 6000, NX_Read(REG_GLOBAL_CONTEXT));
    NX_WriteNeuron(NX_Read(REG_COMMITTED), words(odd));
    // The status is set after learning, so only the scan runs with it.
    NX_Write(REG_STATUS, c.status);

    std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
    summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(c.matches);
    std::vector<uint16_t> seen;
    // The scan starts at (3, 2) and uses steps other than learning's 13 by 11, so most positions
    // are not exactly the ones learned.
    seen.push_back(VX_RecoRegion(picture.get(), &r, 3, 2, 211, 157, c.xStep, c.yStep, summary.data()));
    // Each pair of summary bytes is read as a little-endian 16-bit word.
    for (size_t i = 0; i < summary.size(); i += 2)
      seen.push_back(static_cast<uint16_t>(summary[i] | summary[i + 1] << 8));
    seen.insert(seen.end(), {picture->aux1, picture->aux2, r.left, r.top});
    const ScanBuffer& scan = currentEngine().scanBuffer;
    // Two guards: enough positions to give each of three threads a share, and enough of them
    // recognised that matched records, not only empty ones, get compared.
    EXPECT_GT(scan.count, 400) << c.name << ": too few positions to share";
    int matched = 0;
    for (int i = 0; i < scan.count; ++i) matched += scan.record(i)[kStatusWord] != 0;
    EXPECT_GT(matched, scan.count / 4) << c.name << ": too few positions recognised, " << matched << " of "
                                       << scan.count << ", " << NX_Read(REG_COMMITTED) << " neurons";
    seen.push_back(scan.count);
    seen.insert(seen.end(), scan.records, scan.records + static_cast<size_t>(scan.count) * kVectorRecordWords);
    std::vector<uint16_t> objects(3 * static_cast<size_t>(scan.count), 0xAAAA);
    // The last index is count - 1, so every record is listed.
    VX_GetVObjects(nullptr, objects.data(), scan.count - 1);
    seen.insert(seen.end(), objects.begin(), objects.end());
    for (uint16_t type : {MAP_STATUS, MAP_DISTANCE, MAP_CATEGORY, MAP_IDENTIFIER}) {
      VXImage map{};
      map.width = picture->aux1;
      map.height = picture->aux2;
      // The distance map gets a scale of 3000 in aux1; the other map types ignore aux1.
      map.aux1 = type == MAP_DISTANCE ? 3000 : 0;
      VX_BuildTransform(type, &map);
      seen.insert(seen.end(), map.pixels, map.pixels + static_cast<size_t>(map.stride) * map.height);
      VX_ReleaseImage(&map);
    }
    VXImage code{};
    // 8 by 8 pixels per position, matching the 8 by 8 blocks passed, so each matched position
    // paints 64 components.
    code.width = 8 * picture->aux1;
    code.height = 8 * picture->aux2;
    seen.push_back(static_cast<uint16_t>(VX_BuildCodeTransform(&code, 8, 8)));
    seen.insert(seen.end(), code.pixels, code.pixels + static_cast<size_t>(code.stride) * code.height);
    VX_ReleaseImage(&code);
    const std::vector<uint16_t> engine = observeEngine();
    seen.insert(seen.end(), engine.begin(), engine.end());
    return seen;
  }
};

// The first position where two observations differ, -1 when they agree.
long firstDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  // With four iterators, mismatch stops at the shorter end. When a is a prefix of a longer b, p is
  // a.end() but q is not, and the answer is a.size().
  const auto [p, q] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return p == a.end() && q == b.end() ? -1 : p - a.begin();
}

TEST_F(ScanThreadsTest, TwoOrThreeThreadsGiveWhatOneGives) {
  const ScanCase cases[] = {
      {"radial basis, sum norm", 0, 0, 3, 4, 4, 48, 48, 3},
      {"radial basis, largest difference", 0, 1, 5, 3, 5, 30, 24, 2},
      {"nearest neighbour", STATUS_KNN, 0, 2, 5, 3, 40, 32, 4},
      {"no matches recorded", 0, 0, 0, 4, 4, 33, 17, 5},
  };
  // Each call starts from a fresh library and learns again, so the three observations share
  // nothing but the case.
  for (const ScanCase& c : cases) {
    const std::vector<uint16_t> one = scanWith(c, "1");
    EXPECT_EQ(firstDifference(scanWith(c, "2"), one), -1) << c.name << ", 2 threads";
    EXPECT_EQ(firstDifference(scanWith(c, "3"), one), -1) << c.name << ", 3 threads";
  }
}

}  // namespace
}  // namespace oculon::library::testing
