// What recognition with lower bounds of the distances shares between single
// vectors (BoundedRecognition) and blocks of them (BlockRecognition).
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

}  // namespace oculon::engine
