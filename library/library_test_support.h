// Helpers for the entry-point tests: a freshly loaded library per test, a
// scratch folder, and record builders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/global_engine.h"
#include "testing/scratch_files.h"
#include "oculon.h"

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

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

inline NeuronRecord neuron(uint16_t category, uint16_t fill, uint16_t field = 0x4000,
                           uint16_t context = 1) {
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

}  // namespace oculon::library::testing
