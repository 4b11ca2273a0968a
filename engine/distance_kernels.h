// Distance accumulation over the committed neurons, compiled once per
// instruction set and chosen at run time.
#pragma once

#include <cstdint>
#include <span>

namespace oculon::engine {

struct DistanceKernels {
  const char* name;
  // For every neuron i < n in context (context[i] == g, or every neuron when
  // g is 0), with c = low[i] | high[i] << 8 (high null: all 0):
  // accumulator[i] += |v - c| modulo 65536 (sum norm) or
  // accumulator[i] := max(accumulator[i], |v - c|) (max norm).
  void (*broadcast)(uint16_t* accumulator, const uint8_t* low, const uint8_t* high,
                    const uint16_t* context, uint16_t g, bool maxNorm, uint16_t v, int n);
  // The same for components 0..count-1 of a vector, column k's bytes being
  // low + k * columnStride and high + k * columnStride.
  void (*broadcastVector)(uint16_t* accumulator, const uint8_t* low, const uint8_t* high,
                          int columnStride, const uint16_t* context, uint16_t g,
                          bool maxNorm, const uint16_t* values, int count, int n);
  // Whole distances of neurons 0..n-1 from their 8-bit copies (256 bytes
  // each, neuron-major) to an 8-bit vector: the sum of the absolute
  // differences, or the largest.
  void (*packedDistances)(const uint8_t* packed, const uint8_t* query, int n,
                          bool maxNorm, uint16_t* distances);
  // The smallest distance << 16 | category word over n firing-list entries
  // (0xFFFFFFFF for none), and the first entry that holds a given one.
  uint32_t (*bestKey)(const uint16_t* distance, const uint16_t* category, int n);
  int (*findKey)(const uint16_t* distance, const uint16_t* category, int n, uint32_t key);
  // Whether v[0..n) are all equal.
  bool (*allSame)(const uint16_t* v, int n);
  // For count <= 64: bit i set where a[i] < b[i], or where v[i] != 0.
  uint64_t (*belowMask)(const uint16_t* a, const uint16_t* b, int count);
  uint64_t (*nonZeroMask)(const uint16_t* v, int count);
  // The smallest of v[0..n) and `limit`.
  uint16_t (*minimum)(const uint16_t* v, int n, uint16_t limit);
};

// The kernels in use: the widest the processor supports, unless a test chose
// others.
extern const DistanceKernels* chosenKernels;
const DistanceKernels& chooseKernels();
inline const DistanceKernels& activeKernels() {
  return chosenKernels != nullptr ? *chosenKernels : chooseKernels();
}
// Every variant this build holds that the processor can run.
std::span<const DistanceKernels* const> runnableKernels();
void useKernels(const DistanceKernels& kernels);

}  // namespace oculon::engine
