// What recognition with lower bounds keeps beside the engine.  A neuron
// whose distance cannot be below its influence field never fires, and in
// nearest-neighbour mode one whose distance cannot reach the best one found
// is not the best match; their distances are worked out only when something
// reads them: learning, a vector that adds to the accumulators, a read-out
// that reaches their firing-list entries, or a change of their components.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/neuron_store.h"

namespace oculon::engine {

// Below this many committed neurons a bound costs about what it saves.
inline constexpr int kLeastPrunedNeurons = 64;
// Lists of neurons have room for this many entries past the last one.
inline constexpr int kListSlack = 32;
// Nearest-neighbour mode first compares the neurons whose bounds lie within
// half above the smallest (and a little), to learn how far the best match
// may be: on real stores the nearest of them is seldom far from it.
inline uint16_t firstComparisonLimit(uint16_t smallestBound) {
  return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, smallestBound + smallestBound / 2u + 64));
}

// How well bounds pruned lately.  When more than a quarter of the
// distances had to be worked out over the last vectors, bounds do not pay
// for themselves on this store and these vectors: the next 16 go the plain
// way, and then bounds are tried again.
struct BoundsHistory {
  static constexpr int kRest = 16;
  static constexpr uint16_t kPoorShare = 0x8000 / 4;
  uint16_t rest = 0;   // vectors left to recognise without bounds
  uint16_t share = 0;  // the share of neurons compared in full lately, 0x8000 for all
  // Whether the next vector goes the plain way without trying bounds.
  bool resting() {
    if (rest == 0) return false;
    --rest;
    return true;
  }
  // A vector compared `compared` of `committed` neurons in full: a running
  // mean over the last vectors or so, and one poor vector after a rest
  // starts the next.
  void note(int compared, int committed) {
    share = static_cast<uint16_t>((7 * share + (compared << 16) / committed / 2) / 8);
    if (share > kPoorShare) {
      rest = kRest;
      share = kPoorShare;
    }
  }
};

struct Pruning {
  uint16_t* bound;      // neurons + 8: lower bounds of the last vector's distances
  uint64_t* unknown;    // a bit a neuron: its accumulator is not worked out yet
  uint64_t* lazyEntry;  // a bit an entry: its distance is not worked out yet (entry n is neuron n)
  uint16_t* neurons;    // scratch: a list of neurons
  uint16_t* distances;  // scratch: their distances

  alignas(64) uint8_t query[kComponents];  // the vector the unknown distances are of
  bool maxNorm;
  uint16_t context;       // the global context it was broadcast under
  uint16_t nearestKnown;  // the smallest distance worked out for it
  uint16_t resolvedTo;    // every firing-list entry waiting has a bound above this
  bool everyoneFired;     // nearest-neighbour mode when it was broadcast
  bool lazy;              // some accumulator is unknown
  bool lazyList;          // some firing-list entry is unknown
  bool taken;             // an entry was taken since the list was made
  uint32_t bestKey;       // until then: the best entry's distance << 16 | category word
  uint16_t bestEntry;     // and its place
  // How well bounds pruned the last vectors recognised one at a time.
  BoundsHistory history;

  static constexpr size_t bytesFor(int n) {
    return aligned((static_cast<size_t>(n) + 8) * 2) + 2 * aligned(static_cast<size_t>(n) / 8) +
           2 * aligned((static_cast<size_t>(n) + kListSlack) * 2);
  }
  void attach(uint8_t* storage, int n) {
    const size_t count = static_cast<size_t>(n);
    uint8_t* at = storage;
    auto take = [&](size_t bytes) {
      uint8_t* p = at;
      at += aligned(bytes);
      return p;
    };
    bound = reinterpret_cast<uint16_t*>(take((count + 8) * 2));
    unknown = reinterpret_cast<uint64_t*>(take(count / 8));
    lazyEntry = reinterpret_cast<uint64_t*>(take(count / 8));
    neurons = reinterpret_cast<uint16_t*>(take((count + kListSlack) * 2));
    distances = reinterpret_cast<uint16_t*>(take((count + kListSlack) * 2));
  }

 private:
  static constexpr size_t aligned(size_t bytes) { return (bytes + 63) / 64 * 64; }
};

}  // namespace oculon::engine
