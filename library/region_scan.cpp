// Region scanning: VX_LearnRegion, VX_RecoRegion, VX_GetVObjects, VX_Close.
#include <algorithm>
#include <cstdlib>

#include "imaging/subsample.h"
#include "library/batch_learning.h"
#include "library/batch_recognition.h"
#include "library/current_engine.h"
#include "library/scan_buffer.h"
#include "library/worker_threads.h"
#include "oculon.h"

namespace oculon::library {

namespace {

// The record count is a 16-bit number.
constexpr long kMostPositions = 0xFFFF;
// Rows of block averages below which a thread costs more than it saves.
constexpr int kTableRowsPerThread = 32;

// The positions of a scan, row by row from the top.
struct ScanGrid {
  int x0, y0, xStep, yStep;
  long columns, rows, positions;
};

// A buffer of `positions` records.  The last one is kept when it holds them
// and is at most twice as large, so that scans of one picture after another
// do not map fresh memory each time; every record is cleared when it is
// filled.
bool obtainRecords(ScanBuffer& buffer, long positions) {
  const size_t words = static_cast<size_t>(positions) * kVectorRecordWords;
  if (buffer.records != nullptr && buffer.capacity >= words && buffer.capacity / 2 <= words) {
    buffer.count = 0;
    return true;
  }
  buffer.release();
  if (positions == 0) return true;
  buffer.records = static_cast<uint16_t*>(std::malloc(words * sizeof(uint16_t)));
  if (buffer.records == nullptr) return false;
  buffer.capacity = words;
  return true;
}

// Lays out the scan and obtains its buffer; false when no scan is made (an
// image without pixels or a step of 0, which leave the buffer as it was, or
// a buffer that cannot be had, which leaves none).
bool startScan(ScanBuffer& buffer, VXImage& image, const VXRegion& region, uint16_t x0, uint16_t y0, uint16_t areaWidth,
               uint16_t areaHeight, uint16_t xStep, uint16_t yStep, ScanGrid& grid) {
  if (image.pixels == nullptr || xStep == 0 || yStep == 0) return false;
  // A negative intermediate wraps to a large value and so becomes the
  // image's width or height.
  const int right = std::min<int>(static_cast<uint16_t>(x0 + areaWidth - region.width), image.width);
  const int bottom = std::min<int>(static_cast<uint16_t>(y0 + areaHeight - region.height), image.height);
  grid.x0 = x0;
  grid.y0 = y0;
  grid.xStep = xStep;
  grid.yStep = yStep;
  grid.columns = x0 < right ? (right - x0 + xStep - 1) / xStep : 0;
  grid.rows = y0 < bottom ? (bottom - y0 + yStep - 1) / yStep : 0;
  grid.positions = std::min(grid.columns * grid.rows, kMostPositions);
  if (!obtainRecords(buffer, grid.positions)) return false;
  image.aux1 = static_cast<uint16_t>(grid.rows > 0 ? grid.columns : 0);
  image.aux2 = static_cast<uint16_t>(grid.rows);
  buffer.count = static_cast<uint16_t>(grid.positions);
  return true;
}

// The block averages the scan's regions read, worked out in parallel parts
// on up to `threads` threads.
imaging::BlockAverages averagesFor(const VXImage& image, const VXRegion& region, const ScanGrid& grid, int threads) {
  imaging::BlockAverages::RowSplitter split;
  if (threads > 1)
    split = [threads](int rows, const std::function<void(int, int)>& fill) {
      splitOverThreads(rows, std::min(threads, std::max(1, rows / kTableRowsPerThread)), fill);
    };
  const long right = grid.x0 + (grid.columns - 1) * grid.xStep + region.width;
  const long bottom = grid.y0 + (grid.rows - 1) * grid.yStep + region.height;
  return imaging::BlockAverages(image, region.blockWidth, region.blockHeight, grid.x0, grid.y0,
                                static_cast<int>(std::min<long>(right, image.width)),
                                static_cast<int>(std::min<long>(bottom, image.height)), split);
}

// Records [begin, end) of the scan: the grey subsampling of the region at
// each position, the position in words 274 and 275, every other word 0.
// Runs on worker threads too: the records are the caller's engine's.
void fillRecords(uint16_t* records, const VXImage& image, VXRegion region, const ScanGrid& grid,
                 const imaging::BlockAverages& averages, int begin, int end) {
  for (int i = begin; i < end; ++i) {
    region.left = static_cast<uint16_t>(grid.x0 + i % grid.columns * grid.xStep);
    region.top = static_cast<uint16_t>(grid.y0 + i / grid.columns * grid.yStep);
    uint16_t* r = vectorRecord(records, i);
    const int filled = imaging::averageBlocks(image, region, 0, r, 0, &averages);
    std::fill(r + filled, r + kVectorRecordWords, uint16_t{0});
    r[kLeftWord] = region.left;
    r[kTopWord] = region.top;
  }
}

}  // namespace

void ScanBuffer::release() {
  std::free(records);
  records = nullptr;
  capacity = 0;
  count = 0;
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

uint16_t VX_LearnRegion(VXImage* image, VXRegion* region, uint16_t x0, uint16_t y0, uint16_t areaWidth,
                        uint16_t areaHeight, uint16_t xStep, uint16_t yStep, uint16_t* settings) {
  OculonEngine& engine = currentEngine();
  ScanBuffer& buffer = engine.scanBuffer;
  ScanGrid grid;
  if (!startScan(buffer, *image, *region, x0, y0, areaWidth, areaHeight, xStep, yStep, grid))
    return engine.core.read(REG_COMMITTED);
  // Learning stays on the calling thread: each lesson changes the store.
  const auto averages = averagesFor(*image, *region, grid, 1);
  fillRecords(buffer.records, *image, *region, grid, averages, 0, buffer.count);
  return learnVectors(engine.core, buffer.records, buffer.count, settings);
}

uint16_t VX_RecoRegion(VXImage* image, VXRegion* region, uint16_t x0, uint16_t y0, uint16_t areaWidth,
                       uint16_t areaHeight, uint16_t xStep, uint16_t yStep, uint8_t* summary) {
  OculonEngine& engine = currentEngine();
  ScanBuffer& buffer = engine.scanBuffer;
  ScanGrid grid;
  if (!startScan(buffer, *image, *region, x0, y0, areaWidth, areaHeight, xStep, yStep, grid)) return 0;
  const int threads = threadLimit();
  const auto averages = averagesFor(*image, *region, grid, threads);
  uint16_t* records = buffer.records;
  return recogniseVectors(engine.core, threads, records, buffer.count, summary, [&](int begin, int end) {
    fillRecords(records, *image, *region, grid, averages, begin, end);
  });
}

void VX_GetVObjects(const void* /*first*/, uint16_t* out, int32_t last) {
  if (last < 0) return;
  const ScanBuffer& buffer = currentEngine().scanBuffer;
  const long end = std::min<long>(last + 1L, buffer.count);
  for (long r = 0; r < end; ++r) {
    const uint16_t* record = buffer.record(static_cast<int>(r));
    if (record[kStatusWord] != 0) continue;
    out[3 * r] = record[kLeftWord];
    out[3 * r + 1] = record[kTopWord];
    out[3 * r + 2] = record[kCategoryWords];
  }
}

void VX_Close(void) { currentEngine().scanBuffer.release(); }

}  // extern "C"
