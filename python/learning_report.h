// What the network made of a batch of training views after supervised
// learning: the passes it took, its degenerate neurons, the views it still
// cannot recognise or answers wrongly, and identical views taught with
// different categories.  Plain C++ over the library; the caller holds the
// engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oculon.h"

namespace oculon::python {

struct TrainingCheck {
  std::vector<int64_t> unknown;  // rows no neuron fires for
  std::vector<int64_t> wrong;    // rows whose best match has another category
};

struct Conflicts {
  int views = 0;  // distinct views taught with more than one category
  int rows = 0;   // the rows of those views
};

// Supervised learning of `count` records, one pass at a time (the same
// register sequence as NX_LearnVectors' repeated passes) so that the
// passes can be counted; with `onePass`, a single pass.  Returns the
// passes made, the last of which committed nothing unless `onePass`.
int learnCountingPasses(VectorRecord* records, uint16_t count, LearnSettings& settings, bool onePass);

// Neurons whose category word carries CATEGORY_DEGENERATE.
int degenerateNeurons();

// Recognises every record in radial-basis mode, the status word put back
// afterwards; taught(i) is row i's category (0: not checked).  Overwrites
// the records' result words.
template <typename Taught>
TrainingCheck checkTraining(VectorRecord* records, uint16_t count, Taught taught);

// Identical records (all 256 components) taught with different categories.
template <typename Taught>
Conflicts conflictingViews(const VectorRecord* records, uint16_t count, Taught taught);

// Recognises the records in radial-basis mode with one match each.
void recogniseInRadialBasisMode(VectorRecord* records, uint16_t count);

// Row indices ordered so that identical records are adjacent.
std::vector<uint16_t> rowsByContent(const VectorRecord* records, uint16_t count);
bool sameView(const VectorRecord& a, const VectorRecord& b);

template <typename Taught>
TrainingCheck checkTraining(VectorRecord* records, uint16_t count, Taught taught) {
  recogniseInRadialBasisMode(records, count);
  TrainingCheck check;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t category = taught(i);
    if (category == 0) continue;  // taught only to shrink fields
    if (records[i].status == 0) check.unknown.push_back(i);
    else if ((records[i].categories[0] & CATEGORY_MASK) != (category & CATEGORY_MASK)) check.wrong.push_back(i);
  }
  return check;
}

template <typename Taught>
Conflicts conflictingViews(const VectorRecord* records, uint16_t count, Taught taught) {
  const std::vector<uint16_t> order = rowsByContent(records, count);
  Conflicts conflicts;
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    bool differ = false;
    while (end < order.size() && sameView(records[order[start]], records[order[end]])) {
      differ = differ || taught(order[end]) != taught(order[start]);
      ++end;
    }
    if (differ) {
      ++conflicts.views;
      conflicts.rows += static_cast<int>(end - start);
    }
    start = end;
  }
  return conflicts;
}

}  // namespace oculon::python
