// Images for the toolkit's tests, made and freed by the library.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "oculon.h"

namespace oculon::imaging::testing {

// An image whose samples come from f(x, y, channel); freed on destruction.
struct TestImage {
  // Zeroed, so pixels is null until VX_CreateImage succeeds.
  VXImage image{};
  // A failed creation is reported as a test failure but the object is still built; with f the
  // block is filled sample by sample, without it the samples stay as creation left them.
  TestImage(uint16_t width, uint16_t height, uint16_t bytesPerPixel,
            const std::function<uint8_t(int, int, int)>& f = nullptr) {
    image.width = width;
    image.height = height;
    image.bytesPerPixel = bytesPerPixel;
    EXPECT_EQ(VX_CreateImage(&image), 0);
    if (f)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < bytesPerPixel; ++c) at(x, y, c) = f(x, y, c);
  }
  ~TestImage() { VX_ReleaseImage(&image); }
  // No copies: two owners would free the same block.
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;
  // Addresses through the stride, with no check of x, y or c.
  uint8_t& at(int x, int y, int c = 0) { return image.pixels[y * image.stride + x * image.bytesPerPixel + c]; }
  VXImage* operator->() { return &image; }
  VXImage* get() { return &image; }
};

// The leading field is always 0; negative arguments wrap when cut to 16 bits.
inline VXRegion region(int left, int top, int width, int height, int bw, int bh) {
  return VXRegion{0,
                  static_cast<uint16_t>(left),
                  static_cast<uint16_t>(top),
                  static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height),
                  static_cast<uint16_t>(bw),
                  static_cast<uint16_t>(bh)};
}

}  // namespace oculon::imaging::testing
