// Images, surfaces and files for the interchange tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/imaging_test_support.h"
#include "oculon.h"
#include "testing/scratch_files.h"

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

// While it lives, the environment variable NAME holds VALUE (or is unset
// for a null VALUE); the previous state comes back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) saved_ = old;
    hadValue_ = old != nullptr;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (hadValue_) setenv(name_.c_str(), saved_.c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool hadValue_ = false;
};

using oculon::testing::readBytes;
using oculon::testing::ScratchFolder;
using oculon::testing::writeBytes;

}  // namespace oculon::interchange::testing
