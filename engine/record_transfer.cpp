// Whole-neuron record transfers.  Where the register sequence would start
// from component index 0 in save-and-restore mode, each record is copied
// whole to or from its neuron's row; in any other state the sequence
// itself runs.
#include <algorithm>
#include <iterator>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

int Engine::readNeuronRecords(NeuronRecord* records, int count) {
  if (!saveRestore() || index_ != 0 || registerPathOnly_) {
    for (int i = 0; i < count; ++i) {
      NeuronRecord& r = records[i];
      r.context = read(REG_NEURON_CONTEXT);
      for (uint16_t& c : r.components) c = read(REG_COMPONENT);
      r.influenceField = read(REG_INFLUENCE_FIELD);
      r.identifier = read(REG_NEURON_ID);
      r.category = read(REG_CATEGORY);
      if (r.category == 0) return i + 1;
    }
    return count;
  }
  for (int i = 0; i < count; ++i) {
    NeuronRecord& r = records[i];
    const int n = pointer_;
    if (n >= neurons()) {
      // Past the last neuron every register reads 0xFFFF and nothing moves.
      NeuronRecord none;
      none.context = none.influenceField = none.identifier = none.category = OCULON_NONE;
      std::fill(std::begin(none.components), std::end(none.components), uint16_t{OCULON_NONE});
      std::fill(records + i, records + count, none);
      return count;
    }
    r.context = store_.context[n];
    std::copy_n(store_.row(n), kComponents, r.components);
    r.influenceField = store_.influenceField[n];
    r.identifier = store_.identifier[n];
    r.category = store_.category[n];
    pointer_ = static_cast<uint16_t>(n + 1);
    if (r.category == 0) return i + 1;
  }
  return count;
}

int Engine::writeNeuronRecords(const NeuronRecord* records, int count) {
  if (!present() || !saveRestore() || index_ != 0 || registerPathOnly_) {
    for (int i = 0; i < count; ++i) {
      const NeuronRecord& r = records[i];
      write(REG_NEURON_CONTEXT, r.context);
      for (uint16_t c : r.components) write(REG_COMPONENT, c);
      write(REG_INFLUENCE_FIELD, r.influenceField);
      write(REG_NEURON_ID, r.identifier);  // has no effect
      write(REG_CATEGORY, r.category);
      if (r.category == 0) return i + 1;
    }
    return count;
  }
  // Components waiting for the accumulators go there first, as any
  // register write would send them.
  if (pendingCount_ != 0) flushPending();
  for (int i = 0; i < count; ++i) {
    const NeuronRecord& r = records[i];
    const int n = pointer_;
    // Records beyond the last neuron change nothing.
    if (n < neurons()) {
      settleNeuron(n);
      store_.context[n] = r.context;
      store_.setComponents(n, 0, r.components, kComponents);
      store_.influenceField[n] = r.influenceField;
      store_.identifier[n] = static_cast<uint16_t>(n + 1);
      store_.category[n] = r.category;
      store_.categoryChanged(n);
      pointer_ = static_cast<uint16_t>(n + 1);
    }
    if (r.category == 0) {
      contextsChanged();
      return i + 1;
    }
  }
  contextsChanged();
  return count;
}

}  // namespace oculon::engine
