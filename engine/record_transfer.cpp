// Whole-neuron record transfers.  Where the register sequence would start
// from component index 0 in save-and-restore mode, the records are moved in
// blocks of neurons, which keeps the component-major store in cache; in any
// other state the sequence itself runs.
#include <algorithm>
#include <iterator>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

namespace {
constexpr int kBlock = 32;
}  // namespace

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
  int done = 0;
  while (done < count) {
    if (pointer_ >= kNeurons) {
      // Past the last neuron every register reads 0xFFFF and nothing moves.
      NeuronRecord none;
      none.context = none.influenceField = none.identifier = none.category = OCULON_NONE;
      std::fill(std::begin(none.components), std::end(none.components), uint16_t{OCULON_NONE});
      std::fill(records + done, records + count, none);
      return count;
    }
    // A block of neurons, cut after the first free one.
    int n = std::min({kBlock, count - done, kNeurons - static_cast<int>(pointer_)});
    for (int j = 0; j < n; ++j)
      if (store_.category[pointer_ + j] == 0) {
        n = j + 1;
        break;
      }
    const int p = pointer_;
    NeuronRecord* block = records + done;
    if (store_.allNarrow()) {
      // The neuron-major copy holds every component whole.
      for (int j = 0; j < n; ++j) std::copy_n(store_.packed[p + j], kComponents, block[j].components);
    } else {
      for (int k = 0; k < kComponents; ++k)
        for (int j = 0; j < n; ++j) block[j].components[k] = store_.stored(k, p + j);
    }
    for (int j = 0; j < n; ++j) {
      NeuronRecord& r = block[j];
      const int m = p + j;
      if (m == store_.committed) std::copy_n(store_.ready, kComponents, r.components);
      r.context = store_.context[m];
      r.influenceField = store_.influenceField[m];
      r.identifier = store_.identifier[m];
      r.category = store_.category[m];
    }
    pointer_ = static_cast<uint16_t>(p + n);
    done += n;
    if (block[n - 1].category == 0) return done;
  }
  return done;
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
  // The number of records the sequence consumes: up to the first free one.
  int total = count;
  for (int i = 0; i < count; ++i)
    if (records[i].category == 0) {
      total = i + 1;
      break;
    }
  // Records beyond neuron 2047 change nothing.
  const int p = pointer_;
  const int stored = std::min(total, kNeurons - p);
  if (stored > 0) {
    store_.beginBulkWrite();
    for (int b = 0; b < stored; b += kBlock) {
      const int n = std::min(kBlock, stored - b);
      const NeuronRecord* block = records + b;
      for (int k = 0; k < kComponents; ++k)
        for (int j = 0; j < n; ++j) store_.bulkSetComponent(k, p + b + j, block[j].components[k]);
    }
    for (int j = 0; j < stored; ++j) {
      const NeuronRecord& r = records[j];
      const int m = p + j;
      store_.context[m] = r.context;
      store_.influenceField[m] = r.influenceField;
      store_.identifier[m] = static_cast<uint16_t>(m + 1);
      store_.category[m] = r.category;
    }
    store_.endBulkWrite();
    contextsChanged();
    pointer_ = static_cast<uint16_t>(p + stored);
  }
  index_ = 0;
  return total;
}

}  // namespace oculon::engine
