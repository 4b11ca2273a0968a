// Knowledge files in memory: the project record, the 14-byte header and
// one 520-byte record per neuron of the capacity, all little-endian.
#include <algorithm>

#include "reference_library.h"

namespace oculon::reference {

namespace {

void appendWord(std::vector<uint8_t>& bytes, uint16_t word) {
  bytes.push_back(static_cast<uint8_t>(word & 0xFF));
  bytes.push_back(static_cast<uint8_t>(word >> 8));
}

uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

SavedKnowledge ReferenceLibrary::NX_SaveBRN() {
  std::array<uint16_t, layout::kKnowledgeHeaderWords> header{};
  header[0] = chip_.read(REG_AUX_STATUS);
  chip_.write(REG_AUX_STATUS, 0);

  setProjectWord(layout::kProjectMinFieldOffset, chip_.read(REG_MIN_INFLUENCE_FIELD));
  setProjectWord(layout::kProjectMaxFieldOffset, chip_.read(REG_MAX_INFLUENCE_FIELD));
  setProjectWord(layout::kProjectGlobalContextOffset, chip_.read(REG_GLOBAL_CONTEXT));
  setProjectWord(layout::kProjectStatusOffset, chip_.read(REG_STATUS));

  for (uint16_t w = 1; w <= 6; ++w)
    header[w] = chip_.read(static_cast<uint16_t>(REG_ROI_LEFT + w - 1));

  const uint16_t capacity = chip_.capacity();
  std::vector<uint16_t> records(size_t{capacity} * layout::kNeuronRecordWords, 0);

  chip_.write(REG_STATUS, STATUS_SAVE_RESTORE);
  chip_.write(REG_RESET_POINTER, 0);
  uint16_t i = 0;
  while (i < capacity) {
    uint16_t* record = records.data() + size_t{i} * layout::kNeuronRecordWords;
    readPointerNeuron(record);
    if (record[layout::kNeuronCategoryWord] == 0) break;
    ++i;
  }
  chip_.write(REG_STATUS, 0);
  chip_.write(REG_AUX_STATUS, header[0]);

  SavedKnowledge saved;
  saved.result = i;
  saved.bytes.assign(project_.begin(), project_.end());
  for (uint16_t word : header) appendWord(saved.bytes, word);
  for (uint16_t word : records) appendWord(saved.bytes, word);
  return saved;
}

uint16_t ReferenceLibrary::NX_LoadBRN(std::span<const uint8_t> file) {
  const uint16_t capacity = chip_.capacity();

  // The reads of the three parts, each taking what the file still holds.
  size_t position = 0;
  const auto held = [&](size_t wanted) {
    const size_t available = file.size() > position ? file.size() - position : 0;
    return std::min(wanted, available);
  };
  const size_t projectHeld = held(layout::kProjectRecordBytes);
  for (size_t b = 0; b < projectHeld; ++b) project_[b] = file[position + b];
  position += projectHeld;

  std::vector<uint8_t> header(layout::kKnowledgeHeaderBytes, 0);
  const size_t headerHeld = held(layout::kKnowledgeHeaderBytes);
  for (size_t b = 0; b < headerHeld; ++b) header[b] = file[position + b];
  position += headerHeld;

  std::vector<uint8_t> records(size_t{capacity} * layout::kNeuronRecordBytes, 0);
  const size_t recordsHeld = held(records.size());
  for (size_t b = 0; b < recordsHeld; ++b) records[b] = file[position + b];

  const uint16_t aux = chip_.read(REG_AUX_STATUS);
  chip_.write(REG_AUX_STATUS, 0);
  for (uint16_t w = 1; w <= 6; ++w)
    if (headerHeld >= 2 * (size_t{w} + 1))
      chip_.write(static_cast<uint16_t>(REG_ROI_LEFT + w - 1), wordAt(header, 2 * size_t{w}));
  chip_.write(REG_COMMITTED, 0);

  chip_.write(REG_STATUS, STATUS_SAVE_RESTORE);
  chip_.write(REG_RESET_POINTER, 0);
  uint16_t i = 0;
  while (i < capacity) {
    const size_t base = size_t{i} * layout::kNeuronRecordBytes;
    const auto word = [&](size_t w) { return wordAt(records, base + 2 * w); };
    chip_.write(REG_NEURON_CONTEXT, word(layout::kNeuronContextWord));
    for (int k = 0; k < kComponentCount; ++k)
      chip_.write(REG_COMPONENT, word(layout::kNeuronFirstComponentWord + k));
    chip_.write(REG_INFLUENCE_FIELD, word(layout::kNeuronFieldWord));
    chip_.write(REG_NEURON_ID, word(layout::kNeuronIdentifierWord));
    const uint16_t category = word(layout::kNeuronCategoryWord);
    chip_.write(REG_CATEGORY, category);
    if (category == 0) break;
    ++i;
  }
  chip_.write(REG_STATUS, 0);

  const auto applyIfSet = [this](uint16_t reg, size_t offset) {
    const uint16_t value = projectWord(offset);
    if (value != 0) chip_.write(reg, value);
  };
  applyIfSet(REG_MIN_INFLUENCE_FIELD, layout::kProjectMinFieldOffset);
  applyIfSet(REG_MAX_INFLUENCE_FIELD, layout::kProjectMaxFieldOffset);
  applyIfSet(REG_GLOBAL_CONTEXT, layout::kProjectGlobalContextOffset);
  applyIfSet(REG_STATUS, layout::kProjectStatusOffset);

  chip_.write(REG_AUX_STATUS, aux);
  return i;
}

}  // namespace oculon::reference
