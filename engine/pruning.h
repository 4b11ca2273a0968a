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
  // Vectors left to recognise without bounds after bounds pruned too little.
  uint16_t cooldown;
  // The share of neurons compared in full lately, 0x8000 for all.
  uint16_t share;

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
