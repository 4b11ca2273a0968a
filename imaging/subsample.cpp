// VX_GreySubsample, VX_ColorSubsample, VX_RotatedSubsample and
// VX_ROIBlockfit.
#include "imaging/subsample.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "imaging/angles.h"

namespace oculon::imaging {

namespace {

constexpr int kVectorWords = OCULON_COMPONENTS;

// Sums a block of one channel.  A block that starts inside the region is
// averaged whole; where it reaches past the picture, the bytes it would
// address are still read while they lie inside the picture's rows (row
// padding or the next row's first pixels, as the stride places them), and
// count as 0 beyond the last row, where a block made by the library holds
// its zero spare row.
uint32_t blockSum(const VXImage& image, int x, int y, int bw, int bh, int channel) {
  const size_t end = static_cast<size_t>(image.height) * image.stride;
  uint32_t sum = 0;
  for (int r = 0; r < bh; ++r) {
    const size_t row = static_cast<size_t>(y + r) * image.stride;
    for (int c = 0; c < bw; ++c) {
      const size_t at = row + static_cast<size_t>(x + c) * image.bytesPerPixel + channel;
      if (at < end) sum += image.pixels[at];
    }
  }
  return sum;
}

// Fast case: the whole block lies inside the picture.
uint32_t blockSumInside(const VXImage& image, int x, int y, int bw, int bh, int channel) {
  const int bpp = image.bytesPerPixel;
  const uint8_t* p = image.pixels + static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * bpp + channel;
  uint32_t sum = 0;
  for (int r = 0; r < bh; ++r, p += image.stride)
    for (int c = 0; c < bw; ++c) sum += p[c * bpp];
  return sum;
}

}  // namespace

// n / d for 32-bit n and d >= 2 by a multiplication: with M = 2^64 / d
// rounded up, the quotient is the high 64 bits of M * n, exactly.
struct Divisor {
  explicit Divisor(uint32_t d) : one(d == 1), m(d > 1 ? UINT64_MAX / d + 1 : 0) {}
  uint32_t divide(uint32_t n) const {
    return one ? n : static_cast<uint32_t>((static_cast<unsigned __int128>(m) * n) >> 64);
  }
  bool one;
  uint64_t m;
};

BlockAverages::BlockAverages(const VXImage& image, int blockWidth, int blockHeight, int left, int top, int right,
                             int bottom, const RowSplitter& split) {
  const int columns = std::min(image.width - blockWidth + 1, right) - left;
  const int rows = std::min(image.height - blockHeight + 1, bottom) - top;
  if (image.pixels == nullptr || blockWidth == 0 || blockHeight == 0 || columns <= 0 || rows <= 0) return;
  table_.reset(new (std::nothrow) uint16_t[static_cast<size_t>(columns) * static_cast<size_t>(rows)]);
  if (!table_) return;
  blockWidth_ = blockWidth;
  blockHeight_ = blockHeight;
  left_ = left;
  top_ = top;
  columns_ = columns;
  rows_ = rows;
  bool complete = true;
  auto fill = [&](int first, int last) {
    if (!fillRows(image, first, last)) complete = false;
  };
  if (split) split(rows, fill);
  else fill(0, rows);
  if (!complete) table_.reset();
}

bool BlockAverages::fillRows(const VXImage& image, int first, int last) {
  if (first >= last) return true;
  const int span = columns_ + blockWidth_ - 1;  // pixels of a row that blocks cover
  std::unique_ptr<uint32_t[]> column(new (std::nothrow) uint32_t[static_cast<size_t>(span)]);
  if (!column) return false;
  const Divisor area(static_cast<uint32_t>(blockWidth_) * static_cast<uint32_t>(blockHeight_));
  auto sample = [&](int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * image.bytesPerPixel];
  };
  // Running sums down each column over blockHeight rows, then along the row
  // over blockWidth columns.
  for (int c = 0; c < span; ++c) {
    uint32_t sum = 0;
    for (int r = 0; r < blockHeight_; ++r) sum += sample(left_ + c, top_ + first + r);
    column[c] = sum;
  }
  for (int y = first; y < last; ++y) {
    if (y > first)
      for (int c = 0; c < span; ++c)
        column[c] +=
            sample(left_ + c, top_ + y + blockHeight_ - 1) - static_cast<uint32_t>(sample(left_ + c, top_ + y - 1));
    uint16_t* out = table_.get() + static_cast<size_t>(y) * columns_;
    uint32_t sum = 0;
    for (int c = 0; c < blockWidth_; ++c) sum += column[c];
    out[0] = static_cast<uint16_t>(area.divide(sum));
    for (int x = 1; x < columns_; ++x) {
      sum += column[x + blockWidth_ - 1] - column[x - 1];
      out[x] = static_cast<uint16_t>(area.divide(sum));
    }
  }
  return true;
}

