// Recognition of whole 8-bit vectors that works out only the distances that
// decide something.  Every neuron's distance is bounded from below by its
// group means (pruning_kernels.inc); in radial-basis mode a neuron whose
// bound is not below its influence field cannot fire, and in
// nearest-neighbour mode one whose bound is above the best distance found
// cannot be the best match.  What the register path would leave is left
// exactly, except that the distances not worked out wait, with their
// bounds, until something reads them or changes their neuron.
#include <algorithm>
#include <cstring>

#include "engine/distance_kernels.h"
#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

namespace {

constexpr uint16_t kResultBits = STATUS_UNCERTAIN | STATUS_IDENTIFIED;
// When more than a quarter of the distances had to be worked out, the
// bounds do not pay for themselves on this store: the next vectors go the
// plain way, and then the bounds are tried again.
constexpr int kCooldown = 64;

int words(int n) { return (n + 63) / 64; }

}  // namespace

void Engine::workOut(int count) {
  const DistanceKernels& k = activeKernels();
  k.packedDistancesOf(store_.packed, pruning_.query, pruning_.neurons, count, pruning_.maxNorm, pruning_.distances);
  for (int i = 0; i < count; ++i) {
    const int n = pruning_.neurons[i];
    const uint16_t d = pruning_.distances[i];
    // Every neuron listed was in context for the vector.
    pruning_.nearestKnown = std::min(pruning_.nearestKnown, d);
    uint64_t& unknown = pruning_.unknown[n / 64];
    const uint64_t bit = 1ull << (n % 64);
    if (unknown & bit) {
      store_.accumulator[n] = d;
      unknown &= ~bit;
    }
    uint64_t& lazy = pruning_.lazyEntry[n / 64];
    if (lazy & bit) {
      firing_.distance[n] = d;
      lazy &= ~bit;
    }
  }
}

