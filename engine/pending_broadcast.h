// Components broadcast one register write at a time reach the accumulators
// only when something could see them or change their effect: the last
// component or any other register write.  Until then they wait here, at
// their own indexes; the component index has not moved since but by them.
// Entering save-and-restore mode (where whole-neuron transfers run) is a
// register write, so none wait there.
#pragma once

#include <cstdint>

#include "engine/neuron_store.h"

namespace oculon::engine {

class PendingBroadcast {
 public:
  bool empty() const { return count_ == 0; }
  // Whether a component at `index` follows the waiting ones.
  bool continues(int index) const { return count_ != 0 && start_ + count_ == index; }
  void add(int index, uint16_t v) {
    if (count_ == 0) start_ = static_cast<uint16_t>(index);
    values_[index] = v;
    ++count_;
  }
  // Whether the waiting components are a whole vector from index 0.
  bool whole() const { return start_ == 0 && count_ == kComponents; }
  // The waiting components, from start() on, handed over once.
  const uint16_t* values() const { return values_ + start_; }
  int start() const { return start_; }
  int count() const { return count_; }
  void clear() { count_ = 0; }

 private:
  uint16_t values_[kComponents] = {};
  uint16_t start_ = 0;
  uint16_t count_ = 0;
};

}  // namespace oculon::engine
