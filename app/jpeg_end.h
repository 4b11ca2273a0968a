// Whether the bytes of a JPEG file end before its picture does: no
// end-of-image marker after the last start-of-scan marker.  Fed the file a
// piece at a time.  Inside a scan's coded data a marker byte is always
// followed by 0 or a restart number, so neither marker can be mistaken
// there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace roadmind {

class JpegEndScan {
 public:
  void feed(const uint8_t* bytes, size_t count);
  bool cutShort() const { return lastScan_ < 0 || lastEnd_ < lastScan_; }

 private:
  long long at_ = 0, lastScan_ = -1, lastEnd_ = -1;
  bool afterMarkerByte_ = false;
};

}  // namespace roadmind
