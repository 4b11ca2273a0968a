/*
 * Tracks the byte offsets of the last start-of-scan and end-of-image markers across fed pieces;
 * afterMarkerByte_ carries a trailing 0xFF into the next piece.
 */
#include "app/jpeg_end.h"

namespace roadmind {

namespace {
constexpr uint8_t kMarker = 0xFF, kStartOfScan = 0xDA, kEndOfImage = 0xD9;
}  // namespace

void JpegEndScan::feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i, ++at_) {
    const uint8_t byte = bytes[i];
    if (afterMarkerByte_ && byte == kStartOfScan) lastScan_ = at_;
    if (afterMarkerByte_ && byte == kEndOfImage) lastEnd_ = at_;
    afterMarkerByte_ = byte == kMarker;
  }
}

}  // namespace roadmind
