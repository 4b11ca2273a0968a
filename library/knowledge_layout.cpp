/*
 * Judges bytes against the knowledge-file layout and returns either a layout (chips, neurons) or
 * the text of a problem. The length must be the 5174-byte prefix plus whole chips of 2048 records,
 * and no more chips than the engine has. The records must then be committed ones first, each
 * numbered n + 1 or 0, then a free record numbered 0 or n + 1, then only zeros.
 * checkKnowledgeLayout runs the length rule and then the record check, with a capacity derived
 * from the length.
 */
#include "library/knowledge_layout.h"

#include <algorithm>

#include "library/record_layout.h"
#include "oculon.h"

namespace oculon::library {

namespace {

constexpr size_t kRecordsOffset = kProjectRecordBytes + kKnowledgeHeaderBytes;
constexpr size_t kRecordBytes = sizeof(NeuronRecord);
constexpr size_t kChipBytes = OCULON_NEURONS * kRecordBytes;
constexpr size_t kIdentifierAt = offsetof(NeuronRecord, identifier);
constexpr size_t kCategoryAt = offsetof(NeuronRecord, category);

// Reads a little-endian word from two bytes, whatever the processor's byte order.
uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

LayoutCheck refused(const std::string& why) { return {std::nullopt, "is not a knowledge file: " + why}; }

std::string lengthProblem(size_t size, int mostChips) {
  std::string text =
      "it is " + std::to_string(size) + " bytes long, a knowledge file " + std::to_string(kRecordsOffset + kChipBytes);
  // With one chip the expected length is a single number. With more chips the text spells out how
  // lengths are made up.
  if (mostChips > 1)
    text += " (" + std::to_string(kRecordsOffset) + " + " + std::to_string(kChipBytes) + " a chip, up to " +
            std::to_string(mostChips) + " chips)";
  return text;
}

}  // namespace

// The length must be exactly that of `capacity` records. For capacity 2 that is 5174 + 1040 = 6214
// bytes.
LayoutCheck checkKnowledgeRecords(std::span<const uint8_t> bytes, int capacity) {
  const size_t expected = kRecordsOffset + static_cast<size_t>(capacity) * kRecordBytes;
  if (bytes.empty()) return refused("it is empty");
  if (bytes.size() != expected)
    return refused("it is " + std::to_string(bytes.size()) + " bytes long, a knowledge file " +
                   std::to_string(expected));
  const uint8_t* records = bytes.data() + kRecordsOffset;
  int n = 0;  // the committed neurons come first
  for (; n < capacity; ++n) {
    const uint8_t* r = records + n * kRecordBytes;
    // The first record whose category word is 0 ends the network. n is then both the count of
    // neurons and that record's index.
    if (word(r + kCategoryAt) == 0) break;
    const uint16_t number = word(r + kIdentifierAt);
    // 0 is accepted alongside n + 1, since a category fill leaves identifiers 0.
    if (number != n + 1 && number != 0)
      return refused("record " + std::to_string(n) + " does not read as a neuron (its number is " +
                     std::to_string(number) + ", not " + std::to_string(n + 1) + ")");
  }
  // Capacity is rounded up to whole chips: 2 records and 2048 records both count as 1 chip.
  const KnowledgeLayout layout{static_cast<int>((capacity + OCULON_NEURONS - 1) / OCULON_NEURONS), n};
  // With every record committed there is no free record to check and no bytes after it.
  if (n == capacity) return {layout, {}};  // a full store
  const uint16_t freeNumber = word(records + n * kRecordBytes + kIdentifierAt);
  if (freeNumber != 0 && freeNumber != n + 1)
    return refused("record " + std::to_string(n) + ", which ends the network, does not read as a neuron");
  const uint8_t* rest = records + (n + 1) * kRecordBytes;
  const uint8_t* end = bytes.data() + bytes.size();
  // The first nonzero byte past the free record names its record. Byte 33 of record 700 lies 700 ×
  // 520 + 33 bytes from records, which divides to 700.
  const uint8_t* stray = std::find_if(rest, end, [](uint8_t b) { return b != 0; });
  if (stray != end)
    return refused("record " + std::to_string((stray - records) / kRecordBytes) +
                   " lies after the end of the network but is not empty");
  return {layout, {}};
}

std::optional<std::string> knowledgeLengthProblem(size_t size, int mostChips) {
  if (size == 0) return "is not a knowledge file: it is empty";
  // 1070135 bytes leave a remainder of 1 after the 5174-byte prefix and whole chips of 1064960, so
  // that length is refused.
  if (size < kRecordsOffset + kChipBytes || (size - kRecordsOffset) % kChipBytes != 0)
    return "is not a knowledge file: " + lengthProblem(size, mostChips);
  const size_t chips = (size - kRecordsOffset) / kChipBytes;
  // A whole length larger than the engine gives the "holds" text, which the loader tells apart by
  // that first word.
  if (chips > static_cast<size_t>(mostChips))
    return "holds a network of " + std::to_string(chips) + " chips (" + std::to_string(chips * OCULON_NEURONS) +
           " neurons); this engine has " + std::to_string(mostChips) + (mostChips == 1 ? " chip (" : " chips (") +
           std::to_string(mostChips * OCULON_NEURONS) + " neurons)";
  return std::nullopt;
}

LayoutCheck checkKnowledgeLayout(std::span<const uint8_t> bytes, int mostChips) {
  if (auto problem = knowledgeLengthProblem(bytes.size(), mostChips)) return {std::nullopt, *problem};
  // The capacity comes from the length: (1070134 − 5174) / 520 = 2048 records.
  return checkKnowledgeRecords(bytes, static_cast<int>((bytes.size() - kRecordsOffset) / kRecordBytes));
}

}  // namespace oculon::library
