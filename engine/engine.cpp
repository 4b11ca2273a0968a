#include "engine/engine.h"

#include <algorithm>
#include <iterator>

#include "engine/learning.h"
#include "oculon.h"

namespace oculon::engine {

namespace {
constexpr uint16_t kNone = OCULON_NONE;
// After a change the store is rearranged for blocks first, which costs
// about what blocks save on one vector per 32 neurons.
constexpr int kNeuronsPerVectorSaved = 32;
}  // namespace

Engine::Engine(uint8_t* storage, int chips) {
  StorageLayout layout(storage);
  store_.layOut(layout, chips * kChipNeurons);
  recognition_.layOut(layout, chips * kChipNeurons);
  recognition_.setKernels(widestKernelSet());
}

uint16_t Engine::initialise() {
  if (!present()) return 0;
  reset();
  regionDefaults();
  return static_cast<uint16_t>(neurons());
}

void Engine::reset() {
  // The firing list outlives a reset; the accumulators, and the components
  // waiting for them, do not.
  recognition_.reset();
  pending_.clear();
  index_ = 0;
  pointer_ = 0;
  maxField_ = 0x4000;
  minField_ = 2;
  status_ = 0;
  globalContext_ = 1;
  store_.clear();
}

void Engine::regionDefaults() {
  region_ = VXRegion{0, 200, 120, 340, 220, 20, 20};
  lastDistance_ = 0;
  lastCategory_ = 0;
}

uint16_t Engine::readSaveRestore(uint16_t reg) {
  // The pointer neuron's registers.  Past the last neuron they touch no
  // neuron and answer 0xFFFF, but still step the component index and the
  // pointer (which the read's caller sets back to the last neuron's end).
  const int n = pointer_;
  const bool past = n >= neurons();
  switch (reg) {
    case REG_NEURON_CONTEXT: return past ? kNone : store_.context[n];
    case REG_COMPONENT: {
      const uint16_t v = past ? kNone : store_.component(index_, n);
      advanceIndex();
      return v;
    }
    case REG_CATEGORY: {
      const uint16_t c = past ? kNone : store_.category[n];
      index_ = 0;
      ++pointer_;
      return c;
    }
    case REG_INFLUENCE_FIELD: return past ? kNone : store_.influenceField[n];
    case REG_NEURON_ID: return past ? kNone : store_.identifier[n];
    default: return kNone;
  }
}

uint16_t Engine::read(uint16_t reg) {
  uint16_t result = kNone;
  switch (reg) {
    case REG_NEURON_CONTEXT:
    case REG_COMPONENT:
    case REG_INFLUENCE_FIELD:
      if (saveRestore()) result = readSaveRestore(reg);
      break;
    case REG_DISTANCE:
      if (!saveRestore()) result = recognition_.bounds().smallestDistance();
      break;
    case REG_CATEGORY:
      if (saveRestore()) {
        result = readSaveRestore(reg);
      } else {
        result = takeBestMatch();
      }
      break;
    case REG_NEURON_ID: result = saveRestore() ? readSaveRestore(reg) : lastIdentifier_; break;
    case REG_MIN_INFLUENCE_FIELD: result = minField_; break;
    case REG_MAX_INFLUENCE_FIELD: result = maxField_; break;
    case REG_GLOBAL_CONTEXT: result = globalContext_; break;
    case REG_STATUS: result = status_; break;
    case REG_COMMITTED: result = store_.committed; break;
    case REG_ROI_LEFT: result = region_.left; break;
    case REG_ROI_TOP: result = region_.top; break;
    case REG_ROI_WIDTH: result = region_.width; break;
    case REG_ROI_HEIGHT: result = region_.height; break;
    case REG_BLOCK_WIDTH: result = region_.blockWidth; break;
    case REG_BLOCK_HEIGHT: result = region_.blockHeight; break;
    case REG_AUX_STATUS: result = auxStatus_; break;
    case REG_LAST_DISTANCE: result = lastDistance_; break;
    case REG_LAST_CATEGORY: result = lastCategory_; break;
    default: break;
  }
  clampPointer();
  return result;
}

void Engine::stepPointer(int count) {
  if (count <= 0) return;
  if (!saveRestore()) {
    for (int i = 0; i < count; ++i) read(REG_CATEGORY);
    return;
  }
  index_ = 0;
  pointer_ = static_cast<uint16_t>(std::min(pointer_ + count, neurons()));
}

void Engine::writeNeuronRegister(uint16_t reg, uint16_t value) {
  // Save-and-restore writes of the pointer neuron; past the last neuron
  // they change nothing at all.
  if (pointer_ >= neurons()) return;
  const int n = pointer_;
  switch (reg) {
    case REG_NEURON_CONTEXT: store_.setContext(n, value); break;
    case REG_COMPONENT:
      store_.setComponent(index_, n, value);
      advanceIndex();
      break;
    case REG_CATEGORY:
      store_.identifier[n] = static_cast<uint16_t>(n + 1);
      store_.category[n] = value;
      store_.categoryChanged(n);
      index_ = 0;
      ++pointer_;
      break;
    case REG_INFLUENCE_FIELD: store_.influenceField[n] = value; break;
    default: break;
  }
}

int32_t Engine::write(uint16_t reg, uint16_t value) {
  if (!present()) return neurons();
  if (!pending_.empty() && reg != REG_COMPONENT && reg != REG_LAST_COMPONENT) flushPending();
  if (recognition_.bounds().waiting()) settleBeforeWrite(reg);
  if (reg == REG_RESET_POINTER) {
    pointer_ = 0;
    index_ = 0;
    return 0;
  }
  const bool sr = saveRestore();
  switch (reg) {
    case REG_NEURON_CONTEXT:
    case REG_INFLUENCE_FIELD:
      if (sr) writeNeuronRegister(reg, value);
      break;
    case REG_COMPONENT:
      if (sr) writeNeuronRegister(reg, value);
      else broadcastComponent(value);
      break;
    case REG_LAST_COMPONENT:
      if (!sr) broadcastLastComponent(value);
      break;
    case REG_DISTANCE:
      if (!sr) index_ = value < kComponents ? value : 0;
      break;
    case REG_CATEGORY:
      if (sr) writeNeuronRegister(reg, value);
      else learn(store_, recognition_, LearningLimits{minField_, maxField_, globalContext_}, value);
      break;
    case REG_MIN_INFLUENCE_FIELD: minField_ = value; break;
    case REG_MAX_INFLUENCE_FIELD: maxField_ = value; break;
    case REG_FILL_COMPONENT:
      store_.fillComponent(index_, value);
      advanceIndex();
      break;
    case REG_FILL_CATEGORY:
      std::fill_n(store_.category, neurons(), value);
      store_.setCommitted(value != 0 ? neurons() : 0);
      store_.categoriesChanged();
      break;
    case REG_GLOBAL_CONTEXT: globalContext_ = value; break;
    case REG_STATUS: status_ = value; break;
    case REG_COMMITTED: reset(); break;
    case REG_ROI_LEFT: region_.left = value; break;
    case REG_ROI_TOP: region_.top = value; break;
    case REG_ROI_WIDTH: region_.width = value; break;
    case REG_ROI_HEIGHT: region_.height = value; break;
    case REG_BLOCK_WIDTH: region_.blockWidth = value; break;
    case REG_BLOCK_HEIGHT: region_.blockHeight = value; break;
    case REG_AUX_STATUS: auxStatus_ = value; break;
    case REG_ROI_DEFAULTS: regionDefaults(); break;
    default: break;
  }
  clampPointer();
  return neurons();
}

void Engine::settleBeforeWrite(uint16_t reg) {
  const bool sr = saveRestore();
  BoundedRecognition& bounds = recognition_.bounds();
  switch (reg) {
    case REG_COMPONENT:
      // A component written into the pointer neuron changes its distance; a
      // broadcast that does not start a new vector adds to every one.
      if (sr) bounds.settleNeuron(pointer_);
      else if (index_ != 0) bounds.settleAll();
      break;
    case REG_NEURON_CONTEXT:
      if (sr) bounds.settleNeuron(pointer_);
      break;
    case REG_LAST_COMPONENT:
      if (!sr) bounds.settleAll();
      break;
    case REG_FILL_COMPONENT: bounds.settleAll(); break;
    default: break;  // learning and resets settle what they read themselves
  }
}

void Engine::flushPending() {
  const uint16_t* values = pending_.values();
  const int start = pending_.start(), count = pending_.count();
  pending_.clear();
  recognition_.accumulate(values, start, count, mode());
}

void Engine::broadcastComponent(uint16_t v) {
  if (index_ == 0) {
    recognition_.startVector(false);
    pending_.clear();  // their sums are gone with the accumulators
  }
  if (registerPathOnly_) recognition_.accumulate(&v, index_, 1, mode());
  else pending_.add(index_, v);
  store_.storeInReadyNeuron(index_, &v, 1);
  advanceIndex();
}

void Engine::broadcastLastComponent(uint16_t v) {
  // After components up to 255 the index has wrapped to 0 without a new
  // vector; then the last one lands on component 0 again.
  if (pending_.continues(index_)) {
    pending_.add(index_, v);
    store_.storeInReadyNeuron(index_, &v, 1);
    uint16_t result = 0;
    if (pending_.whole() && recognition_.bounds().evaluate(pending_.values(), mode(), result)) {
      pending_.clear();
      setResult(result);
      index_ = 0;
      return;
    }
    flushPending();
  } else {
    if (!pending_.empty()) flushPending();
    recognition_.accumulate(&v, index_, 1, mode());
    store_.storeInReadyNeuron(index_, &v, 1);
  }
  setResult(recognition_.evaluate(false, mode()));
  index_ = 0;
}

void Engine::broadcastVector(const uint16_t* values, int n) {
  if (!present() || index_ != 0 || n < 2 || saveRestore() || registerPathOnly_) {
    for (int k = 0; k + 1 < n; ++k) write(REG_COMPONENT, values[k]);
    write(REG_LAST_COMPONENT, values[n - 1]);
    return;
  }
  // Whole-vector paths: exactly what the register writes starting at index
  // 0 do, without dispatching each one.
  recognition_.startVector(true);
  pending_.clear();
  store_.storeInReadyNeuron(0, values, n);
  setResult(recognition_.recogniseWhole(values, n, mode()));
  index_ = 0;
}

uint16_t Engine::recognise(const uint16_t* values, uint16_t count) {
  if (!present()) return OCULON_NONE;
  const int n = std::min<int>(count, kComponents);
  if (n >= 1) broadcastVector(values, n);
  else write(REG_LAST_COMPONENT, values[0]);
  // The read-out works as in normal mode whatever the mode.
  lastCategory_ = takeBestMatch(&lastDistance_);
  return lastCategory_;
}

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
  if (!pending_.empty()) flushPending();
  for (int i = 0; i < count; ++i) {
    const NeuronRecord& r = records[i];
    const int n = pointer_;
    // Records beyond the last neuron change nothing.
    if (n < neurons()) {
      recognition_.bounds().settleNeuron(n);
      store_.setContext(n, r.context);
      store_.setComponents(n, 0, r.components, kComponents);
      store_.influenceField[n] = r.influenceField;
      store_.identifier[n] = static_cast<uint16_t>(n + 1);
      store_.category[n] = r.category;
      store_.categoryChanged(n);
      pointer_ = static_cast<uint16_t>(n + 1);
    }
    if (r.category == 0) return i + 1;
  }
  return count;
}

