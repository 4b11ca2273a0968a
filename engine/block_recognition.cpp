// Blocks of vectors recognised beside the register file: their distances in
// one pass over the store, then for each vector the evaluation and the
// read-out of the register path, worked out on sets of neurons instead of in
// the fired flags and the firing list, which stay as they are.
#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

namespace {
constexpr int kNeuronsPerVectorSaved = 32;
}  // namespace

size_t Engine::blockDistanceWords() const { return static_cast<size_t>(kBlockVectors) * (neurons() + kGroupNeurons); }

bool Engine::prepareBlocks(BlockSetup& setup, int vectors, const uint16_t* const* probes, int probeCount) {
  // A vector under way (the index away from 0, or components waiting) must
  // end through the registers; in save-and-restore mode components are
  // written into the pointer neuron.
  if (!present() || saveRestore() || index_ != 0 || pendingCount_ != 0 || registerPathOnly_ || store_.committed == 0 ||
      !store_.narrow())
    return false;
  setup.everyoneFires = (status_ & STATUS_KNN) != 0;
  setup.maxNorm = (globalContext_ & CONTEXT_MAX_NORM) != 0;
  setup.allInContext = allInContext();
  std::fill_n(setup.inContext, (store_.committed + 63) / 64, 0);
  if (!setup.allInContext)
    for (int n = 0; n < store_.committed; ++n)
      if (store_.context[n] == globalContext_) setup.inContext[n / 64] |= 1ull << (n % 64);
  // Bounds serve the call when they prune a good share of the probes well:
  // vectors they prune badly then go the plain way.
  setup.prune = false;
  if (!noPruning_ && probeCount > 0 && store_.committed >= kLeastPrunedNeurons) {
    std::vector<uint16_t> scratch(blockScratchWords());
    int easy = 0;
    for (int p = 0; p < probeCount; ++p) {
      uint8_t query[kComponents];
      uint16_t bits = 0;
      for (int k = 0; k < kComponents; ++k) {
        bits |= probes[p][k];
        query[k] = static_cast<uint8_t>(probes[p][k]);
      }
      if (bits > 0xFF) continue;
      const int compared = comparedWithBounds(setup, probes[p], query, 1, scratch.data());
      easy += compared >= 0 && compared * 4 <= store_.committed;
    }
    setup.prune = easy * 4 >= probeCount;
  }
  // After a change the store is rearranged first, which costs about what
  // blocks save on one vector per 32 neurons: not worth it for fewer.
  // Without it bounds serve every vector, one at a time.
  const bool worthRearranging = vectors * kNeuronsPerVectorSaved >= store_.committed;
  if (store_.interleavedNeurons < store_.committed && !worthRearranging) {
    setup.interleaved = false;
    return setup.prune;
  }
  store_.updateInterleaved();
  setup.interleaved = true;
  return true;
}

int Engine::comparedWithBounds(const BlockSetup& setup, const uint16_t* values, const uint8_t* query, int matches,
                               uint16_t* scratch) const {
  const KernelSet& k = *kernels_;
  const int committed = store_.committed;
  uint16_t* bound = scratch + blockDistanceWords();
  uint16_t* list = bound + neurons() + kGroupNeurons;
  uint16_t* listed = list + neurons() + kListSlack;
  alignas(64) uint8_t means[kMeanGroups], fine[kFineGroups];
  NeuronStore::groupMeans(values, means, fine);
  k.groupBounds(store_.means, store_.meanHalf(), means, committed, setup.maxNorm, bound);
  const uint64_t* allowed = setup.allInContext ? nullptr : setup.inContext;
  int count = 0;
  // Raising a bound from the fine means costs more than a block's distance
  // of the same neuron: when the coarse bounds leave half the neurons, the
  // vector is compared with every one.
  auto poor = [&] { return count * 2 > committed; };
  // Of the neurons the coarse bounds leave, those the fine ones leave.
  auto keep = [&](const uint16_t* fields, uint16_t limit) {
    count = k.raiseAndKeep(store_.fineMeans, fine, list, count, setup.maxNorm, bound, fields, limit);
  };
  if (!setup.everyoneFires) {
    // Only neurons whose bound is below their field can fire.
    count = k.listBelow(bound, store_.influenceField, committed, allowed, list);
    if (poor()) return -1;
    keep(store_.influenceField, 0);
  } else if (matches > 0) {
    // The `matches` best: a limit under which at least that many bounds
    // lie, then every neuron whose bound does not exceed the distance the
    // last of the best of those reaches.  The limit starts where a single
    // vector's first comparisons end.
    uint32_t limit = firstComparisonLimit(k.minimum(bound, committed, 0xFFFF));
    for (uint32_t step = limit / 16 + 16;; step *= 2) {
      count = k.listAtMost(bound, committed, static_cast<uint16_t>(limit), allowed, list);
      if (count >= matches || limit == 0xFFFF) break;
      limit = std::min<uint32_t>(0xFFFF, limit + step);
    }
    if (count == 0) return 0;  // no neuron in context
    if (poor()) return -1;
    k.packedDistancesOf(store_.packed, query, list, count, setup.maxNorm, listed);
    std::nth_element(listed, listed + std::min(count, matches) - 1, listed + count);
    const uint16_t reach = listed[std::min(count, matches) - 1];
    count = k.listAtMost(bound, committed, reach, allowed, list);
    if (poor()) return -1;
    keep(nullptr, reach);
  }
  return count;
}

