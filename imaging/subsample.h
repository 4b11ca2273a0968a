// Block averages of image regions: the feature vectors of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oculon.h"

namespace oculon::imaging {

// Sums of the first sample over any rectangle inside the picture, from a
// summed-area table: a region scan reads each pixel once, not once per
// position that covers it.
class BlockSums {
 public:
  explicit BlockSums(const VXImage& image);
  bool valid() const { return !table_.empty(); }
  // The sum of the w x h block at (x, y), which must lie inside the picture.
  uint32_t sum(int x, int y, int w, int h) const {
    const uint32_t* top = table_.data() + static_cast<size_t>(y) * columns_;
    const uint32_t* bottom = table_.data() + static_cast<size_t>(y + h) * columns_;
    return bottom[x + w] - bottom[x] - top[x + w] + top[x];
  }

 private:
  std::vector<uint32_t> table_;
  size_t columns_ = 0;
};

// The upright walk for one channel, continuing at component k; returns the
// next component index.  Used by the grey and colour variants, region
// scanning and video recognition.  `sums`, when given, holds the first
// samples' sums and serves the blocks that lie inside the picture.
int averageBlocks(const VXImage& image, const VXRegion& region, int channel, uint16_t* vector,
                  int k, const BlockSums* sums = nullptr);

}  // namespace oculon::imaging