int averageBlocks(const VXImage& image, const VXRegion& region, int channel, uint16_t* vector, int k,
                  const BlockAverages* averages) {
  const int bw = region.blockWidth, bh = region.blockHeight;
  if (image.pixels == nullptr || bw == 0 || bh == 0) return k;
  const int right = std::min<int>(static_cast<uint16_t>(region.left + region.width), image.width);
  const int bottom = std::min<int>(static_cast<uint16_t>(region.top + region.height), image.height);
  const uint32_t area = static_cast<uint32_t>(bw) * static_cast<uint32_t>(bh);
  if (channel == 0 && averages != nullptr && region.left < right && region.top < bottom) {
    // Every block from the table when it holds the first and the last.
    const int lastX = region.left + (right - 1 - region.left) / bw * bw;
    const int lastY = region.top + (bottom - 1 - region.top) / bh * bh;
    if (averages->holds(region.left, region.top, bw, bh) && averages->holds(lastX, lastY, bw, bh)) {
      const int perRow = (lastX - region.left) / bw + 1;
      const size_t rowStep = averages->rowLength() * bh;
      const uint16_t* row = averages->cell(region.left, region.top);
      for (int y = region.top; y < bottom && k < kVectorWords; y += bh, row += rowStep) {
        const int n = std::min(perRow, kVectorWords - k);
        for (int c = 0; c < n; ++c) vector[k + c] = row[static_cast<size_t>(c) * bw];
        k += n;
      }
      return k;
    }
  }
  for (int y = region.top; y < bottom; y += bh) {
    for (int x = region.left; x < right; x += bw) {
      if (k == kVectorWords) return k;
      if (channel == 0 && averages != nullptr && averages->holds(x, y, bw, bh)) {
        vector[k++] = averages->at(x, y);
        continue;
      }
      const bool inside = x + bw <= image.width && y + bh <= image.height;
      const uint32_t sum =
          inside ? blockSumInside(image, x, y, bw, bh, channel) : blockSum(image, x, y, bw, bh, channel);
      vector[k++] = static_cast<uint16_t>(sum / area);
    }
  }
  return k;
}

}  // namespace oculon::imaging

using namespace oculon::imaging;

