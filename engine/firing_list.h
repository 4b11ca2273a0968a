// The list of neurons that fired for the last vector, consumed entry by
// entry by the best-match read-out.
#pragma once

#include <cstdint>

#include "engine/neuron_store.h"

namespace oculon::engine {

struct FiringEntry {
  uint16_t distance;
  uint16_t category;
  uint16_t identifier;
};

struct FiringList {
  FiringEntry entries[kNeurons];
  uint16_t count;

  // A new vector empties every entry; the count is left for the last
  // component to reset.
  void clearEntries();
  void append(uint16_t distance, uint16_t category, uint16_t identifier) {
    entries[count++] = FiringEntry{distance, category, identifier};
  }
  // Smallest distance among the entries, 0xFFFF when none is left.
  uint16_t smallestDistance() const;
  // Takes the nearest entry (ties: smallest category word, then list order),
  // marks it taken and returns its category word; 0xFFFF when nothing can be
  // taken.  `lastIdentifier` receives the identifier of the entry taken, or
  // that of entry 0 when nothing was.
  uint16_t takeBestMatch(uint16_t& lastIdentifier);
};

}  // namespace oculon::engine
