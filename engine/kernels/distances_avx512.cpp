// Distances with AVX-512.  Built with -mavx512f -mavx512bw -mavx512vl; only
// called on processors that report AVX-512BW and AVX-512VL.
#include <immintrin.h>

#include "engine/kernels/distances_portable.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

void packedDistances(const uint8_t* packed, const uint8_t* query, int n, bool maxNorm, uint16_t* out) {
  const __m512i q[4] = {_mm512_loadu_si512(query), _mm512_loadu_si512(query + 64), _mm512_loadu_si512(query + 128),
                        _mm512_loadu_si512(query + 192)};
  if (!maxNorm) {
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = packed + static_cast<long>(i) * 256;
      __m512i s = _mm512_add_epi64(_mm512_sad_epu8(_mm512_loadu_si512(p), q[0]),
                                   _mm512_sad_epu8(_mm512_loadu_si512(p + 64), q[1]));
      s = _mm512_add_epi64(s, _mm512_sad_epu8(_mm512_loadu_si512(p + 128), q[2]));
      s = _mm512_add_epi64(s, _mm512_sad_epu8(_mm512_loadu_si512(p + 192), q[3]));
      out[i] = static_cast<uint16_t>(_mm512_reduce_add_epi64(s));
    }
    return;
  }
  // Largest difference: eight neurons at a time, whose 64-byte maxima are
  // folded together so that every reduction step serves several neurons.
  auto difference = [&](const uint8_t* p, int c) {
    const __m512i a = _mm512_loadu_si512(p + 64 * c);
    return _mm512_sub_epi8(_mm512_max_epu8(a, q[c]), _mm512_min_epu8(a, q[c]));
  };
  auto largest = [&](const uint8_t* p) {
    return _mm512_max_epu8(_mm512_max_epu8(difference(p, 0), difference(p, 1)),
                           _mm512_max_epu8(difference(p, 2), difference(p, 3)));
  };
  // Two neurons' 64 bytes to 32 each: a's halves in the low half, b's in
  // the high half.
  auto pair = [](__m512i a, __m512i b) {
    return _mm512_max_epu8(_mm512_shuffle_i64x2(a, b, 0x44), _mm512_shuffle_i64x2(a, b, 0xEE));
  };
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  auto block = [&](const uint8_t* const* p) {
    const __m512i p01 = pair(largest(p[0]), largest(p[1]));
    const __m512i p23 = pair(largest(p[2]), largest(p[3]));
    const __m512i p45 = pair(largest(p[4]), largest(p[5]));
    const __m512i p67 = pair(largest(p[6]), largest(p[7]));
    // 16 bytes per neuron: lane j of r0 is neuron j, of r1 neuron j + 4.
    const __m512i r0 = _mm512_max_epu8(_mm512_shuffle_i64x2(p01, p23, 0x88), _mm512_shuffle_i64x2(p01, p23, 0xDD));
    const __m512i r1 = _mm512_max_epu8(_mm512_shuffle_i64x2(p45, p67, 0x88), _mm512_shuffle_i64x2(p45, p67, 0xDD));
    // 8 bytes per neuron in quadwords j, j + 4, j + 1, ...; then 1 byte.
    __m512i x = _mm512_max_epu8(_mm512_unpacklo_epi64(r0, r1), _mm512_unpackhi_epi64(r0, r1));
    x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 32));
    x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 16));
    x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 8));
    x = _mm512_permutexvar_epi64(order, _mm512_and_si512(x, _mm512_set1_epi64(0xFF)));
    return _mm512_cvtepi64_epi16(x);
  };
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t* base = packed + static_cast<long>(i) * 256;
    const uint8_t* const p[8] = {base,        base + 256,  base + 512,  base + 768,
                                 base + 1024, base + 1280, base + 1536, base + 1792};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block(p));
  }
  if (i < n) {
    // The last neurons, the last one repeated to fill the block.
    const uint8_t* p[8];
    for (int j = 0; j < 8; ++j) p[j] = packed + static_cast<long>(i + j < n ? i + j : n - 1) * 256;
    _mm_mask_storeu_epi16(out + i, static_cast<__mmask8>((1u << (n - i)) - 1), block(p));
  }
}

// Several vectors from the interleaved copy: each 64-byte line holds one
// 8-byte slice of the components of 8 neurons, so a sum of absolute
// differences against the vector's slice repeated 8 times leaves each
// neuron's partial sum in its own 64-bit lane, and no reduction across
// lanes is needed.  Several vectors share every line loaded.

// |a - b| for bytes.
inline __m512i byteDifference(__m512i a, __m512i b) {
  return _mm512_sub_epi8(_mm512_max_epu8(a, b), _mm512_min_epu8(a, b));
}

