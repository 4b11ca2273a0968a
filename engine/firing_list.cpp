#include "engine/firing_list.h"

namespace oculon::engine {

void FiringList::clearEntries() {
  for (FiringEntry& e : entries) e = FiringEntry{0xFFFF, 0xFFFF, 0xFFFF};
}

uint16_t FiringList::smallestDistance() const {
  uint16_t d = 0xFFFF;
  for (int i = 0; i < count; ++i)
    if (entries[i].distance < d) d = entries[i].distance;
  return d;
}

uint16_t FiringList::takeBestMatch(uint16_t& lastIdentifier) {
  const uint16_t d = smallestDistance();
  int chosen = -1;
  uint16_t best = 0xFFFF;  // only a category word below 0xFFFF can be chosen
  for (int i = 0; i < count; ++i) {
    if (entries[i].distance == d && entries[i].category < best) {
      best = entries[i].category;
      chosen = i;
    }
  }
  // With nothing chosen, entry 0 is the one marked taken, even when the list
  // is empty: its identifier field is what the read-out reports.
  FiringEntry& e = entries[chosen < 0 ? 0 : chosen];
  lastIdentifier = e.identifier;
  e.distance = 0xFFFF;
  e.category = 0xFFFF;
  return chosen < 0 ? 0xFFFF : best;
}

}  // namespace oculon::engine
