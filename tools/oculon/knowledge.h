// A knowledge file's content as the oculon tool carries it between the
// library and CSV text: everything a file that NX_SaveBRN writes holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oculon.h"

namespace oculon::cli {

constexpr uint16_t kMostChips = OCULON_MAX_CHIPS;

// The fewest chips whose 2048 neurons each hold `records` (at least 1); may
// be more than kMostChips.
inline size_t chipsToHold(size_t records) {
  return records <= OCULON_NEURONS ? 1 : (records + OCULON_NEURONS - 1) / OCULON_NEURONS;
}

inline std::string chipsText(size_t chips) { return std::to_string(chips) + (chips == 1 ? " chip" : " chips"); }

struct Knowledge {
  // The chips of the network's store: a knowledge file's, or the #chips
  // row's of CSV text; 0 when the text does not say.
  uint16_t chips = 0;
  // The project record; nothing gives the library's new project
  // (NX_InitProject).
  std::optional<ProjectRecord> project;
  // Registers 6, 7, 11 and 13 (minimum and maximum influence field, global
  // context, status) to set before saving; nothing keeps the values NX_Init
  // gives.  NX_SaveBRN copies them into the project record.
  std::optional<std::array<uint16_t, 4>> projectRegisters;
  // Register 28 when saved and registers 17 to 22; nothing keeps NX_Init's.
  std::optional<KnowledgeHeader> header;
  // The committed neurons in store order (identifiers are index + 1), at
  // most 2048 a chip.
  std::vector<NeuronRecord> neurons;
  // The record after the last neuron: the ready neuron's context,
  // components and field, and its identifier (0 until it was first written).
  std::optional<NeuronRecord> freeNeuron;

  // The records of the store the network fills: its neurons and the free
  // one.
  size_t records() const { return neurons.size() + (freeNeuron ? 1 : 0); }
};

// A name field of the project record without its padding of spaces.
std::string nameText(const char (&field)[20]);

// Category word without the degenerate bit.
inline uint16_t categoryOf(const NeuronRecord& n) { return static_cast<uint16_t>(n.category & ~CATEGORY_DEGENERATE); }

}  // namespace oculon::cli
