// Firing and best-match selection with AVX-512.  Built with -mavx512f
// -mavx512bw -mavx512vl; only called on processors that report AVX-512BW
// and AVX-512VL.
#include <immintrin.h>

#include "engine/kernels/kernel_set.h"
#include "engine/kernels/selection_portable.h"

namespace oculon::engine::kernels {
namespace {

// A hit needs both halves: the distance compare's mask gates the category compare. Lanes past n
// are masked off the loads, and ctz of the first nonzero hit mask gives the lowest matching index.
int findKey(const uint16_t* distance, const uint16_t* category, int n, uint32_t key) {
  const __m512i d = _mm512_set1_epi16(static_cast<short>(key >> 16));
  const __m512i c = _mm512_set1_epi16(static_cast<short>(key));
  for (int start = 0; start < n; start += 32) {
    const __mmask32 m = n - start >= 32 ? ~0u : (1u << (n - start)) - 1;
    const __mmask32 hit =
        _mm512_mask_cmpeq_epi16_mask(_mm512_mask_cmpeq_epi16_mask(m, _mm512_maskz_loadu_epi16(m, distance + start), d),
                                     _mm512_maskz_loadu_epi16(m, category + start), c);
    if (hit != 0) return start + __builtin_ctz(hit);
  }
  return -1;
}

// Two 32-lane compares cover a count of up to 64. lo holds the first min(count, 32) lanes and hi
// the rest, 0 when count <= 32. No word at or past count is loaded, and those bits stay clear.
// Example: count 40 gives lo all ones and hi 0xFF.
uint64_t belowMask(const uint16_t* a, const uint16_t* b, int count) {
  const __mmask32 lo = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  const __mmask32 hi = count <= 32 ? 0 : count >= 64 ? 0xFFFFFFFFu : (1u << (count - 32)) - 1;
  const __mmask32 first =
      _mm512_mask_cmplt_epu16_mask(lo, _mm512_maskz_loadu_epi16(lo, a), _mm512_maskz_loadu_epi16(lo, b));
  const __mmask32 second =
      _mm512_mask_cmplt_epu16_mask(hi, _mm512_maskz_loadu_epi16(hi, a + 32), _mm512_maskz_loadu_epi16(hi, b + 32));
  return static_cast<uint64_t>(first) | static_cast<uint64_t>(second) << 32;
}

// The masked loads zero the lanes past count, and testing a vector against itself sets a bit only
// where the word is nonzero, so those bits come out clear.
uint64_t nonZeroMask(const uint16_t* v, int count) {
  const __mmask32 lo = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  const __mmask32 hi = count <= 32 ? 0 : count >= 64 ? 0xFFFFFFFFu : (1u << (count - 32)) - 1;
  const __mmask32 first = _mm512_test_epi16_mask(_mm512_maskz_loadu_epi16(lo, v), _mm512_maskz_loadu_epi16(lo, v));
  const __m512i upper = _mm512_maskz_loadu_epi16(hi, v + 32);
  const __mmask32 second = _mm512_test_epi16_mask(upper, upper);
  return static_cast<uint64_t>(first) | static_cast<uint64_t>(second) << 32;
}

// Lanes of a 32-word half with count words left: all of them for 32 or more, none for 0 or fewer.
inline __mmask32 laneMask(int count) { return count >= 32 ? 0xFFFFFFFFu : count <= 0 ? 0u : (1u << count) - 1; }

// Each 64-neuron word is taken as two 32-lane halves. Firing lanes feed three running vectors
// (best keys, lowest and highest category words), which are reduced once after the loop.
// Non-firing lanes carry 0xFFFF so they lose every minimum.
uint32_t fire(const uint16_t* distance, const uint16_t* field, const uint16_t* category, const uint64_t* inContext,
              bool everyone, int n, uint64_t* fired, bool* disagree) {
  __m512i best = _mm512_set1_epi32(-1);
  __m512i lowest = _mm512_set1_epi16(-1), highest = _mm512_setzero_si512();
  bool any = false;
  // fired[w] is written even when neither half fires, so all (n + 63) / 64 words are set.
  for (int w = 0; 64 * w < n; ++w) {
    const int count = n - 64 * w;
    uint64_t m = 0;
    for (int h = 0; h < 2; ++h) {
      const int at = 64 * w + 32 * h;
      const __mmask32 lanes = laneMask(count - 32 * h);
      // A second half lying wholly past n: the word keeps the first half's bits only.
      if (lanes == 0) break;
      const __m512i d = _mm512_maskz_loadu_epi16(lanes, distance + at);
      __mmask32 k =
          everyone ? lanes : _mm512_mask_cmplt_epu16_mask(lanes, d, _mm512_maskz_loadu_epi16(lanes, field + at));
      if (inContext != nullptr) k &= static_cast<__mmask32>(inContext[w] >> (32 * h));
      if (k == 0) continue;
      any = true;
      m |= static_cast<uint64_t>(k) << (32 * h);
      // Neurons that do not fire count as distance and category 0xFFFF.
      const __m512i none = _mm512_set1_epi16(-1);
      const __m512i c = _mm512_mask_loadu_epi16(none, k, category + at);
      lowest = _mm512_min_epu16(lowest, c);
      // The maximum is masked, so the 0xFFFF filler of non-firing lanes cannot raise highest; for
      // the minimum that filler is harmless.
      highest = _mm512_mask_max_epu16(highest, k, highest, c);
      // Keys distance << 16 | category word.
      const __m512i dk = _mm512_mask_mov_epi16(none, k, d);
      // The unpacks interleave c and dk within each 128-bit lane, so each 32-bit element is
      // distance << 16 | category. The order of elements does not matter to a minimum, and
      // non-firing lanes give 0xFFFFFFFF.
      best = _mm512_min_epu32(best, _mm512_min_epu32(_mm512_unpacklo_epi16(c, dk), _mm512_unpackhi_epi16(c, dk)));
    }
    fired[w] = m;
  }
  // With nothing firing, best keeps its all-ones start and the key is 0xFFFFFFFF.
  const uint32_t key = static_cast<uint32_t>(_mm512_reduce_min_epu32(best));
  if (any) {
    // Category words all alike exactly when the smallest is the largest.
    alignas(64) uint16_t lo[32], hi[32];
    _mm512_store_si512(lo, lowest);
    _mm512_store_si512(hi, highest);
    uint16_t a = 0xFFFF, b = 0;
    // The 32 lanes are folded in scalar code. *disagree is left untouched when nothing fires.
    for (int i = 0; i < 32; ++i) {
      a = lo[i] < a ? lo[i] : a;
      b = hi[i] > b ? hi[i] : b;
    }
    *disagree = a != b;
  }
  return key;
}

// Empty words are skipped. Each word is split into four 16-neuron quarters so the words widen to
// 32-bit keys in one register. The masked load and masked minimum touch member entries only.
uint32_t bestKeyOf(const uint16_t* distance, const uint16_t* category, const uint64_t* set, int n) {
  __m512i best = _mm512_set1_epi32(-1);
  for (int w = 0; 64 * w < n; ++w) {
    const uint64_t m = set[w];
    if (m == 0) continue;
    for (int h = 0; h < 4; ++h) {
      const __mmask16 k = static_cast<__mmask16>(m >> (16 * h));
      if (k == 0) continue;
      const int at = 64 * w + 16 * h;
      const __m512i d = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(k, distance + at));
      const __m512i c = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(k, category + at));
      best = _mm512_mask_min_epu32(best, k, best, _mm512_or_si512(_mm512_slli_epi32(d, 16), c));
    }
  }
  return static_cast<uint32_t>(_mm512_reduce_min_epu32(best));
}

