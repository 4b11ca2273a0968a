// Learning a category for the vector just broadcast: shrink the firing
// neurons of other categories, then commit the ready neuron unless a neuron
// of the taught category recognised the vector.
#include "reference_chip.h"

namespace oculon::reference {

void ReferenceChip::learn(uint16_t c) {
  // Shrink.  The fired flags come from the last evaluation; the context is
  // not looked at again.
  for (int n = 0; n < kNeuronCount && neurons_[n].category != 0; ++n) {
    if (fired_[n] != 1 || neurons_[n].category == c) continue;
    fired_[n] = 0;
    neurons_[n].influenceField = accumulators_[n];
    if (accumulators_[n] < minInfluenceField_) {
      neurons_[n].category |= CATEGORY_DEGENERATE;
      neurons_[n].influenceField = minInfluenceField_;
    }
  }

  if (c == 0 || neurons_[kNeuronCount - 1].category != 0) return;

  const int firstFree = firstFreeNeuron();
  for (int n = 0; n < firstFree; ++n)
    if (fired_[n] == 1) return;

  uint16_t m = maxInfluenceField_;
  for (int n = 0; n < firstFree; ++n)
    if (inContext(n) && accumulators_[n] < m) m = accumulators_[n];

  Neuron& ready = neurons_[firstFree];
  ready.context = globalContext_;
  ready.identifier = static_cast<uint16_t>(committedCount() + 1);
  if (m < minInfluenceField_) {
    ready.category = static_cast<uint16_t>(c | CATEGORY_DEGENERATE);
    ready.influenceField = minInfluenceField_;
  } else {
    ready.category = c;
    ready.influenceField = m;
  }
}

}  // namespace oculon::reference
