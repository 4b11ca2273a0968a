// Any bytes pass Roadmind's check for a JPEG file cut short without a
// memory error, and the answer does not depend on how the file is read in
// pieces.
#include <cstdint>
#include <cstdlib>

#include "app/jpeg_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  roadmind::JpegEndScan whole, pieces;
  whole.feed(data, size);
  const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  pieces.feed(data, cut);
  pieces.feed(data + cut, size - cut);
  if (whole.cutShort() != pieces.cutShort()) std::abort();
  return 0;
}
