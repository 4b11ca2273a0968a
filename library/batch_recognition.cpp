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
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "library/current_engine.h"
#include "library/little_endian.h"
#include "library/record_layout.h"
#include "library/worker_threads.h"
#include "oculon.h"

namespace oculon::library {

namespace {

static_assert(engine::VectorResult::kMostMatches == kMostMatches);

// Below this many records a thread costs more than it saves.
constexpr int kRecordsPerThread = 64;
constexpr int kRecordsAtOnce = 8 * engine::kBlockVectors;
// Records that tell whether bounds pay for a call.
constexpr int kProbes = 8;

uint16_t statusWord(uint16_t status) { return (status & STATUS_UNCERTAIN) ? 2 : (status & STATUS_IDENTIFIED) ? 1 : 0; }

void recogniseThroughRegisters(engine::Engine& e, uint16_t* r, int matches) {
  e.broadcastVector(r, OCULON_COMPONENTS);
  r[kStatusWord] = statusWord(e.read(REG_STATUS));
  for (int j = 0; j < matches; ++j) {
    r[kDistanceWords + j] = e.read(REG_DISTANCE);
    r[kCategoryWords + j] = e.read(REG_CATEGORY);
    r[kIdentifierWords + j] = e.read(REG_NEURON_ID);
  }
}

// The records recognised so far by one thread of a call, by their vectors:
// a record whose vector was recognised before gets that record's results,
// for nothing in between changes the engine.  Scans over plain areas make
// many such records (16621 of the demonstration road's 26271 positions).
// A thread whose first records repeat nothing (random vectors, photographs)
// stops looking: the table costs a few per cent of a record's recognition.
class RepeatedVectors {
 public:
  // For up to `count` records.
  RepeatedVectors(uint16_t* records, int count)
      : records_(records), mask_(slotsFor(count) - 1), slots_(mask_ + 1, -1) {}
  bool looking() const { return looked_ < kTrial || repeats_ > 0; }
  // The earlier record with the same vector, or -1; `key` keeps the
  // vector's hash for add().
  int find(int i, size_t& key) {
    ++looked_;
    const uint16_t* v = vectorRecord(records_, i);
    key = hash(v);
    for (size_t s = key & mask_, probes = 0; probes < kProbes; s = (s + 1) & mask_, ++probes) {
      const int j = slots_[s];
      if (j < 0) return -1;
      if (std::memcmp(vectorRecord(records_, j), v, OCULON_COMPONENTS * sizeof(uint16_t)) == 0) {
        ++repeats_;
        return j;
      }
    }
    return -1;
  }
  // A repeat found some other way.
  void noteRepeat() { ++repeats_; }
  void add(int i, size_t key) {
    for (size_t s = key & mask_, probes = 0; probes < kProbes; s = (s + 1) & mask_, ++probes)
      if (slots_[s] < 0) {
        slots_[s] = i;
        return;
      }
  }

