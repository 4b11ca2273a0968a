#include "engine/firing_list.h"

namespace oculon::engine {

uint32_t FiringList::bestKey() const {
  uint32_t best = 0xFFFFFFFF;
  for (int i = 0; i < count; ++i) {
    const uint32_t key = static_cast<uint32_t>(distance[i]) << 16 | category[i];
    best = key < best ? key : best;
  }
  return best;
}

uint16_t FiringList::takeBestMatch(uint16_t& lastIdentifier, uint16_t* nearest) {
  const uint32_t best = bestKey();
  if (nearest != nullptr) *nearest = static_cast<uint16_t>(best >> 16);
  // A category word of 0xFFFF is never chosen: when the nearest entries all
  // carry it, nothing is taken, even if farther entries remain.
  int chosen = 0;
  const bool found = (best & 0xFFFF) != 0xFFFF;
  if (found)
    while ((static_cast<uint32_t>(distance[chosen]) << 16 | category[chosen]) != best) ++chosen;
  lastIdentifier = identifier[chosen];
  distance[chosen] = 0xFFFF;
  category[chosen] = 0xFFFF;
  return found ? static_cast<uint16_t>(best) : 0xFFFF;
}

}  // namespace oculon::engine
