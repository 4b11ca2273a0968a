// The loops over the store that recognition spends its time in, in three
// families, each compiled once per instruction set (one file an instruction
// set: distances_avx2.cpp, selection_avx512.cpp, ...).  An engine runs one
// kernel set: the widest the processor supports, unless a test gives it
// another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace oculon::engine {

// Distances between vectors and stored neurons.
struct DistanceKernels {
  // For every neuron i < n in context (context[i] == g, or every neuron when
  // g is 0), over components k = first..first+count-1 of its row (256
  // words a row from `rows`), with d_k = |values[k - first] - c_k|:
  // accumulator[i] += the sum of d_k modulo 65536 (sum norm), or
  // accumulator[i] := max(accumulator[i], every d_k) (max norm).
  void (*rowDistances)(uint16_t* accumulator, const uint16_t* rows, int first, const uint16_t* values, int count,
                       const uint16_t* context, uint16_t g, bool maxNorm, int n);
  // Whole distances of neurons 0..n-1 from their 8-bit copies (256 bytes
  // each, neuron-major) to an 8-bit vector: the sum of the absolute
  // differences, or the largest.
  void (*packedDistances)(const uint8_t* packed, const uint8_t* query, int n, bool maxNorm, uint16_t* distances);
  // The same for `count` (1 to 4) 8-bit vectors at once, from the
  // interleaved copy of the store (NeuronStore::interleaved); out[b] receives
  // the distances of vector b for neurons 0 to n-1 and may be written up to
  // the next multiple of 8.
  void (*blockDistances)(const uint8_t* interleaved, const uint8_t* const* queries, int count, int n, bool maxNorm,
                         uint16_t* const* out);
  // Whole distances of the listed neurons from their 8-bit rows (packed):
  // out[i] for neurons[i].
  void (*packedDistancesOf)(const uint8_t* packed, const uint8_t* query, const uint16_t* neurons, int count,
                            bool maxNorm, uint16_t* out);
};

// Which neurons fire and which entry is the best match.
struct SelectionKernels {
  // The smallest distance << 16 | category word over n firing-list entries
  // (0xFFFFFFFF for none), and the first entry that holds a given one (-1:
  // none).
  uint32_t (*bestKey)(const uint16_t* distance, const uint16_t* category, int n);
  int (*findKey)(const uint16_t* distance, const uint16_t* category, int n, uint32_t key);
  // Whether v[0..n) are all equal.
  bool (*allSame)(const uint16_t* v, int n);
  // For count <= 64: bit i set where a[i] < b[i], or where v[i] != 0.
  uint64_t (*belowMask)(const uint16_t* a, const uint16_t* b, int count);
  uint64_t (*nonZeroMask)(const uint16_t* v, int count);
  // The smallest of v[0..n) and `limit`.
  uint16_t (*minimum)(const uint16_t* v, int n, uint16_t limit);

  // Sets of neurons 0..n-1 as bit words: bit i of word w is neuron 64w + i.
  // Which neurons fire: those whose bit is set in `inContext` (all when it
  // is null) and, unless `everyone`, whose distance is below their field.
  // Writes (n + 63) / 64 words of `fired` and returns bestKey over them
  // (0xFFFFFFFF when none fires, or when every one that fires has distance
  // and category word 0xFFFF); when some fire, `disagree` tells whether
  // their category words differ.
  uint32_t (*fire)(const uint16_t* distance, const uint16_t* field, const uint16_t* category, const uint64_t* inContext,
                   bool everyone, int n, uint64_t* fired, bool* disagree);
  // bestKey and findKey over the neurons of a set, in neuron order (-1:
  // none holds the key).
  uint32_t (*bestKeyOf)(const uint16_t* distance, const uint16_t* category, const uint64_t* set, int n);
  int (*findKeyOf)(const uint16_t* distance, const uint16_t* category, const uint64_t* set, int n, uint32_t key);
};

// Lower bounds of distances.
struct BoundKernels {
  // Lower bounds of the distances of neurons 0..n-1 to an 8-bit vector,
  // from the 16 group means of each (NeuronStore::means: the first 8 of
  // every neuron, then from `means + half` the other 8) and of the vector;
  // out may be written up to the next multiple of 8.  Returns the smallest
  // bound (0xFFFF for none).
  uint16_t (*groupBounds)(const uint8_t* means, size_t half, const uint8_t* query, int n, bool maxNorm, uint16_t* out);
  // The bounds of the listed neurons raised to what their 64 fine means
  // (NeuronStore::fineMeans) and the vector's give; the list keeps, in
  // order, the neurons whose bound stays below their field (`fields`) or at
  // most `limit` (fields null).  Returns how many are kept.
  int (*raiseAndKeep)(const uint8_t* fine, const uint8_t* query, uint16_t* neurons, int count, bool maxNorm,
                      uint16_t* bound, const uint16_t* fields, uint16_t limit);
};

// The neurons that bounds leave, as lists of neuron numbers.
struct ListingKernels {  // Lists, in order, the i < n where v[i] <= limit and bit i of `allowed`
  // (a set of bit words; null: every i) is set; returns how many.  `out`
  // may be written up to kListSlack entries past the last one listed.
  int (*listAtMost)(const uint16_t* v, int n, uint16_t limit, const uint64_t* allowed, uint16_t* out);
  // The same where a[i] < b[i].
  int (*listBelow)(const uint16_t* a, const uint16_t* b, int n, const uint64_t* allowed, uint16_t* out);
};

// One kernel of every family, for one processor.
struct KernelSet : DistanceKernels, SelectionKernels, BoundKernels, ListingKernels {
  const char* name;
};

// Every kernel set this build holds that the processor runs, widest first;
// the last is plain C++.
std::span<const KernelSet* const> runnableKernelSets();
inline const KernelSet& widestKernelSet() { return *runnableKernelSets().front(); }

// Each family's variants, one translation unit each.
namespace kernels {
extern const DistanceKernels kDistancesGeneric, kDistancesAvx2, kDistancesAvx512;
extern const SelectionKernels kSelectionGeneric, kSelectionAvx2, kSelectionAvx512;
extern const BoundKernels kBoundsGeneric, kBoundsAvx2, kBoundsAvx512;
extern const ListingKernels kListingGeneric, kListingAvx512, kListingAvx512Vbmi2;
}  // namespace kernels

}  // namespace oculon::engine
