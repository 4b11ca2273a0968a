// A slow, literal model of the neuron chip: 2048 neurons of 256 components
// driven through numbered 16-bit registers, or a chain of 1 to 31 such chips
// that answers as one network of 2048 x chips neurons.  It is written from
// the rules of the register table, recognition and learning alone, step by
// step and without any shortcut, so that it can serve as an independent
// judge of the library's engine.  It shares no code or data structure with
// it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oculon::reference {

inline constexpr int kChipNeurons = 2048;
inline constexpr int kMostChips = 31;
inline constexpr int kComponentCount = 256;

inline constexpr uint16_t kNone = 0xFFFF;

inline constexpr uint16_t STATUS_UNCERTAIN = 0x0004;
inline constexpr uint16_t STATUS_IDENTIFIED = 0x0008;
inline constexpr uint16_t STATUS_SAVE_RESTORE = 0x0010;
inline constexpr uint16_t STATUS_KNN = 0x0020;
inline constexpr uint16_t CATEGORY_DEGENERATE = 0x8000;
inline constexpr uint16_t CONTEXT_MAX_NORM = 0x0080;

enum Register : uint16_t {
  REG_NEURON_CONTEXT = 0,
  REG_COMPONENT = 1,
  REG_LAST_COMPONENT = 2,
  REG_DISTANCE = 3,
  REG_CATEGORY = 4,
  REG_INFLUENCE_FIELD = 5,
  REG_MIN_INFLUENCE_FIELD = 6,
  REG_MAX_INFLUENCE_FIELD = 7,
  REG_FILL_COMPONENT = 8,
  REG_FILL_CATEGORY = 9,
  REG_NEURON_ID = 10,
  REG_GLOBAL_CONTEXT = 11,
  REG_RESET_POINTER = 12,
  REG_STATUS = 13,
  REG_COMMITTED = 15,
  REG_ROI_LEFT = 17,
  REG_ROI_TOP = 18,
  REG_ROI_WIDTH = 19,
  REG_ROI_HEIGHT = 20,
  REG_BLOCK_WIDTH = 21,
  REG_BLOCK_HEIGHT = 22,
  REG_AUX_STATUS = 28,
  REG_LAST_DISTANCE = 29,
  REG_LAST_CATEGORY = 30,
  REG_ROI_DEFAULTS = 31,
  REG_IDENTITY = 64,
};

// One neuron's fields, as the views for tests give them.
struct Neuron {
  uint16_t context = 0;
  std::array<uint16_t, kComponentCount> components{};
  uint16_t influenceField = 0;
  uint16_t identifier = 0;
  uint16_t category = 0;
};

struct FiringEntry {
  uint16_t distance = 0;
  uint16_t category = 0;
  uint16_t identifier = 0;
};

// Starts in the state of a freshly loaded library (or a freshly made
// engine): every value 0 and the engine not present, so that writes are
// ignored until enable().  Everything a single chip does with 2048 neurons
// the chain does with all of its neurons: broadcasts, fills, the firing
// list, the ready neuron, the committed count, identifiers and the neuron
// pointer run over the whole chain.
class ReferenceChip {
 public:
  // chips: 1 to 31.
  explicit ReferenceChip(uint16_t chips = 1);

  // The two bus operations.
  uint16_t read(uint16_t reg);
  int32_t write(uint16_t reg, uint16_t value);

  // Engine-present flag := 1.
  void enable();
  // Reset and region defaults; the neuron count, or 0 (and no change) when
  // not present.
  uint16_t initialise();

  // Broadcasts up to 256 values and reads out the best match into
  // registers 29 and 30; returns the best match's category word.
  uint16_t recogniseVector(const uint16_t* values, uint16_t count);

  uint16_t chips() const { return chips_; }
  // 2048 x chips: what a single chip answers as 2048.
  int neuronCount() const { return neuronCount_; }
  bool present() const { return enginePresent_ == 1; }
  uint16_t capacity() const { return capacity_; }
  void setCapacity(uint16_t capacity) { capacity_ = capacity; }

  // Views for tests of the model itself.
  Neuron neuron(int n) const;
  uint16_t category(int n) const { return categories_[n]; }
  uint16_t fired(int n) const { return fired_[n]; }
  uint16_t context(int n) const { return contexts_[n]; }
  uint16_t component(int n, int k) const { return components_[componentAt(n, k)]; }
  uint16_t neuronPointer() const { return neuronPointer_; }
  uint16_t componentIndex() const { return componentIndex_; }
  uint16_t firingCount() const { return firingCount_; }
  const FiringEntry& firingEntry(int i) const { return firingList_[i]; }
  bool saveRestoreMode() const { return (status_ & STATUS_SAVE_RESTORE) != 0; }

 private:
  // Register table, one helper per row that does more than store a value.
  uint16_t readRegister(uint16_t reg);
  void writeRegister(uint16_t reg, uint16_t value);
  bool pointerNeuronExists() const;
  void advanceComponentIndex();
  void clampNeuronPointer();

  // Whole-store operations.
  void reset();
  void regionDefaults();
  void fillComponent(uint16_t value);
  void fillCategory(uint16_t value);
  int firstFreeNeuron() const;
  uint16_t committedCount() const;
  bool inContext(int n) const { return globalContext_ == 0 || contexts_[n] == globalContext_; }
  // Every change of a category word goes through here.
  void setCategory(int n, uint16_t value);

  // Recognition and learning.
  void broadcastComponent(uint16_t value);
  void accumulateAndStore(uint16_t value);
  void broadcastLastComponent(uint16_t value);
  uint16_t smallestDistance() const;
  uint16_t takeBestMatch();
  void learn(uint16_t category);

  // Components are kept component-major: component k of neuron n at
  // k x neuronCount + n, so that a broadcast, which works on one component
  // index of every neuron, walks one contiguous row.
  size_t componentAt(int n, int k) const { return size_t(k) * size_t(neuronCount_) + size_t(n); }

  uint16_t chips_;
  int neuronCount_;

  // The neuron store, one array per field.
  std::vector<uint16_t> contexts_;
  std::vector<uint16_t> components_;
  std::vector<uint16_t> fields_;
  std::vector<uint16_t> identifiers_;
  std::vector<uint16_t> categories_;
  // The first free neuron is looked up by every pass; it is remembered
  // until a category word changes.  -1: not known.
  mutable int firstFree_ = -1;

  std::vector<uint16_t> fired_;
  std::vector<uint16_t> accumulators_;
  std::vector<FiringEntry> firingList_;
  uint16_t firingCount_ = 0;

  uint16_t componentIndex_ = 0;
  uint16_t neuronPointer_ = 0;
  uint16_t minInfluenceField_ = 0;
  uint16_t maxInfluenceField_ = 0;
  uint16_t globalContext_ = 0;
  uint16_t status_ = 0;
  uint16_t auxStatus_ = 0;
  std::array<uint16_t, 6> regionOfInterest_{};  // registers 17 to 22
  uint16_t lastDistance_ = 0;
  uint16_t lastCategory_ = 0;
  uint16_t lastIdentifier_ = 0;
  uint16_t enginePresent_ = 0;
  uint16_t capacity_ = 0;
};

}  // namespace oculon::reference
