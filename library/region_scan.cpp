// Region scanning: VX_LearnRegion, VX_RecoRegion, VX_GetVObjects, VX_Close.
#include <algorithm>
#include <cstdlib>

#include "imaging/subsample.h"
#include "library/batch_learning.h"
#include "library/batch_recognition.h"
#include "library/registers.h"
#include "library/scan_buffer.h"
#include "oculon.h"

namespace oculon::library {

namespace {
ScanBuffer theScanBuffer;  // empty when the library is loaded

// The record count is a 16-bit number.
constexpr long kMostPositions = 0xFFFF;

// Fills the scan buffer; false when no scan is made (an image without
// pixels or a step of 0), which leaves the buffer as it was.
bool scan(VXImage& image, VXRegion& region, uint16_t x0, uint16_t y0, uint16_t areaWidth,
          uint16_t areaHeight, uint16_t xStep, uint16_t yStep) {
  if (image.pixels == nullptr || xStep == 0 || yStep == 0) return false;
  theScanBuffer.release();
  // A negative intermediate wraps to a large value and so becomes the
  // image's width or height.
  const int right =
      std::min<int>(static_cast<uint16_t>(x0 + areaWidth - region.width), image.width);
  const int bottom =
      std::min<int>(static_cast<uint16_t>(y0 + areaHeight - region.height), image.height);
  const long columns = x0 < right ? (right - x0 + xStep - 1) / xStep : 0;
  const long rows = y0 < bottom ? (bottom - y0 + yStep - 1) / yStep : 0;
  const long positions = std::min(columns * rows, kMostPositions);
  if (positions > 0) {
    theScanBuffer.records = static_cast<uint16_t*>(
        std::calloc(static_cast<size_t>(positions) * kVectorRecordWords, sizeof(uint16_t)));
    if (theScanBuffer.records == nullptr) return false;
  }
  const uint16_t left = region.left, top = region.top;
  const imaging::BlockSums sums(image);
  long filled = 0;
  for (int y = y0; y < bottom && filled < positions; y += yStep) {
    region.top = static_cast<uint16_t>(y);
    for (int x = x0; x < right && filled < positions; x += xStep) {
      region.left = static_cast<uint16_t>(x);
      uint16_t* r = vectorRecord(theScanBuffer.records, static_cast<int>(filled));
      // The grey subsampling of the region at this position.
      imaging::averageBlocks(image, region, 0, r, 0, sums.valid() ? &sums : nullptr);
      r[kLeftWord] = static_cast<uint16_t>(x);
      r[kTopWord] = static_cast<uint16_t>(y);
      ++filled;
    }
  }
  image.aux1 = static_cast<uint16_t>(rows > 0 ? columns : 0);
  image.aux2 = static_cast<uint16_t>(rows);
  region.left = left;
  region.top = top;
  theScanBuffer.count = static_cast<uint16_t>(filled);
  return true;
}

}  // namespace

void ScanBuffer::release() {
  std::free(records);
  records = nullptr;
  count = 0;
}

ScanBuffer& scanBuffer() { return theScanBuffer; }

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

uint16_t VX_LearnRegion(VXImage* image, VXRegion* region, uint16_t x0, uint16_t y0,
                        uint16_t areaWidth, uint16_t areaHeight, uint16_t xStep, uint16_t yStep,
                        uint16_t* settings) {
  if (!scan(*image, *region, x0, y0, areaWidth, areaHeight, xStep, yStep))
    return readRegister(REG_COMMITTED);
  return learnVectors(theScanBuffer.records, theScanBuffer.count, settings);
}

uint16_t VX_RecoRegion(VXImage* image, VXRegion* region, uint16_t x0, uint16_t y0,
                       uint16_t areaWidth, uint16_t areaHeight, uint16_t xStep, uint16_t yStep,
                       uint8_t* summary) {
  if (!scan(*image, *region, x0, y0, areaWidth, areaHeight, xStep, yStep)) return 0;
  return recogniseVectors(theScanBuffer.records, theScanBuffer.count, summary);
}

void VX_GetVObjects(const void* /*first*/, uint16_t* out, int32_t last) {
  if (last < 0) return;
  const long end = std::min<long>(last + 1L, theScanBuffer.count);
  for (long r = 0; r < end; ++r) {
    const uint16_t* record = theScanBuffer.record(static_cast<int>(r));
    if (record[kStatusWord] != 0) continue;
    out[3 * r] = record[kLeftWord];
    out[3 * r + 1] = record[kTopWord];
    out[3 * r + 2] = record[kCategoryWords];
  }
}

void VX_Close(void) { theScanBuffer.release(); }

}  // extern "C"
