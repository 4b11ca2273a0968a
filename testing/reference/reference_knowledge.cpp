// Knowledge files in memory: the project record, the 14-byte header and
// one 520-byte record per neuron of the capacity, all little-endian.
#include "reference_library.h"

namespace oculon::reference {

namespace {

// Stores the word low byte first. The vector must already reach offset + 1.
void putWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t word) {
  bytes[offset] = static_cast<uint8_t>(word & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(word >> 8);
}

}  // namespace

// Register 28 goes into header word 0 and is zeroed during the walk, then put back. Neurons are
// read from 0 until one of category 0, which is still written but not counted. For example, with
// two committed neurons records 0 to 2 are filled and the result is 2. The project record and
// header are copied over the start of the buffer last.
SavedKnowledge ReferenceLibrary::NX_SaveBRN() {
  std::array<uint16_t, layout::kKnowledgeHeaderWords> header{};
  header[0] = chip_.read(REG_AUX_STATUS);
  chip_.write(REG_AUX_STATUS, 0);

  setProjectWord(layout::kProjectMinFieldOffset, chip_.read(REG_MIN_INFLUENCE_FIELD));
  setProjectWord(layout::kProjectMaxFieldOffset, chip_.read(REG_MAX_INFLUENCE_FIELD));
  setProjectWord(layout::kProjectGlobalContextOffset, chip_.read(REG_GLOBAL_CONTEXT));
  setProjectWord(layout::kProjectStatusOffset, chip_.read(REG_STATUS));

  // Header words 1 to 6 are registers 17 to 22.
  for (uint16_t w = 1; w <= 6; ++w) header[w] = chip_.read(static_cast<uint16_t>(REG_ROI_LEFT + w - 1));

  // The capacity's zero-filled records, kept in their place in the file.
  const uint16_t capacity = chip_.capacity();
  SavedKnowledge saved;
  saved.bytes.assign(layout::kNeuronRecordsOffset + size_t{capacity} * layout::kNeuronRecordBytes, 0);

  chip_.write(REG_STATUS, STATUS_SAVE_RESTORE);
  chip_.write(REG_RESET_POINTER, 0);
  uint16_t i = 0;
  while (i < capacity) {
    uint16_t record[layout::kNeuronRecordWords] = {};
    readPointerNeuron(record);
    const size_t base = layout::kNeuronRecordsOffset + size_t{i} * layout::kNeuronRecordBytes;
    for (size_t w = 0; w < layout::kNeuronRecordWords; ++w) putWord(saved.bytes, base + 2 * w, record[w]);
    // A category of 0 marks the first free neuron, where the walk ends.
    if (record[layout::kNeuronCategoryWord] == 0) break;
    ++i;
  }
  chip_.write(REG_STATUS, 0);
  chip_.write(REG_AUX_STATUS, header[0]);

  saved.result = i;
  for (size_t b = 0; b < layout::kProjectRecordBytes; ++b) saved.bytes[b] = project_[b];
  for (size_t w = 0; w < header.size(); ++w) putWord(saved.bytes, layout::kKnowledgeHeaderOffset + 2 * w, header[w]);
  return saved;
}

// The size of a file holding a record for every neuron of the chain.
size_t ReferenceLibrary::longestKnowledgeFile() const {
  return layout::knowledgeFileBytes(static_cast<size_t>(chip_.neuronCount()));
}

uint16_t ReferenceLibrary::NX_LoadBRN(std::span<const uint8_t> file) {
  // A file of a larger network, whether or not NX_Init was called.
  if (file.size() > longestKnowledgeFile()) return 0;
  // The capacity is 0 before NX_Init, so no neuron is loaded then.
  const uint16_t capacity = chip_.capacity();

  // The project record takes what the file holds of it.
  for (size_t b = 0; b < layout::kProjectRecordBytes && b < file.size(); ++b) project_[b] = file[b];

  // Bytes beyond the end of the file read as zero, as the zero-filled
  // records they would have been read into.
  const auto fileWord = [&file](size_t offset) {
    const uint16_t low = offset < file.size() ? file[offset] : 0;
    const uint16_t high = offset + 1 < file.size() ? file[offset + 1] : 0;
    return static_cast<uint16_t>(low | high << 8);
  };
  // True when header word w lies wholly inside the file. Region words the file lacks leave their
  // registers as they were.
  const auto headerWordHeld = [&file](size_t w) { return file.size() >= layout::kKnowledgeHeaderOffset + 2 * (w + 1); };

  // Register 28 is held aside and zeroed during loading, then put back. Header word 0 of the file
  // is never applied.
  const uint16_t aux = chip_.read(REG_AUX_STATUS);
  chip_.write(REG_AUX_STATUS, 0);
  for (uint16_t w = 1; w <= 6; ++w)
    if (headerWordHeld(w))
      chip_.write(static_cast<uint16_t>(REG_ROI_LEFT + w - 1), fileWord(layout::kKnowledgeHeaderOffset + 2 * w));
  // The forget comes after the region words, which it keeps, and before any neuron is written. It
  // resets fields, context and status to 2, 16384, 1 and 0.
  chip_.write(REG_COMMITTED, 0);

  chip_.write(REG_STATUS, STATUS_SAVE_RESTORE);
  chip_.write(REG_RESET_POINTER, 0);
  uint16_t i = 0;
  while (i < capacity) {
    const size_t base = layout::kNeuronRecordsOffset + size_t{i} * layout::kNeuronRecordBytes;
    const auto word = [&](size_t w) { return fileWord(base + 2 * w); };
    chip_.write(REG_NEURON_CONTEXT, word(layout::kNeuronContextWord));
    for (int k = 0; k < kComponentCount; ++k) chip_.write(REG_COMPONENT, word(layout::kNeuronFirstComponentWord + k));
    chip_.write(REG_INFLUENCE_FIELD, word(layout::kNeuronFieldWord));
    chip_.write(REG_NEURON_ID, word(layout::kNeuronIdentifierWord));
    const uint16_t category = word(layout::kNeuronCategoryWord);
    chip_.write(REG_CATEGORY, category);
    // A record of category 0 is still written, then loading stops. The neurons loaded before it
    // are counted and returned.
    if (category == 0) break;
    ++i;
  }
  chip_.write(REG_STATUS, 0);

  // A project word of 0 leaves the value set by the forget. Status is applied only after
  // save-restore mode has been left.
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
