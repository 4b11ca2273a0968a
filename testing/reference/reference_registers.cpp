// The register table: what every read and write does in normal and in
// save-and-restore mode, the reset values and the whole-store fills.
#include "reference_chip.h"

namespace oculon::reference {

uint16_t ReferenceChip::read(uint16_t reg) {
  const uint16_t value = readRegister(reg);
  if (neuronPointer_ > kNeuronCount) neuronPointer_ = kNeuronCount;
  return value;
}

int32_t ReferenceChip::write(uint16_t reg, uint16_t value) {
  if (enginePresent_ != 1) {
    if (neuronPointer_ > kNeuronCount) neuronPointer_ = kNeuronCount;
    return 2048;
  }
  writeRegister(reg, value);
  if (reg == REG_RESET_POINTER) return 0;
  if (neuronPointer_ > kNeuronCount) neuronPointer_ = kNeuronCount;
  return 2048;
}

void ReferenceChip::enable() { enginePresent_ = 1; }

uint16_t ReferenceChip::initialise() {
  if (enginePresent_ != 1) return 0;
  reset();
  regionDefaults();
  return 2048;
}

bool ReferenceChip::pointerNeuronExists() const { return neuronPointer_ < kNeuronCount; }

void ReferenceChip::advanceComponentIndex() {
  componentIndex_ = componentIndex_ == 255 ? 0 : static_cast<uint16_t>(componentIndex_ + 1);
}

uint16_t ReferenceChip::readRegister(uint16_t reg) {
  const bool saveRestore = (status_ & STATUS_SAVE_RESTORE) != 0;
  switch (reg) {
    case REG_NEURON_CONTEXT:
      if (!saveRestore) return kNone;
      return pointerNeuronExists() ? neurons_[neuronPointer_].context : kNone;

    case REG_COMPONENT: {
      if (!saveRestore) return kNone;
      // Past the last neuron the read touches no neuron but still steps.
      const uint16_t value =
          pointerNeuronExists() ? neurons_[neuronPointer_].components[componentIndex_] : kNone;
      advanceComponentIndex();
      return value;
    }

    case REG_LAST_COMPONENT:
      return kNone;

    case REG_DISTANCE:
      if (saveRestore) return kNone;
      return smallestDistance();

    case REG_CATEGORY: {
      if (!saveRestore) return takeBestMatch();
      const uint16_t value = pointerNeuronExists() ? neurons_[neuronPointer_].category : kNone;
      componentIndex_ = 0;
      neuronPointer_ = static_cast<uint16_t>(neuronPointer_ + 1);
      return value;
    }

    case REG_INFLUENCE_FIELD:
      if (!saveRestore) return kNone;
      return pointerNeuronExists() ? neurons_[neuronPointer_].influenceField : kNone;

    case REG_MIN_INFLUENCE_FIELD:
      return minInfluenceField_;
    case REG_MAX_INFLUENCE_FIELD:
      return maxInfluenceField_;

    case REG_FILL_COMPONENT:
    case REG_FILL_CATEGORY:
      return kNone;

    case REG_NEURON_ID:
      if (!saveRestore) return lastIdentifier_;
      return pointerNeuronExists() ? neurons_[neuronPointer_].identifier : kNone;

    case REG_GLOBAL_CONTEXT:
      return globalContext_;
    case REG_RESET_POINTER:
      return kNone;
    case REG_STATUS:
      return status_;
    case REG_COMMITTED:
      return committedCount();

    case REG_ROI_LEFT:
    case REG_ROI_TOP:
    case REG_ROI_WIDTH:
    case REG_ROI_HEIGHT:
    case REG_BLOCK_WIDTH:
    case REG_BLOCK_HEIGHT:
      return regionOfInterest_[reg - REG_ROI_LEFT];

    case REG_AUX_STATUS:
      return auxStatus_;
    case REG_LAST_DISTANCE:
      return lastDistance_;
    case REG_LAST_CATEGORY:
      return lastCategory_;
    case REG_ROI_DEFAULTS:
      return kNone;

    default:  // 14, 16, 23 to 27, 32 and above, 64 included
      return kNone;
  }
}

void ReferenceChip::writeRegister(uint16_t reg, uint16_t value) {
  const bool saveRestore = (status_ & STATUS_SAVE_RESTORE) != 0;
  switch (reg) {
    case REG_NEURON_CONTEXT:
      if (saveRestore && pointerNeuronExists()) neurons_[neuronPointer_].context = value;
      return;

    case REG_COMPONENT:
      if (!saveRestore) {
        broadcastComponent(value);
      } else if (pointerNeuronExists()) {
        neurons_[neuronPointer_].components[componentIndex_] = value;
        advanceComponentIndex();
      }
      return;

    case REG_LAST_COMPONENT:
      if (!saveRestore) broadcastLastComponent(value);
      return;

    case REG_DISTANCE:
      if (!saveRestore) componentIndex_ = value <= 255 ? value : 0;
      return;

    case REG_CATEGORY:
      if (!saveRestore) {
        learn(value);
      } else if (pointerNeuronExists()) {
        neurons_[neuronPointer_].identifier = static_cast<uint16_t>(neuronPointer_ + 1);
        neurons_[neuronPointer_].category = value;
        componentIndex_ = 0;
        neuronPointer_ = static_cast<uint16_t>(neuronPointer_ + 1);
      }
      return;

    case REG_INFLUENCE_FIELD:
      if (saveRestore && pointerNeuronExists()) neurons_[neuronPointer_].influenceField = value;
      return;

    case REG_MIN_INFLUENCE_FIELD:
      minInfluenceField_ = value;
      return;
    case REG_MAX_INFLUENCE_FIELD:
      maxInfluenceField_ = value;
      return;
    case REG_FILL_COMPONENT:
      fillComponent(value);
      return;
    case REG_FILL_CATEGORY:
      fillCategory(value);
      return;
    case REG_NEURON_ID:
      return;
    case REG_GLOBAL_CONTEXT:
      globalContext_ = value;
      return;
    case REG_RESET_POINTER:
      neuronPointer_ = 0;
      componentIndex_ = 0;
      return;
    case REG_STATUS:
      status_ = value;
      return;
    case REG_COMMITTED:
      reset();
      return;

    case REG_ROI_LEFT:
    case REG_ROI_TOP:
    case REG_ROI_WIDTH:
    case REG_ROI_HEIGHT:
    case REG_BLOCK_WIDTH:
    case REG_BLOCK_HEIGHT:
      regionOfInterest_[reg - REG_ROI_LEFT] = value;
      return;

    case REG_AUX_STATUS:
      auxStatus_ = value;
      return;
    case REG_LAST_DISTANCE:
    case REG_LAST_CATEGORY:
      return;
    case REG_ROI_DEFAULTS:
      regionDefaults();
      return;

    default:
      return;
  }
}

void ReferenceChip::reset() {
  componentIndex_ = 0;
  neuronPointer_ = 0;
  maxInfluenceField_ = 0x4000;
  minInfluenceField_ = 2;
  status_ = 0;
  globalContext_ = 1;
  for (int n = 0; n < kNeuronCount; ++n) {
    neurons_[n].context = 1;
    for (int k = 0; k < kComponentCount; ++k) neurons_[n].components[k] = 0;
    neurons_[n].influenceField = 0x4000;
    neurons_[n].identifier = 0;
    neurons_[n].category = 0;
    fired_[n] = 0;
    accumulators_[n] = 0xFFFF;
  }
}

void ReferenceChip::regionDefaults() {
  regionOfInterest_ = {200, 120, 340, 220, 20, 20};
  lastDistance_ = 0;
  lastCategory_ = 0;
}

void ReferenceChip::fillComponent(uint16_t value) {
  for (int n = 0; n < kNeuronCount; ++n) neurons_[n].components[componentIndex_] = value;
  advanceComponentIndex();
}

void ReferenceChip::fillCategory(uint16_t value) {
  for (int n = 0; n < kNeuronCount; ++n) neurons_[n].category = value;
}

int ReferenceChip::firstFreeNeuron() const {
  int n = 0;
  while (n < kNeuronCount && neurons_[n].category != 0) ++n;
  return n;
}

uint16_t ReferenceChip::committedCount() const { return static_cast<uint16_t>(firstFreeNeuron()); }

}  // namespace oculon::reference
