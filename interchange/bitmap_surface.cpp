/*
 * Checks a caller's bitmap surface and copies pixels between it and 24-bit blue-green-red row
 * buffers, in either direction. Both copies start at the top-left and clip to the smaller of the
 * requested size and the surface's. Both rely on surfaceStatus having returned VX_SURFACE_OK,
 * which guarantees a known format, pixels and a long enough row.
 */
#include "interchange/bitmap_surface.h"

#include <algorithm>

namespace oculon::interchange {

namespace {
// Any format but BGR24 counts as 4 bytes; surfaceStatus refuses other values first.
int bytesPerPixel(int32_t format) { return format == VX_SURFACE_BGR24 ? 3 : 4; }
}  // namespace

int32_t surfaceStatus(const VXSurface* surface) {
  if (surface == nullptr) return VX_SURFACE_NULL;
  const VXSurface& s = *surface;
  if (s.format != VX_SURFACE_BGRX32 && s.format != VX_SURFACE_BGR24) return VX_SURFACE_MALFORMED;
  if (s.width < 0 || s.height < 0) return VX_SURFACE_MALFORMED;
  // A surface with zero width or height passes without pixels, since neither copy then touches a
  // byte.
  if (s.width > 0 && s.height > 0 &&
      (s.pixels == nullptr || s.bytesPerRow < static_cast<int64_t>(s.width) * bytesPerPixel(s.format)))
    return VX_SURFACE_MALFORMED;
  return VX_SURFACE_OK;
}

void getBits(const VXSurface& s, uint8_t* rows, int width, int height, int stride) {
  const int w = std::min(width, static_cast<int>(s.width));
  const int h = std::min(height, static_cast<int>(s.height));
  const int bpp = bytesPerPixel(s.format);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = s.pixels + static_cast<size_t>(y) * s.bytesPerRow;
    uint8_t* out = rows + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x, in += bpp, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}

void setBits(const VXSurface& s, const uint8_t* rows, int width, int height) {
  const int w = std::min(width, static_cast<int>(s.width));
  const int h = std::min(height, static_cast<int>(s.height));
  const int bpp = bytesPerPixel(s.format);
  // Source rows are read at the padded stride that zeroRows lays out.
  const int stride = paddedRow(width);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = rows + static_cast<size_t>(y) * stride;
    uint8_t* out = s.pixels + static_cast<size_t>(y) * s.bytesPerRow;
    for (int x = 0; x < w; ++x, in += 3, out += bpp) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      if (bpp == 4) out[3] = 0xFF;
    }
  }
}

}  // namespace oculon::interchange
