// Lower bounds with AVX2.  Built with -mavx2; only called on processors
// that report AVX2.
#include <immintrin.h>

#include "engine/kernels/bounds_portable.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

// One neuron at a time: its two halves of 8 means against the vector's.
uint16_t groupBounds(const uint8_t* means, size_t half, const uint8_t* query, int n, bool maxNorm, uint16_t* out) {
  uint64_t lo, hi;
  __builtin_memcpy(&lo, query, 8);
  __builtin_memcpy(&hi, query + 8, 8);
  const __m128i qlo = _mm_set1_epi64x(static_cast<long long>(lo)), qhi = _mm_set1_epi64x(static_cast<long long>(hi));
  uint16_t smallest = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(means + 8L * i));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(means + half + 8L * i));
    if (maxNorm) {
      __m128i x = _mm_max_epu8(_mm_sub_epi8(_mm_max_epu8(a, qlo), _mm_min_epu8(a, qlo)),
                               _mm_sub_epi8(_mm_max_epu8(b, qhi), _mm_min_epu8(b, qhi)));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 4));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 2));
      x = _mm_max_epu8(x, _mm_srli_si128(x, 1));
      out[i] = static_cast<uint16_t>(_mm_cvtsi128_si32(x) & 0xFF);
    } else {
      const int sum = _mm_cvtsi128_si32(_mm_add_epi64(_mm_sad_epu8(a, qlo), _mm_sad_epu8(b, qhi)));
      out[i] = static_cast<uint16_t>(sum > 15 ? 16 * sum - 240 : 0);
    }
    smallest = out[i] < smallest ? out[i] : smallest;
  }
  return smallest;
}

}  // namespace

const BoundKernels kBoundsAvx2{&groupBounds, &portableRaiseAndKeep};

}  // namespace oculon::engine::kernels
