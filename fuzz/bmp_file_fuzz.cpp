// Any file either loads as a BMP whose every pixel can be read and whose
// rows the file holds, or is refused without touching the image.
#include "fuzz/fuzz_support.h"
#include "fuzz/touch_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = oculon::fuzzing::writeInput(data, size, ".bmp");
  if (path == nullptr) return 0;
  VXImage image{};
  if (BMPFileToVX(path, &image) == 0) {
    if (static_cast<size_t>(image.stride) * image.height > size) std::abort();  // rows from nowhere
    volatile unsigned sum = oculon::fuzzing::touchEveryPixel(image);
    (void)sum;
  } else if (image.pixels != nullptr) {
    std::abort();  // a refused file leaves the image as it was
  }
  VX_ReleaseImage(&image);
  return 0;
}
