#include "tools/oculon/knowledge_io.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <vector>

#include "tools/oculon/cli_errors.h"
#include "tools/oculon/sharded_store.h"

namespace oculon::cli {

namespace {

uint16_t* words(NeuronRecord& n) { return reinterpret_cast<uint16_t*>(&n); }
const uint16_t* words(const NeuronRecord& n) { return reinterpret_cast<const uint16_t*>(&n); }

uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr size_t kHeaderAt = sizeof(ProjectRecord);
constexpr size_t kRecordsAt = kHeaderAt + sizeof(KnowledgeHeader);

// The length of a knowledge file of `chips` chips.
size_t fileBytes(size_t chips) { return kRecordsAt + chips * OCULON_NEURONS * sizeof(NeuronRecord); }

// The chips a file's length gives, for the engine that checks it.  A length
// that no network of 1 to 31 chips has gets the longest chain, whose check
// names the lengths it takes; a file that cannot be read gets one chip,
// whose check says why.
uint16_t chipsByLength(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return 1;
  const auto size = static_cast<size_t>(info.st_size);
  for (uint16_t chips = 1; chips <= kMostChips; ++chips)
    if (size == fileBytes(chips)) return chips;
  return kMostChips;
}

// Moves the neuron pointer to neuron `index` in save-and-restore mode.
void pointAt(uint16_t index) {
  NX_Write(REG_RESET_POINTER, 0);
  for (uint16_t i = 0; i < index; ++i) NX_Read(REG_CATEGORY);
}

}  // namespace

LoadedKnowledge loadKnowledge(const std::string& path) {
  if (isManifestFile(path))
    throw BadInput(path +
                   " is the manifest of a sharded store, which classify takes; give one of the knowledge "
                   "files it lists");
  // Knowledge files have no signature and loading takes any file, so a file
  // that is not what the library writes is refused before anything is
  // loaded, with the library's reason.  The check needs an engine that
  // holds the file's network, which the file's length tells.
  ChipEngine engine(chipsByLength(path));
  uint16_t chips = 0;
  if (NX_CheckBRN(path.c_str(), &chips) < 0) throw BadInput(NX_LastFileError());
  // A file that changed between its length and the check.
  if (chips != engine.chips()) engine = ChipEngine(chips);
  NX_Init();
  const uint16_t count = NX_LoadBRN(path.c_str());
  // A file that changed since the check.
  if (*NX_LastFileError() != '\0') throw BadInput(NX_LastFileError());
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(kRecordsAt);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const bool whole = in && in.seekg(0, std::ios::end) && static_cast<size_t>(in.tellg()) == fileBytes(chips);
  if (!whole) throw BadInput::in(path, "changed while it was read");

  Knowledge k;
  k.chips = chips;
  k.project.emplace();
  NX_ReadProject(reinterpret_cast<uint8_t*>(&*k.project));
  k.projectRegisters = {{k.project->minField, k.project->maxField, k.project->globalContext, k.project->status}};
  // The loading puts register 28's word to no use, so it is taken from the
  // file itself.
  KnowledgeHeader h{};
  uint16_t* header = &h.auxStatus;
  for (size_t i = 0; i < 7; ++i) header[i] = le16(bytes, kHeaderAt + 2 * i);
  k.header = h;
  k.neurons.resize(count);
  for (uint16_t i = 0; i < count; ++i) NX_ReadNeuron(i, words(k.neurons[i]));
  if (count < engine.capacity()) {
    NeuronRecord n{};
    NX_ReadNeuron(count, words(n));
    // Loading gives the free neuron an identifier; the file's own word says
    // whether it had one.
    uint8_t identifier[2] = {};
    in.clear();
    in.seekg(
        static_cast<std::streamoff>(kRecordsAt + count * sizeof(NeuronRecord) + offsetof(NeuronRecord, identifier)));
    in.read(reinterpret_cast<char*>(identifier), 2);
    if (!in) throw BadInput::in(path, "changed while it was read");
    n.identifier = static_cast<uint16_t>(identifier[0] | identifier[1] << 8);
    k.freeNeuron = n;
  }
  return {std::move(engine), std::move(k)};
}

Knowledge readNetwork() {
  Knowledge k;
  k.chips = NX_EngineChips();
  k.project.emplace();
  NX_ReadProject(reinterpret_cast<uint8_t*>(&*k.project));
  k.projectRegisters = {{NX_Read(REG_MIN_INFLUENCE_FIELD), NX_Read(REG_MAX_INFLUENCE_FIELD),
                         NX_Read(REG_GLOBAL_CONTEXT), NX_Read(REG_STATUS)}};
  KnowledgeHeader h{};
  h.auxStatus = NX_Read(REG_AUX_STATUS);
  uint16_t* region = &h.roiLeft;
  for (uint16_t i = 0; i < 6; ++i) region[i] = NX_Read(static_cast<uint16_t>(REG_ROI_LEFT + i));
  k.header = h;
  const uint16_t count = NX_Read(REG_COMMITTED);
  k.neurons.resize(count);
  for (uint16_t i = 0; i < count; ++i) NX_ReadNeuron(i, words(k.neurons[i]));
  // The ready neuron holds the last vector broadcast, and a saved file
  // holds the ready neuron.
  if (count < static_cast<uint32_t>(k.chips) * OCULON_NEURONS) {
    NeuronRecord n{};
    NX_ReadNeuron(count, words(n));
    k.freeNeuron = n;
  }
  return k;
}

void installKnowledge(const Knowledge& k) {
  NX_Init();
  if (k.project) NX_WriteProject(reinterpret_cast<const uint8_t*>(&*k.project));
  else NX_InitProject();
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

ChipEngine moveNetwork(uint16_t chips) {
  Knowledge k = readNetwork();
  ChipEngine to(chips);
  // A full store has no free record.
  if (k.records() > to.capacity()) k.freeNeuron.reset();
  installKnowledge(k);
  return to;
}

void saveKnowledge(const std::string& path) {
  NX_SaveBRN(path.c_str());
  if (*NX_LastFileError() != '\0') throw CannotWrite(NX_LastFileError());
}

}  // namespace oculon::cli
