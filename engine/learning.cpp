// Learning the category of the vector just broadcast.
#include <algorithm>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

void Engine::learn(uint16_t c) {
  // Where every neuron in context fired, every distance is read; otherwise
  // only those that may be the nearest below the maximum field.
  if (pruning_.lazy) {
    if (pruning_.everyoneFired) settleAll();
    else settleNearest(maxField_);
  }
  const KernelSet& k = *kernels_;
  const int committed = store_.committed;
  // Shrink the neurons of other categories that fired.  Context is not
  // tested again: the fired flags come from the last evaluation.  A fired
  // neuron of category c keeps its flag: it recognised the vector.
  bool recognised = false;
  for (int base = 0; base < committed; base += 64) {
    for (uint64_t set = k.nonZeroMask(store_.fired + base, std::min(64, committed - base)); set != 0; set &= set - 1) {
      const int n = base + __builtin_ctzll(set);
      if (store_.fired[n] != 1) continue;
      if (store_.category[n] == c) {
        recognised = true;
        continue;
      }
      store_.fired[n] = 0;
      firedOnes_ = -1;
      const uint16_t d = store_.accumulator[n];
      if (d < minField_) {
        store_.category[n] |= CATEGORY_DEGENERATE;
        store_.categoryChanged(n);
        store_.influenceField[n] = minField_;
      } else {
        store_.influenceField[n] = d;
      }
    }
  }
  // Category 0 only shrinks, and once the last neuron is committed nothing
  // is committed any more, even if a free neuron stands before it.
  if (c == 0 || store_.category[neurons() - 1] != 0 || recognised) return;
  // The distance to the nearest neuron in context, of any category, within
  // the maximum field.
  uint16_t m = maxField_;
  const uint16_t g = globalContext_;
  if (allInContext()) {
    m = k.minimum(store_.accumulator, committed, maxField_);
  } else {
    for (int n = 0; n < committed; ++n)
      if (store_.context[n] == g && store_.accumulator[n] < m) m = store_.accumulator[n];
  }
  const int r = committed;  // the ready neuron, which holds the vector
  store_.context[r] = g;
  store_.identifier[r] = static_cast<uint16_t>(r + 1);
  if (m < minField_) {
    store_.category[r] = static_cast<uint16_t>(c | CATEGORY_DEGENERATE);
    store_.influenceField[r] = minField_;
  } else {
    store_.category[r] = c;
    store_.influenceField[r] = m;
  }
  store_.categoryChanged(r);
  contextsChanged();
}

}  // namespace oculon::engine
