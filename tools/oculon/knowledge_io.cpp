#include "tools/oculon/knowledge_io.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/oculon/cli_errors.h"

namespace oculon::cli {

namespace {

uint16_t* words(NeuronRecord& n) { return reinterpret_cast<uint16_t*>(&n); }
const uint16_t* words(const NeuronRecord& n) { return reinterpret_cast<const uint16_t*>(&n); }

uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr size_t kHeaderAt = sizeof(ProjectRecord);
constexpr size_t kRecordsAt = kHeaderAt + sizeof(KnowledgeHeader);

// Moves the neuron pointer to neuron `index` in save-and-restore mode.
void pointAt(uint16_t index) {
  NX_Write(REG_RESET_POINTER, 0);
  for (uint16_t i = 0; i < index; ++i) NX_Read(REG_CATEGORY);
}

}  // namespace

Knowledge loadKnowledge(const std::string& path) {
  // Knowledge files have no signature and loading takes any file, so a file
  // that is not what the library writes is refused before anything is
  // loaded, with the library's reason.
  if (NX_CheckBRN(path.c_str(), nullptr) < 0) throw BadInput(NX_LastFileError());
  NX_Init();
  const uint16_t count = NX_LoadBRN(path.c_str());
  // A file that changed since the check.
  if (*NX_LastFileError() != '\0') throw BadInput(NX_LastFileError());
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() != KNOWLEDGE_FILE_BYTES) throw BadInput::in(path, "changed while it was read");

  Knowledge k;
  k.project.emplace();
  NX_ReadProject(reinterpret_cast<uint8_t*>(&*k.project));
  k.projectRegisters = {{k.project->minField, k.project->maxField, k.project->globalContext,
                         k.project->status}};
  // The loading puts register 28's word to no use, so it is taken from the
  // file itself.
  KnowledgeHeader h{};
  uint16_t* header = &h.auxStatus;
  for (size_t i = 0; i < 7; ++i) header[i] = le16(bytes, kHeaderAt + 2 * i);
  k.header = h;
  k.neurons.resize(count);
  for (uint16_t i = 0; i < count; ++i) NX_ReadNeuron(i, words(k.neurons[i]));
  if (count < OCULON_NEURONS) {
    NeuronRecord n{};
    NX_ReadNeuron(count, words(n));
    // Loading gives the free neuron an identifier; the file's own word says
    // whether it had one.
    n.identifier = le16(bytes, kRecordsAt + count * sizeof(NeuronRecord) + offsetof(NeuronRecord, identifier));
    k.freeNeuron = n;
  }
  return k;
}

void installKnowledge(const Knowledge& k) {
  NX_Init();
  if (k.project)
    NX_WriteProject(reinterpret_cast<const uint8_t*>(&*k.project));
  else
    NX_InitProject();
  for (size_t i = 0; i < k.neurons.size(); ++i) NX_WriteNeuron(static_cast<uint16_t>(i), words(k.neurons[i]));
  if (k.freeNeuron) {
    const auto index = static_cast<uint16_t>(k.neurons.size());
    NeuronRecord n = *k.freeNeuron;
    n.category = 0;
    if (n.identifier != 0) {
      NX_WriteNeuron(index, words(n));
    } else {
      // A neuron never written keeps identifier 0: its fields are written
      // one by one, without the category write that would number it.
      NX_Write(REG_STATUS, STATUS_SAVE_RESTORE);
      pointAt(index);
      NX_Write(REG_NEURON_CONTEXT, n.context);
      for (uint16_t c : n.components) NX_Write(REG_COMPONENT, c);
      NX_Write(REG_INFLUENCE_FIELD, n.influenceField);
      NX_Write(REG_STATUS, 0);
    }
  }
  if (k.header) {
    const KnowledgeHeader& h = *k.header;
    const uint16_t region[6] = {h.roiLeft, h.roiTop, h.roiWidth, h.roiHeight, h.blockWidth, h.blockHeight};
    for (uint16_t i = 0; i < 6; ++i) NX_Write(static_cast<uint16_t>(REG_ROI_LEFT + i), region[i]);
  }
  if (k.projectRegisters) {
    const auto& r = *k.projectRegisters;
    NX_Write(REG_MIN_INFLUENCE_FIELD, r[0]);
    NX_Write(REG_MAX_INFLUENCE_FIELD, r[1]);
    NX_Write(REG_GLOBAL_CONTEXT, r[2]);
    NX_Write(REG_STATUS, r[3]);
  }
  // Last: the saving takes register 28 as it finds it.
  if (k.header) NX_Write(REG_AUX_STATUS, k.header->auxStatus);
}

void saveKnowledge(const std::string& path) {
  NX_SaveBRN(path.c_str());
  if (*NX_LastFileError() != '\0') throw CannotWrite(NX_LastFileError());
}

}  // namespace oculon::cli
