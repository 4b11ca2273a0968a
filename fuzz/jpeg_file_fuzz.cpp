// Any file either decodes into an image whose every pixel can be read, or
// is refused; a decoder error never ends the process, and no pixel block
// exceeds the picture limit.
//
// The picture limit is lowered to 1 MiB unless the environment sets one:
// the reader's logic is the same at any limit, while a picture declared
// just within the full limit decodes for seconds under the sanitizers, so
// that time, not findings, would fill the run.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "fuzz/touch_pixels.h"
#include "interchange/picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const size_t pictureLimit =
      (setenv("OCULON_MAX_PICTURE_MB", "1", 0), oculon_picture_limits_in_force().pixel_block_bytes);
  const char* path = oculon::fuzzing::writeInput(data, size, ".jpg");
  if (path == nullptr) return 0;
  VXImage image{};
  JPEGFileToVX(path, &image);
  if (static_cast<size_t>(image.stride) * image.height > pictureLimit) std::abort();
  volatile unsigned sum = oculon::fuzzing::touchEveryPixel(image);
  (void)sum;
  VX_ReleaseImage(&image);
  return 0;
}
