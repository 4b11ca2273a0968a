// The application's own check of a knowledge file before it is loaded.
// The library's loader takes any file for knowledge (it has no signature to
// test), so a text file renamed to .brn, an empty file or a cut one would
// replace the network; this check refuses files that do not have the
// layout the library writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "oculon.h"

namespace roadmind {

// The layout for a store of `capacity` neurons: the project record, the
// header, then one record per neuron, the committed neurons first (each
// with identifier index + 1), the first free one (category 0, identifier 0
// or index + 1) ending the network, and only zero bytes after it.  Returns
// why `bytes` do not have it, as the end of a sentence that begins with the
// file's name ("is not a knowledge file: it is empty"); nothing when they
// do.
std::optional<std::string> knowledgeLayoutProblem(std::span<const uint8_t> bytes,
                                                  int capacity = OCULON_NEURONS);

// The same for a file, which may also be one that cannot be read.
std::optional<std::string> knowledgeFileProblem(const std::string& path);

}  // namespace roadmind
