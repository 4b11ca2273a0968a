// Learning a category for the vector just broadcast: shrink the firing
// neurons of other categories, then commit the ready neuron unless a neuron
// of the taught category recognised the vector.
#include "reference_chip.h"

namespace oculon::reference {

void ReferenceChip::learn(uint16_t c) {
  // Shrink.  The fired flags come from the last evaluation; the context is
  // not looked at again.
  const int committed = firstFreeNeuron();
  for (int n = 0; n < committed; ++n) {
    if (fired_[n] != 1 || categories_[n] == c) continue;
    fired_[n] = 0;
    fields_[n] = accumulators_[n];
    if (accumulators_[n] < minInfluenceField_) {
      setCategory(n, categories_[n] | CATEGORY_DEGENERATE);
      fields_[n] = minInfluenceField_;
    }
  }

  // The last neuron of the whole chain committed: the store is full.
  if (c == 0 || categories_[neuronCount_ - 1] != 0) return;

  const int firstFree = firstFreeNeuron();
  for (int n = 0; n < firstFree; ++n)
    if (fired_[n] == 1) return;

  uint16_t m = maxInfluenceField_;
  for (int n = 0; n < firstFree; ++n)
    if (inContext(n) && accumulators_[n] < m) m = accumulators_[n];

  const int ready = firstFree;
  contexts_[ready] = globalContext_;
  identifiers_[ready] = static_cast<uint16_t>(committedCount() + 1);
  if (m < minInfluenceField_) {
    setCategory(ready, static_cast<uint16_t>(c | CATEGORY_DEGENERATE));
    fields_[ready] = minInfluenceField_;
  } else {
    setCategory(ready, c);
    fields_[ready] = m;
  }
}

}  // namespace oculon::reference
