// The neuron memory: the prototypes of a chain of chips (2048 neurons of 256
// components a chip) with their fields, plus the per-neuron working values
// of the vector being broadcast.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/kernels/kernel_set.h"
#include "engine/storage_layout.h"
#include "oculon.h"

namespace oculon::engine {

inline constexpr int kChipNeurons = 2048;
inline constexpr int kMostChips = OCULON_MAX_CHIPS;
inline constexpr int kMostNeurons = kChipNeurons * kMostChips;
inline constexpr int kComponents = 256;
inline constexpr int kMostNeuronWords = kMostNeurons / 64;  // sets of neurons as bit words

// Blocks of vectors recognised together read an arrangement of the
// components' low bytes built when a block needs it: groups of 8 neurons,
// each 64-byte line holding the same 8 components of the group's 8 neurons
// side by side.
inline constexpr int kGroupNeurons = 8;
inline constexpr int kSliceComponents = 8;

// The 256 components read as a 16 x 16 picture, row by row, cut into 16
// tiles of 4 x 4 and into 64 tiles of 2 x 2: the groups whose means bound
// distances from below, coarsely and finely.
inline constexpr int kMeanGroups = 16;
inline constexpr int kGroupComponents = 16;
inline constexpr int kFineGroups = 64;
inline constexpr int kFineGroupComponents = 4;
constexpr int meanGroupOf(int k) { return k / 64 * 4 + k % 16 / 4; }
constexpr int fineGroupOf(int k) { return k / 32 * 8 + k % 16 / 2; }

// Components are stored neuron-major, every neuron's 256 words in a row, so
// that whole-neuron transfers are copies and a neuron's distance is a few
// vector instructions over one row.  The ready neuron (the first free one)
// is a row like any other: every broadcast writes its components in place.
// A copy of every row's low bytes serves the distances of 8-bit vectors
// while every stored component fits 8 bits, and the interleaved copy serves
// blocks of vectors; it covers the neurons before `interleavedNeurons`.
// The floor means of each row's groups are kept for every row but the
// ready neuron's, whose are brought up to date when it stops being ready.
struct NeuronStore {
  int neurons = 0;                 // 2048 a chip
  uint16_t* words = nullptr;       // neurons x 256
  uint8_t* packed = nullptr;       // neurons x 256: the low bytes of `words`
  uint8_t* interleaved = nullptr;  // neurons x 256
  // Each 4 x 4 group's floor mean, at most 255: groups 0 to 7 of every
  // neuron (8 bytes a neuron), then groups 8 to 15, so that a neuron's
  // half fills one 64-bit lane.
  uint8_t* means = nullptr;
  uint8_t* fineMeans = nullptr;  // neurons x 64: each 2 x 2 group's
  uint16_t* context = nullptr;   // written through setContext() and fillContexts()
  uint16_t* influenceField = nullptr;
  uint16_t* identifier = nullptr;
  uint16_t* category = nullptr;  // 0: free; bit 15: degenerate
  // The distances of the vector being broadcast, never saved or transferred.
  uint16_t* accumulator = nullptr;

  // Number of neurons before the first free one.  Every pass stops there,
  // and the first free neuron is the ready neuron.
  uint16_t committed = 0;
  // How many components above 255 the rows hold, the ready neuron's aside:
  // while there are none, the low bytes are every committed neuron whole
  // (the ready neuron also receives the vectors being recognised).
  uint32_t wide = 0;
  uint16_t interleavedNeurons = 0;

  // The arrays of `count` neurons, in order, from the layout's next byte
  // on; a block laid out must be zero-filled (every neuron free, all zero).
  constexpr void layOut(StorageLayout& layout, int count) {
    neurons = count;
    const size_t n = static_cast<size_t>(count);
    layout.take(words, n * kComponents);
    layout.take(packed, n * kComponents);
    layout.take(interleaved, n * kComponents);
    layout.take(means, n * kMeanGroups);
    layout.take(fineMeans, n * kFineGroups);
    for (uint16_t** array : {&context, &influenceField, &identifier, &category, &accumulator}) layout.take(*array, n);
  }

