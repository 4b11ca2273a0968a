// The reference engine (testing/reference) as a judge for the Python tests:
// one engine of the reference holding the neurons given, recognising each
// vector given, and writing what the library's Engine.firing gives: the
// status and every firing neuron as successive reads of the best match take
// it.  It shares nothing with the library or the binding.
//
// Standard input, little-endian 16-bit words unless said:
//   neuron count (32-bit), global context, nearest-neighbour mode (0 or 1),
//   the neurons as 260-word records (context, 256 components, influence
//   field, identifier, category word), vector count (32-bit), the vectors
//   as 256 words each.
// Standard output, for each vector: its status (0 no neuron fired, 1
// identified, 2 uncertain), the number m of neurons taken (32-bit), then m
// times distance, category word, identifier.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "reference/record_layout.h"
#include "reference/reference_library.h"

namespace {

using oculon::reference::kChipNeurons;
using oculon::reference::ReferenceLibrary;
namespace layout = oculon::reference::layout;

bool readWords(uint16_t* words, size_t count) {
  std::vector<uint8_t> bytes(2 * count);
  if (std::fread(bytes.data(), 1, bytes.size(), stdin) != bytes.size()) return false;
  for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return true;
}

bool readCount(uint32_t& count) {
  uint16_t halves[2];
  if (!readWords(halves, 2)) return false;
  count = halves[0] | static_cast<uint32_t>(halves[1]) << 16;
  return true;
}

void writeWord(uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i) & 0xFF), stdout);
}

}  // namespace

int main() {
  uint32_t neurons = 0;
  uint16_t settings[2];
  if (!readCount(neurons) || !readWords(settings, 2)) return 2;
  const auto chips = static_cast<uint16_t>(neurons == 0 ? 1 : (neurons + kChipNeurons - 1) / kChipNeurons);
  if (chips > oculon::reference::kMostChips) return 2;
  ReferenceLibrary engine(chips);
  engine.NX_Init();
  std::vector<uint16_t> record(layout::kNeuronRecordWords);
  for (uint32_t n = 0; n < neurons; ++n) {
    if (!readWords(record.data(), record.size())) return 2;
    engine.NX_WriteNeuron(static_cast<uint16_t>(n), record.data());
  }
  engine.NX_Write(oculon::reference::REG_GLOBAL_CONTEXT, settings[0]);
  engine.NX_Write(oculon::reference::REG_STATUS, settings[1] != 0 ? oculon::reference::STATUS_KNN : 0);
  uint32_t vectors = 0;
  if (!readCount(vectors)) return 2;
  std::vector<uint16_t> vector(256);
  std::vector<uint16_t> taken;
  for (uint32_t v = 0; v < vectors; ++v) {
    if (!readWords(vector.data(), vector.size())) return 2;
    taken.clear();
    uint16_t category = engine.NX_RecoVector(vector.data(), 256);
    const uint16_t status = engine.NX_Read(oculon::reference::REG_STATUS);
    uint16_t distance = engine.NX_Read(oculon::reference::REG_LAST_DISTANCE);
    while (category != oculon::reference::kNone) {
      taken.insert(taken.end(), {distance, category, engine.NX_Read(oculon::reference::REG_NEURON_ID)});
      distance = engine.NX_Read(oculon::reference::REG_DISTANCE);
      category = engine.NX_Read(oculon::reference::REG_CATEGORY);
    }
    writeWord((status & oculon::reference::STATUS_UNCERTAIN)    ? 2
              : (status & oculon::reference::STATUS_IDENTIFIED) ? 1
                                                                : 0,
              2);
    writeWord(static_cast<uint32_t>(taken.size() / 3), 4);
    for (uint16_t word : taken) writeWord(word, 2);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