// The same two-compare test as findKey, restricted to the set's members. Words and halves ascend
// and ctz takes the lowest bit, so the first match is in neuron order.
int findKeyOf(const uint16_t* distance, const uint16_t* category, const uint64_t* set, int n, uint32_t key) {
  const __m512i d = _mm512_set1_epi16(static_cast<short>(key >> 16));
  const __m512i c = _mm512_set1_epi16(static_cast<short>(key));
  for (int w = 0; 64 * w < n; ++w) {
    const uint64_t m = set[w];
    for (int h = 0; h < 2; ++h) {
      const __mmask32 k = static_cast<__mmask32>(m >> (32 * h));
      if (k == 0) continue;
      const int at = 64 * w + 32 * h;
      const __mmask32 hit =
          _mm512_mask_cmpeq_epi16_mask(_mm512_mask_cmpeq_epi16_mask(k, _mm512_maskz_loadu_epi16(k, distance + at), d),
                                       _mm512_maskz_loadu_epi16(k, category + at), c);
      if (hit != 0) return at + __builtin_ctz(hit);
    }
  }
  return -1;
}

}  // namespace

// bestKey, allSame and minimum are the plain loops of selection_portable.h, compiled here with the
// AVX-512 flags; the other six are the functions above.
const SelectionKernels kSelectionAvx512{&bestKey, &findKey, &allSame,   &belowMask, &nonZeroMask,
                                        &minimum, &fire,    &bestKeyOf, &findKeyOf};

}  // namespace oculon::engine::kernels
