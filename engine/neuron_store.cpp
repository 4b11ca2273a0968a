/*
 * Keeps the derived copies of each neuron's 16-bit component row in step with it: the 8-bit packed
 * row, the coarse and fine group means, the count `wide` of components above 255, and the
 * interleaved copy. setComponent, setComponents and fillComponent write a row and its packed copy
 * together. They update wide and the means for every neuron except the ready one (index
 * committed), whose components are neither counted nor averaged until setCommitted moves the ready
 * position off it. categoryChanged moves that position as categories are set or cleared.
 * updateInterleaved extends the interleaved copy lazily up to interleavedNeurons, and
 * fillComponent and clearComponents reset that mark to 0.
 */
#include "engine/neuron_store.h"

#include <cstring>

namespace oculon::engine {

int NeuronStore::wideIn(int n) const {
  int count = 0;
  // Components above 255 are those the 8-bit packed copy cannot hold; setCommitted adds or removes
  // a neuron's count from wide with this.
  for (int k = 0; k < kComponents; ++k) count += row(n)[k] > 255;
  return count;
}

void NeuronStore::groupMeans(const uint16_t* values, uint8_t* coarse, uint8_t* fine) {
  // The sums of pairs of neighbours in each row of the 16 x 16 picture,
  // then of pairs of rows (the fine groups) and of their pairs (the coarse).
  unsigned pairs[16][8];
  // The row is a 16 by 16 picture in row-major order, so component 16 * row + col.
  for (int row = 0; row < 16; ++row)
    for (int pair = 0; pair < 8; ++pair)
      pairs[row][pair] = values[16 * row + 2 * pair] + values[16 * row + 2 * pair + 1];
  unsigned fineSums[8][8];
  for (int row = 0; row < 8; ++row)
    for (int pair = 0; pair < 8; ++pair) fineSums[row][pair] = pairs[2 * row][pair] + pairs[2 * row + 1][pair];
  for (int row = 0; row < 8; ++row)
    for (int pair = 0; pair < 8; ++pair)
      fine[8 * row + pair] = static_cast<uint8_t>(std::min(fineSums[row][pair] / kFineGroupComponents, 255u));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const unsigned sum = fineSums[2 * row][2 * col] + fineSums[2 * row][2 * col + 1] +
                           fineSums[2 * row + 1][2 * col] + fineSums[2 * row + 1][2 * col + 1];
      // Each coarse group adds 2 by 2 fine groups, a 4 by 4 block of components.
      coarse[4 * row + col] = static_cast<uint8_t>(std::min(sum / kGroupComponents, 255u));
    }
}

void NeuronStore::refreshMean(int n, int k) {
  const uint16_t* r = row(n);
  // Example: coarse group 5 starts at 5 / 4 * 64 + 5 % 4 * 4 = 68 and covers 68..71, 84..87,
  // 100..103 and 116..119.
  const int coarse = meanGroupOf(k), coarseFirst = coarse / 4 * 64 + coarse % 4 * 4;
  unsigned sum = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) sum += r[coarseFirst + 16 * y + x];
  coarseMean(n, coarse) = static_cast<uint8_t>(std::min(sum / kGroupComponents, 255u));
  // Example: fine group 9 starts at 9 / 8 * 32 + 9 % 8 * 2 = 34 and covers 34, 35, 50 and 51.
  const int fine = fineGroupOf(k), fineFirst = fine / 8 * 32 + fine % 8 * 2;
  sum = r[fineFirst] + r[fineFirst + 1] + r[fineFirst + 16] + r[fineFirst + 17];
  fineMeans[static_cast<size_t>(n) * kFineGroups + fine] =
      static_cast<uint8_t>(std::min(sum / kFineGroupComponents, 255u));
}

void NeuronStore::refreshMeans(int n) {
  uint8_t coarse[kMeanGroups];
  // Fine means are written in place because a neuron's are contiguous; coarse ones go through
  // coarseMean, as a neuron's 16 are split across the two halves of means.
  groupMeans(row(n), coarse, fineMeans + static_cast<size_t>(n) * kFineGroups);
  for (int g = 0; g < kMeanGroups; ++g) coarseMean(n, g) = coarse[g];
}

void NeuronStore::setComponent(int k, int n, uint16_t v) {
  uint16_t& c = mutableRow(n)[k];
  // The ready neuron's components are neither counted in wide nor averaged; setCommitted restores
  // both when it stops being ready. Only neurons below committed are reported changed.
  if (n != committed) wide += (v > 255) - (c > 255);
  c = v;
  // The packed copy keeps only the low byte.
  mutablePackedRow(n)[k] = static_cast<uint8_t>(v);
  if (n != committed) refreshMean(n, k);
  if (n < committed) changed(n);
}

