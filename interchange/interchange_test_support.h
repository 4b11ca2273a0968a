// Images, surfaces and files for the interchange tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/imaging_test_support.h"
#include "oculon.h"

namespace oculon::interchange::testing {

using imaging::testing::TestImage;

// A caller-owned surface of 32- or 24-bit pixels.
struct TestSurface {
  std::vector<uint8_t> bytes;
  VXSurface surface{};
  TestSurface(int width, int height, int32_t format, int extraRowBytes = 0) {
    const int bpp = format == VX_SURFACE_BGR24 ? 3 : 4;
    surface = VXSurface{nullptr, width, height, width * bpp + extraRowBytes, format};
    bytes.assign(static_cast<size_t>(surface.bytesPerRow) * height, 0);
    surface.pixels = bytes.data();
  }
  uint8_t* pixel(int x, int y) {
    return surface.pixels + y * surface.bytesPerRow + x * (surface.format == VX_SURFACE_BGR24 ? 3 : 4);
  }
  void* handle() { return &surface; }
};

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oculon-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  bool empty() const { return std::filesystem::is_empty(path_); }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace oculon::interchange::testing
