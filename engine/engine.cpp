#include "engine/engine.h"

#include <algorithm>

#include "oculon.h"

namespace oculon::engine {

namespace {
constexpr uint16_t kNone = OCULON_NONE;
}  // namespace

void Engine::attach(uint8_t* storage, int chips) {
  const int n = chips * kChipNeurons;
  kernels_ = &widestKernelSet();
  store_.attach(storage, n);
  firing_.attach(storage + NeuronStore::bytesFor(n), n);
  pruning_.attach(storage + NeuronStore::bytesFor(n) + FiringList::bytesFor(n), n);
}

bool Engine::saveRestore() const { return (status_ & STATUS_SAVE_RESTORE) != 0; }

uint16_t Engine::initialise() {
  if (!present()) return 0;
  reset();
  regionDefaults();
  return static_cast<uint16_t>(neurons());
}

void Engine::reset() {
  // The firing list outlives a reset; the accumulators do not.
  settleList();
  dropPruned();
  index_ = 0;
  pointer_ = 0;
  maxField_ = 0x4000;
  minField_ = 2;
  status_ = 0;
  globalContext_ = 1;
  store_.clearComponents();
  contextsChanged();
  const int n = neurons();
  std::fill_n(store_.context, n, uint16_t{1});
  std::fill_n(store_.influenceField, n, uint16_t{0x4000});
  std::fill_n(store_.identifier, n, uint16_t{0});
  std::fill_n(store_.category, n, uint16_t{0});
  store_.categoriesChanged();
  std::fill_n(store_.fired, n, uint16_t{0});
  firedOnes_ = 0;
  std::fill_n(store_.accumulator, n, uint16_t{0xFFFF});
  pendingCount_ = 0;  // the accumulators they were for are gone
  store_.committed = 0;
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
      if (!saveRestore()) result = smallestDistance();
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
    case REG_NEURON_CONTEXT: store_.context[n] = value; break;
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
  if (pendingCount_ != 0 && reg != REG_COMPONENT && reg != REG_LAST_COMPONENT) flushPending();
  if (pruning_.lazy || pruning_.lazyList) settleBeforeWrite(reg);
  if (reg == REG_RESET_POINTER) {
    pointer_ = 0;
    index_ = 0;
    return 0;
  }
  const bool sr = saveRestore();
  if (reg == REG_NEURON_CONTEXT || reg == REG_CATEGORY || reg == REG_FILL_CATEGORY || reg == REG_GLOBAL_CONTEXT)
    contextsChanged();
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
      else learn(value);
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

bool Engine::categoriesAlike() {
  if (!store_.alikeKnown) {
    store_.alike = kernels_->allSame(store_.category, store_.committed);
    store_.alikeKnown = true;
  }
  return store_.alike;
}

bool Engine::checkAllInContext() {
  const uint16_t g = globalContext_;
  const int n = store_.committed;
  allInContext_ = g == 0 || n == 0 || (store_.context[0] == g && kernels_->allSame(store_.context, n));
  contextKnown_ = true;
  return allInContext_;
}

}  // namespace oculon::engine
