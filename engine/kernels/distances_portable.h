// Distances in plain C++: the generic variant, and the parts the wider
// variants leave to the compiler.  Everything here has internal linkage, so
// that each instruction set's translation unit compiles its own copy: an
// inline function shared between them could be compiled for a wider
// instruction set than its caller may run.
#pragma once

#include <cstdint>

namespace oculon::engine::kernels {
namespace {

constexpr int kComponentCount = 256;
constexpr int kSlices = kComponentCount / 8;  // 8-byte slices of a neuron's components

inline uint16_t absDiff(uint16_t a, uint16_t b) {
  const uint16_t hi = a > b ? a : b;
  const uint16_t lo = a > b ? b : a;
  return static_cast<uint16_t>(hi - lo);
}

// Rows of 16-bit components: the sums wrap modulo 65536 as the
// accumulators do, so a vector of 16-bit lanes adds them in any order.
template <bool MaxNorm>
inline uint16_t rowDistance(const uint16_t* __restrict row, const uint16_t* __restrict values, int count) {
  uint16_t d = 0;
  for (int k = 0; k < count; ++k) {
    const uint16_t diff = absDiff(row[k], values[k]);
    if (MaxNorm) d = d > diff ? d : diff;
    else d = static_cast<uint16_t>(d + diff);
  }
  return d;
}

template <bool MaxNorm, bool AllInContext>
void rowLoop(uint16_t* __restrict acc, const uint16_t* __restrict rows, int first, const uint16_t* __restrict values,
             int count, const uint16_t* __restrict context, uint16_t g, int n) {
  for (int i = 0; i < n; ++i) {
    if (!AllInContext && context[i] != g) continue;
    const uint16_t d = rowDistance<MaxNorm>(rows + static_cast<long>(i) * kComponentCount + first, values, count);
    acc[i] = MaxNorm ? (acc[i] > d ? acc[i] : d) : static_cast<uint16_t>(acc[i] + d);
  }
}

inline void rowDistances(uint16_t* acc, const uint16_t* rows, int first, const uint16_t* values, int count,
                         const uint16_t* context, uint16_t g, bool maxNorm, int n) {
  if (maxNorm) {
    if (g == 0) rowLoop<true, true>(acc, rows, first, values, count, context, g, n);
    else rowLoop<true, false>(acc, rows, first, values, count, context, g, n);
  } else {
    if (g == 0) rowLoop<false, true>(acc, rows, first, values, count, context, g, n);
    else rowLoop<false, false>(acc, rows, first, values, count, context, g, n);
  }
}

inline void portablePackedDistances(const uint8_t* packed, const uint8_t* query, int n, bool maxNorm, uint16_t* out) {
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = packed + static_cast<long>(i) * 256;
    unsigned d = 0;
    for (int k = 0; k < 256; ++k) {
      const unsigned diff = p[k] > query[k] ? p[k] - query[k] : query[k] - p[k];
      if (maxNorm) d = d > diff ? d : diff;
      else d += diff;
    }
    out[i] = static_cast<uint16_t>(d);
  }
}

// Each listed row through the whole-store loop, one row at a time.
template <auto PackedDistances>
void packedDistancesOfRows(const uint8_t* packed, const uint8_t* query, const uint16_t* neurons, int count,
                           bool maxNorm, uint16_t* out) {
  for (int i = 0; i < count; ++i)
    PackedDistances(packed + static_cast<long>(neurons[i]) * 256, query, 1, maxNorm, out + i);
}

// The interleaved copy holds, in each 64-byte line, one 8-byte slice of the
// components of 8 neurons.
template <bool MaxNorm, int B>
void portableVectorBlock(const uint8_t* interleaved, const uint8_t* const* queries, int n, uint16_t* const* out) {
  const int groups = (n + 7) / 8;
  for (int g = 0; g < groups; ++g)
    for (int j = 0; j < 8; ++j)
      for (int b = 0; b < B; ++b) {
        unsigned d = 0;
        for (int k = 0; k < kComponentCount; ++k) {
          const uint8_t c = interleaved[(static_cast<long>(g) * kSlices + k / 8) * 64 + j * 8 + k % 8];
          const uint8_t v = queries[b][k];
          const unsigned diff = c > v ? c - v : v - c;
          d = MaxNorm ? (d > diff ? d : diff) : d + diff;
        }
        out[b][8 * g + j] = static_cast<uint16_t>(d);
      }
}

// A block kernel of 1 to 4 vectors, chosen by count and norm.
template <template <bool, int> class Block>
void blockDistancesWith(const uint8_t* interleaved, const uint8_t* const* queries, int count, int n, bool maxNorm,
                        uint16_t* const* out) {
  auto of = [&]<bool MaxNorm>() {
    switch (count) {
      case 1: Block<MaxNorm, 1>::run(interleaved, queries, n, out); break;
      case 2: Block<MaxNorm, 2>::run(interleaved, queries, n, out); break;
      case 3: Block<MaxNorm, 3>::run(interleaved, queries, n, out); break;
      default: Block<MaxNorm, 4>::run(interleaved, queries, n, out); break;
    }
  };
  if (maxNorm) of.template operator()<true>();
  else of.template operator()<false>();
}

template <bool MaxNorm, int B>
struct PortableBlock {
  static void run(const uint8_t* interleaved, const uint8_t* const* queries, int n, uint16_t* const* out) {
    portableVectorBlock<MaxNorm, B>(interleaved, queries, n, out);
  }
};

}  // namespace
}  // namespace oculon::engine::kernels
