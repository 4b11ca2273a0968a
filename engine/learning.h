// Learning: register 4 written in normal mode teaches the vector just
// broadcast the category written.
#pragma once

#include <cstdint>

#include "engine/neuron_store.h"
#include "engine/recognition.h"

namespace oculon::engine {

// The registers learning reads.
struct LearningLimits {
  uint16_t minField;
  uint16_t maxField;
  uint16_t context;  // the global context
};

// Firing neurons of other categories shrink their fields to the vector's
// distance (below the minimum field they become degenerate); unless a
// neuron of category c fired, the ready neuron is committed with category c
// and a field of the distance to the nearest neuron in context, bounded by
// the minimum and maximum fields.  Category 0 only shrinks.
void learn(NeuronStore& store, Recognition& recognition, const LearningLimits& limits, uint16_t c);

}  // namespace oculon::engine
