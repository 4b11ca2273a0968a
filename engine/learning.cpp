// Learning the category of the vector just broadcast.
#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

void Engine::learn(uint16_t c) {
  const int committed = store_.committed;
  // Shrink the neurons of other categories that fired.  Context is not
  // tested again: the fired flags come from the last evaluation.
  for (int n = 0; n < committed; ++n) {
    if (store_.fired[n] != 1 || store_.category[n] == c) continue;
    store_.fired[n] = 0;
    const uint16_t d = store_.accumulator[n];
    if (d < minField_) {
      store_.category[n] |= CATEGORY_DEGENERATE;
      store_.influenceField[n] = minField_;
    } else {
      store_.influenceField[n] = d;
    }
  }
  // Category 0 only shrinks, and once the last neuron is committed nothing
  // is committed any more, even if a free neuron stands before it.
  if (c == 0 || store_.category[kNeurons - 1] != 0) return;
  for (int n = 0; n < committed; ++n)
    if (store_.fired[n] == 1) return;  // a neuron of this category recognised it
  uint16_t m = maxField_;
  const uint16_t g = globalContext_;
  for (int n = 0; n < committed; ++n) {
    if (g != 0 && store_.context[n] != g) continue;
    if (store_.accumulator[n] < m) m = store_.accumulator[n];
  }
  const int k = committed;  // the ready neuron, which holds the vector
  store_.context[k] = g;
  store_.identifier[k] = static_cast<uint16_t>(k + 1);
  if (m < minField_) {
    store_.category[k] = static_cast<uint16_t>(c | CATEGORY_DEGENERATE);
    store_.influenceField[k] = minField_;
  } else {
    store_.category[k] = c;
    store_.influenceField[k] = m;
  }
  store_.categoryChanged(k);
}

}  // namespace oculon::engine
