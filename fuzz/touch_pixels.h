// Reads every sample of a loaded image through its stride, so that a reader
// that lies about the geometry shows as a memory error.
#pragma once

#include <cstdlib>

#include "oculon.h"

namespace oculon::fuzzing {

inline unsigned touchEveryPixel(const VXImage& image) {
  if (image.pixels == nullptr) return 0;
  if (static_cast<unsigned>(image.width) * image.bytesPerPixel > image.stride) std::abort();
  unsigned sum = 0;
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x)
      for (unsigned c = 0; c < image.bytesPerPixel; ++c)
        sum += image.pixels[static_cast<size_t>(y) * image.stride + x * image.bytesPerPixel + c];
  return sum;
}

}  // namespace oculon::fuzzing
