// The palette table set on one thread while another shows one-byte images
// through it: every showing uses one palette whole.
#include <atomic>
#include <thread>

#include "interchange/interchange_test_support.h"

namespace oculon::interchange::testing {
namespace {

void setPalette(uint8_t red, uint8_t blue) {
  uint8_t r[256], g[256], b[256];
  std::fill_n(r, 256, red);
  std::fill_n(g, 256, 0);
  std::fill_n(b, 256, blue);
  VX_SetPalette(1, r, g, b);
}

TEST(PaletteThreadsTest, AShowingUsesOnePaletteWholeWhileAnotherThreadSetsIt) {
  setPalette(255, 0);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; !done.load(); ++i) setPalette(i % 2 ? 0 : 255, i % 2 ? 255 : 0);
  });
  // Every pixel a different index: a palette changed half-way through a
  // showing would leave pixels of both colours.
  TestImage img(256, 8, 1, [](int x, int, int) { return static_cast<uint8_t>(x); });
  TestSurface s(256, 8, VX_SURFACE_BGRX32);
  for (int round = 0; round < 300; ++round) {
    VXToPictureBox(img.get(), nullptr, s.handle(), 1);
    const uint8_t red = s.pixel(0, 0)[2];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 256; ++x) ASSERT_EQ(s.pixel(x, y)[2], red) << "round " << round << ", " << x << "," << y;
  }
  done = true;
  setter.join();
}

}  // namespace
}  // namespace oculon::interchange::testing
