// Any file either decodes into an image whose every pixel can be read, or
// is refused; a decoder error never ends the process.
#include "fuzz/fuzz_support.h"
#include "fuzz/touch_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = oculon::fuzzing::writeInput(data, size, ".jpg");
  if (path == nullptr) return 0;
  VXImage image{};
  JPEGFileToVX(path, &image);
  volatile unsigned sum = oculon::fuzzing::touchEveryPixel(image);
  (void)sum;
  VX_ReleaseImage(&image);
  return 0;
}
