// The check that a file has the layout NX_SaveBRN writes, before anything
// is loaded from it.  The loader itself takes any file for knowledge (the
// layout has no signature), so a text file renamed to .brn, an empty file or
// a cut one would replace the network; this check refuses them and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace oculon::library {

// What a file of the layout holds.
struct KnowledgeLayout {
  int chips;    // its store: 2048 neuron records a chip
  int neurons;  // committed neurons, before the first free record
};

// The layout of a network of 1 to `mostChips` chips: the project record,
// the header, then 2048 records a chip, the committed neurons first (each
// with identifier index + 1, or 0 where a category fill committed it), the
// first free one (category 0, identifier 0 or index + 1) ending the
// network, and only zero bytes after it.  Either the layout or why `bytes`
// do not have it, as the end of a sentence that begins with the file's name
// ("is not a knowledge file: it is empty").
struct LayoutCheck {
  std::optional<KnowledgeLayout> layout;
  std::string problem;
};
LayoutCheck checkKnowledgeLayout(std::span<const uint8_t> bytes, int mostChips);

// Why a file of `size` bytes cannot be a knowledge file of 1 to `mostChips`
// chips; nothing when its length fits.
std::optional<std::string> knowledgeLengthProblem(size_t size, int mostChips);

// The same for a store of exactly `capacity` records (any number, for tests
// and the fuzzer).
LayoutCheck checkKnowledgeRecords(std::span<const uint8_t> bytes, int capacity);

}  // namespace oculon::library