 private:
  static constexpr size_t kProbes = 8;
  static constexpr long kTrial = 256;
  // A power of 2 at least twice the records.
  static size_t slotsFor(int count) {
    size_t slots = 64;
    while (slots < 2 * static_cast<size_t>(count)) slots *= 2;
    return slots;
  }
  // Four independent lanes: one chain of 64 multiplications would cost
  // more than a record's share of a random store's recognition.
  static size_t hash(const uint16_t* v) {
    uint64_t h[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    for (int k = 0; k < OCULON_COMPONENTS; k += 16)
      for (int lane = 0; lane < 4; ++lane) {
        uint64_t w;
        std::memcpy(&w, v + k + 4 * lane, sizeof w);
        h[lane] = (h[lane] ^ w) * 0xFF51AFD7ED558CCDull;
      }
    // Products carry a word's bits only upwards: fold the high halves down.
    uint64_t all = h[0] ^ std::rotl(h[1], 16) ^ std::rotl(h[2], 32) ^ std::rotl(h[3], 48);
    all = (all ^ (all >> 32)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<size_t>(all ^ (all >> 29));
  }
  uint16_t* records_;
  size_t mask_;
  std::vector<int> slots_;
  long looked_ = 0;
  long repeats_ = 0;
};

// Records [begin, end) in blocks; those the engine could not serve are
// marked in `left`.
// Runs on worker threads too.
void recogniseInBlocks(const engine::BlockRecognition& blocks, uint16_t* records, int begin, int end, int matches,
                       std::vector<uint8_t>& left, uint16_t* scratch, engine::BoundsHistory& history,
                       RepeatedVectors& seen, long& compared) {
  auto copyResults = [&](int from, int i) {
    const uint16_t* a = vectorRecord(records, from);
    uint16_t* to = vectorRecord(records, i);
    left[i] = left[from];
    to[kStatusWord] = a[kStatusWord];
    for (int j = 0; j < matches; ++j) {
      to[kDistanceWords + j] = a[kDistanceWords + j];
      to[kCategoryWords + j] = a[kCategoryWords + j];
      to[kIdentifierWords + j] = a[kIdentifierWords + j];
    }
  };
  int pending[engine::kBlockVectors];  // repeats of a record of the block being made
  int repeated[engine::kBlockVectors];
  for (int i = begin; i < end;) {
    const uint16_t* vectors[engine::kBlockVectors];
    int at[engine::kBlockVectors];
    size_t keys[engine::kBlockVectors];
    int n = 0, repeats = 0;
    const bool looking = seen.looking();
    for (; i < end && n < engine::kBlockVectors && repeats < engine::kBlockVectors; ++i) {
      size_t key = 0;
      int earlier = looking ? seen.find(i, key) : -1;
      for (int b = 0; b < n && earlier == -1 && looking; ++b)
        if (std::memcmp(vectors[b], vectorRecord(records, i), OCULON_COMPONENTS * sizeof(uint16_t)) == 0) {
          seen.noteRepeat();
          pending[repeats] = i;
          repeated[repeats++] = at[b];
          earlier = -2;
        }
      if (earlier >= 0) copyResults(earlier, i);
      if (earlier != -1) continue;
      at[n] = i;
      keys[n] = key;
      vectors[n++] = vectorRecord(records, i);
    }
    if (n == 0) continue;
    engine::VectorResult results[engine::kBlockVectors];
    blocks.recognise(vectors, n, matches, results, scratch, history);
    for (int b = 0; b < n; ++b) {
      const engine::VectorResult& res = results[b];
      if (looking) seen.add(at[b], keys[b]);
      if (!res.served) {
        left[at[b]] = 1;
        continue;
      }
      compared += res.compared;
      uint16_t* r = vectorRecord(records, at[b]);
      r[kStatusWord] = statusWord(res.status);
      for (int j = 0; j < matches; ++j) {
        r[kDistanceWords + j] = res.distance[j];
        r[kCategoryWords + j] = res.category[j];
        r[kIdentifierWords + j] = res.identifier[j];
      }
    }
    for (int r = 0; r < repeats; ++r) copyResults(repeated[r], pending[r]);
  }
}

void recogniseRecords(engine::Engine& e, int threadLimit, uint16_t* records, int count, int matches,
                      const std::function<void(int, int)>& prepare) {
  if (count == 0) return;
  auto prepareRange = [&](int begin, int end) {
    if (prepare) prepare(begin, end);
  };
  int start = 0;
  // All records but the last may go in blocks.
  // A few records spread over the call tell whether bounds pay.
  const uint16_t* probes[kProbes];
  int probeCount = 0, lastProbe = -1;
  for (int p = 0; p < kProbes && count > 1; ++p) {
    const int i = static_cast<int>(static_cast<long>(count - 1) * p / kProbes);
    if (i == lastProbe) continue;
    prepareRange(i, i + 1);
    probes[probeCount++] = vectorRecord(records, lastProbe = i);
  }
  std::optional<engine::BlockRecognition> blocks;
  if (count > 1) blocks = e.prepareBlocks(count - 1, probes, probeCount);
  if (!blocks) {
    // A vector under way ends with the first record.
    if (probeCount == 0) prepareRange(0, 1);
    recogniseThroughRegisters(e, vectorRecord(records, 0), matches);
    start = 1;
    if (count > 2) blocks = e.prepareBlocks(count - 2, probes + 1, probeCount - 1);
  }
  const int last = count - 1;
  std::vector<uint8_t> left;
  if (blocks) left.assign(static_cast<size_t>(count), 0);
  const int threads = blocks || prepare ? std::min(threadLimit, std::max(1, (count - start) / kRecordsPerThread)) : 1;
  std::atomic<long> compared{0};
  splitOverThreads(count - start, threads, [&](int begin, int end) {
    std::vector<uint16_t> scratch(blocks ? blocks->scratchWords() : 0);
    RepeatedVectors seen(records, end - begin);
    engine::BoundsHistory history;
    long comparedHere = 0;
    // A few blocks at a time, so that records just prepared are still in
    // the cache when they are recognised.
    for (int i = start + begin; i < start + end; i += kRecordsAtOnce) {
      const int stop = std::min(i + kRecordsAtOnce, start + end);
      prepareRange(i, stop);
      if (blocks)
        recogniseInBlocks(*blocks, records, i, std::min(stop, last), matches, left, scratch.data(), history, seen,
                          comparedHere);
    }
    compared += comparedHere;
  });
  for (int i = start; i < last; ++i)
    if (!blocks || left[i]) recogniseThroughRegisters(e, vectorRecord(records, i), matches);
  if (last >= start) recogniseThroughRegisters(e, vectorRecord(records, last), matches);
  // How much the bounds spared, for benchmarks: the blocks' share.
  if (blocks) e.noteCompared(compared, static_cast<long>(e.read(REG_COMMITTED)) * (last - start));
}

}  // namespace

uint16_t recogniseVectors(engine::Engine& e, int threadLimit, uint16_t* records, uint16_t count, uint8_t* summary,
                          const std::function<void(int, int)>& prepare) {
  if (e.read(REG_COMMITTED) == 0) {
    if (prepare) splitOverThreads(count, std::min(threadLimit, std::max(1, count / kRecordsPerThread)), prepare);
    return 0;
  }
  uint16_t matches = loadLe16(summary + RECO_SUMMARY_MATCHES);
  if (matches > kMostMatches) {
    matches = kMostMatches;
    storeLe16(summary + RECO_SUMMARY_MATCHES, matches);
  }
  recogniseRecords(e, threadLimit, records, count, matches, prepare);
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
  using namespace oculon::library;
  return recogniseVectors(currentEngine().core, threadLimit(), records, count, summary);
}
