// A slow, literal model of the neuron chip: 2048 neurons of 256 components
// driven through numbered 16-bit registers.  It is written from the rules
// of the register table, recognition and learning alone, step by step and
// without any shortcut, so that it can serve as an independent judge of the
// library's engine.  It shares no code or data structure with it.
#pragma once

#include <array>
#include <cstdint>

namespace oculon::reference {

inline constexpr int kNeuronCount = 2048;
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

// Starts in the state of a freshly loaded library: every value 0 and the
// engine not present, so that writes are ignored until enable().
class ReferenceChip {
 public:
  // The two bus operations.
  uint16_t read(uint16_t reg);
  int32_t write(uint16_t reg, uint16_t value);

  // Engine-present flag := 1.
  void enable();
  // Reset and region defaults; 2048, or 0 (and no change) when not present.
  uint16_t initialise();

  // Broadcasts up to 256 values and reads out the best match into
  // registers 29 and 30; returns the best match's category word.
  uint16_t recogniseVector(const uint16_t* values, uint16_t count);

  bool present() const { return enginePresent_ == 1; }
  uint16_t capacity() const { return capacity_; }
  void setCapacity(uint16_t capacity) { capacity_ = capacity; }

  // Views for tests of the model itself.
  const Neuron& neuron(int n) const { return neurons_[n]; }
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

  // Whole-store operations.
  void reset();
  void regionDefaults();
  void fillComponent(uint16_t value);
  void fillCategory(uint16_t value);
  int firstFreeNeuron() const;
  uint16_t committedCount() const;
  bool inContext(int n) const { return globalContext_ == 0 || neurons_[n].context == globalContext_; }

  // Recognition and learning.
  void broadcastComponent(uint16_t value);
  void accumulateAndStore(uint16_t value);
  void broadcastLastComponent(uint16_t value);
  uint16_t smallestDistance() const;
  uint16_t takeBestMatch();
  void learn(uint16_t category);

  std::array<Neuron, kNeuronCount> neurons_{};
  std::array<uint16_t, kNeuronCount> fired_{};
  std::array<uint16_t, kNeuronCount> accumulators_{};
  std::array<FiringEntry, kNeuronCount> firingList_{};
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
