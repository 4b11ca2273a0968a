// What the registers say of how a vector is recognised.
#pragma once

#include <cstdint>

#include "oculon.h"

namespace oculon::engine {

struct VectorMode {
  bool everyoneFires;  // nearest-neighbour mode: every neuron in context fires
  uint16_t context;    // the global context; its bit 7 chooses the largest-difference norm
  bool maxNorm() const { return (context & CONTEXT_MAX_NORM) != 0; }
};

// The status bits a vector leaves.
inline constexpr uint16_t kResultBits = STATUS_UNCERTAIN | STATUS_IDENTIFIED;
inline uint16_t resultBits(bool anyFired, bool disagree) {
  return !anyFired ? 0 : disagree ? STATUS_UNCERTAIN : STATUS_IDENTIFIED;
}

}  // namespace oculon::engine
