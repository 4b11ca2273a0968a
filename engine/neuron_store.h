// The neuron memory: 2048 prototypes of 256 components with their fields,
// plus the per-neuron working values of the vector being broadcast.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oculon::engine {

inline constexpr int kNeurons = 2048;
inline constexpr int kComponents = 256;
// Rows of the component-major arrays are padded so that one neuron's
// components, a column, do not all fall in the same cache set.
inline constexpr int kRowStride = kNeurons + 64;

// Components are stored component-major (all neurons' component k side by
// side) so that one register broadcast is a single contiguous pass over the
// committed neurons.  Their low and high bytes lie in separate arrays: while
// every component fits 8 bits a broadcast reads only the low bytes, half a
// megabyte that stays in the processor's second-level cache.  The ready
// neuron (the first free one) keeps its components in a separate contiguous
// row instead, since every broadcast writes it: in the component-major
// arrays its 256 components lie on 256 different pages; its column there is
// stale.
//
// While every stored component fits in 8 bits, a neuron-major copy of the
// low bytes serves whole-vector recognition, where one neuron's distance is
// a few sum-of-absolute-differences instructions.  It mirrors every column
// but the ready neuron's.
//
// Blocks of vectors recognised together read a third arrangement of the
// same bytes, built from the neuron-major copy when a block needs it and
// dropped by any change: groups of 8 neurons, each 64-byte line holding the
// same 8 components of the group's 8 neurons side by side.
inline constexpr int kGroupNeurons = 8;
inline constexpr int kSliceComponents = 8;

struct NeuronStore {
  alignas(64) uint8_t low[kComponents][kRowStride];
  alignas(64) uint8_t high[kComponents][kRowStride];
  alignas(64) uint8_t packed[kNeurons][kComponents];
  alignas(64) uint8_t interleaved[kNeurons * kComponents];
  alignas(64) uint16_t ready[kComponents];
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
  // How many stored components (ready row included) are above 255.
  uint32_t wide;
  // How many neurons from 0 the interleaved copy holds; 0 after any change
  // of a stored component (every writer of one below sets it).
  uint16_t interleavedNeurons;

  bool allNarrow() const { return wide == 0; }
  // Whether every component outside the ready row fits 8 bits, so that the
  // neuron-major copy holds every committed neuron whole.
  bool storedNarrow() const;
  // Brings the interleaved copy up to the committed neurons.
  void updateInterleaved();
  static size_t interleavedAt(int n, int k) {
    return (static_cast<size_t>(n / kGroupNeurons) * (kComponents / kSliceComponents) +
            k / kSliceComponents) * (kGroupNeurons * kSliceComponents) +
           (n % kGroupNeurons) * kSliceComponents + k % kSliceComponents;
  }
  // The high bytes the kernels must read: none while every component fits
  // 8 bits (they are all 0 then).
  const uint8_t* highBytes() const { return allNarrow() ? nullptr : &high[0][0]; }

  uint16_t component(int k, int n) const { return n == committed ? ready[k] : stored(k, n); }
  // Component k of neuron n as its column holds it (stale for the ready
  // neuron).
  uint16_t stored(int k, int n) const { return static_cast<uint16_t>(low[k][n] | high[k][n] << 8); }
  void setComponent(int k, int n, uint16_t v);
  // The ready neuron's component k (there must be a ready neuron).
  void setReadyComponent(int k, uint16_t v) {
    countChange(ready[k], v);
    ready[k] = v;
  }
  void setReadyVector(const uint16_t* values, int n);
  // Component k of all 2048 neurons.
  void fillComponent(int k, uint16_t v);
  // Every component of every neuron := 0.
  void clearComponents();

  // Call after category[n] changed: keeps `committed` equal to the length
  // of the unbroken prefix of committed neurons.
  void categoryChanged(int n);
  void setCommitted(int n);

  // Writes of many neurons at once: between begin and end the
  // component-major columns hold every neuron, the ready one included, and
  // `committed` is recounted at the end.
  void beginBulkWrite();
  void bulkSetComponent(int k, int n, uint16_t v) {
    countChange(stored(k, n), v);
    put(k, n, v);
  }
  void endBulkWrite();

 private:
  void countChange(uint16_t before, uint16_t after) {
    wide += (after > 255) - (before > 255);
  }
  void put(int k, int n, uint16_t v) {
    low[k][n] = static_cast<uint8_t>(v);
    high[k][n] = static_cast<uint8_t>(v >> 8);
    packed[n][k] = static_cast<uint8_t>(v);
  }
  void flushReady();  // the ready row into its column and packed row
};

}  // namespace oculon::engine
