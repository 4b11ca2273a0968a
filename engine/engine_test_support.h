// Helpers shared by the engine's tests: a fresh engine per test and the
// register sequences a caller uses to drive it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine::testing {

using Vector = std::vector<uint16_t>;

inline Vector filled(uint16_t v, size_t n = kComponents) { return Vector(n, v); }

struct NeuronContent {
  uint16_t context = 0;
  std::array<uint16_t, kComponents> components{};
  uint16_t field = 0, identifier = 0, category = 0;
};

// An engine of `chips` chips with storage of its own, in the zero state.
class OwnedEngine {
 public:
  explicit OwnedEngine(int chips)
      : chips_(chips),
        bytes_(Engine::storageBytes(chips)),
        storage_(static_cast<uint8_t*>(std::calloc(1, bytes_ + 64)), &std::free),
        engine_(std::make_unique<Engine>(arrays(), chips)) {}
  Engine& operator*() { return *engine_; }
  // Back to the state of a library just loaded: a new engine, at the same
  // address, over storage zero-filled again.
  void fresh() {
    std::destroy_at(engine_.get());
    std::memset(arrays(), 0, bytes_);
    std::construct_at(engine_.get(), arrays(), chips_);
  }

 private:
  uint8_t* arrays() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage_.get()) + 63) / 64 * 64); }
  int chips_;
  size_t bytes_;
  std::unique_ptr<uint8_t, decltype(&std::free)> storage_;
  std::unique_ptr<Engine> engine_;
};

inline constexpr int kNeurons = kChipNeurons;

class EngineTest : public ::testing::Test {
 protected:
  OwnedEngine owned{1};
  Engine& e = *owned;

  // Back to the state of a library just loaded.
  void fresh() { owned.fresh(); }
  void init() {
    e.enable();
    e.setCapacity(e.initialise());
  }
  // Broadcasts through the registers, the last component through register 2.
  void broadcast(const Vector& v) {
    for (size_t k = 0; k + 1 < v.size(); ++k) e.write(REG_COMPONENT, v[k]);
    e.write(REG_LAST_COMPONENT, v.back());
  }
  void teach(const Vector& v, uint16_t category) {
    broadcast(v);
    e.write(REG_CATEGORY, category);
  }
  uint16_t committed() { return e.read(REG_COMMITTED); }

  // Save-and-restore transfers of one neuron, as a caller makes them.
  void seek(int index) {
    e.write(REG_STATUS, STATUS_SAVE_RESTORE);
    e.write(REG_RESET_POINTER, 0);
    for (int i = 0; i < index; ++i) e.read(REG_CATEGORY);
  }
  NeuronContent readNeuron(int index) {
    const uint16_t status = e.read(REG_STATUS);
    seek(index);
    NeuronContent n;
    n.context = e.read(REG_NEURON_CONTEXT);
    for (auto& c : n.components) c = e.read(REG_COMPONENT);
    n.field = e.read(REG_INFLUENCE_FIELD);
    n.identifier = e.read(REG_NEURON_ID);
    n.category = e.read(REG_CATEGORY);
    e.write(REG_STATUS, status);
    return n;
  }
  void writeNeuron(int index, const Vector& components, uint16_t category, uint16_t field = 0x4000,
                   uint16_t context = 1) {
    const uint16_t status = e.read(REG_STATUS);
    seek(index);
    e.write(REG_NEURON_CONTEXT, context);
    for (size_t k = 0; k < kComponents; ++k) e.write(REG_COMPONENT, k < components.size() ? components[k] : 0);
    e.write(REG_INFLUENCE_FIELD, field);
    e.write(REG_CATEGORY, category);
    e.write(REG_STATUS, status);
  }
};

}  // namespace oculon::engine::testing
