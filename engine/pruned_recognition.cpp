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

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

namespace {

constexpr uint16_t kResultBits = STATUS_UNCERTAIN | STATUS_IDENTIFIED;
int words(int n) { return (n + 63) / 64; }

}  // namespace

void Engine::workOut(int count) {
  const KernelSet& k = *kernels_;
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
  if (pruning_.history.resting()) return false;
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

  const KernelSet& k = *kernels_;
  const bool maxNorm = (globalContext_ & CONTEXT_MAX_NORM) != 0;
  pruning_.maxNorm = maxNorm;
  pruning_.context = globalContext_;
  pruning_.nearestKnown = 0xFFFF;
  alignas(64) uint8_t queryMeans[kMeanGroups], queryFine[kFineGroups];
  NeuronStore::groupMeans(values, queryMeans, queryFine);
  uint16_t* bound = pruning_.bound;
  k.groupBounds(store_.means, store_.meanHalf(), queryMeans, committed, maxNorm, bound);

  // The neurons in context, a bit each; out of context a neuron's
  // accumulator stays 0 and it never fires.
  const int w = words(committed);
  uint64_t* unknown = pruning_.unknown;
  for (int i = 0; i < w; ++i) unknown[i] = ~0ull;
  if (committed % 64 != 0) unknown[w - 1] = (1ull << (committed % 64)) - 1;
  if (!all)
    for (int n = 0; n < committed; ++n)
      if (store_.context[n] != globalContext_) unknown[n / 64] &= ~(1ull << (n % 64));

  // The neurons whose distances decide something: those the coarse bounds
  // leave, then those their fine bounds leave.  When the coarse bounds
  // leave most of them, the plain path runs, and the next vectors take it
  // too.
  uint16_t* list = pruning_.neurons;
  int count = 0;
  auto keep = [&](const uint16_t* fields, uint16_t limit) {
    count = k.raiseAndKeep(store_.fineMeans, queryFine, list, count, maxNorm, bound, fields, limit);
  };
  // Poor: the coarse bounds leave three quarters of the neurons, or the
  // fine ones half.  That vector takes the plain path, and counts as
  // compared in full.
  auto poor = [&](int parts) {
    if (count * 4 <= committed * parts) return false;
    pruning_.history.note(committed, committed);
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
    // compared.
    const uint16_t near = firstComparisonLimit(k.minimum(bound, committed, 0xFFFF));
    count = k.listAtMost(bound, committed, near, nullptr, list);
    if (poor(2)) return false;
    k.packedDistancesOf(store_.packed, pruning_.query, list, count, maxNorm, pruning_.distances);
    nearest = k.minimum(pruning_.distances, count, 0xFFFF);
    first = count;
    count = k.listAtMost(bound, committed, nearest, nullptr, list);
    if (poor(3)) return false;
    keep(nullptr, nearest);
    if (poor(2)) return false;
  }

  // Until it is worked out, an accumulator holds 0xFFFF, which lowers no
  // minimum that learning takes (out of context it is 0, and final).
  std::fill_n(store_.accumulator, committed, uint16_t{0xFFFF});
  if (!all)
    for (int n = 0; n < committed; ++n)
      if (store_.context[n] != globalContext_) store_.accumulator[n] = 0;
  std::fill(pruning_.unknown + w, pruning_.unknown + words(neurons()), 0ull);
  std::fill(pruning_.lazyEntry, pruning_.lazyEntry + words(neurons()), 0ull);
  if (everyone) {
    // Every entry left waiting has a bound above the nearest distance.
    pruning_.resolvedTo = nearest;
    pruning_.taken = false;
  }
  lastComputed_ = first + count;
  lastCompared_ = committed;
  pruning_.history.note(first + count, committed);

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
    allFired(committed);
    firing_.count = static_cast<uint16_t>(committed);
    workOut(count);
    // The best entry is among those worked out: every other one is farther.
    uint32_t best = 0xFFFFFFFF;
    for (int i = 0; i < count; ++i) {
      const int n = list[i];
      const uint32_t key = static_cast<uint32_t>(firing_.distance[n]) << 16 | firing_.category[n];
      if (key < best || (key == best && n < pruning_.bestEntry)) {
        best = key;
        pruning_.bestEntry = static_cast<uint16_t>(n);
      }
    }
    pruning_.bestKey = best;
    markFiring(!categoriesAlike());
  } else {
    workOut(count);
    clearFired();
    bool disagree = false;
    for (int i = 0; i < count; ++i) {
      const int n = list[i];
      if (store_.accumulator[n] < store_.influenceField[n]) fire(n, disagree);
    }
    if (firing_.count > 0) markFiring(disagree);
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
    case REG_FILL_COMPONENT: settleAll(); break;
    default: break;  // learning and resets settle what they read themselves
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
  const int count = kernels_->listAtMost(pruning_.bound, store_.committed, static_cast<uint16_t>(limit - 1),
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
  const KernelSet& k = *kernels_;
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

uint16_t Engine::smallestDistance() {
  if (pruning_.lazyList && !pruning_.taken) return static_cast<uint16_t>(pruning_.bestKey >> 16);
  resolveList();
  return firing_.smallestDistance(*kernels_);
}

uint16_t Engine::takeBestMatch(uint16_t* nearest) {
  // The first take of a list just made: its best entry is known.
  if (pruning_.lazyList && !pruning_.taken && (pruning_.bestKey & 0xFFFF) != OCULON_NONE) {
    const int n = pruning_.bestEntry;
    if (nearest != nullptr) *nearest = static_cast<uint16_t>(pruning_.bestKey >> 16);
    lastIdentifier_ = firing_.identifier[n];
    firing_.distance[n] = firing_.category[n] = OCULON_NONE;
    pruning_.taken = true;
    return static_cast<uint16_t>(pruning_.bestKey);
  }
  resolveList();
  int marked = 0;
  const uint16_t c = firing_.takeBestMatch(*kernels_, lastIdentifier_, nearest, &marked);
  // A taken entry is never worked out again.
  if (pruning_.lazyList) pruning_.lazyEntry[marked / 64] &= ~(1ull << (marked % 64));
  pruning_.taken = true;
  return c;
}

void Engine::resolveList() {
  if (!pruning_.lazyList) return;
  const KernelSet& k = *kernels_;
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
