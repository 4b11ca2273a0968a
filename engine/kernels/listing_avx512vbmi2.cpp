// Lists of the neurons under a limit with AVX-512 VBMI2, whose compress of
// 16-bit words lists 32 neuron numbers at once.  Built with -mavx512f
// -mavx512bw -mavx512vl -mavx512vbmi2; only called on processors that
// report AVX-512BW and AVX-512 VBMI2.
#include <immintrin.h>

#include <cstdint>

#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

template <typename Compare>
int listWhere(int n, const uint64_t* allowed, uint16_t* out, Compare compare) {
  int count = 0;
  const __m512i kLaneIndexes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                                13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  for (int i = 0; i < n; i += 32) {
    const __mmask32 lanes = n - i >= 32 ? 0xFFFFFFFFu : (1u << (n - i)) - 1;
    uint32_t m = compare(i, lanes);
    if (allowed != nullptr) m &= static_cast<uint32_t>(allowed[i / 64] >> (i % 64));
    // No branch on m: whether a block lists anything is a coin toss on
    // short lists, and a missed guess costs more than the compress.
    const __m512i indexes = _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(i)), kLaneIndexes);
    _mm512_storeu_si512(out + count, _mm512_maskz_compress_epi16(m, indexes));
    count += __builtin_popcount(m);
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

const ListingKernels kListingAvx512Vbmi2{&listAtMost, &listBelow};

}  // namespace oculon::engine::kernels
