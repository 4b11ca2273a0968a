// Helpers for the entry-point tests: a freshly loaded library per test, a
// scratch folder, and record builders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/current_engine.h"
#include "oculon.h"
#include "testing/scratch_files.h"

namespace oculon::library::testing {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetToLoadState();
    NX_Init();
  }
};

using oculon::testing::readBytes;
using oculon::testing::ScratchFolder;
using oculon::testing::writeBytes;

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

inline NeuronRecord neuron(uint16_t category, uint16_t fill, uint16_t field = 0x4000, uint16_t context = 1) {
  NeuronRecord r{};
  r.context = context;
  for (auto& c : r.components) c = fill;
  r.influenceField = field;
  r.category = category;
  return r;
}
inline uint16_t* words(NeuronRecord& r) { return reinterpret_cast<uint16_t*>(&r); }

inline std::vector<VectorRecord> vectors(std::initializer_list<uint16_t> fills) {
  std::vector<VectorRecord> out;
  for (uint16_t f : fills) {
    VectorRecord v{};
    for (auto& c : v.components) c = f;
    out.push_back(v);
  }
  return out;
}
inline uint16_t* words(std::vector<VectorRecord>& v) { return reinterpret_cast<uint16_t*>(v.data()); }

// Everything a caller can learn of the engine's state, gathered through the
// entry points (which changes it): the registers, the rest of the firing
// list, the fired flags and accumulators as learning and a one-component
// vector in nearest-neighbour mode expose them, the ready neuron's
// components and every neuron.
inline std::vector<uint16_t> observeEngine() {
  std::vector<uint16_t> seen;
  for (uint16_t reg : {3, 6, 7, 10, 11, 13, 15, 17, 18, 19, 20, 21, 22, 28, 29, 30}) seen.push_back(NX_Read(reg));
  auto restOfList = [&] {
    for (int i = 0; i <= OCULON_NEURONS; ++i) {
      seen.push_back(NX_Read(REG_DISTANCE));
      seen.push_back(NX_Read(REG_CATEGORY));
      seen.push_back(NX_Read(REG_NEURON_ID));
      if (seen.back() == OCULON_NONE && seen[seen.size() - 2] == OCULON_NONE) break;
    }
  };
  restOfList();
  // Learning shrinks the fired neurons to their accumulators and commits
  // the ready neuron, which holds the last vector, with the smallest one.
  NX_Write(REG_STATUS, 0);
  NX_Write(REG_CATEGORY, 0);
  NX_Write(REG_CATEGORY, 0x7777);
  const int committed = NX_Read(REG_COMMITTED);
  for (int n = 0; n < std::min(committed + 1, static_cast<int>(OCULON_NEURONS)); ++n) {
    NeuronRecord r{};
    NX_ReadNeuron(static_cast<uint16_t>(n), words(r));
    const uint16_t* w = words(r);
    seen.insert(seen.end(), w, w + sizeof r / 2);
  }
  // A one-component vector adds to the accumulators left behind; in
  // nearest-neighbour mode every neuron in context lists its sum.
  NX_Write(REG_STATUS, STATUS_KNN);
  const uint16_t zero = 0;
  seen.push_back(NX_RecoVector(&zero, 1));
  restOfList();
  return seen;
}

}  // namespace oculon::library::testing
