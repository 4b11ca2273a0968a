// PictureBoxToVX, VXToPictureBox and RegionToPictureBox over caller-owned
// bitmap surfaces.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "imaging/angles.h"
#include "imaging/palette.h"
#include "imaging/pixel_block.h"
#include "interchange/bitmap_surface.h"
#include "oculon.h"

namespace oculon::interchange {
namespace {

// The colour a pixel shows: grey, through a palette, or its samples.
struct DisplayColour {
  // The members are declared image, palette, entries, so both fields usesPalette reads are set
  // before entries is built; a palette copy is taken only when it will be used, otherwise entries
  // stays empty.
  DisplayColour(const VXImage& image, uint16_t palette)
      : image(image), palette(palette), entries(usesPalette() ? imaging::palette(palette) : imaging::Palette{}) {}
  // Only one-byte pixels go through a palette, and only for a nonzero palette number below
  // kPalettes; palette 0 means grey.
  bool usesPalette() const { return image.bytesPerPixel == 1 && palette != 0 && palette < imaging::kPalettes; }

  const VXImage& image;
  uint16_t palette;
  imaging::Palette entries;  // a copy, in case another thread sets the palette meanwhile

  // Writes three bytes in blue, green, red order. Pixels of three or more bytes give their first
  // three samples as stored. Any narrower pixel without a palette shows its first byte as grey on
  // all three.
  void write(int x, int y, uint8_t* out) const {
    const uint8_t* p =
        image.pixels + static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * image.bytesPerPixel;
    if (image.bytesPerPixel >= 3) {
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
    } else if (usesPalette()) {
      const imaging::PaletteEntry& e = entries[p[0]];
      out[0] = static_cast<uint8_t>(e.blue);
      out[1] = static_cast<uint8_t>(e.green);
      out[2] = static_cast<uint8_t>(e.red);
    } else {
      out[0] = out[1] = out[2] = p[0];
    }
  }
};

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using RowBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// calloc leaves padding bytes and unsampled pixels black; a zero-byte request asks for one byte so
// an empty picture is not mistaken for a failed allocation. Width 5, height 2: rows of 16 bytes,
// 32 bytes in all.
RowBuffer zeroRows(int width, int height) {
  const size_t bytes = static_cast<size_t>(paddedRow(width)) * height;
  return RowBuffer(static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1)));
}

bool showable(const VXImage* image) { return image->pixels != nullptr && image->width > 0 && image->height > 0; }

}  // namespace
}  // namespace oculon::interchange

using namespace oculon::interchange;
namespace imaging = oculon::imaging;

extern "C" {

int32_t PictureBoxToVX(void* /*deviceContext*/, void* bitmap, uint16_t width, uint16_t height, VXImage* image) {
  const uint32_t stride = imaging::paddedStride(3, width);
  if (stride == 0 && width != 0) return VX_SURFACE_NO_MEMORY;
  // Working on a copy keeps every other field of the record, and the new block is allocated before
  // the old one is freed, so on no memory the image is left untouched.
  VXImage next = *image;
  // One row more than the height is allocated; with width 101 the stride is 304 (303 bytes padded
  // to a multiple of 4).
  next.pixels = imaging::allocatePixels((static_cast<size_t>(height) + 1) * stride);
  if (next.pixels == nullptr) return VX_SURFACE_NO_MEMORY;
  imaging::freePixels(image->pixels);
  next.width = width;
  next.height = height;
  next.bytesPerPixel = 3;
  next.bitsPerSample = 8;
  next.stride = static_cast<uint16_t>(stride);
  *image = next;
  const auto* surface = static_cast<const VXSurface*>(bitmap);
  const int32_t status = surfaceStatus(surface);
  // The new block is installed even when the surface is unusable; the status is then returned and
  // nothing is copied in.
  if (status == VX_SURFACE_OK) getBits(*surface, image->pixels, width, height, next.stride);
  return status;
}

void VXToPictureBox(const VXImage* image, void* /*deviceContext*/, void* bitmap, uint16_t palette) {
  const auto* surface = static_cast<const VXSurface*>(bitmap);
  if (surfaceStatus(surface) != VX_SURFACE_OK || !showable(image)) return;
  const int w = image->width, h = image->height;
  RowBuffer rows = zeroRows(w, h);
  if (!rows) return;
  const DisplayColour colour(*image, palette);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = rows.get() + static_cast<size_t>(y) * paddedRow(w);
    for (int x = 0; x < w; ++x, out += 3) colour.write(x, y, out);
  }
  setBits(*surface, rows.get(), w, h);
}

void RegionToPictureBox(const VXImage* image, void* /*deviceContext*/, void* bitmap, uint16_t centreX, uint16_t centreY,
                        uint16_t width, uint16_t height, uint16_t angle, uint16_t palette) {
  const auto* surface = static_cast<const VXSurface*>(bitmap);
  if (surfaceStatus(surface) != VX_SURFACE_OK) return;
  RowBuffer rows = zeroRows(width, height);
  if (!rows) return;
  // Rows i run from hh down to -hh+1 and columns j from -hw to hw-1, so an odd width or height
  // leaves its last column or row black, and a height below 2 samples nothing.
  const int hw = width / 2, hh = height / 2;
  if (hh > 0 && showable(image)) {
    const double theta = angle * oculon::imaging::kRadiansPerDegree;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    // The application's look-ahead point may lie just off the picture.
    const double cx = static_cast<int16_t>(centreX), cy = static_cast<int16_t>(centreY);
    const int maxX = image->width - 1, maxY = image->height - 1;
    const DisplayColour colour(*image, palette);
    for (int i = hh; i > -hh; --i) {
      uint8_t* out = rows.get() + static_cast<size_t>(hh - i) * paddedRow(width);
      for (int j = -hw; j < hw; ++j, out += 3) {
        // At angle 0 with centre (100,100) and hw=hh=24, output row 0 column 0 samples (76,76);
        // clamping repeats the border for points off the picture.
        const int x = std::clamp(static_cast<int>(j * cosT + i * sinT + cx), 0, maxX);
        const int y = std::clamp(static_cast<int>(cy - (i * cosT - j * sinT)), 0, maxY);
        colour.write(x, y, out);
      }
    }
  }
  // Set even when nothing was sampled, so the surface shows black.
  setBits(*surface, rows.get(), width, height);
}

}  // extern "C"
