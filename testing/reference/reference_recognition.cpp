// Recognition: component broadcasts, the evaluation at the last component,
// and the read-out of the firing list, nearest first.
#include "reference_chip.h"

namespace oculon::reference {

namespace {

uint16_t absoluteDifference(uint16_t a, uint16_t b) {
  return a > b ? static_cast<uint16_t>(a - b) : static_cast<uint16_t>(b - a);
}

}  // namespace

void ReferenceChip::broadcastComponent(uint16_t value) {
  if (componentIndex_ == 0) {
    // A new vector begins: every entry of the list is emptied, the count
    // is left alone.
    for (int n = 0; n < neuronCount_; ++n) {
      fired_[n] = 0;
      accumulators_[n] = 0;
    }
    for (int i = 0; i < neuronCount_; ++i) firingList_[i] = FiringEntry{0xFFFF, 0xFFFF, 0xFFFF};
  }
  accumulateAndStore(value);
  advanceComponentIndex();
}

void ReferenceChip::accumulateAndStore(uint16_t value) {
  const bool largestDifference = (globalContext_ & CONTEXT_MAX_NORM) != 0;
  // The pass stops at the first free neuron: the ready neuron, if the store
  // has one.
  const int firstFree = firstFreeNeuron();
  const uint16_t* row = &components_[componentAt(0, componentIndex_)];
  const uint16_t* contexts = contexts_.data();
  uint16_t* accumulators = accumulators_.data();
  const uint16_t globalContext = globalContext_;
  // Written as selects over local copies rather than branches so that the
  // compiler can take several neurons at a time; each neuron still gets
  // exactly its rule.
  if (largestDifference) {
    for (int n = 0; n < firstFree; ++n) {
      const uint16_t d = absoluteDifference(value, row[n]);
      const bool inContext = globalContext == 0 || contexts[n] == globalContext;
      accumulators[n] = inContext && d > accumulators[n] ? d : accumulators[n];
    }
  } else {
    for (int n = 0; n < firstFree; ++n) {
      const uint16_t d = absoluteDifference(value, row[n]);
      const bool inContext = globalContext == 0 || contexts[n] == globalContext;
      accumulators[n] = static_cast<uint16_t>(accumulators[n] + (inContext ? d : 0));  // modulo 65536
    }
  }
  if (firstFree < neuronCount_) components_[componentAt(firstFree, componentIndex_)] = value;
}

void ReferenceChip::broadcastLastComponent(uint16_t value) {
  accumulateAndStore(value);

  status_ &= static_cast<uint16_t>(~(STATUS_UNCERTAIN | STATUS_IDENTIFIED));
  auxStatus_ &= static_cast<uint16_t>(~(STATUS_UNCERTAIN | STATUS_IDENTIFIED));
  firingCount_ = 0;
  const bool nearestNeighbour = (status_ & STATUS_KNN) != 0;

  bool anyFired = false;
  uint16_t firstCategory = 0;
  const int firstFree = firstFreeNeuron();
  for (int n = 0; n < firstFree; ++n) {
    if (!inContext(n)) continue;
    if (!(accumulators_[n] < fields_[n] || nearestNeighbour)) continue;
    fired_[n] = 1;
    if (!anyFired) {
      anyFired = true;
      status_ |= STATUS_IDENTIFIED;
      auxStatus_ |= STATUS_IDENTIFIED;
      firstCategory = categories_[n];
    } else if (categories_[n] != firstCategory) {
      status_ = static_cast<uint16_t>((status_ & ~STATUS_IDENTIFIED) | STATUS_UNCERTAIN);
      auxStatus_ = static_cast<uint16_t>((auxStatus_ & ~STATUS_IDENTIFIED) | STATUS_UNCERTAIN);
    }
    firingList_[firingCount_] = FiringEntry{accumulators_[n], categories_[n], identifiers_[n]};
    firingCount_ = static_cast<uint16_t>(firingCount_ + 1);
  }
  componentIndex_ = 0;
}

uint16_t ReferenceChip::smallestDistance() const {
  uint16_t d = 0xFFFF;
  for (int i = 0; i < firingCount_; ++i)
    if (firingList_[i].distance < d) d = firingList_[i].distance;
  return d;
}

uint16_t ReferenceChip::takeBestMatch() {
  const uint16_t d = smallestDistance();
  int chosen = -1;
  for (int i = 0; i < firingCount_; ++i) {
    const FiringEntry& entry = firingList_[i];
    if (entry.distance != d || entry.category >= 0xFFFF) continue;
    if (chosen < 0 || entry.category < firingList_[chosen].category) chosen = i;
  }
  if (chosen >= 0) {
    FiringEntry& entry = firingList_[chosen];
    lastIdentifier_ = entry.identifier;
    const uint16_t category = entry.category;
    entry.distance = 0xFFFF;
    entry.category = 0xFFFF;
    return category;
  }
  // Exhausted list: the first entry answers for the identifier.
  lastIdentifier_ = firingList_[0].identifier;
  firingList_[0].distance = 0xFFFF;
  firingList_[0].category = 0xFFFF;
  return 0xFFFF;
}

uint16_t ReferenceChip::recogniseVector(const uint16_t* values, uint16_t count) {
  // Before NX_Init the engine is not present: the broadcasts change
  // nothing, and neither do the read-outs (registers 29 and 30 keep
  // reading the zero state).
  if (enginePresent_ != 1) return 0xFFFF;
  const int n = count > 256 ? 256 : count;
  for (int i = 0; i + 1 < n; ++i) write(REG_COMPONENT, values[i]);
  write(REG_LAST_COMPONENT, n <= 1 ? values[0] : values[n - 1]);
  // Both read-outs behave as in normal mode, whatever the mode.
  lastDistance_ = smallestDistance();
  lastCategory_ = takeBestMatch();
  return lastCategory_;
}

}  // namespace oculon::reference
