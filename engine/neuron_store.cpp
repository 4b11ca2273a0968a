#include "engine/neuron_store.h"

#include <cstring>

namespace oculon::engine {

void NeuronStore::attach(uint8_t* storage, int count) {
  neurons = count;
  const size_t n = static_cast<size_t>(count);
  uint8_t* at = storage;
  auto take = [&](size_t bytes) {
    uint8_t* p = at;
    at += aligned(bytes);
    return p;
  };
  words = reinterpret_cast<uint16_t*>(take(n * kComponents * 2));
  packed = take(n * kComponents);
  interleaved = take(n * kComponents);
  for (uint16_t** array : {&context, &influenceField, &identifier, &category, &fired, &accumulator})
    *array = reinterpret_cast<uint16_t*>(take(n * 2));
}

int NeuronStore::wideIn(int n) const {
  int count = 0;
  for (int k = 0; k < kComponents; ++k) count += row(n)[k] > 255;
  return count;
}

void NeuronStore::setComponent(int k, int n, uint16_t v) {
  uint16_t& c = mutableRow(n)[k];
  if (n != committed) wide += (v > 255) - (c > 255);
  c = v;
  mutablePackedRow(n)[k] = static_cast<uint8_t>(v);
  if (n < committed) changed(n);
}

void NeuronStore::setComponents(int n, int first, const uint16_t* values, int count) {
  uint16_t* r = mutableRow(n) + first;
  uint8_t* p = mutablePackedRow(n) + first;
  if (n != committed) {
    for (int k = 0; k < count; ++k) wide += (values[k] > 255) - (r[k] > 255);
  }
  std::memcpy(r, values, static_cast<size_t>(count) * sizeof(uint16_t));
  for (int k = 0; k < count; ++k) p[k] = static_cast<uint8_t>(values[k]);
  if (n < committed) changed(n);
}

void NeuronStore::fillComponent(int k, uint16_t v) {
  for (int n = 0; n < neurons; ++n) {
    uint16_t& c = mutableRow(n)[k];
    if (n != committed) wide += (v > 255) - (c > 255);
    c = v;
    mutablePackedRow(n)[k] = static_cast<uint8_t>(v);
  }
  interleavedNeurons = 0;
}

void NeuronStore::clearComponents() {
  std::memset(words, 0, static_cast<size_t>(neurons) * kComponents * sizeof(uint16_t));
  std::memset(packed, 0, static_cast<size_t>(neurons) * kComponents);
  wide = 0;
  interleavedNeurons = 0;
}

void NeuronStore::updateInterleaved() {
  if (interleavedNeurons >= committed) return;
  // Whole groups from the first one not held, the slices of each neuron
  // copied as 8-byte words.
  const int groups = (committed + kGroupNeurons - 1) / kGroupNeurons;
  for (int g = interleavedNeurons / kGroupNeurons; g < groups; ++g)
    for (int j = 0; j < kGroupNeurons; ++j) {
      const int n = g * kGroupNeurons + j;
      if (n >= neurons) break;
      for (int k = 0; k < kComponents; k += kSliceComponents)
        std::memcpy(interleaved + interleavedAt(n, k), packedRow(n) + k, kSliceComponents);
    }
  interleavedNeurons = static_cast<uint16_t>(std::min(groups * kGroupNeurons, neurons));
}

void NeuronStore::categoryChanged(int n) {
  if (category[n] == 0) {
    if (n < committed) setCommitted(n);
  } else if (n == committed) {
    int k = n;
    while (k < neurons && category[k] != 0) ++k;
    setCommitted(k);
  }
}

void NeuronStore::setCommitted(int n) {
  if (n == committed) return;
  // The old ready neuron's components count again, the new one's not.
  if (committed < neurons) wide += wideIn(committed);
  if (n < neurons) wide -= wideIn(n);
  if (n > committed) changed(committed);
  committed = static_cast<uint16_t>(n);
}

void NeuronStore::recountCommitted() {
  int k = 0;
  while (k < neurons && category[k] != 0) ++k;
  setCommitted(k);
}

}  // namespace oculon::engine
