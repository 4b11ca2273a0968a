#include "engine/neuron_store.h"

#include <algorithm>
#include <cstring>

namespace oculon::engine {

void NeuronStore::setComponent(int k, int n, uint16_t v) {
  if (n == committed) {
    setReadyComponent(k, v);
    return;
  }
  countChange(stored(k, n), v);
  put(k, n, v);
  interleavedNeurons = 0;
}

void NeuronStore::setReadyVector(const uint16_t* values, int n) {
  for (int k = 0; k < n; ++k) setReadyComponent(k, values[k]);
}

void NeuronStore::fillComponent(int k, uint16_t v) {
  interleavedNeurons = 0;
  for (int n = 0; n < kNeurons; ++n) {
    if (n == committed) {
      setReadyComponent(k, v);
    } else {
      countChange(stored(k, n), v);
    }
    put(k, n, v);
  }
}

void NeuronStore::clearComponents() {
  std::memset(low, 0, sizeof low);
  std::memset(high, 0, sizeof high);
  std::memset(packed, 0, sizeof packed);
  std::memset(ready, 0, sizeof ready);
  wide = 0;
  interleavedNeurons = 0;
}

bool NeuronStore::storedNarrow() const {
  uint32_t readyWide = 0;
  if (committed < kNeurons)
    for (uint16_t c : ready) readyWide += c > 255;
  return wide == readyWide;
}

void NeuronStore::updateInterleaved() {
  if (interleavedNeurons >= committed) return;
  // Whole groups, the slices of each neuron copied as 8-byte words.
  const int groups = (committed + kGroupNeurons - 1) / kGroupNeurons;
  for (int g = 0; g < groups; ++g)
    for (int j = 0; j < kGroupNeurons; ++j) {
      const int n = g * kGroupNeurons + j;
      for (int k = 0; k < kComponents; k += kSliceComponents)
        std::memcpy(interleaved + interleavedAt(n, k), &packed[n][k], kSliceComponents);
    }
  interleavedNeurons = static_cast<uint16_t>(groups * kGroupNeurons);
}

void NeuronStore::categoryChanged(int n) {
  if (category[n] == 0) {
    if (n < committed) setCommitted(n);
  } else if (n == committed) {
    int k = n;
    while (k < kNeurons && category[k] != 0) ++k;
    setCommitted(k);
  }
}

void NeuronStore::flushReady() {
  if (committed >= kNeurons) return;
  interleavedNeurons = 0;
  for (int k = 0; k < kComponents; ++k) put(k, committed, ready[k]);
}

void NeuronStore::setCommitted(int n) {
  if (n == committed) return;
  flushReady();
  committed = static_cast<uint16_t>(n);
  if (committed < kNeurons)
    for (int k = 0; k < kComponents; ++k) ready[k] = stored(k, committed);
}

void NeuronStore::beginBulkWrite() {
  flushReady();
  interleavedNeurons = 0;
}

void NeuronStore::endBulkWrite() {
  int k = 0;
  while (k < kNeurons && category[k] != 0) ++k;
  committed = static_cast<uint16_t>(k);
  if (committed < kNeurons)
    for (int c = 0; c < kComponents; ++c) ready[c] = stored(c, committed);
}

}  // namespace oculon::engine
