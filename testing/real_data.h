// Real data for tests and benchmarks: Fashion-MNIST (Debian's
// dataset-fashion-mnist) reduced to the library's 16 x 16 block averages,
// and views of the demonstration road.  Header-only, over the public C
// interface, so that it serves programs linked with the shared library and
// with the static one alike.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "oculon.h"

namespace oculon::testing {

inline constexpr const char* kFashionMnistFolder = "/usr/share/datasets/fashion-mnist";

// Pictures (or labels) of one idx file: rows of `size` bytes.
struct IdxData {
  std::vector<uint8_t> bytes;
  size_t count = 0, size = 0;
};

inline std::optional<IdxData> readIdx(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buffer[1 << 16];
  int got;
  while ((got = gzread(f, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + got);
  gzclose(f);
  if (data.size() < 4 || got < 0) return std::nullopt;
  const int dimensions = data[3];
  auto dimension = [&](int i) {
    const uint8_t* p = data.data() + 4 + 4 * i;
    return static_cast<size_t>(p[0]) << 24 | static_cast<size_t>(p[1]) << 16 | static_cast<size_t>(p[2]) << 8 | p[3];
  };
  IdxData out;
  out.count = dimension(0);
  out.size = 1;
  for (int i = 1; i < dimensions; ++i) out.size *= dimension(i);
  const size_t header = 4 + 4 * static_cast<size_t>(dimensions);
  if (data.size() != header + out.count * out.size) return std::nullopt;
  out.bytes.assign(data.begin() + static_cast<long>(header), data.end());
  return out;
}

// Each 28 x 28 picture centred in a 32 x 32 black one and reduced by the
// library's grey subsampling to 2 x 2 block averages: 16 x 16 = 256
// components of 0 to 255, row by row.
inline std::vector<uint16_t> blockAverages(const IdxData& pictures, size_t first = 0, size_t count = SIZE_MAX) {
  count = std::min(count, pictures.count - first);
  std::vector<uint16_t> out(count * 256);
  VXImage image{};
  image.width = image.height = 32;
  VX_CreateImage(&image);
  const VXRegion region{0, 0, 0, 32, 32, 2, 2};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pictures.bytes.data() + (first + i) * 784;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 28; ++x) image.pixels[(y + 2) * image.stride + x + 2] = p[28 * y + x];
    VX_GreySubsample(&image, &region, out.data() + i * 256);
  }
  VX_ReleaseImage(&image);
  return out;
}

struct FashionMnist {
  std::vector<uint16_t> train, test;  // 256 components a view
  std::vector<uint8_t> trainLabels, testLabels;
  size_t trainCount() const { return trainLabels.size(); }
  size_t testCount() const { return testLabels.size(); }
};

// The whole set, or nothing when the package is not installed.
inline std::optional<FashionMnist> loadFashionMnist(const std::string& folder = kFashionMnistFolder) {
  const auto trainImages = readIdx(folder + "/train-images-idx3-ubyte.gz");
  const auto trainLabels = readIdx(folder + "/train-labels-idx1-ubyte.gz");
  const auto testImages = readIdx(folder + "/t10k-images-idx3-ubyte.gz");
  const auto testLabels = readIdx(folder + "/t10k-labels-idx1-ubyte.gz");
  if (!trainImages || !trainLabels || !testImages || !testLabels || trainImages->size != 784) return std::nullopt;
  FashionMnist set;
  set.train = blockAverages(*trainImages);
  set.test = blockAverages(*testImages);
  set.trainLabels = trainLabels->bytes;
  set.testLabels = testLabels->bytes;
  return set;
}

// `count` views of a road picture from random places and headings, as the
// car sees them (48 x 48 regions of 3 x 3 blocks, turned).
inline std::vector<uint16_t> roadViews(const VXImage& road, size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> out(count * 256);
  for (size_t i = 0; i < count; ++i) {
    const int x = static_cast<int>(rng() % road.width), y = static_cast<int>(rng() % road.height);
    const VXRegion region{0, static_cast<uint16_t>(x - 24), static_cast<uint16_t>(y - 24), 48, 48, 3, 3};
    VX_RotatedSubsample(&road, &region, static_cast<uint16_t>(rng() % 360), out.data() + i * 256);
  }
  return out;
}

// Teaches the current engine a road picture's left half as category 1 and
// its right half as 2 (48 x 48 regions of 3 x 3 blocks in steps of 8,
// maximum field 4000), which fills a chip.
inline void teachRoadHalves(VXImage& road) {
  VXRegion region{0, 0, 0, 48, 48, 3, 3};
  for (uint16_t half = 0; half < 2; ++half) {
    LearnSettings settings{0, 0, 4000, STRATEGY_SUPERVISED, static_cast<uint16_t>(half + 1), 0};
    VX_LearnRegion(&road, &region, static_cast<uint16_t>(half * road.width / 2), 0,
                   static_cast<uint16_t>(road.width / 2), road.height, 8, 8, reinterpret_cast<uint16_t*>(&settings));
  }
}

}  // namespace oculon::testing
