// The least platform layer the bitmap bridges need: copying a caller's
// bitmap surface out as 24-bit rows and setting it from such rows.
#pragma once

#include <cstdint>

#include "oculon.h"

namespace oculon::interchange {

// Checks the surface; a VX_SURFACE_* code.
int32_t surfaceStatus(const VXSurface* surface);

// Stores `height` rows of `width` pixels (blue, green, red), `stride` bytes
// apart, from the surface's top-left corner; what the surface does not cover
// is left alone.
void getBits(const VXSurface& surface, uint8_t* rows, int width, int height, int stride);

// Sets the surface's pixels from `height` rows of `width` pixels (blue,
// green, red, rows padded to a multiple of 4 bytes) at its top-left corner,
// clipping what does not fit.
void setBits(const VXSurface& surface, const uint8_t* rows, int width, int height);

// Bytes of one 24-bit row padded to a multiple of 4.
inline int paddedRow(int width) { return (3 * width + 3) & ~3; }

}  // namespace oculon::interchange