// The largest byte of each 64-bit lane, as a 16-bit number per lane.
inline __m128i laneMaxima(__m512i x) {
  x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 32));
  x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 16));
  x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 8));
  return _mm512_cvtepi64_epi16(_mm512_and_si512(x, _mm512_set1_epi64(0xFF)));
}

// `Groups` groups of 8 neurons from `lines` on, B vectors.
template <bool MaxNorm, int B, int Groups>
inline void distanceTile(const uint8_t* lines, const uint8_t* const* queries, uint16_t* const* out, int first) {
  __m512i acc[Groups][B];
  for (auto& g : acc)
    for (auto& a : g) a = _mm512_setzero_si512();
  for (int s = 0; s < kSlices; ++s) {
    __m512i q[B];
    for (int b = 0; b < B; ++b) {
      uint64_t slice;
      __builtin_memcpy(&slice, queries[b] + 8 * s, 8);
      q[b] = _mm512_set1_epi64(static_cast<long long>(slice));
    }
    for (int g = 0; g < Groups; ++g) {
      const __m512i p = _mm512_loadu_si512(lines + (static_cast<long>(g) * kSlices + s) * 64);
      for (int b = 0; b < B; ++b)
        acc[g][b] = MaxNorm ? _mm512_max_epu8(acc[g][b], byteDifference(p, q[b]))
                            : _mm512_add_epi64(acc[g][b], _mm512_sad_epu8(p, q[b]));
    }
  }
  for (int g = 0; g < Groups; ++g)
    for (int b = 0; b < B; ++b)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[b] + first + 8 * g),
                       MaxNorm ? laneMaxima(acc[g][b]) : _mm512_cvtepi64_epi16(acc[g][b]));
}

template <bool MaxNorm, int B>
struct Block {
  static void run(const uint8_t* interleaved, const uint8_t* const* queries, int n, uint16_t* const* out) {
    constexpr int kTile = 4;  // groups sharing each vector slice held in registers
    const int groups = (n + 7) / 8;
    int g = 0;
    for (; g + kTile <= groups; g += kTile)
      distanceTile<MaxNorm, B, kTile>(interleaved + static_cast<long>(g) * kSlices * 64, queries, out, 8 * g);
    for (; g < groups; ++g)
      distanceTile<MaxNorm, B, 1>(interleaved + static_cast<long>(g) * kSlices * 64, queries, out, 8 * g);
  }
};

void packedDistancesOf(const uint8_t* packed, const uint8_t* query, const uint16_t* neurons, int count, bool maxNorm,
                       uint16_t* out) {
  const __m512i q[4] = {_mm512_loadu_si512(query), _mm512_loadu_si512(query + 64), _mm512_loadu_si512(query + 128),
                        _mm512_loadu_si512(query + 192)};
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = packed + static_cast<long>(neurons[i]) * 256;
    if (!maxNorm) {
      __m512i s = _mm512_add_epi64(_mm512_sad_epu8(_mm512_loadu_si512(p), q[0]),
                                   _mm512_sad_epu8(_mm512_loadu_si512(p + 64), q[1]));
      s = _mm512_add_epi64(s, _mm512_sad_epu8(_mm512_loadu_si512(p + 128), q[2]));
      s = _mm512_add_epi64(s, _mm512_sad_epu8(_mm512_loadu_si512(p + 192), q[3]));
      out[i] = static_cast<uint16_t>(_mm512_reduce_add_epi64(s));
    } else {
      __m512i m = _mm512_setzero_si512();
      for (int c = 0; c < 4; ++c) {
        const __m512i a = _mm512_loadu_si512(p + 64 * c);
        m = _mm512_max_epu8(m, _mm512_sub_epi8(_mm512_max_epu8(a, q[c]), _mm512_min_epu8(a, q[c])));
      }
      __m256i x = _mm256_max_epu8(_mm512_castsi512_si256(m), _mm512_extracti64x4_epi64(m, 1));
      __m128i y = _mm_max_epu8(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
      y = _mm_max_epu8(y, _mm_srli_si128(y, 8));
      y = _mm_max_epu8(y, _mm_srli_si128(y, 4));
      y = _mm_max_epu8(y, _mm_srli_si128(y, 2));
      y = _mm_max_epu8(y, _mm_srli_si128(y, 1));
      out[i] = static_cast<uint16_t>(_mm_cvtsi128_si32(y) & 0xFF);
    }
  }
}

}  // namespace

const DistanceKernels kDistancesAvx512{&rowDistances, &packedDistances, &blockDistancesWith<Block>, &packedDistancesOf};

}  // namespace oculon::engine::kernels
