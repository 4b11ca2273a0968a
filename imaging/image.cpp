// VX_CreateImage, VX_ReleaseImage, VX_GetPixel and VX_GetPixels.
#include <algorithm>

#include "imaging/pixel_block.h"
#include "oculon.h"

using namespace oculon::imaging;

extern "C" {

// Returns 0 on success and 1 on refusal; every refusal returns before replacePixels, so a refused
// record keeps its block, stride and bytes per pixel. A bytes-per-pixel of 0 is taken as 1.
uint16_t VX_CreateImage(VXImage* image) {
  if (image->width == 0 || image->height == 0) return 1;
  const uint16_t bytesPerPixel = image->bytesPerPixel == 0 ? 1 : image->bytesPerPixel;
  const uint32_t stride = paddedStride(bytesPerPixel, image->width);
  if (stride == 0) return 1;  // the 16-bit stride would wrap
  // Bytes per pixel and bits per sample are written only once the block exists, so a failure here
  // also leaves them as they were.
  if (!replacePixels(*image, static_cast<uint16_t>(stride))) return 1;
  image->bytesPerPixel = bytesPerPixel;
  if (image->bitsPerSample == 0) image->bitsPerSample = 8;
  return 0;
}

// Only the block goes; width, height and the other words stay, so the same record can be created
// again.
void VX_ReleaseImage(VXImage* image) {
  freePixels(image->pixels);
  image->pixels = nullptr;
}

// Outside the picture, past the last channel or with no block, the answer is 1; otherwise the
// sample itself.
uint16_t VX_GetPixel(const VXImage* image, uint16_t x, uint16_t y, uint16_t channel) {
  if (image->pixels == nullptr || x >= image->width || y >= image->height || channel >= image->bytesPerPixel) return 1;
  return image
      ->pixels[static_cast<size_t>(y) * image->stride + static_cast<size_t>(x) * image->bytesPerPixel + channel];
}

// Copies channel 0 of each pixel, row by row, into at most 256 words; the words not reached stay
// 0, and the return is 0 in every case.
int32_t VX_GetPixels(const VXImage* image, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t* values) {
  std::fill_n(values, 256, uint16_t{0});
  if (image->pixels == nullptr) return 0;
  // Clipped at the picture's edges: x 2 and w 5 on a picture 4 wide read columns 2 and 3. The sum
  // is cut to 16 bits first, so one that wraps past 65535 ends left of x and reads nothing.
  const int right = std::min<int>(static_cast<uint16_t>(x + w), image->width);
  const int bottom = std::min<int>(static_cast<uint16_t>(y + h), image->height);
  int k = 0;
  for (int row = y; row < bottom; ++row)
    for (int col = x; col < right; ++col) {
      // A rectangle of more than 256 pixels stops here: 20 by 20 keeps its first 256.
      if (k == 256) return 0;
      values[k++] =
          image->pixels[static_cast<size_t>(row) * image->stride + static_cast<size_t>(col) * image->bytesPerPixel];
    }
  return 0;
}

}  // extern "C"
