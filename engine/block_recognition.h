// Blocks of vectors recognised beside the register file: for each vector
// what broadcasting its 256 components from index 0, reading the status
// word and taking `matches` best matches (registers 3, 4, 10) would give,
// while the engine is left as it was.  Their distances come from one pass
// over the store for up to four vectors, or from lower bounds where those
// serve; the evaluation and the read-out of the register path are worked
// out on sets of neurons instead of in the fired flags and the firing list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "engine/pruning.h"
#include "engine/vector_mode.h"

namespace oculon::engine {

// Vectors recognised together in one pass over the store.
inline constexpr int kBlockVectors = 4;

// What reading the status word and then `matches` times registers 3, 4 and
// 10 gives after a vector.
struct VectorResult {
  static constexpr int kMostMatches = 5;
  bool served;      // false: not recognised here (a component above 255)
  int compared;     // neurons whose distance was compared in full
  uint16_t status;  // STATUS_UNCERTAIN or STATUS_IDENTIFIED, or 0
  uint16_t distance[kMostMatches], category[kMostMatches], identifier[kMostMatches];
};

// Made by Engine::prepareBlocks() for a store that no register write
// changes until the last block is recognised; recognise() only reads it
// and may run on several threads at once.
class BlockRecognition {
 public:
  // `allInContext`: every committed neuron is in the mode's global context.
  BlockRecognition(const NeuronStore& store, const KernelSet& kernels, const VectorMode& mode, bool allInContext);

  // Whether bounds serve a call, from a few of its vectors: when they prune
  // a good share of them well.
  bool boundsServe(const uint16_t* const* probes, int count) const;
  // The ways distances may be had: through bounds, and from the store's
  // interleaved copy (up to date) for the vectors that bounds do not serve.
  void choosePaths(bool prune, bool interleaved) {
    prune_ = prune;
    interleaved_ = interleaved;
  }

  // The words of scratch one thread's blocks need: their distances and
  // bounds.
  size_t scratchWords() const {
    return distanceWords() + 3 * static_cast<size_t>(store_->neurons) + kGroupNeurons + 2 * kListSlack;
  }
  // Recognises `count` (1 to kBlockVectors) vectors; `history` is what
  // bounds did for the thread's last vectors.
  void recognise(const uint16_t* const* vectors, int count, int matches, VectorResult* results, uint16_t* scratch,
                 BoundsHistory& history) const;

 private:
  size_t distanceWords() const { return static_cast<size_t>(kBlockVectors) * (store_->neurons + kGroupNeurons); }
  // Lists in the scratch the neurons whose distances to the vector must be
  // compared in full to serve `matches` best matches; returns how many, or
  // -1 as soon as the bounds leave so many that comparing every neuron
  // costs less.
  int comparedWithBounds(const uint16_t* values, const uint8_t* query, int matches, uint16_t* scratch) const;
  // The read-out from every neuron's distance (0xFFFF where not compared),
  // and from the distances of the listed neurons alone (both arrays are
  // the read-out's to change).
  void readOut(const uint16_t* distance, int matches, VectorResult& result) const;
  void readOutListed(uint16_t* list, uint16_t* distance, int count, int matches, VectorResult& result) const;

  const NeuronStore* store_;
  const KernelSet* k_;
  bool everyoneFires_;  // nearest-neighbour mode
  bool maxNorm_;
  bool allInContext_;
  bool prune_ = false;                    // distances only where lower bounds cannot rule a neuron out
  bool interleaved_ = false;              // the interleaved copy serves blocks
  uint64_t inContext_[kMostNeuronWords];  // unless allInContext_: the neurons in context
  // Nearest-neighbour mode: the first neuron in context (-1: none), and
  // whether the category words of those in context differ.
  int firstInContext_ = -1;
  bool contextsDisagree_ = false;
};

}  // namespace oculon::engine
