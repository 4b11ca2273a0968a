// Lower bounds with AVX-512.  Built with -mavx512f -mavx512bw -mavx512vl;
// only called on processors that report AVX-512BW and AVX-512VL.
#include <immintrin.h>

#include "engine/kernels/bounds_portable.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

// 8 neurons at a time, their halves of 8 means in the lanes of one vector.
uint16_t groupBounds(const uint8_t* means, size_t half, const uint8_t* query, int n, bool maxNorm, uint16_t* out) {
  uint64_t lo, hi;
  __builtin_memcpy(&lo, query, 8);
  __builtin_memcpy(&hi, query + 8, 8);
  const __m512i qlo = _mm512_set1_epi64(static_cast<long long>(lo)),
                qhi = _mm512_set1_epi64(static_cast<long long>(hi));
  __m128i smallest = _mm_set1_epi16(-1);
  for (int i = 0; i < n; i += 8) {
    const int left = n - i;
    const __mmask64 lanes = left >= 8 ? ~0ull : (1ull << (8 * left)) - 1;
    const __m512i a = _mm512_maskz_loadu_epi8(lanes, means + 8L * i);
    const __m512i b = _mm512_maskz_loadu_epi8(lanes, means + half + 8L * i);
    __m128i words;
    if (!maxNorm) {
      const __m512i sums = _mm512_add_epi64(_mm512_sad_epu8(a, qlo), _mm512_sad_epu8(b, qhi));
      words = _mm_subs_epu16(_mm_slli_epi16(_mm512_cvtepi64_epi16(sums), 4), _mm_set1_epi16(240));
    } else {
      __m512i x = _mm512_max_epu8(_mm512_sub_epi8(_mm512_max_epu8(a, qlo), _mm512_min_epu8(a, qlo)),
                                  _mm512_sub_epi8(_mm512_max_epu8(b, qhi), _mm512_min_epu8(b, qhi)));
      x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 32));
      x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 16));
      x = _mm512_max_epu8(x, _mm512_srli_epi64(x, 8));
      words = _mm512_cvtepi64_epi16(_mm512_and_si512(x, _mm512_set1_epi64(0xFF)));
    }
    if (left >= 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
      smallest = _mm_min_epu16(smallest, words);
    } else {
      const __mmask8 kept = static_cast<__mmask8>((1u << left) - 1);
      _mm_mask_storeu_epi16(out + i, kept, words);
      smallest = _mm_mask_min_epu16(smallest, kept, smallest, words);
    }
  }
  return static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(smallest)));
}

// The bound of neuron n raised to what its 64 fine means (2 x 2 groups)
// give: 4 * sum |dm| - 192 for the sum norm (|Sa - Sb| >= 4|dm| - 3 a
// group), max |dm| for the largest difference.
inline int fineBound(const uint8_t* fine, __m512i q, int n, bool maxNorm) {
  const __m512i m = _mm512_loadu_si512(fine + 64L * n);
  if (!maxNorm) return 4 * static_cast<int>(_mm512_reduce_add_epi64(_mm512_sad_epu8(m, q))) - 192;
  const __m512i d = _mm512_sub_epi8(_mm512_max_epu8(m, q), _mm512_min_epu8(m, q));
  __m256i x = _mm256_max_epu8(_mm512_castsi512_si256(d), _mm512_extracti64x4_epi64(d, 1));
  __m128i y = _mm_max_epu8(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
  y = _mm_max_epu8(y, _mm_srli_si128(y, 8));
  y = _mm_max_epu8(y, _mm_srli_si128(y, 4));
  y = _mm_max_epu8(y, _mm_srli_si128(y, 2));
  y = _mm_max_epu8(y, _mm_srli_si128(y, 1));
  return _mm_cvtsi128_si32(y) & 0xFF;
}

// Raises the bounds of the listed neurons with their fine means and keeps,
// in order, those whose bound stays below their field (`fields`) or at
// most `limit` (fields null); returns how many.
int raiseAndKeep(const uint8_t* fine, const uint8_t* query, uint16_t* neurons, int count, bool maxNorm, uint16_t* bound,
                 const uint16_t* fields, uint16_t limit) {
  const __m512i q = _mm512_loadu_si512(query);
  int kept = 0, i = 0;
  // Sum norm, 8 neurons at a time: their 8 sums of differences (8 lanes
  // each) added across lanes together.
  for (; !maxNorm && i + 8 <= count; i += 8) {
    __m512i s[8];
    for (int j = 0; j < 8; ++j) s[j] = _mm512_sad_epu8(_mm512_loadu_si512(fine + 64L * neurons[i + j]), q);
    __m512i t[4];
    for (int j = 0; j < 4; ++j)
      t[j] = _mm512_add_epi64(_mm512_unpacklo_epi64(s[2 * j], s[2 * j + 1]),
                              _mm512_unpackhi_epi64(s[2 * j], s[2 * j + 1]));
    auto halves = [](__m512i a, __m512i b) {
      return _mm512_add_epi64(_mm512_shuffle_i64x2(a, b, 0x88), _mm512_shuffle_i64x2(a, b, 0xDD));
    };
    const __m512i sums = halves(halves(t[0], t[1]), halves(t[2], t[3]));
    alignas(64) int64_t total[8];
    _mm512_store_si512(total, sums);
    for (int j = 0; j < 8; ++j) {
      const int n = neurons[i + j];
      const int b = 4 * static_cast<int>(total[j]) - 192;
      if (b > bound[n]) bound[n] = static_cast<uint16_t>(b);
      neurons[kept] = static_cast<uint16_t>(n);
      kept += fields != nullptr ? bound[n] < fields[n] : bound[n] <= limit;
    }
  }
  for (; i < count; ++i) {
    const int n = neurons[i];
    const int b = fineBound(fine, q, n, maxNorm);
    if (b > bound[n]) bound[n] = static_cast<uint16_t>(b);
    neurons[kept] = static_cast<uint16_t>(n);
    kept += fields != nullptr ? bound[n] < fields[n] : bound[n] <= limit;
  }
  return kept;
}

}  // namespace

const BoundKernels kBoundsAvx512{&groupBounds, &raiseAndKeep};

}  // namespace oculon::engine::kernels
