// What oculon learn tells about the network it made: how far learning went
// (passes, neurons against the capacity, degenerate neurons) and what the
// network does with the rows it was taught, recognised again afterwards.
// A full network, or rows still unknown or wrong, is the warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/oculon/data_rows.h"

namespace oculon::cli {

// Identical rows (all 256 components alike) taught with different
// categories: no network can answer all of them as taught.
struct Conflicts {
  size_t views = 0;  // distinct views taught with more than one category
  size_t rows = 0;   // the rows that show them
};

// `fixedCategory` is the category every row was taught, 0 for each row's
// own.
Conflicts findConflicts(const std::vector<DataRow>& rows, uint16_t fixedCategory);

struct Answers {
  size_t unknown = 0;  // no neuron fires
  size_t wrong = 0;    // the best match's category (bit 15 cleared) is not the one taught
};

// Recognises every row in radial-basis mode with the current engine's
// network.  With `compare` false only unknown rows are counted (the rows
// were taught no category of their own).  Changes the status word and the
// firing list.
Answers answerAgain(const std::vector<DataRow>& rows, uint16_t fixedCategory, bool compare);

// Committed neurons of the current engine whose category word has bit 15.
size_t countDegenerate();

struct LearnReport {
  size_t rows = 0;
  std::optional<size_t> passes;     // known when the tool made them (supervised)
  size_t chips = 1;                 // of the chain that holds the network (of every shard together)
  std::optional<size_t> shards;     // the shards of a sharded store
  std::optional<size_t> grownFrom;  // the chips learning started with, when the chain grew
  // The chain could have grown but did not, as passes committed only
  // degenerate neurons; it matters when the network is full.
  bool growthStopped = false;
  size_t neurons = 0;   // committed
  size_t capacity = 0;  // 2048 a chip
  size_t degenerate = 0;
  // Rows stored one a neuron (knn-score): those past the capacity.  When
  // given, it alone says whether the network was too small.
  std::optional<size_t> notStored;
  // Every row stored as a neuron (store): the network is as large as the
  // rows, never too small.
  bool everyRowStored = false;
  std::optional<size_t> unknown;
  std::optional<size_t> wrong;
  std::optional<Conflicts> conflicts;

  bool full() const { return notStored ? *notStored > 0 : !everyRowStored && neurons >= capacity; }
  bool fellShort() const { return full() || unknown.value_or(0) > 0 || wrong.value_or(0) > 0; }

  // Lines of "name: value" for standard output.
  std::string summary() const;
  // One line, without the "oculon: warning: " before it; empty when the
  // network holds and answers every row as taught.
  std::string warning() const;
};

}  // namespace oculon::cli
