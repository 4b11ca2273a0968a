// Synthetic knowledge files of whole chains.
#include "chain_file.h"

#include <cstdio>

#include "patterns.h"
#include "reference/record_layout.h"

namespace oculon::differential {

namespace layout = reference::layout;

namespace {

// Neurons beside a join of two chips, and the last two of the file.
bool besideAJoin(uint32_t i, uint32_t records) {
  const uint32_t inChip = i % 2048;
  return inChip >= 2046 || (i >= 2048 && inChip <= 1) || i + 2 >= records;
}

// The join neurons share one prototype at distance 0 from the prototype
// vector; their categories either tie (neuron order decides across the
// join) or alternate (the later neuron's smaller category wins).
uint16_t joinCategory(uint32_t i, uint16_t seed) {
  switch ((seed >> 2) % 3) {
    case 0: return 3;
    case 1: return i % 2 == 0 ? 2 : 1;
    default: return i % 2 == 0 ? 0x8003 : 3;  // a degenerate neuron among them
  }
}

}  // namespace

std::vector<uint8_t> chainKnowledgeFile(const std::vector<uint8_t>& head, uint32_t records, uint16_t seed) {
  std::vector<uint8_t> bytes(head);
  bytes.resize(layout::kNeuronRecordsOffset, 0);
  bytes.resize(layout::knowledgeFileBytes(records), 0);

  // The neurons take the context the file's project record selects, so
  // that they are in context once loaded; a few take another one.
  const auto projectWord = [&](size_t offset) { return static_cast<uint16_t>(head[offset] | head[offset + 1] << 8); };
  const uint16_t fileContext =
      head.size() >= layout::kProjectRecordBytes ? projectWord(layout::kProjectGlobalContextOffset) : 0;
  const uint16_t context = fileContext != 0 ? fileContext : 1;

  Scrambler s(seed);
  const unsigned joinPrototype = seed % 4;
  const uint16_t fields[] = {300, 1000, 5000, 0x4000};
  const uint16_t categories[] = {1, 2, 3, 4, 5, 7};
  uint16_t record[layout::kNeuronRecordWords];
  for (uint32_t i = 0; i < records; ++i) {
    if (besideAJoin(i, records)) {
      record[layout::kNeuronContextWord] = context;
      for (unsigned k = 0; k < 256; ++k) record[layout::kNeuronFirstComponentWord + k] = prototype(joinPrototype, k);
      record[layout::kNeuronFieldWord] = 0x4000;
      record[layout::kNeuronCategoryWord] = joinCategory(i, seed);
    } else {
      record[layout::kNeuronContextWord] = s.next() % 16 == 0 ? static_cast<uint16_t>(2) : context;
      const unsigned p = s.next() % 4;
      for (unsigned k = 0; k < 256; ++k) {
        const int noisy = prototype(p, k) + static_cast<int>(s.next() % 7) - 3;
        record[layout::kNeuronFirstComponentWord + k] = static_cast<uint16_t>(noisy < 0     ? 0
                                                                              : noisy > 255 ? 255
                                                                                            : noisy);
      }
      record[layout::kNeuronFieldWord] = fields[s.next() % 4];
      record[layout::kNeuronCategoryWord] = categories[s.next() % 6];
    }
    record[layout::kNeuronIdentifierWord] = static_cast<uint16_t>(s.next());  // loading replaces it
    const size_t base = layout::knowledgeFileBytes(i);
    for (size_t w = 0; w < layout::kNeuronRecordWords; ++w) {
      bytes[base + 2 * w] = static_cast<uint8_t>(record[w] & 0xFF);
      bytes[base + 2 * w + 1] = static_cast<uint8_t>(record[w] >> 8);
    }
  }
  return bytes;
}

std::string describeChainRecords(uint32_t records, uint16_t seed) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%u neuron records from seed %u (near the prototypes; prototype %u with categories of pattern %u "
                "beside every join and at the end)",
                records, seed, seed % 4, (seed >> 2) % 3);
  return text;
}

}  // namespace oculon::differential
