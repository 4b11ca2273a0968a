// Lists of the neurons under a limit with AVX-512: 32 values compared at
// once, their indexes compressed 16 at a time.  Built with -mavx512f
// -mavx512bw -mavx512vl; only called on processors that report AVX-512BW
// and AVX-512VL.
#include <immintrin.h>

#include <cstdint>

#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

// The indexes at+0..at+15 whose bits are set in m, stored at out.
inline int compressIndexes(__mmask16 m, int at, uint16_t* out) {
  const __m512i indexes =
      _mm512_add_epi32(_mm512_set1_epi32(at), _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi32_epi16(_mm512_maskz_compress_epi32(m, indexes)));
  return __builtin_popcount(m);
}

template <typename Compare>
int listWhere(int n, const uint64_t* allowed, uint16_t* out, Compare compare) {
  int count = 0;
  for (int i = 0; i < n; i += 32) {
    const __mmask32 lanes = n - i >= 32 ? 0xFFFFFFFFu : (1u << (n - i)) - 1;
    uint32_t m = compare(i, lanes);
    if (allowed != nullptr) m &= static_cast<uint32_t>(allowed[i / 64] >> (i % 64));
    // No branch on m: whether a block lists anything is a coin toss on
    // short lists, and a missed guess costs more than the compress.
    count += compressIndexes(static_cast<__mmask16>(m), i, out + count);
    count += compressIndexes(static_cast<__mmask16>(m >> 16), i + 16, out + count);
  }
  return count;
}

int listAtMost(const uint16_t* v, int n, uint16_t limit, const uint64_t* allowed, uint16_t* out) {
  const __m512i l = _mm512_set1_epi16(static_cast<short>(limit));
  return listWhere(n, allowed, out, [&](int i, __mmask32 lanes) {
    return static_cast<uint32_t>(_mm512_mask_cmple_epu16_mask(lanes, _mm512_maskz_loadu_epi16(lanes, v + i), l));
  });
}

int listBelow(const uint16_t* a, const uint16_t* b, int n, const uint64_t* allowed, uint16_t* out) {
  return listWhere(n, allowed, out, [&](int i, __mmask32 lanes) {
    return static_cast<uint32_t>(_mm512_mask_cmplt_epu16_mask(lanes, _mm512_maskz_loadu_epi16(lanes, a + i),
                                                              _mm512_maskz_loadu_epi16(lanes, b + i)));
  });
}

}  // namespace

const ListingKernels kListingAvx512{&listAtMost, &listBelow};

}  // namespace oculon::engine::kernels
