// The neurons that fired for the last vector: a flag a neuron, which
// learning reads, and the firing list, which the best-match read-out
// consumes entry by entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "engine/storage_layout.h"
#include "oculon.h"

namespace oculon::engine {

// Entries are kept as three arrays (distance, category word, identifier)
// so that the read-out scans and the "everyone fired" case are plain array
// operations.  Only the first `count` entries take part in a read-out; the
// one exception is entry 0, which a read-out of an exhausted or empty list
// marks taken.
struct FiringList {
  uint16_t* distance = nullptr;  // one entry per neuron of the store
  uint16_t* category = nullptr;
  uint16_t* identifier = nullptr;
  uint16_t count = 0;
  uint16_t* fired = nullptr;  // a flag a neuron: 1 when it fired, and learning has not shrunk it

  constexpr void layOut(StorageLayout& layout, int neurons) {
    const size_t n = static_cast<size_t>(neurons);
    layout.take(distance, n);
    layout.take(category, n);
    layout.take(identifier, n);
    layout.take(fired, n);
    neurons_ = neurons;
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

  // The flags: all 0, or 1 for the first `committed` neurons and 0 for the
  // rest.  Both are cheap when the flags already are so.
  void clearFlags();
  void flagFirst(int committed);
  // Flags 1 for the first `committed` neurons, the rest left as they are.
  void flagFirstToo(int committed);
  // Neuron n's flag set, or cleared (learning shrank it).
  void flag(int n) {
    fired[n] = 1;
    onesBefore_ = -1;
  }
  void unflag(int n) {
    fired[n] = 0;
    onesBefore_ = -1;
  }
  // Neuron n fires: flagged, and on the list in turn.  `disagree` turns
  // true when its category word differs from the first entry's; a later
  // neuron that agrees again does not undo it.
  void fire(int n, uint16_t d, uint16_t c, uint16_t id, bool& disagree) {
    flag(n);
    if (count > 0) disagree |= c != category[0];
    append(d, c, id);
  }

 private:
  // The smallest (distance, category word) pair as distance << 16 | word:
  // its distance is the smallest, its word the smallest at that distance.
  uint32_t bestKey(const SelectionKernels& k) const;
  int neurons_ = 0;
  // When 0 or more: the flags are 1 for the neurons before it and 0 after;
  // -1: some other pattern.
  int onesBefore_ = 0;
};

}  // namespace oculon::engine
