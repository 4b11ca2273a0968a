// The register table: what every read and write does in normal and in
// save-and-restore mode, the reset values and the whole-store fills.
#include <stdexcept>

#include "reference_chip.h"

namespace oculon::reference {

// The neuron count is computed as chips times kChipNeurons. Every per-neuron array is sized from
// it, and the component store is n * kComponentCount, one row per component index. reset() is not
// called here; the store gets its working values only from initialise().
ReferenceChip::ReferenceChip(uint16_t chips) : chips_(chips), neuronCount_(kChipNeurons * int{chips}) {
  if (chips < 1 || chips > kMostChips) throw std::invalid_argument("a chain holds 1 to 31 chips");
  const auto n = static_cast<size_t>(neuronCount_);
  contexts_.assign(n, 0);
  components_.assign(n * kComponentCount, 0);
  fields_.assign(n, 0);
  identifiers_.assign(n, 0);
  categories_.assign(n, 0);
  fired_.assign(n, 0);
  accumulators_.assign(n, 0);
  firingList_.assign(n, FiringEntry{});
}

// This gathers one neuron from the parallel arrays. Its components come through componentAt
// because they are kept row by row.
Neuron ReferenceChip::neuron(int n) const {
  Neuron view;
  view.context = contexts_[n];
  for (int k = 0; k < kComponentCount; ++k) view.components[k] = components_[componentAt(n, k)];
  view.influenceField = fields_[n];
  view.identifier = identifiers_[n];
  view.category = categories_[n];
  return view;
}

// A read can step the neuron pointer, as a save-and-restore category read does, so it is clamped
// afterwards.
uint16_t ReferenceChip::read(uint16_t reg) {
  const uint16_t value = readRegister(reg);
  clampNeuronPointer();
  return value;
}

// Writes answer the neuron count where a single chip answers 2048, also
// before the engine is present: the count is fixed when the engine is made.
int32_t ReferenceChip::write(uint16_t reg, uint16_t value) {
  // Before enable() nothing changes, but the caller still gets the neuron count.
  if (enginePresent_ != 1) {
    clampNeuronPointer();
    return neuronCount_;
  }
  writeRegister(reg, value);
  // Resetting the pointer answers 0 rather than the count.
  if (reg == REG_RESET_POINTER) return 0;
  clampNeuronPointer();
  return neuronCount_;
}

// The pointer may rest one past the last neuron but not beyond it. With 2048 neurons, category
// reads that keep stepping stop at 2048, where pointerNeuronExists is false.
void ReferenceChip::clampNeuronPointer() {
  if (neuronPointer_ > neuronCount_) neuronPointer_ = static_cast<uint16_t>(neuronCount_);
}

void ReferenceChip::enable() { enginePresent_ = 1; }

// Before enable() this answers 0. Otherwise it does a full reset plus the region defaults, which
// reset alone leaves untouched, and answers the count.
uint16_t ReferenceChip::initialise() {
  if (enginePresent_ != 1) return 0;
  reset();
  regionDefaults();
  return static_cast<uint16_t>(neuronCount_);
}

bool ReferenceChip::pointerNeuronExists() const { return neuronPointer_ < neuronCount_; }

void ReferenceChip::advanceComponentIndex() {
  // Wraps 255 to 0, so each vector has 256 components.
  componentIndex_ = componentIndex_ == 255 ? 0 : static_cast<uint16_t>(componentIndex_ + 1);
}

uint16_t ReferenceChip::readRegister(uint16_t reg) {
  const bool saveRestore = (status_ & STATUS_SAVE_RESTORE) != 0;
  switch (reg) {
    case REG_NEURON_CONTEXT:
      // Neuron registers read kNone in normal mode and read the pointer neuron in save-and-restore
      // mode.
      if (!saveRestore) return kNone;
      return pointerNeuronExists() ? contexts_[neuronPointer_] : kNone;

    case REG_COMPONENT: {
      if (!saveRestore) return kNone;
      // Past the last neuron the read touches no neuron but still steps.
      const uint16_t value = pointerNeuronExists() ? components_[componentAt(neuronPointer_, componentIndex_)] : kNone;
      advanceComponentIndex();
      return value;
    }

    case REG_LAST_COMPONENT: return kNone;

    case REG_DISTANCE:
      if (saveRestore) return kNone;
      // This peeks at the nearest firing distance without consuming the entry.
      return smallestDistance();

    case REG_CATEGORY: {
      // In normal mode each category read consumes the best entry, so repeated reads walk the
      // firing list nearest first.
      if (!saveRestore) return takeBestMatch();
      // In save-and-restore mode the category read closes a neuron record: the component index
      // returns to 0 and the pointer moves on. The category therefore has to be the last word
      // read.
      const uint16_t value = pointerNeuronExists() ? categories_[neuronPointer_] : kNone;
      componentIndex_ = 0;
      neuronPointer_ = static_cast<uint16_t>(neuronPointer_ + 1);
      return value;
    }

    case REG_INFLUENCE_FIELD:
      if (!saveRestore) return kNone;
      return pointerNeuronExists() ? fields_[neuronPointer_] : kNone;

    case REG_MIN_INFLUENCE_FIELD: return minInfluenceField_;
    case REG_MAX_INFLUENCE_FIELD: return maxInfluenceField_;

    case REG_FILL_COMPONENT:
    case REG_FILL_CATEGORY: return kNone;

    case REG_NEURON_ID:
      // In normal mode this answers the identifier of the entry taken last.
      if (!saveRestore) return lastIdentifier_;
      return pointerNeuronExists() ? identifiers_[neuronPointer_] : kNone;

    case REG_GLOBAL_CONTEXT: return globalContext_;
    case REG_RESET_POINTER: return kNone;
    case REG_STATUS: return status_;
    case REG_COMMITTED: return committedCount();

    case REG_ROI_LEFT:
    case REG_ROI_TOP:
    case REG_ROI_WIDTH:
    case REG_ROI_HEIGHT:
    case REG_BLOCK_WIDTH:
    case REG_BLOCK_HEIGHT: return regionOfInterest_[reg - REG_ROI_LEFT];

    case REG_AUX_STATUS: return auxStatus_;
    case REG_LAST_DISTANCE: return lastDistance_;
    case REG_LAST_CATEGORY: return lastCategory_;
    case REG_ROI_DEFAULTS: return kNone;

    default:  // 14, 16, 23 to 27, 32 and above, 64 included
      return kNone;
  }
}

void ReferenceChip::writeRegister(uint16_t reg, uint16_t value) {
  const bool saveRestore = (status_ & STATUS_SAVE_RESTORE) != 0;
  switch (reg) {
    case REG_NEURON_CONTEXT:
      if (saveRestore && pointerNeuronExists()) contexts_[neuronPointer_] = value;
      return;

    case REG_COMPONENT:
      if (!saveRestore) {
        // This broadcasts the component for recognition.
        broadcastComponent(value);
      } else if (pointerNeuronExists()) {
        components_[componentAt(neuronPointer_, componentIndex_)] = value;
        advanceComponentIndex();
      }
      return;

    case REG_LAST_COMPONENT:
      if (!saveRestore) broadcastLastComponent(value);
      return;

    case REG_DISTANCE:
      // Values above 255 give component 0, so 17 stays 17 and 300 becomes 0.
      if (!saveRestore) componentIndex_ = value <= 255 ? value : 0;
      return;

    case REG_CATEGORY:
      if (!saveRestore) {
        learn(value);
      } else if (pointerNeuronExists()) {
        // The identifier always becomes the pointer plus one, whatever was written earlier. For
        // example, a pointer of 0 gives identifier 1; neuron ID writes are ignored.
        identifiers_[neuronPointer_] = static_cast<uint16_t>(neuronPointer_ + 1);
        setCategory(neuronPointer_, value);
        componentIndex_ = 0;
        neuronPointer_ = static_cast<uint16_t>(neuronPointer_ + 1);
      }
      return;

    case REG_INFLUENCE_FIELD:
      if (saveRestore && pointerNeuronExists()) fields_[neuronPointer_] = value;
      return;

    case REG_MIN_INFLUENCE_FIELD: minInfluenceField_ = value; return;
    case REG_MAX_INFLUENCE_FIELD: maxInfluenceField_ = value; return;
    case REG_FILL_COMPONENT: fillComponent(value); return;
    case REG_FILL_CATEGORY: fillCategory(value); return;
    case REG_NEURON_ID: return;
    case REG_GLOBAL_CONTEXT: globalContext_ = value; return;
    case REG_RESET_POINTER:
      neuronPointer_ = 0;
      componentIndex_ = 0;
      return;
    case REG_STATUS: status_ = value; return;
    // Any value written here wipes the store and the learning registers. The region registers and
    // aux status are kept.
    case REG_COMMITTED: reset(); return;

    case REG_ROI_LEFT:
    case REG_ROI_TOP:
    case REG_ROI_WIDTH:
    case REG_ROI_HEIGHT:
    case REG_BLOCK_WIDTH:
    case REG_BLOCK_HEIGHT: regionOfInterest_[reg - REG_ROI_LEFT] = value; return;

    case REG_AUX_STATUS: auxStatus_ = value; return;
    case REG_LAST_DISTANCE:
    case REG_LAST_CATEGORY: return;
    case REG_ROI_DEFAULTS: regionDefaults(); return;

    default: return;
  }
}

void ReferenceChip::reset() {
  componentIndex_ = 0;
  neuronPointer_ = 0;
  maxInfluenceField_ = 0x4000;
  // The learning registers return to their defaults: minimum field 2, largest field 0x4000, status
  // 0 and global context 1.
  minInfluenceField_ = 2;
  status_ = 0;
  globalContext_ = 1;
  // Every neuron, its components row by row as they are kept.
  for (int k = 0; k < kComponentCount; ++k)
    for (int n = 0; n < neuronCount_; ++n) components_[componentAt(n, k)] = 0;
  for (int n = 0; n < neuronCount_; ++n) {
    contexts_[n] = 1;
    fields_[n] = 0x4000;
    identifiers_[n] = 0;
    setCategory(n, 0);
    fired_[n] = 0;
    // Every neuron is cleared the same way: context 1, field 0x4000, identifier and category 0, no
    // fired flag, and an accumulator of 0xFFFF.
    accumulators_[n] = 0xFFFF;
  }
}

void ReferenceChip::regionDefaults() {
  regionOfInterest_ = {200, 120, 340, 220, 20, 20};
  // This also clears the last distance and last category read-outs.
  lastDistance_ = 0;
  lastCategory_ = 0;
}

// Writes the current component of every neuron and then steps, so 256 writes fill whole vectors.
void ReferenceChip::fillComponent(uint16_t value) {
  for (int n = 0; n < neuronCount_; ++n) components_[componentAt(n, componentIndex_)] = value;
  advanceComponentIndex();
}

void ReferenceChip::fillCategory(uint16_t value) {
  // This can commit every neuron at once or free them all.
  for (int n = 0; n < neuronCount_; ++n) setCategory(n, value);
}

void ReferenceChip::setCategory(int n, uint16_t value) {
  categories_[n] = value;
  // Every category change must go through here so that the cached first free neuron is dropped and
  // rescanned.
  firstFree_ = -1;
}

int ReferenceChip::firstFreeNeuron() const {
  // The first free neuron is the first one with category 0, or the neuron count if there is none.
  // Neurons committed after a free one are not reached.
  if (firstFree_ < 0) {
    int n = 0;
    while (n < neuronCount_ && categories_[n] != 0) ++n;
    firstFree_ = n;
  }
  return firstFree_;
}

// With categories 3, 1, 2, 0 the count is 3.
uint16_t ReferenceChip::committedCount() const { return static_cast<uint16_t>(firstFreeNeuron()); }

}  // namespace oculon::reference
