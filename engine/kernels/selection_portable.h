// Firing and best-match selection in plain C++: the generic variant, and
// the parts the wider variants leave to the compiler.  Internal linkage
// throughout, so that each instruction set's translation unit compiles its
// own copy.
#pragma once

#include <cstdint>

namespace oculon::engine::kernels {
namespace {

// Putting distance in the high half lets one unsigned compare order by distance, then by category
// word. Distance 5 with category 3 gives 0x00050003, which beats 0x00050004 and any distance 6.
// For n = 0 the result is 0xFFFFFFFF.
inline uint32_t bestKey(const uint16_t* __restrict distance, const uint16_t* __restrict category, int n) {
  uint32_t best = 0xFFFFFFFF;
  for (int i = 0; i < n; ++i) {
    const uint32_t key = static_cast<uint32_t>(distance[i]) << 16 | category[i];
    best = key < best ? key : best;
  }
  return best;
}

inline int portableFindKey(const uint16_t* __restrict distance, const uint16_t* __restrict category, int n,
                           uint32_t key) {
  const uint16_t d = static_cast<uint16_t>(key >> 16), c = static_cast<uint16_t>(key);
  constexpr int kChunk = 32;
  for (int start = 0; start < n; start += kChunk) {
    const int end = start + kChunk < n ? start + kChunk : n;
    bool any = false;
    // Each 32-entry chunk is tested first without branches, with & and |= in place of &&. Only a
    // chunk that holds a match is scanned again for its first index.
    for (int i = start; i < end; ++i) any |= (distance[i] == d) & (category[i] == c);
    if (!any) continue;
    for (int i = start; i < end; ++i)
      if (distance[i] == d && category[i] == c) return i;
  }
  return -1;
}

inline bool allSame(const uint16_t* __restrict v, int n) {
  if (n == 0) return true;
  const uint16_t first = v[0];
  uint16_t differs = 0;
  // The XOR of every word with the first is ORed in, so any differing bit leaves differs nonzero.
  // An empty range counts as all same.
  for (int i = 1; i < n; ++i) differs |= static_cast<uint16_t>(v[i] ^ first);
  return differs == 0;
}

inline uint64_t portableBelowMask(const uint16_t* a, const uint16_t* b, int count) {
  uint64_t m = 0;
  // Each 0/1 compare is shifted into bit i, so count must stay at or below 64.
  for (int i = 0; i < count; ++i) m |= static_cast<uint64_t>(a[i] < b[i]) << i;
  return m;
}

inline uint64_t portableNonZeroMask(const uint16_t* v, int count) {
  uint64_t m = 0;
  for (int i = 0; i < count; ++i) m |= static_cast<uint64_t>(v[i] != 0) << i;
  return m;
}

inline uint16_t minimum(const uint16_t* __restrict v, int n, uint16_t limit) {
  uint16_t m = limit;
  // Starting from limit keeps the result at or below limit, and n = 0 returns limit.
  for (int i = 0; i < n; ++i) m = v[i] < m ? v[i] : m;
  return m;
}

// Sets of neurons as bit words (bit i of word w: neuron 64w + i).  Bits at
// or past n are clear.
inline uint32_t portableFire(const uint16_t* distance, const uint16_t* field, const uint16_t* category,
                             const uint64_t* inContext, bool everyone, int n, uint64_t* fired, bool* disagree) {
  uint32_t best = 0xFFFFFFFF;
  uint16_t lowest = 0xFFFF, highest = 0;
  bool any = false;
  for (int w = 0; 64 * w < n; ++w) {
    // 64 neurons in every word but the last.
    const int count = n - 64 * w < 64 ? n - 64 * w : 64;
    uint64_t m = 0;
    for (int i = 0; i < count; ++i)
      m |= static_cast<uint64_t>(everyone || distance[64 * w + i] < field[64 * w + i]) << i;
    // Only count bits were built, so the context mask cannot set bits past n.
    if (inContext != nullptr) m &= inContext[w];
    fired[w] = m;
    // set &= set - 1 clears the lowest bit each turn, so only firing neurons are visited, in
    // ascending order.
    for (uint64_t set = m; set != 0; set &= set - 1) {
      const int i = 64 * w + __builtin_ctzll(set);
      const uint32_t key = static_cast<uint32_t>(distance[i]) << 16 | category[i];
      best = key < best ? key : best;
      lowest = category[i] < lowest ? category[i] : lowest;
      highest = category[i] > highest ? category[i] : highest;
      any = true;
    }
  }
  // *disagree is written only when some neuron fired.
  if (any) *disagree = lowest != highest;
  return best;
}

inline uint32_t portableBestKeyOf(const uint16_t* distance, const uint16_t* category, const uint64_t* set, int n) {
  uint32_t best = 0xFFFFFFFF;
  for (int w = 0; 64 * w < n; ++w)
    for (uint64_t m = set[w]; m != 0; m &= m - 1) {
      // Members are visited in ascending order; words with no bits cost one test.
      const int i = 64 * w + __builtin_ctzll(m);
      const uint32_t key = static_cast<uint32_t>(distance[i]) << 16 | category[i];
      best = key < best ? key : best;
    }
  return best;
}

inline int portableFindKeyOf(const uint16_t* distance, const uint16_t* category, const uint64_t* set, int n,
                             uint32_t key) {
  for (int w = 0; 64 * w < n; ++w)
    for (uint64_t m = set[w]; m != 0; m &= m - 1) {
      // The first member whose key matches, in neuron order.
      const int i = 64 * w + __builtin_ctzll(m);
      if ((static_cast<uint32_t>(distance[i]) << 16 | category[i]) == key) return i;
    }
  return -1;
}

}  // namespace
}  // namespace oculon::engine::kernels