  const uint16_t* row(int n) const { return words + static_cast<size_t>(n) * kComponents; }
  const uint8_t* packedRow(int n) const { return packed + static_cast<size_t>(n) * kComponents; }
  size_t meanHalf() const { return static_cast<size_t>(neurons) * (kMeanGroups / 2); }
  uint8_t& coarseMean(int n, int g) {
    return means[(g / 8) * meanHalf() + static_cast<size_t>(n) * (kMeanGroups / 2) + g % 8];
  }
  // The group means of a vector, as the rows' are made: 16 coarse, 64 fine.
  static void groupMeans(const uint16_t* values, uint8_t* coarse, uint8_t* fine);
  uint16_t component(int k, int n) const { return row(n)[k]; }
  bool narrow() const { return wide == 0; }

  // Every writer of a component goes through these.
  void setComponent(int k, int n, uint16_t v);
  // Components first..first+count-1 of neuron n.
  void setComponents(int n, int first, const uint16_t* values, int count);
  // Component k of every neuron.
  void fillComponent(int k, uint16_t v);
  // Every component of every neuron := 0.
  void clearComponents();
  // Every neuron free, of context 1, field 0x4000 and all zero.
  void clear();
  // The ready neuron receives the components broadcast, so that learning
  // can commit it without a second transfer; a full store keeps nothing.
  void storeInReadyNeuron(int first, const uint16_t* values, int count) {
    if (committed < neurons) setComponents(committed, first, values, count);
  }

  void setContext(int n, uint16_t c) {
    context[n] = c;
    contextsChanged();
  }
  void fillContexts(uint16_t c) {
    std::fill_n(context, neurons, c);
    contextsChanged();
  }
  // Call after category[n] changed: keeps `committed` equal to the length
  // of the unbroken prefix of committed neurons.
  void categoryChanged(int n);
  // Call after category words changed wholesale.
  void categoriesChanged() {
    alikeKnown_ = false;
    contextsChanged();
  }
  // A number that changes whenever a category word, an identifier, a
  // context or the committed prefix does.
  uint32_t version() const { return version_; }
  void setCommitted(int n);

  // Whether every committed neuron carries the same category word.
  bool categoriesAlike(const SelectionKernels& k) {
    if (!alikeKnown_) {
      alike_ = k.allSame(category, committed);
      alikeKnown_ = true;
    }
    return alike_;
  }
  // Whether every committed neuron is in global context g (0: every neuron
  // is), so that passes need not test each one.
  bool allInContext(uint16_t g, const SelectionKernels& k) {
    if (contextsKnownFor_ != g) {
      allInContext_ = g == 0 || committed == 0 || (context[0] == g && k.allSame(context, committed));
      contextsKnownFor_ = g;
    }
    return allInContext_;
  }

  // Brings the interleaved copy up to the committed neurons.
  void updateInterleaved();
  static size_t interleavedAt(int n, int k) {
    return (static_cast<size_t>(n / kGroupNeurons) * (kComponents / kSliceComponents) + k / kSliceComponents) *
               (kGroupNeurons * kSliceComponents) +
           (n % kGroupNeurons) * kSliceComponents + k % kSliceComponents;
  }

 private:
  // What the caches above were worked out for; forgotten whenever a
  // category word, a context or the committed prefix changes.
  bool alikeKnown_ = false;
  bool alike_ = false;
  int32_t contextsKnownFor_ = -1;  // a global context, or -1: none
  bool allInContext_ = false;
  uint32_t version_ = 0;
  void contextsChanged() {
    contextsKnownFor_ = -1;
    ++version_;
  }

  uint16_t* mutableRow(int n) { return words + static_cast<size_t>(n) * kComponents; }
  uint8_t* mutablePackedRow(int n) { return packed + static_cast<size_t>(n) * kComponents; }
  int wideIn(int n) const;
  // The means of the groups that hold component k, or of every group.
  void refreshMean(int n, int k);
  void refreshMeans(int n);
  // A component of a committed neuron changed: the interleaved copy no
  // longer holds its group.
  void changed(int n) {
    if (n < interleavedNeurons) interleavedNeurons = static_cast<uint16_t>(n - n % kGroupNeurons);
  }
};

}  // namespace oculon::engine
