// The list of neurons that fired for the last vector, consumed entry by
// entry by the best-match read-out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "oculon.h"

namespace oculon::engine {

// Entries are kept as three arrays (distance, category word, identifier)
// so that the read-out scans and the "everyone fired" case are plain array
// operations.  Only the first `count` entries take part in a read-out; the
// one exception is entry 0, which a read-out of an exhausted or empty list
// marks taken.
struct FiringList {
  uint16_t* distance;  // one entry per neuron of the store
  uint16_t* category;
  uint16_t* identifier;
  uint16_t count;

  static constexpr size_t bytesFor(int neurons) { return 3 * ((static_cast<size_t>(neurons) * 2 + 63) / 64 * 64); }
  void attach(uint8_t* storage, int neurons) {
    const size_t array = (static_cast<size_t>(neurons) * 2 + 63) / 64 * 64;
    distance = reinterpret_cast<uint16_t*>(storage);
    category = reinterpret_cast<uint16_t*>(storage + array);
    identifier = reinterpret_cast<uint16_t*>(storage + 2 * array);
  }

  // A new vector empties the entries; the count stays until the last
  // component resets it, so reads in between see every entry up to the count
  // emptied.  Entries past the count are never read, except entry 0.
  void clearEntries() {
    const int n = count > 0 ? count : 1;
    std::fill_n(distance, n, uint16_t{OCULON_NONE});
    std::fill_n(category, n, uint16_t{OCULON_NONE});
    std::fill_n(identifier, n, uint16_t{OCULON_NONE});
  }
  void append(uint16_t d, uint16_t c, uint16_t id) {
    distance[count] = d;
    category[count] = c;
    identifier[count] = id;
    ++count;
  }
  // Smallest distance among the entries, 0xFFFF when none is left.
  uint16_t smallestDistance(const SelectionKernels& k) const { return static_cast<uint16_t>(bestKey(k) >> 16); }
  // Takes the nearest entry (ties: smallest category word, then list order),
  // marks it taken and returns its category word; 0xFFFF when nothing can be
  // taken.  `lastIdentifier` receives the identifier of the entry taken, or
  // that of entry 0 when nothing was.  `nearest` receives the smallest
  // distance before the take; `marked`, the entry marked taken.
  uint16_t takeBestMatch(const SelectionKernels& k, uint16_t& lastIdentifier, uint16_t* nearest = nullptr,
                         int* marked = nullptr);

 private:
  // The smallest (distance, category word) pair as distance << 16 | word:
  // its distance is the smallest, its word the smallest at that distance.
  uint32_t bestKey(const SelectionKernels& k) const;
};

}  // namespace oculon::engine
