// The library's entry points written literally as the register sequences
// they are defined by, over a ReferenceChip.  Records are raw word and byte
// arrays laid out as record_layout.h says.  Knowledge files live in memory:
// saving gives the bytes of the file, loading takes them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "record_layout.h"
#include "reference_chip.h"

namespace oculon::reference {

struct SavedKnowledge {
  uint16_t result = 0;
  std::vector<uint8_t> bytes;  // the whole file as NX_SaveBRN writes it
};

// One engine: a chain of 1 to 31 chips with its project record.
class ReferenceLibrary {
 public:
  explicit ReferenceLibrary(uint16_t chips = 1) : chip_(chips) {}

  // Single registers and single vectors.
  uint16_t NX_Init();
  uint16_t NX_Read(uint16_t reg);
  int32_t NX_Write(uint16_t reg, uint16_t value);
  uint16_t NX_RecoVector(const uint16_t* components, uint16_t count);

  // Batches of 284-word vector records.
  uint16_t NX_LearnVectors(uint16_t* records, uint16_t count, uint16_t* settings);
  uint16_t NX_RecoVectors(uint16_t* records, uint16_t count, uint8_t* summary);

  // 260-word neuron records.
  int32_t NX_ReadNeuron(uint16_t index, uint16_t* record);
  int32_t NX_WriteNeuron(uint16_t index, const uint16_t* record);

  // The 5160-byte project record.
  void NX_InitProject();
  void NX_ReadProject(uint8_t* buffer);
  void NX_WriteProject(const uint8_t* record);

  // Knowledge files, as if the file could always be created or opened.
  // A file shorter than the full layout replaces what it holds; header
  // words it does not hold whole leave their region registers alone.  A
  // file longer than the layout of the engine's neuron count is refused:
  // 0, and nothing changes.
  SavedKnowledge NX_SaveBRN();
  uint16_t NX_LoadBRN(std::span<const uint8_t> file);
  // The length of a knowledge file of every neuron of the chain: the
  // longest file NX_LoadBRN takes.
  size_t longestKnowledgeFile() const;

  ReferenceChip& chip() { return chip_; }

 private:
  void broadcastRecord(const uint16_t* record);
  void learnSupervised(uint16_t* records, uint16_t count, uint16_t a, uint16_t b);
  void learnAutoCategory(uint16_t* records, uint16_t count, uint16_t* settings);
  void learnCategoryTarget(uint16_t* records, uint16_t count, uint16_t a, uint16_t target);
  void learnKnnScore(uint16_t* records, uint16_t count, uint16_t k);
  void readPointerNeuron(uint16_t* record);
  void setProjectWord(size_t offset, uint16_t value);
  uint16_t projectWord(size_t offset) const;

  ReferenceChip chip_;
  std::array<uint8_t, layout::kProjectRecordBytes> project_{};
};

}  // namespace oculon::reference
