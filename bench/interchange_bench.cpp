// JPEG files and the bitmap bridges at the application's sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "oculon.h"

namespace {

// An 800 x 600 road-like picture: smooth shapes, as painted roads are.
VXImage roadPicture() {
  // A ring between radii 190 and 250 around (400, 300) is grey 192; the rest is 0, 255, 0. For
  // example, (400, 80) gives 0 + 220² = 48400, between 36100 and 62500, so it is road.
  VXImage img{};
  img.width = 800;
  img.height = 600;
  img.bytesPerPixel = 3;
  VX_CreateImage(&img);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      // Rows are addressed by stride, which VX_CreateImage sets and which may exceed 3 x width.
      uint8_t* p = img.pixels + y * img.stride + 3 * x;
      const bool road = (x - 400) * (x - 400) + (y - 300) * (y - 300) < 250 * 250 &&
                        (x - 400) * (x - 400) + (y - 300) * (y - 300) > 190 * 190;
      p[0] = road ? 192 : 0;
      p[1] = road ? 192 : 255;
      p[2] = road ? 192 : 0;
    }
  return img;
}

// The process id keeps concurrent runs from sharing a scratch file.
std::string scratch(const char* suffix) { return "/tmp/oculon-bench-" + std::to_string(getpid()) + suffix; }

void BM_VXToJPEGFile800x600(benchmark::State& state) {
  VXImage img = roadPicture();
  const std::string path = scratch(".jpg");
  // Each iteration overwrites the same file at quality 100; it is removed once timing ends.
  for (auto _ : state) VXToJPEGFile(&img, path.c_str(), 100);
  std::remove(path.c_str());
  VX_ReleaseImage(&img);
}
BENCHMARK(BM_VXToJPEGFile800x600)->Unit(benchmark::kMillisecond);

void BM_JPEGFileToVX800x600(benchmark::State& state) {
  VXImage img = roadPicture();
  const std::string path = scratch(".jpg");
  // The file is written once before timing, so only decoding is measured.
  VXToJPEGFile(&img, path.c_str(), 100);
  VXImage back{};
  for (auto _ : state) benchmark::DoNotOptimize(JPEGFileToVX(path.c_str(), &back));
  std::remove(path.c_str());
  VX_ReleaseImage(&back);
  VX_ReleaseImage(&img);
}
BENCHMARK(BM_JPEGFileToVX800x600)->Unit(benchmark::kMillisecond);

struct Surface {
  // 800 x 600 pixels of 4 bytes, each byte 0x80; the row pitch 3200 is 800 x 4.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(800 * 600 * 4, 0x80);
  VXSurface surface{bytes.data(), 800, 600, 3200, VX_SURFACE_BGRX32};
};

void BM_PictureBoxToVX800x600(benchmark::State& state) {
  Surface s;
  VXImage img{};
  for (auto _ : state) benchmark::DoNotOptimize(PictureBoxToVX(nullptr, &s.surface, 800, 600, &img));
  VX_ReleaseImage(&img);
}
BENCHMARK(BM_PictureBoxToVX800x600)->Unit(benchmark::kMicrosecond);

void BM_RegionToPictureBox48(benchmark::State& state) {
  VXImage img = roadPicture();
  // 48 x 48 pixels of 4 bytes each, giving the row pitch of 192 used below.
  std::vector<uint8_t> view(48 * 48 * 4);
  VXSurface surface{view.data(), 48, 48, 192, VX_SURFACE_BGRX32};
  uint16_t angle = 0;
  for (auto _ : state) {
    RegionToPictureBox(&img, nullptr, &surface, 400, 256, 48, 48, angle, 0);
    angle = static_cast<uint16_t>((angle + 5) % 360);
  }
  VX_ReleaseImage(&img);
}
BENCHMARK(BM_RegionToPictureBox48);

}  // namespace
