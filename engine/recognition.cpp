// Broadcasting components, evaluating the vector and recognising a vector.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

namespace {
constexpr uint16_t kResultBits = STATUS_UNCERTAIN | STATUS_IDENTIFIED;
}  // namespace

void Engine::clearFired() {
  if (firedOnes_ == 0) return;
  std::memset(store_.fired, 0, static_cast<size_t>(neurons()) * sizeof(uint16_t));
  firedOnes_ = 0;
}

void Engine::allFired(int committed) {
  if (firedOnes_ == committed) return;
  clearFired();
  std::fill_n(store_.fired, committed, uint16_t{1});
  firedOnes_ = committed;
}

void Engine::startVector(bool whole) {
  dropPruned();  // its accumulators and list entries are gone
  const size_t bytes = static_cast<size_t>(neurons()) * sizeof(uint16_t);
  pendingCount_ = 0;  // their sums are gone with the accumulators
  if (!whole) {
    clearFired();
    std::memset(store_.accumulator, 0, bytes);
    firing_.clearEntries();
    return;
  }
  // The fired flags are the evaluation's to set (clearFired, allFired).
  // A whole vector writes the accumulator of every committed neuron, and
  // the list is evaluated at once: of the entries emptied only entry 0 can
  // still be read afterwards (when nothing fires).
  const size_t committed = store_.committed;
  std::memset(store_.accumulator + committed, 0, bytes - committed * sizeof(uint16_t));
  firing_.distance[0] = firing_.category[0] = firing_.identifier[0] = OCULON_NONE;
}

void Engine::storeInReadyNeuron(const uint16_t* values, int first, int count) {
  // The ready neuron receives every component so that learning can commit
  // it without a second transfer; a full store keeps nothing.
  if (store_.committed < neurons()) store_.setComponents(store_.committed, first, values, count);
}

void Engine::accumulate(uint16_t v) {
  accumulateVector(&v, index_, 1);
  storeInReadyNeuron(&v, index_, 1);
}

void Engine::defer(uint16_t v) {
  if (pendingCount_ == 0) pendingStart_ = index_;
  pendingValues_[index_] = v;
  ++pendingCount_;
  storeInReadyNeuron(&v, index_, 1);
}

void Engine::flushPending() {
  const int count = pendingCount_;
  pendingCount_ = 0;
  accumulateVector(pendingValues_ + pendingStart_, pendingStart_, count);
}

void Engine::broadcastComponent(uint16_t v) {
  if (index_ == 0) startVector(false);
  if (registerPathOnly_) accumulate(v);
  else defer(v);
  advanceIndex();
}

void Engine::broadcastLastComponent(uint16_t v) {
  // After components up to 255 the index has wrapped to 0 without a new
  // vector; then the last one lands on component 0 again.
  if (pendingCount_ != 0 && pendingStart_ + pendingCount_ == index_) {
    defer(v);
    if (pendingStart_ == 0 && pendingCount_ == kComponents && evaluateWithBounds(pendingValues_)) {
      pendingCount_ = 0;
      return;
    }
    flushPending();
  } else {
    if (pendingCount_ != 0) flushPending();
    accumulate(v);
  }
  evaluate(false);
}

bool Engine::assignVector(const uint16_t* values, int n) {
  if (n != kComponents || !store_.narrow()) return false;
  // The values' low bytes and all their bits, in one pass the compiler
  // vectorises.
  alignas(64) uint8_t query[kComponents];
  uint16_t bits = 0;
  for (int k = 0; k < kComponents; ++k) {
    bits |= values[k];
    query[k] = static_cast<uint8_t>(values[k]);
  }
  if (bits > 0xFF) return false;
  // Every component and value fits 8 bits: sums stay below 65536, so the
  // whole distance of each neuron comes from its low bytes.
  const int committed = store_.committed;
  kernels_->packedDistances(store_.packed, query, committed, (globalContext_ & CONTEXT_MAX_NORM) != 0,
                            store_.accumulator);
  // Out of context a neuron accumulates nothing.
  if (!allInContext())
    for (int i = 0; i < committed; ++i)
      if (store_.context[i] != globalContext_) store_.accumulator[i] = 0;
  return true;
}

void Engine::accumulateVector(const uint16_t* values, int first, int count) {
  // From component 0 on the accumulators hold 0 still: a whole vector may
  // be assigned instead of added.
  if (first == 0 && assignVector(values, count)) return;
  kernels_->rowDistances(store_.accumulator, store_.words, first, values, count, store_.context,
                         allInContext() ? 0 : globalContext_, (globalContext_ & CONTEXT_MAX_NORM) != 0,
                         store_.committed);
}

void Engine::evaluate(bool fresh) {
  status_ &= static_cast<uint16_t>(~kResultBits);
  auxStatus_ &= static_cast<uint16_t>(~kResultBits);
  firing_.count = 0;
  const bool knn = (status_ & STATUS_KNN) != 0;
  const bool all = allInContext();
  const uint16_t g = globalContext_;
  const int committed = store_.committed;
  bool disagree = false;
  const KernelSet& k = *kernels_;
  // Which neurons are inside their fields, 64 at a time (nearest-neighbour
  // mode: all of them).
  uint64_t candidates[kMostNeuronWords];
  const int words = (committed + 63) / 64;
  uint64_t inside = ~0ull;
  for (int w = 0; w < words; ++w) {
    const int count = std::min(64, committed - 64 * w);
    const uint64_t full = count == 64 ? ~0ull : (1ull << count) - 1;
    candidates[w] = knn ? full : k.belowMask(store_.accumulator + 64 * w, store_.influenceField + 64 * w, count);
    inside &= candidates[w] | ~full;
  }
  if (all && inside == ~0ull) {
    // Every committed neuron fires, in neuron order.
    std::memcpy(firing_.distance, store_.accumulator, committed * sizeof(uint16_t));
    std::memcpy(firing_.category, store_.category, committed * sizeof(uint16_t));
    std::memcpy(firing_.identifier, store_.identifier, committed * sizeof(uint16_t));
    if (fresh) {
      allFired(committed);
    } else {
      std::fill_n(store_.fired, committed, uint16_t{1});
      if (firedOnes_ >= 0) firedOnes_ = std::max(firedOnes_, committed);
    }
    firing_.count = static_cast<uint16_t>(committed);
    disagree = !categoriesAlike();
  } else {
    // Most neurons are outside their fields: only the ones inside are
    // visited.
    if (fresh) clearFired();
    for (int w = 0; w < words; ++w) {
      for (uint64_t set = candidates[w]; set != 0; set &= set - 1) {
        const int n = 64 * w + __builtin_ctzll(set);
        if (!all && store_.context[n] != g) continue;
        fire(n, disagree);
      }
    }
  }
  if (firing_.count > 0) markFiring(disagree);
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
  startVector(true);
  storeInReadyNeuron(values, 0, n);
  if (n == kComponents && evaluateWithBounds(values)) return;
  if (!assignVector(values, n)) {
    std::memset(store_.accumulator, 0, store_.committed * sizeof(uint16_t));
    accumulateVector(values, 0, n);
  }
  index_ = static_cast<uint16_t>(n - 1);
  evaluate(true);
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

}  // namespace oculon::engine
