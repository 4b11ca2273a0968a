// The application's hot path (the turned subsample) and a region scan.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/shared_data.h"
#include "oculon.h"

namespace {

// Owns one VXImage: VX_CreateImage sets it up from the given width, height and bytes per pixel,
// the pixels are filled from a fixed seed so every run sees the same picture, and the destructor
// releases it.
struct Image {
  VXImage image{};
  Image(uint16_t w, uint16_t h, uint16_t bpp) {
    image.width = w;
    image.height = h;
    image.bytesPerPixel = bpp;
    VX_CreateImage(&image);
    std::mt19937 rng(1);
    // The fill covers stride times height bytes, so any bytes past each row's pixels are written
    // too.
    for (size_t i = 0; i < static_cast<size_t>(image.stride) * h; ++i)
      image.pixels[i] = static_cast<uint8_t>(rng() & 0xFF);
  }
  ~Image() { VX_ReleaseImage(&image); }
};

void BM_RotatedSubsample48(benchmark::State& state) {
  Image img(800, 600, 3);
  // A 48 x 48 region of 3 x 3 blocks gives 16 x 16 = 256 averages, the length of v.
  VXRegion region{0, 376, 232, 48, 48, 3, 3};
  std::vector<uint16_t> v(256);
  uint16_t angle = 0;
  for (auto _ : state) {
    VX_RotatedSubsample(&img.image, &region, angle, v.data());
    // The angle advances 5 degrees and wraps (355 goes to 0), so successive calls cover 72
    // different turns.
    angle = static_cast<uint16_t>((angle + 5) % 360);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_RotatedSubsample48);

// A scan of the whole picture: 48 x 48 regions of 3 x 3 blocks, steps of 4,
// 2048 neurons; the library's threads limited to the argument.
void BM_RecoRegion800x600(benchmark::State& state) {
  // The limit lives until the function returns, so it covers the timed scans.
  const oculon::bench::ThreadLimit threads(state.range(0));
  Image img(800, 600, 3);
  NX_Init();
  std::mt19937 rng(42);
  NeuronRecord r{};
  for (int n = 0; n < 2048; ++n) {
    r.context = 1;
    for (auto& c : r.components) c = static_cast<uint16_t>(rng() & 0xFF);
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(1 + n % 100);
    NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
  VXRegion region{0, 0, 0, 48, 48, 3, 3};
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  // The matches entry is the only summary byte set before the scan.
  summary[RECO_SUMMARY_MATCHES] = 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(VX_RecoRegion(&img.image, &region, 0, 0, 800, 600, 4, 4, summary.data()));
  VX_Close();
}
// Five iterations in wall time, since the argument changes the thread count.
BENCHMARK(BM_RecoRegion800x600)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
