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
// When more than a quarter of the distances had to be worked out over the
// last vectors, the bounds do not pay for themselves on this store: the
// next vectors go the plain way, and then the bounds are tried again.
constexpr int kCooldown = 64;
// Nearest-neighbour mode first compares the neurons whose bounds lie
// within about a sixteenth of the smallest, to learn how far the best match
// may be.
constexpr uint32_t kNearMargin = 16;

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
  alignas(64) uint8_t queryMeans[kMeanGroups], queryFine[kFineGroups];
  NeuronStore::groupMeans(values, queryMeans, queryFine);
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

  // The neurons whose distances decide something: those the coarse bounds
  // leave, then those their fine bounds leave.
  uint16_t* list = pruning_.neurons;
  int count = 0;
  auto keep = [&](auto decides) {
    k.raiseBounds(store_.fineMeans, queryFine, list, count, maxNorm, bound);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const uint16_t n = list[i];
      list[kept] = n;
      kept += decides(n);
    }
    count = kept;
  };
  if (!everyone) {
    count = k.listBelow(bound, store_.influenceField, committed, unknown, list);
    keep([&](int n) { return bound[n] < store_.influenceField[n]; });
  } else {
    // The neurons at about the smallest bound first: the nearest of them
    // bounds the best distance, and every neuron that may reach it is
    // compared.
    const uint32_t lowest = k.minimum(bound, committed, 0xFFFF);
    const uint32_t near = std::min<uint32_t>(0xFFFF, lowest + lowest / kNearMargin + kNearMargin);
    count = k.listAtMost(bound, committed, static_cast<uint16_t>(near), nullptr, list);
    k.packedDistancesOf(store_.packed, pruning_.query, list, count, maxNorm, pruning_.distances);
    const uint16_t nearest = k.minimum(pruning_.distances, count, 0xFFFF);
    count = k.listAtMost(bound, committed, nearest, nullptr, list);
    keep([&](int n) { return bound[n] <= nearest; });
    // Every entry left waiting has a bound above that.
    pruning_.resolvedTo = nearest;
    pruning_.taken = false;
  }
  lastComputed_ = count;
  lastCompared_ = committed;
  // The share compared, a running mean over the last vectors or so.
  pruning_.share = static_cast<uint16_t>((7 * pruning_.share + (count << 16) / committed / 2) / 8);
  if (pruning_.share > 0x8000 / 4) {
    pruning_.cooldown = kCooldown;
    pruning_.share = 0;
  }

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
  if (!pruning_.lazy || limit == 0) return;
  // A bound below the limit: the distance may be too.
  const int count = activeKernels().listAtMost(pruning_.bound, store_.committed, static_cast<uint16_t>(limit - 1),
                                               pruning_.unknown, pruning_.neurons);
  workOut(count);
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
    for (uint64_t m = pruning_.unknown[i]; m != 0; m &= m - 1)
      lowest = std::min(lowest, pruning_.bound[64 * i + __builtin_ctzll(m)]);
  if (lowest >= limit) return;
  const int count = k.listAtMost(pruning_.bound, committed, lowest, pruning_.unknown, pruning_.neurons);
  workOut(count);
  const uint16_t nearest = std::min<uint16_t>(pruning_.nearestKnown, static_cast<uint16_t>(limit - 1));
  settleBelow(static_cast<uint16_t>(nearest + 1));
}

uint16_t Engine::takeBestMatch(uint16_t* nearest) {
  resolveList();
  int marked = 0;
  const uint16_t c = firing_.takeBestMatch(lastIdentifier_, nearest, &marked);
  // A taken entry is never worked out again.
  if (pruning_.lazyList) pruning_.lazyEntry[marked / 64] &= ~(1ull << (marked % 64));
  pruning_.taken = true;
  return c;
}

void Engine::resolveList() {
  if (!pruning_.lazyList) return;
  const DistanceKernels& k = activeKernels();
  const int count = firing_.count;
  // Until an entry is taken, the best is the nearest worked out.
  if (!pruning_.taken && pruning_.nearestKnown <= pruning_.resolvedTo) return;
  for (;;) {
    // The entries worked out give the best distance so far; entries whose
    // bound does not exceed it may match or beat it.  Every waiting entry's
    // bound is above `resolvedTo`.
    const uint16_t best = static_cast<uint16_t>(k.bestKey(firing_.distance, firing_.category, count) >> 16);
    if (best <= pruning_.resolvedTo) return;
    const int listed = k.listAtMost(pruning_.bound, count, best, pruning_.lazyEntry, pruning_.neurons);
    pruning_.resolvedTo = best;
    if (listed == 0) break;
    workOut(listed);
  }
  bool any = false;
  for (int i = 0; i < words(count) && !any; ++i) any = pruning_.lazyEntry[i] != 0;
  pruning_.lazyList = any;
}

}  // namespace oculon::engine
