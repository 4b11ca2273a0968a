// What a broadcast vector does to the store: the distances it accumulates
// in each neuron in context, the neurons that fire when it is complete, and
// the firing list the read-out takes its best matches from.  Whole 8-bit
// vectors go through lower bounds of the distances when they serve.
#pragma once

#include <cstdint>

#include "engine/bounded_recognition.h"
#include "engine/firing_list.h"
#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "engine/storage_layout.h"
#include "engine/vector_mode.h"

namespace oculon::engine {

class Recognition {
 public:
  constexpr explicit Recognition(NeuronStore& store) : store_(store), bounds_(store, firing_) {}
  Recognition(const Recognition&) = delete;
  Recognition& operator=(const Recognition&) = delete;

  constexpr void layOut(StorageLayout& layout, int neurons) {
    firing_.layOut(layout, neurons);
    bounds_.layOut(layout, neurons);
  }
  void setKernels(const KernelSet& kernels) {
    k_ = &kernels;
    bounds_.setKernels(kernels);
  }
  const KernelSet& kernels() const { return *k_; }
  FiringList& firing() { return firing_; }
  BoundedRecognition& bounds() { return bounds_; }

  // A new vector empties the accumulators.  `whole`: all of it follows at
  // once, and is evaluated at once; else component by component.
  void startVector(bool whole);
  // Adds components first..first+count-1 of the vector to the accumulators
  // of the neurons in context.
  void accumulate(const uint16_t* values, int first, int count, const VectorMode& mode);
  // The neurons whose accumulated distance is inside their field fire (in
  // nearest-neighbour mode every neuron in context), in neuron order;
  // returns the status bits the vector leaves.  `fresh`: a vector that
  // started anew, whose fired flags are all 0 still.
  uint16_t evaluate(bool fresh, const VectorMode& mode);
  // A whole vector of n components from index 0, just started with
  // startVector(true): accumulated and evaluated, with lower bounds where
  // they serve; returns the status bits it leaves.
  uint16_t recogniseWhole(const uint16_t* values, int n, const VectorMode& mode);
  // What a reset leaves: no distances and no neuron fired; the firing list
  // outlives it.
  void reset();

 private:
  // Sets the accumulators to the whole distances of an 8-bit vector of 256
  // components, when the store and the values allow; false when not.
  bool assignVector(const uint16_t* values, int n, const VectorMode& mode);

  NeuronStore& store_;
  const KernelSet* k_ = nullptr;
  FiringList firing_;
  BoundedRecognition bounds_;
};

}  // namespace oculon::engine
