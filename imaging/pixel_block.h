// The library's own allocator for pixel blocks, and the layout rules of the
// blocks it makes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oculon.h"

namespace oculon::imaging {

// bytesPerPixel * width rounded up to a multiple of 4; 0 when it does not
// fit 16 bits.
inline uint32_t paddedStride(uint32_t bytesPerPixel, uint32_t width) {
  const uint32_t raw = bytesPerPixel * width;
  const uint32_t padded = (raw + 3) & ~3u;
  return padded > 0xFFFF ? 0 : padded;
}

uint8_t* allocatePixels(size_t bytes);  // zero-filled; nullptr when it fails
void freePixels(uint8_t* pixels);

// Replaces the image's block by a new zero block of (height + 1) rows of
// `stride` bytes.  False (the image unchanged) when the memory cannot be had.
bool replacePixels(VXImage& image, uint16_t stride);

}  // namespace oculon::imaging
