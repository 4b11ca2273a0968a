// Reads every sample of a loaded image through its stride, so that a reader
// that lies about the geometry shows as a memory error.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "oculon.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define OCULON_FUZZ_ASAN 1
#endif
#endif

namespace oculon::fuzzing {

inline unsigned touchEveryPixel(const VXImage& image) {
  if (image.pixels == nullptr) return 0;
  const size_t row = static_cast<size_t>(image.width) * image.bytesPerPixel;
  if (row > image.stride) std::abort();
  if (row == 0) return 0;
  unsigned sum = 0;
  for (size_t y = 0; y < image.height; ++y) {
    const uint8_t* samples = image.pixels + y * image.stride;
#ifdef OCULON_FUZZ_ASAN
    // One question to the sanitizer a row: reading sample by sample under
    // the fuzzer's compare tracing took most of every input's time.
    if (void* bad = __asan_region_is_poisoned(const_cast<uint8_t*>(samples), row)) {
      std::fprintf(stderr, "row %zu of the image is not readable at byte %td\n", y,
                   static_cast<const uint8_t*>(bad) - samples);
      std::abort();
    }
    sum += samples[0] + samples[row - 1];
#else
    for (size_t i = 0; i < row; ++i) sum += samples[i];
#endif
  }
  return sum;
}

}  // namespace oculon::fuzzing
