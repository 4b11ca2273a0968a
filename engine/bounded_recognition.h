// Recognition of whole 8-bit vectors that works out only the distances that
// decide something, and the best-match read-out of the firing list, which
// works out the distances left waiting when it reaches them.
//
// Every neuron's distance is bounded from below by its group means; in
// radial-basis mode a neuron whose bound is not below its influence field
// cannot fire, and in nearest-neighbour mode one whose bound is above the
// best distance found cannot be the best match.  What the register path
// would leave is left exactly, except that the distances not worked out
// wait, with their bounds, until something reads them or changes their
// neuron: learning, a vector that adds to the accumulators, a read-out that
// reaches their firing-list entries, or a change of their components.
#pragma once

#include <cstdint>

#include "engine/firing_list.h"
#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "engine/pruning.h"
#include "engine/storage_layout.h"
#include "engine/vector_mode.h"

namespace oculon::engine {

class BoundedRecognition {
 public:
  constexpr BoundedRecognition(NeuronStore& store, FiringList& firing) : store_(store), firing_(firing) {}
  BoundedRecognition(const BoundedRecognition&) = delete;
  BoundedRecognition& operator=(const BoundedRecognition&) = delete;

  constexpr void layOut(StorageLayout& layout, int neurons) {
    const size_t n = static_cast<size_t>(neurons);
    layout.take(bound_, n + 8);
    layout.take(unknown_, n / 64);
    layout.take(lazyEntry_, n / 64);
    layout.take(list_, n + kListSlack);
    layout.take(listed_, n + kListSlack);
  }
  void setKernels(const KernelSet& kernels) { k_ = &kernels; }
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // Does what accumulating a whole 8-bit vector from index 0 and evaluating
  // it do (the vector just started: accumulators, fired flags and entries
  // cleared), working out only the distances that decide something, when
  // the store and the mode allow; `result` receives the status bits the
  // vector leaves.  False when it did nothing.
  bool evaluate(const uint16_t* values, const VectorMode& mode, uint16_t& result);

  // Whether some distance waits to be worked out.
  bool waiting() const { return lazy_ || lazyList_; }
  // Works out the distances left waiting where something is about to read
  // or change them: all of them, neuron n's, the firing list's.
  void settleAll();
  void settleNeuron(int n);
  void settleList();
  // What learning's search for the nearest neuron in global context
  // `context` below `maxField` reads, and the shrinking of every neuron
  // that fired.
  void settleForLearning(uint16_t maxField, uint16_t context);
  // The vector's distances are gone (a new vector, a reset).
  void drop() { lazy_ = lazyList_ = false; }
  // Something else wrote the accumulators or the firing list: the next
  // vector fills them anew.
  void forgetLastVector() { lastVector_.valid = false; }

  // The read-out of register 4 in normal mode: takes the best entry of the
  // firing list and returns its category word (`nearest`: register 3's
  // answer just before it; `lastIdentifier`: register 10's after it).
  uint16_t takeBestMatch(uint16_t& lastIdentifier, uint16_t* nearest = nullptr);
  // The read-out of register 3 in normal mode.
  uint16_t smallestDistance();

  // How many distances the last vector worked out, and of how many
  // neurons (0 and 0 after one recognised without bounds).
  int lastComputed() const { return lastComputed_; }
  int lastCandidates() const { return lastCandidates_; }
  void noteCompared(int computed, int candidates) {
    lastComputed_ = computed;
    lastCandidates_ = candidates;
  }

 private:
  // Works out the distances of the first `count` listed neurons into their
  // accumulators and, where they wait, their firing-list entries.
  void workOut(int count);
  // Puts the accumulators (and in nearest-neighbour mode the firing list)
  // back to what a new vector starts from, writing only what the last one
  // changed, when that can be told; false when they must be filled whole.
  bool restoreLastVector(bool everyone);
  void settleBelow(uint16_t limit);
  void settleNearest(uint16_t limit, uint16_t context);
  void resolveList();

  NeuronStore& store_;
  FiringList& firing_;
  const KernelSet* k_ = nullptr;
  bool enabled_ = true;

  uint16_t* bound_ = nullptr;      // neurons + 8: lower bounds of the last vector's distances
  uint64_t* unknown_ = nullptr;    // a bit a neuron: its accumulator is not worked out yet
  uint64_t* lazyEntry_ = nullptr;  // a bit an entry: its distance is not worked out yet (entry n is neuron n)
  uint16_t* list_ = nullptr;       // scratch: a list of neurons
  uint16_t* listed_ = nullptr;     // scratch: their distances

  alignas(64) uint8_t query_[kComponents] = {};  // the vector the unknown distances are of
  bool maxNorm_ = false;
  uint16_t context_ = 0;        // the global context it was broadcast under
  uint16_t nearestKnown_ = 0;   // the smallest distance worked out for it
  uint16_t resolvedTo_ = 0;     // every firing-list entry waiting has a bound above this
  bool everyoneFired_ = false;  // nearest-neighbour mode when it was broadcast
  bool lazy_ = false;           // some accumulator is unknown
  bool lazyList_ = false;       // some firing-list entry is unknown
  bool taken_ = false;          // an entry was taken since the list was made
  uint32_t bestKey_ = 0;        // until then: the best entry's distance << 16 | category word
  uint16_t bestEntry_ = 0;      // and its place
  BoundsHistory history_;       // how well bounds pruned the last vectors
  // The last vector recognised here with every neuron in context, while
  // nothing else has written the accumulators or the list since.
  struct LastVector {
    bool valid = false;
    bool everyone = false;  // nearest-neighbour mode
    uint32_t version = 0;   // the store's
    uint16_t committed = 0;
  };
  LastVector lastVector_;
  bool listMirrorsStore_ = false;  // the list's words are the store's, but where the waiting bits are clear
  int lastComputed_ = 0;
  int lastCandidates_ = 0;
};

}  // namespace oculon::engine