extern "C" {

void VX_GreySubsample(const VXImage* image, const VXRegion* region, uint16_t* vector) {
  std::fill_n(vector, kVectorWords, uint16_t{0});
  averageBlocks(*image, *region, 0, vector, 0);
}

int32_t VX_ColorSubsample(const VXImage* image, const VXRegion* region, uint16_t* vector) {
  std::fill_n(vector, kVectorWords, uint16_t{0});
  int k = 0;
  for (int c = 0; c < image->bytesPerPixel && k < kVectorWords; ++c) k = averageBlocks(*image, *region, c, vector, k);
  return 0;
}

void VX_RotatedSubsample(const VXImage* image, const VXRegion* region, uint16_t angle, uint16_t* vector) {
  std::fill_n(vector, kVectorWords, uint16_t{0});
  const int hbw = region->blockWidth / 2, hbh = region->blockHeight / 2;
  if (image->pixels == nullptr || image->width == 0 || image->height == 0 || hbw == 0 || hbh == 0) return;
  const double theta = angle * kRadiansPerDegree;
  const double cosT = std::cos(theta), sinT = std::sin(theta);
  const double cx = static_cast<uint16_t>(region->left + region->width / 2);
  const double cy = static_cast<uint16_t>(region->top + region->height / 2);
  const int hw = region->width / 2, hh = region->height / 2;
  const int bw = region->blockWidth, bh = region->blockHeight;
  const int maxX = image->width - 1, maxY = image->height - 1;
  const uint32_t area = static_cast<uint32_t>(2 * hbh) * static_cast<uint32_t>(2 * hbw);
  const uint8_t* pixels = image->pixels;
  const size_t stride = image->stride, bpp = image->bytesPerPixel;

  // x = cx + v cos + u sin and y = cy - u cos + v sin, evaluated left to
  // right as written, then truncated toward zero and clamped.  The terms of
  // each v and each u are the same for every block, so they are worked out
  // once: (cx + v cos) + u sin and (cy - u cos) + v sin, the same operations
  // in the same order.
  constexpr int kMostTerms = 1024;
  const int vFirst = -hw - hbw, vCount = 2 * hw + 2 * hbw;
  const int uLast = hh + hbh, uCount = 2 * hh + 2 * hbh;
  double xOfV[kMostTerms], ySinOfV[kMostTerms], xSinOfU[kMostTerms], yOfU[kMostTerms];
  const bool tabled = vCount <= kMostTerms && uCount <= kMostTerms;
  if (tabled) {
    for (int i = 0; i < vCount; ++i) {
      xOfV[i] = cx + (vFirst + i) * cosT;
      ySinOfV[i] = (vFirst + i) * sinT;
    }
    for (int i = 0; i < uCount; ++i) {
      xSinOfU[i] = (uLast - i) * sinT;
      yOfU[i] = cy - (uLast - i) * cosT;
    }
  }
  int k = 0;
  if (tabled && hbw == 1 && hbh == 1) {
    // Blocks of 2 x 2 samples (block sizes 2 and 3, the application's): the
    // four positions of each block written out.
    auto at = [&](double x, double y) {
      const int px = std::clamp(static_cast<int>(x), 0, maxX);
      const int py = std::clamp(static_cast<int>(y), 0, maxY);
      return pixels[static_cast<size_t>(py) * stride + static_cast<size_t>(px) * bpp];
    };
    for (int i = hh; i > -hh; i -= bh) {
      const double us0 = xSinOfU[uLast - (i + 1)], uy0 = yOfU[uLast - (i + 1)];
      const double us1 = xSinOfU[uLast - i], uy1 = yOfU[uLast - i];
      for (int j = -hw; j < hw; j += bw) {
        if (k == kVectorWords) return;
        const double xv0 = xOfV[j - 1 - vFirst], ys0 = ySinOfV[j - 1 - vFirst];
        const double xv1 = xOfV[j - vFirst], ys1 = ySinOfV[j - vFirst];
        const uint32_t sum =
            at(xv0 + us0, uy0 + ys0) + at(xv1 + us0, uy0 + ys1) + at(xv0 + us1, uy1 + ys0) + at(xv1 + us1, uy1 + ys1);
        vector[k++] = static_cast<uint16_t>(sum / 4);
      }
    }
    return;
  }
  for (int i = hh; i > -hh; i -= bh) {
    for (int j = -hw; j < hw; j += bw) {
      if (k == kVectorWords) return;
      uint32_t sum = 0;
      for (int u = i + hbh; u > i - hbh; --u) {
        if (tabled) {
          const double us = xSinOfU[uLast - u], uy = yOfU[uLast - u];
          const double* xv = xOfV + (j - hbw - vFirst);
          const double* yv = ySinOfV + (j - hbw - vFirst);
          for (int t = 0; t < 2 * hbw; ++t) {
            const int x = std::clamp(static_cast<int>(xv[t] + us), 0, maxX);
            const int y = std::clamp(static_cast<int>(uy + yv[t]), 0, maxY);
            sum += pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp];
          }
        } else {
          for (int v = j - hbw; v < j + hbw; ++v) {
            const int x = std::clamp(static_cast<int>(cx + v * cosT + u * sinT), 0, maxX);
            const int y = std::clamp(static_cast<int>(cy - u * cosT + v * sinT), 0, maxY);
            sum += pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp];
          }
        }
      }
      vector[k++] = static_cast<uint16_t>(sum / area);
    }
  }
}

void VX_ROIBlockfit(uint16_t* width, uint16_t* height, uint16_t colour, uint16_t* blockWidth, uint16_t* blockHeight) {
  const int limit = colour == 1 ? 85 : 256;
  // Sides up to 65535: the product of the quotients needs more than 32 bits.
  const int64_t w = *width, h = *height;
  int64_t d = 1;
  while ((w / d) * (h / d) > limit) ++d;
  *width = static_cast<uint16_t>(d * (w / d));
  *height = static_cast<uint16_t>(d * (h / d));
  *blockWidth = static_cast<uint16_t>(d);
  *blockHeight = static_cast<uint16_t>(d);
}

}  // extern "C"
