// Lower bounds of distances in plain C++: the generic variant, and the parts the wider variants leave to the
// compiler.  Internal linkage throughout, so that each instruction set's
// translation unit compiles its own copy.
//
// A group of 16 components with sum S has the floor mean m = S / 16, so
// S = 16m + r with r from 0 to 15, and |Sa - Sb| >= 16|ma - mb| - 15.  The
// difference of the sums is never above the sum of the differences of the
// group's components, so over the 16 groups the distance of the sum norm is
// at least 16 * sum |ma - mb| - 240 (at most 65040).  For the largest
// difference, |Sa - Sb| / 16 is never above it, and with the floor means
// that makes max |ma - mb|.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oculon::engine::kernels {
namespace {

// 16 means a neuron, the first 8 of every neuron from `means`, the other 8
// from `means + half`.
inline uint16_t portableGroupBounds(const uint8_t* means, size_t half, const uint8_t* query, int n, bool maxNorm,
                                    uint16_t* out) {
  uint16_t smallest = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    int sum = 0, largest = 0;
    for (int g = 0; g < 16; ++g) {
      const uint8_t m = g < 8 ? means[8L * i + g] : means[half + 8L * i + g - 8];
      const int d = m > query[g] ? m - query[g] : query[g] - m;
      sum += d;
      largest = d > largest ? d : largest;
    }
    out[i] = static_cast<uint16_t>(maxNorm ? largest : sum > 15 ? 16 * sum - 240 : 0);
    smallest = out[i] < smallest ? out[i] : smallest;
  }
  return smallest;
}

// The bound of neuron n raised to what its 64 fine means (2 x 2 groups)
// give: 4 * sum |dm| - 192 for the sum norm (|Sa - Sb| >= 4|dm| - 3 a
// group), max |dm| for the largest difference.
inline int portableFineBound(const uint8_t* fine, const uint8_t* q, int n, bool maxNorm) {
  const uint8_t* m = fine + 64L * n;
  int sum = 0, largest = 0;
  for (int g = 0; g < 64; ++g) {
    const int d = m[g] > q[g] ? m[g] - q[g] : q[g] - m[g];
    sum += d;
    largest = d > largest ? d : largest;
  }
  return maxNorm ? largest : 4 * sum - 192;
}

// Each listed neuron's bound raised from `first` on; the list keeps, in
// order, those whose bound stays below their field (`fields`) or at most
// `limit` (fields null).  `kept` of them are kept before `first`; returns
// how many in all.
inline int raiseAndKeepFrom(int first, int kept, const uint8_t* fine, const uint8_t* query, uint16_t* neurons,
                            int count, bool maxNorm, uint16_t* bound, const uint16_t* fields, uint16_t limit) {
  for (int i = first; i < count; ++i) {
    const int n = neurons[i];
    const int b = portableFineBound(fine, query, n, maxNorm);
    if (b > bound[n]) bound[n] = static_cast<uint16_t>(b);
    neurons[kept] = static_cast<uint16_t>(n);
    kept += fields != nullptr ? bound[n] < fields[n] : bound[n] <= limit;
  }
  return kept;
}

inline int portableRaiseAndKeep(const uint8_t* fine, const uint8_t* query, uint16_t* neurons, int count, bool maxNorm,
                                uint16_t* bound, const uint16_t* fields, uint16_t limit) {
  return raiseAndKeepFrom(0, 0, fine, query, neurons, count, maxNorm, bound, fields, limit);
}

}  // namespace
}  // namespace oculon::engine::kernels
