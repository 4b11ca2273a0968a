// Images, surfaces and files for the interchange tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/imaging_test_support.h"
#include "testing/scratch_files.h"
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

using oculon::testing::readBytes;
using oculon::testing::ScratchFolder;
using oculon::testing::writeBytes;

}  // namespace oculon::interchange::testing
