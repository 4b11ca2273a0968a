// Distances with AVX2.  Built with -mavx2; only called on processors that
// report AVX2.
#include <immintrin.h>

#include "engine/kernels/distances_portable.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

// Each neuron's 256 byte components sit at a stride of 256 bytes, and the query's 256 bytes are
// loaded once into eight registers. A sum of differences is at most 256 * 255 = 65280, so the
// 16-bit output never truncates it.
void packedDistances(const uint8_t* packed, const uint8_t* query, int n, bool maxNorm, uint16_t* out) {
  __m256i q[8];
  for (int c = 0; c < 8; ++c) q[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(query + 32 * c));
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = packed + static_cast<long>(i) * 256;
    if (!maxNorm) {
      __m256i s = _mm256_setzero_si256();
      for (int c = 0; c < 8; ++c)
        s = _mm256_add_epi64(s,
                             _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * c)), q[c]));
      // Adds the high 128 bits onto the low, then the high quadword onto the low. This leaves the
      // total of the four 64-bit partial sums in the lowest lane.
      __m128i x = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
      x = _mm_add_epi64(x, _mm_srli_si128(x, 8));
      out[i] = static_cast<uint16_t>(_mm_cvtsi128_si32(x));
    } else {
      __m256i m = _mm256_setzero_si256();
      for (int c = 0; c < 8; ++c) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * c));
        m = _mm256_max_epu8(m, _mm256_sub_epi8(_mm256_max_epu8(a, q[c]), _mm256_min_epu8(a, q[c])));
      }
      // Halves the width of the byte maxima each step, from 32 bytes down to 1. The largest
      // difference ends in the lowest byte, and the mask drops the bytes above it.
      __m128i x = _mm_max_epu8(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 8));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 4));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 2));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 1));
      out[i] = static_cast<uint16_t>(_mm_cvtsi128_si32(x) & 0xFF);
    }
  }
}

// The unsigned |a - b| per byte, as max minus min, which never wraps.
inline __m256i byteDifference(__m256i a, __m256i b) {
  return _mm256_sub_epi8(_mm256_max_epu8(a, b), _mm256_min_epu8(a, b));
}

// Each 64-byte line of the interleaved copy in 256-bit halves: neurons 0-3,
// then 4-7.  A sum of absolute differences against the vector's slice
// repeated leaves each neuron's partial sum in its own 64-bit lane.
template <bool MaxNorm, int B>
struct Block {
  // Works on n rounded up to whole groups of 8 neurons. Each out[b] therefore gets 8 * groups
  // entries; for example, n = 13 writes 16.
  static void run(const uint8_t* interleaved, const uint8_t* const* queries, int n, uint16_t* const* out) {
    const int groups = (n + 7) / 8;
    for (int g = 0; g < groups; ++g) {
      __m256i acc[2][B];
      for (auto& h : acc)
        for (auto& a : h) a = _mm256_setzero_si256();
      const uint8_t* lines = interleaved + static_cast<long>(g) * kSlices * 64;
      // For each slice, every vector's 8 bytes are repeated in all four 64-bit lanes. Half h of
      // the line holds neurons 4h to 4h + 3 of the group.
      for (int s = 0; s < kSlices; ++s) {
        __m256i q[B];
        for (int b = 0; b < B; ++b) {
          uint64_t slice;
          __builtin_memcpy(&slice, queries[b] + 8 * s, 8);
          q[b] = _mm256_set1_epi64x(static_cast<long long>(slice));
        }
        for (int h = 0; h < 2; ++h) {
          const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines + s * 64 + 32 * h));
          for (int b = 0; b < B; ++b)
            acc[h][b] = MaxNorm ? _mm256_max_epu8(acc[h][b], byteDifference(p, q[b]))
                                : _mm256_add_epi64(acc[h][b], _mm256_sad_epu8(p, q[b]));
        }
      }
      for (int b = 0; b < B; ++b)
        for (int h = 0; h < 2; ++h) {
          alignas(32) uint64_t lanes[4];
          _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc[h][b]);
          for (int j = 0; j < 4; ++j) {
            uint64_t v = lanes[j];
            // In the largest-difference case each lane holds 8 per-byte maxima, reduced here to
            // one. In the sum case the lane already holds the neuron's sum.
            if (MaxNorm) {
              uint64_t m = 0;
              for (int i = 0; i < 8; ++i) m = (v >> (8 * i) & 0xFF) > m ? (v >> (8 * i) & 0xFF) : m;
              v = m;
            }
            // For example, g = 1, h = 1, j = 2 is neuron 8 + 4 + 2 = 14.
            out[b][8 * g + 4 * h + j] = static_cast<uint16_t>(v);
          }
        }
    }
  }
};

}  // namespace

// The listed-neurons entry runs this file's packedDistances on one row at a time.
const DistanceKernels kDistancesAvx2{&rowDistances, &packedDistances, &blockDistancesWith<Block>,
                                     &packedDistancesOfRows<packedDistances>};

}  // namespace oculon::engine::kernels