void NeuronStore::setComponents(int n, int first, const uint16_t* values, int count) {
  uint16_t* r = mutableRow(n) + first;
  uint8_t* p = mutablePackedRow(n) + first;
  if (n != committed) {
    for (int k = 0; k < count; ++k) wide += (values[k] > 255) - (r[k] > 255);
  }
  std::memcpy(r, values, static_cast<size_t>(count) * sizeof(uint16_t));
  for (int k = 0; k < count; ++k) p[k] = static_cast<uint8_t>(values[k]);
  if (n != committed) {
    // From one eighth of a row up, the means are recomputed once in full, not one coarse and one
    // fine group per component.
    if (count >= kComponents / 8) refreshMeans(n);
    else
      for (int k = first; k < first + count; ++k) refreshMean(n, k);
  }
  if (n < committed) changed(n);
}

void NeuronStore::fillComponent(int k, uint16_t v) {
  for (int n = 0; n < neurons; ++n) {
    uint16_t& c = mutableRow(n)[k];
    if (n != committed) wide += (v > 255) - (c > 255);
    c = v;
    mutablePackedRow(n)[k] = static_cast<uint8_t>(v);
    if (n != committed) refreshMean(n, k);
  }
  // A mark of 0 makes updateInterleaved rebuild from the first group.
  interleavedNeurons = 0;
}

void NeuronStore::clearComponents() {
  std::memset(words, 0, static_cast<size_t>(neurons) * kComponents * sizeof(uint16_t));
  std::memset(packed, 0, static_cast<size_t>(neurons) * kComponents);
  std::memset(means, 0, static_cast<size_t>(neurons) * kMeanGroups);
  std::memset(fineMeans, 0, static_cast<size_t>(neurons) * kFineGroups);
  wide = 0;
  interleavedNeurons = 0;
}

void NeuronStore::clear() {
  clearComponents();
  fillContexts(1);
  std::fill_n(influenceField, neurons, uint16_t{0x4000});
  std::fill_n(identifier, neurons, uint16_t{0});
  std::fill_n(category, neurons, uint16_t{0});
  committed = 0;
  categoriesChanged();
}

void NeuronStore::updateInterleaved() {
  // The interleaved copy already covers every committed neuron.
  if (interleavedNeurons >= committed) return;
  // Whole groups from the first one not held, the slices of each neuron
  // copied as 8-byte words.
  const int groups = (committed + kGroupNeurons - 1) / kGroupNeurons;
  // Starts at the group that holds the first neuron not yet held, and rewrites that whole group.
  for (int g = interleavedNeurons / kGroupNeurons; g < groups; ++g)
    for (int j = 0; j < kGroupNeurons; ++j) {
      const int n = g * kGroupNeurons + j;
      // The last group may run past the store's neurons.
      if (n >= neurons) break;
      for (int k = 0; k < kComponents; k += kSliceComponents)
        std::memcpy(interleaved + interleavedAt(n, k), packedRow(n) + k, kSliceComponents);
    }
  // The mark ends at the last group copied, at most neurons, so it can lie past committed.
  interleavedNeurons = static_cast<uint16_t>(std::min(groups * kGroupNeurons, neurons));
}

void NeuronStore::categoryChanged(int n) {
  categoriesChanged();
  // Category 0 on a committed neuron makes it the ready one. A nonzero category on the ready
  // neuron moves committed to the next neuron of category 0, or to neurons if there is none.
  // Example: committed 5, category[6] nonzero, category[7] 0 gives committed 7.
  if (category[n] == 0) {
    if (n < committed) setCommitted(n);
  } else if (n == committed) {
    int k = n;
    while (k < neurons && category[k] != 0) ++k;
    setCommitted(k);
  }
}

void NeuronStore::setCommitted(int n) {
  if (n == committed) return;
  // The old ready neuron's components count again, the new one's not.
  if (committed < neurons) {
    wide += wideIn(committed);
    refreshMeans(committed);
  }
  if (n < neurons) wide -= wideIn(n);
  // Moving forward, the old ready neuron becomes committed and is reported changed.
  if (n > committed) changed(committed);
  committed = static_cast<uint16_t>(n);
  categoriesChanged();
}

}  // namespace oculon::engine
