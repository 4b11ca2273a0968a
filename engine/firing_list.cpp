/*
 * Implements the firing list's read-out take and its flag bookkeeping. takeBestMatch asks the
 * selection kernels for the smallest (distance, category word) key, locates that entry and
 * overwrites its distance and category with 0xFFFF. The flag functions use onesBefore_ to skip
 * rewriting flags that already have the wanted all-zero or leading-ones pattern.
 */
#include "engine/firing_list.h"

#include <cstring>

namespace oculon::engine {

uint32_t FiringList::bestKey(const SelectionKernels& k) const { return k.bestKey(distance, category, count); }

uint16_t FiringList::takeBestMatch(const SelectionKernels& k, uint16_t& lastIdentifier, uint16_t* nearest,
                                   int* marked) {
  const uint32_t best = bestKey(k);
  if (nearest != nullptr) *nearest = static_cast<uint16_t>(best >> 16);
  // A category word of 0xFFFF is never chosen: when the nearest entries all
  // carry it, nothing is taken, even if farther entries remain.
  const bool found = (best & 0xFFFF) != OCULON_NONE;
  // When nothing can be taken, entry 0 is marked, and its identifier is the one reported, whatever
  // count is.
  const int chosen = found ? k.findKey(distance, category, count, best) : 0;
  lastIdentifier = identifier[chosen];
  if (marked != nullptr) *marked = chosen;
  distance[chosen] = OCULON_NONE;
  category[chosen] = OCULON_NONE;
  return found ? static_cast<uint16_t>(best) : uint16_t{OCULON_NONE};
}

void FiringList::clearFlags() {
  // A count of 0 means every flag is already 0, so the whole-array clear is skipped.
  if (onesBefore_ == 0) return;
  std::memset(fired, 0, static_cast<size_t>(neurons_) * sizeof(uint16_t));
  onesBefore_ = 0;
}

void FiringList::flagFirst(int committed) {
  if (onesBefore_ == committed) return;
  clearFlags();
  std::fill_n(fired, committed, uint16_t{1});
  onesBefore_ = committed;
}

void FiringList::flagFirstToo(int committed) {
  std::fill_n(fired, committed, uint16_t{1});
  // A value of -1 means an unknown pattern, and setting more leading ones cannot make it known, so
  // it stays -1.
  if (onesBefore_ >= 0) onesBefore_ = std::max(onesBefore_, committed);
}

}  // namespace oculon::engine