std::optional<BlockRecognition> Engine::prepareBlocks(int vectors, const uint16_t* const* probes, int probeCount) {
  // A vector under way (the index away from 0, or components waiting) must
  // end through the registers; in save-and-restore mode components are
  // written into the pointer neuron.
  const int committed = store_.committed;
  if (!present() || saveRestore() || index_ != 0 || !pending_.empty() || registerPathOnly_ || committed == 0 ||
      !store_.narrow())
    return std::nullopt;
  const VectorMode m = mode();
  std::optional<BlockRecognition> blocks(std::in_place, store_, kernels(), m,
                                         store_.allInContext(m.context, kernels()));
  // Bounds serve the call when they prune a good share of the probes well:
  // vectors they prune badly then go the plain way.
  const bool prune = recognition_.bounds().enabled() && probeCount > 0 && committed >= kLeastPrunedNeurons &&
                     blocks->boundsServe(probes, probeCount);
  // Rearranging the store after a change is worth it only for enough
  // vectors; without it bounds serve every vector, one at a time.
  if (store_.interleavedNeurons < committed && vectors * kNeuronsPerVectorSaved < committed) {
    if (!prune) return std::nullopt;
    blocks->choosePaths(true, false);
    return blocks;
  }
  store_.updateInterleaved();
  blocks->choosePaths(prune, true);
  return blocks;
}

}  // namespace oculon::engine
