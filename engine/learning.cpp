#include "engine/learning.h"

#include <algorithm>

#include "oculon.h"

namespace oculon::engine {

void learn(NeuronStore& store, Recognition& recognition, const LearningLimits& limits, uint16_t c) {
  recognition.bounds().settleForLearning(limits.maxField, limits.context);
  const KernelSet& k = recognition.kernels();
  FiringList& firing = recognition.firing();
  const int committed = store.committed;
  // Shrink the neurons of other categories that fired.  Context is not
  // tested again: the fired flags come from the last evaluation.  A fired
  // neuron of category c keeps its flag: it recognised the vector.
  bool recognised = false;
  for (int base = 0; base < committed; base += 64) {
    for (uint64_t set = k.nonZeroMask(firing.fired + base, std::min(64, committed - base)); set != 0; set &= set - 1) {
      const int n = base + __builtin_ctzll(set);
      if (firing.fired[n] != 1) continue;
      if (store.category[n] == c) {
        recognised = true;
        continue;
      }
      firing.unflag(n);
      const uint16_t d = store.accumulator[n];
      if (d < limits.minField) {
        store.category[n] |= CATEGORY_DEGENERATE;
        store.categoryChanged(n);
        store.influenceField[n] = limits.minField;
      } else {
        store.influenceField[n] = d;
      }
    }
  }
  // Category 0 only shrinks, and once the last neuron is committed nothing
  // is committed any more, even if a free neuron stands before it.
  if (c == 0 || store.category[store.neurons - 1] != 0 || recognised) return;
  // The distance to the nearest neuron in context, of any category, within
  // the maximum field.
  uint16_t m = limits.maxField;
  const uint16_t g = limits.context;
  if (store.allInContext(g, k)) {
    m = k.minimum(store.accumulator, committed, limits.maxField);
  } else {
    for (int n = 0; n < committed; ++n)
      if (store.context[n] == g && store.accumulator[n] < m) m = store.accumulator[n];
  }
  const int r = committed;  // the ready neuron, which holds the vector
  store.setContext(r, g);
  store.identifier[r] = static_cast<uint16_t>(r + 1);
  if (m < limits.minField) {
    store.category[r] = static_cast<uint16_t>(c | CATEGORY_DEGENERATE);
    store.influenceField[r] = limits.minField;
  } else {
    store.category[r] = c;
    store.influenceField[r] = m;
  }
  store.categoryChanged(r);
}

}  // namespace oculon::engine
