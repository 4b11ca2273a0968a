/*
 * Locates a byte within a knowledge file and finds the first byte at which two saved files differ.
 * The result is recorded as the step's only mismatch, unless the comparison already holds one.
 */
#include "comparison.h"

#include <algorithm>
#include <sstream>

#include "reference/record_layout.h"

namespace oculon::differential {

namespace {

namespace layout = reference::layout;

// Sorts an offset into its region: past the end, project record, a header word counted from the
// header's start, or a neuron record and the word within it. Example: an offset of
// kNeuronRecordsOffset + kNeuronRecordBytes + 4 gives neuron record 1, word 2.
std::string where(const std::vector<uint8_t>& file, size_t offset) {
  std::ostringstream out;
  if (offset >= file.size()) {
    out << "byte " << offset << " (past the end)";
  } else if (offset < layout::kProjectRecordBytes) {
    out << "project record byte " << offset;
  } else if (offset < layout::kNeuronRecordsOffset) {
    out << "header word " << (offset - layout::kKnowledgeHeaderOffset) / 2;
  } else {
    const size_t inRecords = offset - layout::kNeuronRecordsOffset;
    out << "neuron record " << inRecords / layout::kNeuronRecordBytes << " word "
        << inRecords % layout::kNeuronRecordBytes / 2;
  }
  return out.str();
}

}  // namespace

void Comparison::file(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& library) {
  if (failed()) return;
  const size_t common = std::min(reference.size(), library.size());
  for (size_t i = 0; i < common; ++i) {
    if (reference[i] == library[i]) continue;
    mismatch_ = Mismatch{operation_, "saved file, " + where(reference, i) + " (byte " + std::to_string(i) + ")",
                         hex(reference[i]), hex(library[i])};
    return;
  }
  // When every common byte agrees but the files differ in length, the length is the mismatch.
  if (reference.size() != library.size())
    mismatch_ =
        Mismatch{operation_, "saved file length", std::to_string(reference.size()), std::to_string(library.size())};
}

}  // namespace oculon::differential