void Engine::recogniseBlock(const BlockSetup& setup, const uint16_t* const* vectors, int count, int matches,
                            VectorResult* results, uint16_t* scratch, BoundsHistory& history) const {
  alignas(64) uint8_t bytes[kBlockVectors][kComponents];
  // The kernels may write up to the next multiple of 8 neurons.
  const size_t stride = static_cast<size_t>(neurons()) + kGroupNeurons;
  const uint8_t* queries[kBlockVectors];
  uint16_t* out[kBlockVectors];
  int owner[kBlockVectors];
  int served = 0;
  for (int i = 0; i < count; ++i) {
    // The values' low bytes and all their bits, in one pass the compiler
    // vectorises; with a value above 255 the sums could wrap.
    uint16_t bits = 0;
    for (int k = 0; k < kComponents; ++k) {
      bits |= vectors[i][k];
      bytes[served][k] = static_cast<uint8_t>(vectors[i][k]);
    }
    results[i].served = bits <= 0xFF;
    if (!results[i].served) continue;
    queries[served] = bytes[served];
    out[served] = scratch + served * stride;
    owner[served++] = i;
  }
  if (served == 0) return;
  const KernelSet& k = *kernels_;
  const int committed = store_.committed;
  // The vectors whose every distance is worked out, in one pass when the
  // interleaved copy serves.
  const uint8_t* plainQueries[kBlockVectors];
  uint16_t* plainOut[kBlockVectors];
  int plain = 0;
  auto comparePlainly = [&](int s) {
    plainQueries[plain] = queries[s];
    plainOut[plain++] = out[s];
    results[owner[s]].compared = committed;
  };
  if (!setup.prune) {
    for (int s = 0; s < served; ++s) comparePlainly(s);
  } else {
    // Neurons not compared get the distance 0xFFFF, which no 8-bit
    // distance reaches: they neither fire nor come before a compared one.
    uint16_t* list = scratch + blockDistanceWords() + neurons() + kGroupNeurons;
    uint16_t* listed = list + neurons() + kListSlack;
    for (int s = 0; s < served; ++s) {
      if (history.resting()) {
        comparePlainly(s);
        continue;
      }
      const int compared = comparedWithBounds(setup, vectors[owner[s]], queries[s], matches, scratch);
      history.note(compared < 0 ? committed : compared, committed);
      if (compared < 0 || compared * 4 > committed) {
        comparePlainly(s);
        continue;
      }
      results[owner[s]].compared = compared;
      std::fill_n(out[s], committed, uint16_t{0xFFFF});
      k.packedDistancesOf(store_.packed, queries[s], list, compared, setup.maxNorm, listed);
      for (int i = 0; i < compared; ++i) out[s][list[i]] = listed[i];
    }
  }
  if (setup.interleaved) {
    if (plain > 0) k.blockDistances(store_.interleaved, plainQueries, plain, committed, setup.maxNorm, plainOut);
  } else {
    for (int p = 0; p < plain; ++p)
      k.packedDistances(store_.packed, plainQueries[p], committed, setup.maxNorm, plainOut[p]);
  }
  for (int s = 0; s < served; ++s) readOut(setup, out[s], matches, results[owner[s]]);
}

void Engine::readOut(const BlockSetup& setup, const uint16_t* distance, int matches, VectorResult& result) const {
  const KernelSet& k = *kernels_;
  const int committed = store_.committed;
  // The entries of the firing list, in neuron order, are the neurons that
  // fire; taking an entry removes it from the set.
  uint64_t remaining[kMostNeuronWords];
  bool disagree = false;
  uint32_t best =
      k.fire(distance, store_.influenceField, store_.category, setup.allInContext ? nullptr : setup.inContext,
             setup.everyoneFires, committed, remaining, &disagree);
  // Whether any fires: a neuron not compared carries distance 0xFFFF, and
  // with category word 0xFFFF its key says nothing.
  int first = -1;  // list entry 0
  for (int w = 0; 64 * w < committed; ++w)
    if (remaining[w] != 0) {
      first = 64 * w + __builtin_ctzll(remaining[w]);
      break;
    }
  const bool any = first >= 0;
  result.status = !any ? 0 : disagree ? STATUS_UNCERTAIN : STATUS_IDENTIFIED;
  for (int j = 0; j < matches; ++j) {
    if (j > 0 && any) best = k.bestKeyOf(distance, store_.category, remaining, committed);
    result.distance[j] = static_cast<uint16_t>(best >> 16);
    // A category word of 0xFFFF is never chosen: then entry 0 is marked
    // taken and the identifier is entry 0's, 0xFFFF when nothing fired.
    int taken = first;
    if ((best & 0xFFFF) != OCULON_NONE) {
      taken = k.findKeyOf(distance, store_.category, remaining, committed, best);
      result.category[j] = static_cast<uint16_t>(best);
    } else {
      result.category[j] = OCULON_NONE;
    }
    if (taken >= 0) {
      result.identifier[j] = store_.identifier[taken];
      remaining[taken / 64] &= ~(1ull << (taken % 64));
    } else {
      result.identifier[j] = OCULON_NONE;
    }
  }
}

}  // namespace oculon::engine
