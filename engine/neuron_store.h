// The neuron memory: 2048 prototypes of 256 components with their fields,
// plus the per-neuron working values of the vector being broadcast.
#pragma once

#include <cstdint>

namespace oculon::engine {

inline constexpr int kNeurons = 2048;
inline constexpr int kComponents = 256;

// Components are stored component-major (all neurons' component k side by
// side) so that one broadcast is a single contiguous pass over the committed
// neurons.  The ready neuron (the first free one) keeps its components in a
// separate contiguous row instead, since every broadcast writes it: in the
// component-major array its 256 components lie on 256 different pages.
struct NeuronStore {
  alignas(64) uint16_t components[kComponents][kNeurons];
  alignas(64) uint16_t ready[kComponents];  // the ready neuron's components
  alignas(64) uint16_t context[kNeurons];
  alignas(64) uint16_t influenceField[kNeurons];
  alignas(64) uint16_t identifier[kNeurons];
  alignas(64) uint16_t category[kNeurons];  // 0: free; bit 15: degenerate
  // Working values, never saved or transferred.
  alignas(64) uint16_t fired[kNeurons];
  alignas(64) uint16_t accumulator[kNeurons];

  // Number of neurons before the first free one.  Every pass stops there,
  // and the first free neuron is the ready neuron.
  uint16_t committed;

  uint16_t component(int k, int n) const {
    return n == committed ? ready[k] : components[k][n];
  }
  void setComponent(int k, int n, uint16_t v) {
    if (n == committed) ready[k] = v;
    else components[k][n] = v;
  }

  // Call after category[n] changed: keeps `committed` equal to the length
  // of the unbroken prefix of committed neurons.
  void categoryChanged(int n) {
    if (category[n] == 0) {
      if (n < committed) setCommitted(n);
    } else if (n == committed) {
      int k = n;
      while (k < kNeurons && category[k] != 0) ++k;
      setCommitted(k);
    }
  }
  void setCommitted(int n) {
    if (n == committed) return;
    if (committed < kNeurons)
      for (int k = 0; k < kComponents; ++k) components[k][committed] = ready[k];
    committed = static_cast<uint16_t>(n);
    if (committed < kNeurons)
      for (int k = 0; k < kComponents; ++k) ready[k] = components[k][committed];
  }
};

}  // namespace oculon::engine
