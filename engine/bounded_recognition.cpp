#include "engine/bounded_recognition.h"

#include <algorithm>
#include <cstring>

#include "oculon.h"

namespace oculon::engine {

namespace {

int words(int n) { return (n + 63) / 64; }

}  // namespace

void BoundedRecognition::workOut(int count) {
  k_->packedDistancesOf(store_.packed, query_, list_, count, maxNorm_, listed_);
  for (int i = 0; i < count; ++i) {
    const int n = list_[i];
    const uint16_t d = listed_[i];
    // Every neuron listed was in context for the vector.
    nearestKnown_ = std::min(nearestKnown_, d);
    uint64_t& unknown = unknown_[n / 64];
    const uint64_t bit = 1ull << (n % 64);
    if (unknown & bit) {
      store_.accumulator[n] = d;
      unknown &= ~bit;
    }
    uint64_t& lazy = lazyEntry_[n / 64];
    if (lazy & bit) {
      firing_.distance[n] = d;
      lazy &= ~bit;
    }
  }
}

bool BoundedRecognition::evaluate(const uint16_t* values, const VectorMode& mode, uint16_t& result) {
  const int committed = store_.committed;
  if (!enabled_ || committed < kLeastPrunedNeurons || !store_.narrow()) return false;
  if (history_.resting()) return false;
  const bool everyone = mode.everyoneFires;
  const bool all = store_.allInContext(mode.context, *k_);
  // The nearest-neighbour list of every neuron in context is entry n for
  // neuron n only when all of them are.
  if (everyone && !all) return false;
  uint16_t bits = 0;
  for (int k = 0; k < kComponents; ++k) {
    bits |= values[k];
    query_[k] = static_cast<uint8_t>(values[k]);
  }
  if (bits > 0xFF) return false;
  // What the last vector left, put back where only a few of its values
  // changed; before the bits that tell which are written over.
  const bool restored = all && restoreLastVector(everyone);

  const KernelSet& k = *k_;
  const bool maxNorm = mode.maxNorm();
  maxNorm_ = maxNorm;
  context_ = mode.context;
  nearestKnown_ = 0xFFFF;
  alignas(64) uint8_t queryMeans[kMeanGroups], queryFine[kFineGroups];
  NeuronStore::groupMeans(values, queryMeans, queryFine);
  uint16_t* bound = bound_;
  const uint16_t smallestBound = k.groupBounds(store_.means, store_.meanHalf(), queryMeans, committed, maxNorm, bound);

  // The neurons in context, a bit each; out of context a neuron's
  // accumulator stays 0 and it never fires.
  const int w = words(committed);
  uint64_t* unknown = unknown_;
  for (int i = 0; i < w; ++i) unknown[i] = ~0ull;
  if (committed % 64 != 0) unknown[w - 1] = (1ull << (committed % 64)) - 1;
  if (!all)
    for (int n = 0; n < committed; ++n)
      if (store_.context[n] != mode.context) unknown[n / 64] &= ~(1ull << (n % 64));

  // The neurons whose distances decide something: those the coarse bounds
  // leave, then those their fine bounds leave.  When the coarse bounds
  // leave most of them, the plain path runs, and the next vectors take it
  // too.
  uint16_t* list = list_;
  int count = 0;
  auto keep = [&](const uint16_t* fields, uint16_t limit) {
    count = k.raiseAndKeep(store_.fineMeans, queryFine, list, count, maxNorm, bound, fields, limit);
  };
  // Poor: the coarse bounds leave three quarters of the neurons, or the
  // fine ones half.  That vector takes the plain path, and counts as
  // compared in full.
  auto poor = [&](int parts) {
    if (count * 4 <= committed * parts) return false;
    history_.note(committed, committed);
    return true;
  };
  uint16_t nearest = 0xFFFF;
  int first = 0;  // distances worked out to learn how far the best may be
  if (!everyone) {
    count = k.listBelow(bound, store_.influenceField, committed, unknown, list);
    if (poor(3)) return false;
    keep(store_.influenceField, 0);
    if (poor(2)) return false;
  } else {
    // The neurons at about the smallest bound first: the nearest of them
    // bounds the best distance, and every neuron that may reach it is
    // compared.  (The first ones' distances are not kept: there are many
    // more of them than neurons the fine bounds leave.)
    const uint16_t near = firstComparisonLimit(smallestBound);
    count = k.listAtMost(bound, committed, near, nullptr, list);
    if (poor(2)) return false;
    k.packedDistancesOf(store_.packed, query_, list, count, maxNorm, listed_);
    nearest = k.minimum(listed_, count, 0xFFFF);
    first = count;
    count = k.listAtMost(bound, committed, nearest, nullptr, list);
    if (poor(3)) return false;
    keep(nullptr, nearest);
    if (poor(2)) return false;
  }

  // Until it is worked out, an accumulator holds 0xFFFF, which lowers no
  // minimum that learning takes (out of context it is 0, and final).
  if (!restored) {
    std::fill_n(store_.accumulator, committed, uint16_t{0xFFFF});
    if (!all)
      for (int n = 0; n < committed; ++n)
        if (store_.context[n] != mode.context) store_.accumulator[n] = 0;
  }
  std::fill(unknown_ + w, unknown_ + words(store_.neurons), 0ull);
  std::fill(lazyEntry_, lazyEntry_ + words(store_.neurons), 0ull);
  if (everyone) {
    // Every entry left waiting has a bound above the nearest distance.
    resolvedTo_ = nearest;
    taken_ = false;
  }
  lastComputed_ = first + count;
  lastCandidates_ = committed;
  history_.note(first + count, committed);

  // What evaluating the vector leaves (the vector's start has cleared the
  // accumulators, the fired flags and the list's entries).
  firing_.count = 0;
  everyoneFired_ = everyone;
  if (everyone) {
    // Every committed neuron fires, in neuron order; the entries of those
    // not worked out wait with their bounds.
    std::copy_n(unknown, w, lazyEntry_);
    if (!restored || !listMirrorsStore_) {
      std::fill_n(firing_.distance, committed, uint16_t{OCULON_NONE});
      std::memcpy(firing_.category, store_.category, committed * sizeof(uint16_t));
      std::memcpy(firing_.identifier, store_.identifier, committed * sizeof(uint16_t));
    }
    firing_.flagFirst(committed);
    firing_.count = static_cast<uint16_t>(committed);
    workOut(count);
    // The best entry is among those worked out: every other one is farther.
    uint32_t best = 0xFFFFFFFF;
    for (int i = 0; i < count; ++i) {
      const int n = list[i];
      const uint32_t key = static_cast<uint32_t>(firing_.distance[n]) << 16 | firing_.category[n];
      if (key < best || (key == best && n < bestEntry_)) {
        best = key;
        bestEntry_ = static_cast<uint16_t>(n);
      }
    }
    bestKey_ = best;
    result = resultBits(true, !store_.categoriesAlike(*k_));
  } else {
    workOut(count);
    firing_.clearFlags();
    bool disagree = false;
    for (int i = 0; i < count; ++i) {
      const int n = list[i];
      if (store_.accumulator[n] < store_.influenceField[n])
        firing_.fire(n, store_.accumulator[n], store_.category[n], store_.identifier[n], disagree);
    }
    result = resultBits(firing_.count > 0, disagree);
  }
  lazy_ = false;
  for (int i = 0; i < w && !lazy_; ++i) lazy_ = unknown[i] != 0;
  lazyList_ = everyone && lazy_;
  lastVector_ = LastVector{true, everyone, store_.version(), store_.committed};
  listMirrorsStore_ = everyone;
  return true;
}

bool BoundedRecognition::restoreLastVector(bool everyone) {
  // Since the last vector recognised here with every neuron in context,
  // only it and the read-out wrote the accumulators and the list, and the
  // store's categories and committed neurons are as they were: only the
  // accumulators it worked out (their unknown bits clear) hold distances,
  // and only the entries it worked out or that were taken (their waiting
  // bits clear), and entry 0 that the new vector's start emptied, differ
  // from the store.
  const LastVector was = lastVector_;
  lastVector_.valid = false;
  if (!was.valid || was.version != store_.version() || was.committed != store_.committed) return false;
  const int committed = store_.committed;
  for (int i = 0; i < words(committed); ++i) {
    const uint64_t inStore = 64 * (i + 1) <= committed ? ~0ull : (1ull << (committed % 64)) - 1;
    for (uint64_t m = ~unknown_[i] & inStore; m != 0; m &= m - 1)
      store_.accumulator[64 * i + __builtin_ctzll(m)] = 0xFFFF;
  }
  if (!everyone || !was.everyone) {
    listMirrorsStore_ = false;
    return true;
  }
  for (int i = 0; i < words(committed); ++i) {
    const uint64_t inStore = 64 * (i + 1) <= committed ? ~0ull : (1ull << (committed % 64)) - 1;
    for (uint64_t m = ~lazyEntry_[i] & inStore; m != 0; m &= m - 1) {
      const int n = 64 * i + __builtin_ctzll(m);
      firing_.distance[n] = OCULON_NONE;
      firing_.category[n] = store_.category[n];
    }
  }
  firing_.distance[0] = OCULON_NONE;
  firing_.category[0] = store_.category[0];
  firing_.identifier[0] = store_.identifier[0];
  return true;
}

void BoundedRecognition::settleAll() {
  if (!lazy_ && !lazyList_) return;
  int count = 0;
  for (int i = 0; i < words(store_.neurons); ++i)
    for (uint64_t m = unknown_[i] | lazyEntry_[i]; m != 0; m &= m - 1)
      list_[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  workOut(count);
  drop();
}

void BoundedRecognition::settleNeuron(int n) {
  if ((!lazy_ && !lazyList_) || n >= store_.neurons) return;
  const uint64_t bit = 1ull << (n % 64);
  if (((unknown_[n / 64] | lazyEntry_[n / 64]) & bit) == 0) return;
  list_[0] = static_cast<uint16_t>(n);
  workOut(1);
}

void BoundedRecognition::settleList() {
  if (!lazyList_) return;
  int count = 0;
  for (int i = 0; i < words(store_.neurons); ++i)
    for (uint64_t m = lazyEntry_[i]; m != 0; m &= m - 1)
      list_[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  workOut(count);
  lazyList_ = false;
}

void BoundedRecognition::settleBelow(uint16_t limit) {
  if (!lazy_ || limit == 0) return;
  // A bound below the limit: the distance may be too.
  const int count = k_->listAtMost(bound_, store_.committed, static_cast<uint16_t>(limit - 1), unknown_, list_);
  workOut(count);
}

void BoundedRecognition::settleForLearning(uint16_t maxField, uint16_t context) {
  // Where every neuron in context fired, every distance is read; otherwise
  // only those that may be the nearest below the maximum field.
  if (!lazy_) return;
  if (everyoneFired_) settleAll();
  else settleNearest(maxField, context);
}

void BoundedRecognition::settleNearest(uint16_t limit, uint16_t context) {
  // Under another global context than the vector's, the neurons that count
  // are others: work out every distance that may be below the limit.
  if (context != context_) {
    settleBelow(limit);
    return;
  }
  // Every neuron that counts was in context for the vector, and the nearest
  // is no farther than the nearest worked out or the nearest at the
  // smallest bound: only neurons whose bound reaches that can be nearer.
  const KernelSet& k = *k_;
  const int committed = store_.committed;
  const int w = words(committed);
  uint16_t lowest = 0xFFFF;
  for (int i = 0; i < w; ++i)
    for (uint64_t m = unknown_[i]; m != 0; m &= m - 1) lowest = std::min(lowest, bound_[64 * i + __builtin_ctzll(m)]);
  if (lowest >= limit) return;
  const int count = k.listAtMost(bound_, committed, lowest, unknown_, list_);
  workOut(count);
  const uint16_t nearest = std::min<uint16_t>(nearestKnown_, static_cast<uint16_t>(limit - 1));
  settleBelow(static_cast<uint16_t>(nearest + 1));
}

uint16_t BoundedRecognition::smallestDistance() {
  if (lazyList_ && !taken_) return static_cast<uint16_t>(bestKey_ >> 16);
  resolveList();
  return firing_.smallestDistance(*k_);
}

uint16_t BoundedRecognition::takeBestMatch(uint16_t& lastIdentifier, uint16_t* nearest) {
  // The first take of a list just made: its best entry is known.
  if (lazyList_ && !taken_ && (bestKey_ & 0xFFFF) != OCULON_NONE) {
    const int n = bestEntry_;
    if (nearest != nullptr) *nearest = static_cast<uint16_t>(bestKey_ >> 16);
    lastIdentifier = firing_.identifier[n];
    firing_.distance[n] = firing_.category[n] = OCULON_NONE;
    taken_ = true;
    return static_cast<uint16_t>(bestKey_);
  }
  resolveList();
  int marked = 0;
  const uint16_t c = firing_.takeBestMatch(*k_, lastIdentifier, nearest, &marked);
  // A taken entry is never worked out again.
  if (lazyList_) lazyEntry_[marked / 64] &= ~(1ull << (marked % 64));
  taken_ = true;
  return c;
}

void BoundedRecognition::resolveList() {
  if (!lazyList_) return;
  const KernelSet& k = *k_;
  const int count = firing_.count;
  // Until an entry is taken, the best is the nearest worked out.
  if (!taken_ && nearestKnown_ <= resolvedTo_) return;
  for (;;) {
    // The entries worked out give the best distance so far; entries whose
    // bound does not exceed it may match or beat it.  Every waiting entry's
    // bound is above `resolvedTo`.
    const uint16_t best = static_cast<uint16_t>(k.bestKey(firing_.distance, firing_.category, count) >> 16);
    if (best <= resolvedTo_) return;
    const int listed = k.listAtMost(bound_, count, best, lazyEntry_, list_);
    resolvedTo_ = best;
    if (listed == 0) break;
    workOut(listed);
  }
  bool any = false;
  for (int i = 0; i < words(count) && !any; ++i) any = lazyEntry_[i] != 0;
  lazyList_ = any;
}

}  // namespace oculon::engine
