// Block averages of image regions: the feature vectors of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "oculon.h"

namespace oculon::imaging {

// The averages of the first sample over every block of one size that lies
// inside the picture with its corner in the columns [left, right) and rows
// [top, bottom): a region scan computes each once, not once per position
// that covers it.  Sums are taken modulo 2^32, as every block average is.
class BlockAverages {
 public:
  // Runs fill(first, last) over the table's rows [0, rows) in parts, which
  // may run in parallel; without one the table is filled in one part.
  using RowSplitter = std::function<void(int rows, const std::function<void(int, int)>& fill)>;

  BlockAverages(const VXImage& image, int blockWidth, int blockHeight, int left, int top, int right, int bottom,
                const RowSplitter& split = {});
  // False when the table could not be had or holds no block.
  bool valid() const { return table_ != nullptr; }
  bool holds(int x, int y, int blockWidth, int blockHeight) const {
    return valid() && blockWidth == blockWidth_ && blockHeight == blockHeight_ && x >= left_ && y >= top_ &&
           x < left_ + columns_ && y < top_ + rows_;
  }
  uint16_t at(int x, int y) const { return *cell(x, y); }
  const uint16_t* cell(int x, int y) const {
    return table_.get() + static_cast<size_t>(y - top_) * columns_ + static_cast<size_t>(x - left_);
  }
  size_t rowLength() const { return static_cast<size_t>(columns_); }

 private:
  bool fillRows(const VXImage& image, int first, int last);

  std::unique_ptr<uint16_t[]> table_;
  int blockWidth_ = 0, blockHeight_ = 0, left_ = 0, top_ = 0, columns_ = 0, rows_ = 0;
};

// The upright walk for one channel, continuing at component k; returns the
// next component index.  Used by the grey and colour variants, region
// scanning and video recognition.  `averages`, when given, serves the
// blocks of the first sample it holds.
int averageBlocks(const VXImage& image, const VXRegion& region, int channel, uint16_t* vector, int k,
                  const BlockAverages* averages = nullptr);

}  // namespace oculon::imaging
