// NX_RecoVectors: recognising an array of VectorRecords with up to five
// best matches each, and a tally of the best categories.
//
// Each record is defined as a broadcast through the registers followed by
// register reads.  Records go through the registers that way only where
// needed: the first one when a vector is under way, any the engine cannot
// recognise in blocks, and the last one, which leaves the engine as the
// register sequence does.  The others are recognised in blocks that leave
// the engine untouched, split over threads when there are many.
#include "library/batch_recognition.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/engine.h"
#include "library/record_layout.h"
#include "library/registers.h"
#include "library/worker_threads.h"
#include "oculon.h"

namespace oculon::library {

namespace {

static_assert(engine::VectorResult::kMostMatches == kMostMatches);

// Below this many records a thread costs more than it saves.
constexpr int kRecordsPerThread = 64;
constexpr int kRecordsAtOnce = 8 * engine::kBlockVectors;

uint16_t statusWord(uint16_t status) {
  return (status & STATUS_UNCERTAIN) ? 2 : (status & STATUS_IDENTIFIED) ? 1 : 0;
}

void recogniseThroughRegisters(uint16_t* r, int matches) {
  broadcastComponents(r);
  r[kStatusWord] = statusWord(readRegister(REG_STATUS));
  for (int j = 0; j < matches; ++j) {
    r[kDistanceWords + j] = readRegister(REG_DISTANCE);
    r[kCategoryWords + j] = readRegister(REG_CATEGORY);
    r[kIdentifierWords + j] = readRegister(REG_NEURON_ID);
  }
}

// Records [begin, end) in blocks; those the engine could not serve are
// marked in `left`.
// Runs on worker threads too: the engine is the caller's, passed in.
void recogniseInBlocks(const engine::Engine& e, const engine::BlockSetup& setup, uint16_t* records,
                       int begin, int end, int matches, std::vector<uint8_t>& left, uint16_t* scratch,
                       long& compared) {
  for (int i = begin; i < end; i += engine::kBlockVectors) {
    const int n = std::min(engine::kBlockVectors, end - i);
    const uint16_t* vectors[engine::kBlockVectors];
    for (int b = 0; b < n; ++b) vectors[b] = vectorRecord(records, i + b);
    engine::VectorResult results[engine::kBlockVectors];
    e.recogniseBlock(setup, vectors, n, matches, results, scratch);
    for (int b = 0; b < n; ++b) {
      const engine::VectorResult& res = results[b];
      if (!res.served) {
        left[i + b] = 1;
        continue;
      }
      compared += res.compared;
      uint16_t* r = vectorRecord(records, i + b);
      r[kStatusWord] = statusWord(res.status);
      for (int j = 0; j < matches; ++j) {
        r[kDistanceWords + j] = res.distance[j];
        r[kCategoryWords + j] = res.category[j];
        r[kIdentifierWords + j] = res.identifier[j];
      }
    }
  }
}

void recogniseRecords(uint16_t* records, int count, int matches,
                      const std::function<void(int, int)>& prepare) {
  if (count == 0) return;
  auto prepareRange = [&](int begin, int end) {
    if (prepare) prepare(begin, end);
  };
  engine::Engine& e = currentEngine();
  engine::BlockSetup setup;
  int start = 0;
  // All records but the last may go in blocks.
  // The first record to go in blocks tells whether bounds pay.
  prepareRange(0, 1);
  bool blocks = count > 1 && e.prepareBlocks(setup, count - 1, vectorRecord(records, 0));
  if (!blocks) {
    // A vector under way ends with the first record.
    recogniseThroughRegisters(vectorRecord(records, 0), matches);
    start = 1;
    if (count > 2) prepareRange(1, 2);
    blocks = count > 2 && e.prepareBlocks(setup, count - 2, vectorRecord(records, 1));
  }
  const int last = count - 1;
  std::vector<uint8_t> left;
  if (blocks) left.assign(static_cast<size_t>(count), 0);
  const int threads = blocks || prepare ? std::min(threadLimit(), std::max(1, (count - start) / kRecordsPerThread)) : 1;
  std::atomic<long> compared{0};
  splitOverThreads(count - start, threads, [&](int begin, int end) {
    std::vector<uint16_t> scratch(blocks ? e.blockScratchWords() : 0);
    long comparedHere = 0;
    // A few blocks at a time, so that records just prepared are still in
    // the cache when they are recognised.
    for (int i = start + begin; i < start + end; i += kRecordsAtOnce) {
      const int stop = std::min(i + kRecordsAtOnce, start + end);
      prepareRange(i, stop);
      if (blocks) recogniseInBlocks(e, setup, records, i, std::min(stop, last), matches, left, scratch.data(),
                                    comparedHere);
    }
    compared += comparedHere;
  });
  for (int i = start; i < last; ++i)
    if (!blocks || left[i]) recogniseThroughRegisters(vectorRecord(records, i), matches);
  if (last >= start) recogniseThroughRegisters(vectorRecord(records, last), matches);
  // How much the bounds spared, for benchmarks: the blocks' share.
  if (blocks) e.noteCompared(compared, static_cast<long>(e.read(REG_COMMITTED)) * (last - start));
}

}  // namespace

uint16_t recogniseVectors(uint16_t* records, uint16_t count, uint8_t* summary,
                          const std::function<void(int, int)>& prepare) {
  if (readRegister(REG_COMMITTED) == 0) {
    if (prepare) splitOverThreads(count, std::min(threadLimit(), std::max(1, count / kRecordsPerThread)), prepare);
    return 0;
  }
  uint16_t matches = loadLe16(summary + RECO_SUMMARY_MATCHES);
  if (matches > kMostMatches) {
    matches = kMostMatches;
    storeLe16(summary + RECO_SUMMARY_MATCHES, matches);
  }
  recogniseRecords(records, count, matches, prepare);
  // The tally, in record order: ties go to the category that reached the
  // count first.
  uint8_t* counters = summary + RECO_SUMMARY_COUNTERS;
  for (int c = 0; c < kCountedCategories; ++c) storeLe32(counters + 4 * c, 0);
  int32_t best = 0;
  uint16_t result = 0;
  for (int i = 0; i < count; ++i) {
    uint16_t c = vectorRecord(records, i)[kCategoryWords] & CATEGORY_MASK;
    if (c == CATEGORY_MASK) c = 0;  // no match
    if (c < kCountedCategories) {
      const int32_t n = loadLe32(counters + 4 * c) + 1;
      storeLe32(counters + 4 * c, n);
      if (n > best) {
        best = n;
        result = c;
      }
    }
  }
  return result;
}

}  // namespace oculon::library

extern "C" uint16_t NX_RecoVectors(uint16_t* records, uint16_t count, uint8_t* summary) {
  return oculon::library::recogniseVectors(records, count, summary);
}