bool Engine::evaluateWithBounds(const uint16_t* values) {
  const int committed = store_.committed;
  if (registerPathOnly_ || noPruning_ || committed < kLeastPrunedNeurons || !store_.narrow()) return false;
  if (pruning_.cooldown > 0) {
    --pruning_.cooldown;
    return false;
  }
  const bool everyone = (status_ & STATUS_KNN) != 0;
  const bool all = allInContext();
  // The nearest-neighbour list of every neuron in context is entry n for
  // neuron n only when all of them are.
  if (everyone && !all) return false;
  uint16_t bits = 0;
  for (int k = 0; k < kComponents; ++k) {
    bits |= values[k];
    pruning_.query[k] = static_cast<uint8_t>(values[k]);
  }
  if (bits > 0xFF) return false;

  const DistanceKernels& k = activeKernels();
  const bool maxNorm = (globalContext_ & CONTEXT_MAX_NORM) != 0;
  pruning_.maxNorm = maxNorm;
  pruning_.context = globalContext_;
  pruning_.nearestKnown = 0xFFFF;
  alignas(16) uint8_t queryMeans[kMeanGroups];
  NeuronStore::groupMeans(values, queryMeans);
  uint16_t* bound = pruning_.bound;
  k.groupBounds(store_.means, queryMeans, committed, maxNorm, bound);

  // The neurons in context, a bit each; out of context a neuron's
  // accumulator stays 0 and it never fires.
  // Until it is worked out, an accumulator holds 0xFFFF, which lowers no
  // minimum that learning takes (out of context it is 0, and final).
  const int w = words(committed);
  uint64_t* unknown = pruning_.unknown;
  for (int i = 0; i < w; ++i) unknown[i] = ~0ull;
  if (committed % 64 != 0) unknown[w - 1] = (1ull << (committed % 64)) - 1;
  std::fill_n(store_.accumulator, committed, uint16_t{0xFFFF});
  if (!all)
    for (int n = 0; n < committed; ++n)
      if (store_.context[n] != globalContext_) {
        unknown[n / 64] &= ~(1ull << (n % 64));
        store_.accumulator[n] = 0;
      }
  std::fill(pruning_.unknown + w, pruning_.unknown + words(neurons()), 0ull);
  std::fill(pruning_.lazyEntry, pruning_.lazyEntry + words(neurons()), 0ull);

  // The neurons whose distances decide something.
  uint16_t* list = pruning_.neurons;
  int count = 0;
  auto gather = [&](auto below) {
    count = 0;
    for (int i = 0; i < w; ++i)
      for (uint64_t m = below(i) & unknown[i]; m != 0; m &= m - 1)
        list[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  };
  if (!everyone) {
    gather([&](int i) { return k.belowMask(bound + 64 * i, store_.influenceField + 64 * i, std::min(64, committed - 64 * i)); });
  } else {
    // The neurons at the smallest bound first: the nearest of them bounds
    // the best distance, and every neuron that may reach it is compared.
    const uint16_t lowest = k.minimum(bound, committed, 0xFFFF);
    gather([&](int i) { return k.atMostMask(bound + 64 * i, std::min(64, committed - 64 * i), lowest); });
    k.packedDistancesOf(store_.packed, pruning_.query, list, count, maxNorm, pruning_.distances);
    const uint16_t nearest = k.minimum(pruning_.distances, count, 0xFFFF);
    gather([&](int i) { return k.atMostMask(bound + 64 * i, std::min(64, committed - 64 * i), nearest); });
  }
  lastComputed_ = count;
  lastCompared_ = committed;
  if (count * 4 > committed) pruning_.cooldown = kCooldown;

  // What evaluating the vector leaves (startVector() has cleared the
  // accumulators, the fired flags and the list's entries).
  status_ &= static_cast<uint16_t>(~kResultBits);
  auxStatus_ &= static_cast<uint16_t>(~kResultBits);
  firing_.count = 0;
  pruning_.everyoneFired = everyone;
  if (everyone) {
    // Every committed neuron fires, in neuron order; the entries of those
    // not worked out wait with their bounds.
    std::copy_n(unknown, w, pruning_.lazyEntry);
    std::fill_n(firing_.distance, committed, uint16_t{OCULON_NONE});
    std::memcpy(firing_.category, store_.category, committed * sizeof(uint16_t));
    std::memcpy(firing_.identifier, store_.identifier, committed * sizeof(uint16_t));
    std::fill_n(store_.fired, committed, uint16_t{1});
    firing_.count = static_cast<uint16_t>(committed);
    workOut(count);
    const uint16_t result = k.allSame(store_.category, committed) ? STATUS_IDENTIFIED : STATUS_UNCERTAIN;
    status_ |= result;
    auxStatus_ |= result;
  } else {
    workOut(count);
    bool disagree = false;
    for (int i = 0; i < count; ++i) {
      const int n = list[i];
      if (store_.accumulator[n] >= store_.influenceField[n]) continue;
      store_.fired[n] = 1;
      const uint16_t c = store_.category[n];
      if (firing_.count > 0) disagree |= c != firing_.category[0];
      firing_.append(store_.accumulator[n], c, store_.identifier[n]);
    }
    if (firing_.count > 0) {
      const uint16_t result = disagree ? STATUS_UNCERTAIN : STATUS_IDENTIFIED;
      status_ |= result;
      auxStatus_ |= result;
    }
  }
  pruning_.lazy = false;
  for (int i = 0; i < w && !pruning_.lazy; ++i) pruning_.lazy = unknown[i] != 0;
  pruning_.lazyList = everyone && pruning_.lazy;
  index_ = 0;
  return true;
}

void Engine::settleBeforeWrite(uint16_t reg) {
  const bool sr = saveRestore();
  switch (reg) {
    case REG_COMPONENT:
      // A component written into the pointer neuron changes its distance; a
      // broadcast that does not start a new vector adds to every one.
      if (sr) settleNeuron(pointer_);
      else if (index_ != 0) settleAll();
      break;
    case REG_NEURON_CONTEXT:
      if (sr) settleNeuron(pointer_);
      break;
    case REG_LAST_COMPONENT:
      if (!sr) settleAll();
      break;
    case REG_FILL_COMPONENT:
      settleAll();
      break;
    default:
      break;  // learning and resets settle what they read themselves
  }
}

void Engine::settleAll() {
  if (!pruning_.lazy && !pruning_.lazyList) return;
  int count = 0;
  for (int i = 0; i < words(neurons()); ++i)
    for (uint64_t m = pruning_.unknown[i] | pruning_.lazyEntry[i]; m != 0; m &= m - 1)
      pruning_.neurons[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  workOut(count);
  dropPruned();
}

void Engine::settleNeuron(int n) {
  if ((!pruning_.lazy && !pruning_.lazyList) || n >= neurons()) return;
  const uint64_t bit = 1ull << (n % 64);
  if (((pruning_.unknown[n / 64] | pruning_.lazyEntry[n / 64]) & bit) == 0) return;
  pruning_.neurons[0] = static_cast<uint16_t>(n);
  workOut(1);
}

void Engine::settleList() {
  if (!pruning_.lazyList) return;
  int count = 0;
  for (int i = 0; i < words(neurons()); ++i)
    for (uint64_t m = pruning_.lazyEntry[i]; m != 0; m &= m - 1)
      pruning_.neurons[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  workOut(count);
  pruning_.lazyList = false;
}

void Engine::settleBelow(uint16_t limit) {
  if (!pruning_.lazy) return;
  const DistanceKernels& k = activeKernels();
  const int n = neurons();
  int count = 0;
  for (int i = 0; i < words(n); ++i) {
    const uint64_t unknown = pruning_.unknown[i];
    if (unknown == 0) continue;
    // A bound below the limit: the distance may be too.
    const int span = std::min(64, n - 64 * i);
    const uint64_t below = limit == 0 ? 0 : k.atMostMask(pruning_.bound + 64 * i, span, static_cast<uint16_t>(limit - 1));
    for (uint64_t m = unknown & below; m != 0; m &= m - 1)
      pruning_.neurons[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  }
  workOut(count);
}

uint16_t Engine::takeBestMatch(uint16_t* nearest) {
  resolveList();
  int marked = 0;
  const uint16_t c = firing_.takeBestMatch(lastIdentifier_, nearest, &marked);
  // A taken entry is never worked out again.
  if (pruning_.lazyList) pruning_.lazyEntry[marked / 64] &= ~(1ull << (marked % 64));
  return c;
}

void Engine::settleNearest(uint16_t limit) {
  if (!pruning_.lazy) return;
  // Under another global context than the vector's, the neurons that count
  // are others: work out every distance that may be below the limit.
  if (globalContext_ != pruning_.context) {
    settleBelow(limit);
    return;
  }
  // Every neuron that counts was in context for the vector, and the nearest
  // is no farther than the nearest worked out or the nearest at the
  // smallest bound: only neurons whose bound reaches that can be nearer.
  const DistanceKernels& k = activeKernels();
  const int committed = store_.committed;
  const int w = words(committed);
  uint16_t lowest = 0xFFFF;
  for (int i = 0; i < w; ++i)
    if (pruning_.unknown[i] != 0)
      for (uint64_t m = pruning_.unknown[i]; m != 0; m &= m - 1)
        lowest = std::min(lowest, pruning_.bound[64 * i + __builtin_ctzll(m)]);
  if (lowest >= limit) return;
  int count = 0;
  for (int i = 0; i < w; ++i)
    for (uint64_t m = pruning_.unknown[i] & k.atMostMask(pruning_.bound + 64 * i, std::min(64, committed - 64 * i), lowest);
         m != 0; m &= m - 1)
      pruning_.neurons[count++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
  workOut(count);
  const uint16_t nearest = std::min<uint16_t>(pruning_.nearestKnown, static_cast<uint16_t>(limit - 1));
  settleBelow(static_cast<uint16_t>(nearest + 1));
}

void Engine::resolveList() {
  if (!pruning_.lazyList) return;
  const DistanceKernels& k = activeKernels();
  const int count = firing_.count;
  for (;;) {
    // The entries worked out give the best distance so far; entries whose
    // bound does not exceed it may match or beat it.
    const uint16_t best = static_cast<uint16_t>(k.bestKey(firing_.distance, firing_.category, count) >> 16);
    int listed = 0;
    for (int i = 0; i < words(count); ++i) {
      const uint64_t lazy = pruning_.lazyEntry[i];
      if (lazy == 0) continue;
      for (uint64_t m = lazy & k.atMostMask(pruning_.bound + 64 * i, std::min(64, count - 64 * i), best); m != 0;
           m &= m - 1)
        pruning_.neurons[listed++] = static_cast<uint16_t>(64 * i + __builtin_ctzll(m));
    }
    if (listed == 0) break;
    workOut(listed);
  }
  bool any = false;
  for (int i = 0; i < words(count) && !any; ++i) any = pruning_.lazyEntry[i] != 0;
  pruning_.lazyList = any;
}

}  // namespace oculon::engine
