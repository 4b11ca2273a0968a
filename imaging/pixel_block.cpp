#include "imaging/pixel_block.h"

#include <cstdlib>

namespace oculon::imaging {

uint8_t* allocatePixels(size_t bytes) {
  // Never a null block for an empty picture: a non-null pixels pointer
  // means the record holds pixels.
  return static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
}

void freePixels(uint8_t* pixels) { std::free(pixels); }

bool replacePixels(VXImage& image, uint16_t stride) {
  uint8_t* block = allocatePixels((static_cast<size_t>(image.height) + 1) * stride);
  if (block == nullptr) return false;
  freePixels(image.pixels);
  image.pixels = block;
  image.stride = stride;
  return true;
}

}  // namespace oculon::imaging

extern "C" {
uint8_t* oculon_allocate_pixels(size_t bytes) { return oculon::imaging::allocatePixels(bytes); }
void oculon_free_pixels(uint8_t* pixels) { oculon::imaging::freePixels(pixels); }
}
