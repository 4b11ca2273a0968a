#include "engine/recognition.h"

#include <algorithm>
#include <cstring>

#include "oculon.h"

namespace oculon::engine {

void Recognition::startVector(bool whole) {
  bounds_.drop();  // its accumulators and list entries are gone
  const size_t bytes = static_cast<size_t>(store_.neurons) * sizeof(uint16_t);
  if (!whole) {
    bounds_.forgetLastVector();
    firing_.clearFlags();
    std::memset(store_.accumulator, 0, bytes);
    firing_.clearEntries();
    return;
  }
  // The fired flags are the evaluation's to set.  A whole vector writes the
  // accumulator of every committed neuron, and the list is evaluated at
  // once: of the entries emptied only entry 0 can still be read afterwards
  // (when nothing fires).
  const size_t committed = store_.committed;
  std::memset(store_.accumulator + committed, 0, bytes - committed * sizeof(uint16_t));
  firing_.distance[0] = firing_.category[0] = firing_.identifier[0] = OCULON_NONE;
}

bool Recognition::assignVector(const uint16_t* values, int n, const VectorMode& mode) {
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
  k_->packedDistances(store_.packed, query, committed, mode.maxNorm(), store_.accumulator);
  // Out of context a neuron accumulates nothing.
  if (!store_.allInContext(mode.context, *k_))
    for (int i = 0; i < committed; ++i)
      if (store_.context[i] != mode.context) store_.accumulator[i] = 0;
  return true;
}

void Recognition::accumulate(const uint16_t* values, int first, int count, const VectorMode& mode) {
  bounds_.forgetLastVector();
  // From component 0 on the accumulators hold 0 still: a whole vector may
  // be assigned instead of added.
  if (first == 0 && assignVector(values, count, mode)) return;
  const bool all = store_.allInContext(mode.context, *k_);
  k_->rowDistances(store_.accumulator, store_.words, first, values, count, store_.context, all ? 0 : mode.context,
                   mode.maxNorm(), store_.committed);
}

uint16_t Recognition::evaluate(bool fresh, const VectorMode& mode) {
  bounds_.forgetLastVector();
  firing_.count = 0;
  const bool all = store_.allInContext(mode.context, *k_);
  const int committed = store_.committed;
  bool disagree = false;
  const KernelSet& k = *k_;
  // Which neurons are inside their fields, 64 at a time (nearest-neighbour
  // mode: all of them).
  uint64_t candidates[kMostNeuronWords];
  const int words = (committed + 63) / 64;
  uint64_t inside = ~0ull;
  for (int w = 0; w < words; ++w) {
    const int count = std::min(64, committed - 64 * w);
    const uint64_t full = count == 64 ? ~0ull : (1ull << count) - 1;
    candidates[w] =
        mode.everyoneFires ? full : k.belowMask(store_.accumulator + 64 * w, store_.influenceField + 64 * w, count);
    inside &= candidates[w] | ~full;
  }
  if (all && inside == ~0ull) {
    // Every committed neuron fires, in neuron order.
    std::memcpy(firing_.distance, store_.accumulator, committed * sizeof(uint16_t));
    std::memcpy(firing_.category, store_.category, committed * sizeof(uint16_t));
    std::memcpy(firing_.identifier, store_.identifier, committed * sizeof(uint16_t));
    if (fresh) firing_.flagFirst(committed);
    else firing_.flagFirstToo(committed);
    firing_.count = static_cast<uint16_t>(committed);
    disagree = !store_.categoriesAlike(k);
  } else {
    // Most neurons are outside their fields: only the ones inside are
    // visited.
    if (fresh) firing_.clearFlags();
    for (int w = 0; w < words; ++w) {
      for (uint64_t set = candidates[w]; set != 0; set &= set - 1) {
        const int n = 64 * w + __builtin_ctzll(set);
        if (!all && store_.context[n] != mode.context) continue;
        firing_.fire(n, store_.accumulator[n], store_.category[n], store_.identifier[n], disagree);
      }
    }
  }
  return resultBits(firing_.count > 0, disagree);
}

uint16_t Recognition::recogniseWhole(const uint16_t* values, int n, const VectorMode& mode) {
  uint16_t result = 0;
  if (n == kComponents && bounds_.evaluate(values, mode, result)) return result;
  bounds_.forgetLastVector();
  if (!assignVector(values, n, mode)) {
    std::memset(store_.accumulator, 0, store_.committed * sizeof(uint16_t));
    accumulate(values, 0, n, mode);
  }
  return evaluate(true, mode);
}

void Recognition::reset() {
  bounds_.forgetLastVector();
  bounds_.settleList();
  bounds_.drop();
  firing_.clearFlags();
  std::fill_n(store_.accumulator, store_.neurons, uint16_t{0xFFFF});
}

}  // namespace oculon::engine
