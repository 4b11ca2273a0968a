#include "engine/block_recognition.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "oculon.h"

namespace oculon::engine {

BlockRecognition::BlockRecognition(const NeuronStore& store, const KernelSet& kernels, const VectorMode& mode,
                                   bool allInContext)
    : store_(&store),
      k_(&kernels),
      everyoneFires_(mode.everyoneFires),
      maxNorm_(mode.maxNorm()),
      allInContext_(allInContext) {
  std::fill_n(inContext_, (store_->committed + 63) / 64, 0);
  if (!allInContext_)
    for (int n = 0; n < store_->committed; ++n)
      if (store_->context[n] == mode.context) inContext_[n / 64] |= 1ull << (n % 64);
  // In nearest-neighbour mode every neuron in context fires whatever the
  // vector: the status and entry 0 are the call's.
  if (everyoneFires_) {
    const int committed = store_->committed;
    if (allInContext_) {
      firstInContext_ = committed > 0 ? 0 : -1;
      contextsDisagree_ = !kernels.allSame(store_->category, committed);
    } else {
      for (int n = 0; n < committed; ++n) {
        if (store_->context[n] != mode.context) continue;
        if (firstInContext_ < 0) firstInContext_ = n;
        else contextsDisagree_ |= store_->category[n] != store_->category[firstInContext_];
      }
    }
  }
}

bool BlockRecognition::boundsServe(const uint16_t* const* probes, int count) const {
  std::vector<uint16_t> scratch(scratchWords());
  int easy = 0;
  for (int p = 0; p < count; ++p) {
    uint8_t query[kComponents];
    uint16_t bits = 0;
    for (int k = 0; k < kComponents; ++k) {
      bits |= probes[p][k];
      query[k] = static_cast<uint8_t>(probes[p][k]);
    }
    if (bits > 0xFF) continue;
    const int compared = comparedWithBounds(probes[p], query, 1, scratch.data());
    easy += compared >= 0 && compared * 4 <= store_->committed;
  }
  return easy * 4 >= count;
}

int BlockRecognition::comparedWithBounds(const uint16_t* values, const uint8_t* query, int matches,
                                         uint16_t* scratch) const {
  const KernelSet& k = *k_;
  const int committed = store_->committed;
  uint16_t* bound = scratch + distanceWords();
  uint16_t* list = bound + store_->neurons + kGroupNeurons;
  uint16_t* listed = list + store_->neurons + kListSlack;
  alignas(64) uint8_t means[kMeanGroups], fine[kFineGroups];
  NeuronStore::groupMeans(values, means, fine);
  const uint16_t smallestBound = k.groupBounds(store_->means, store_->meanHalf(), means, committed, maxNorm_, bound);
  const uint64_t* allowed = allInContext_ ? nullptr : inContext_;
  int count = 0;
  // Raising a bound from the fine means costs more than a block's distance
  // of the same neuron: when the coarse bounds leave half the neurons, the
  // vector is compared with every one.
  auto poor = [&] { return count * 2 > committed; };
  // Of the neurons the coarse bounds leave, those the fine ones leave.
  auto keep = [&](const uint16_t* fields, uint16_t limit) {
    count = k.raiseAndKeep(store_->fineMeans, fine, list, count, maxNorm_, bound, fields, limit);
  };
  if (!everyoneFires_) {
    // Only neurons whose bound is below their field can fire.
    count = k.listBelow(bound, store_->influenceField, committed, allowed, list);
    if (poor()) return -1;
    keep(store_->influenceField, 0);
  } else if (matches > 0) {
    // The `matches` best: a limit under which at least that many bounds
    // lie, then every neuron whose bound does not exceed the distance the
    // last of the best of those reaches.  The limit starts where a single
    // vector's first comparisons end.
    uint32_t limit = firstComparisonLimit(smallestBound);
    for (uint32_t step = limit / 16 + 16;; step *= 2) {
      count = k.listAtMost(bound, committed, static_cast<uint16_t>(limit), allowed, list);
      if (count >= matches || limit == 0xFFFF) break;
      limit = std::min<uint32_t>(0xFFFF, limit + step);
    }
    if (count == 0) return 0;  // no neuron in context
    if (poor()) return -1;
    k.packedDistancesOf(store_->packed, query, list, count, maxNorm_, listed);
    // The distance the last of the best reaches.  For the one best match
    // the smallest, in one pass: a selection's partitions cost as much as
    // the distances themselves on a store of one chip.
    uint16_t reach;
    if (matches == 1) {
      reach = k.minimum(listed, count, 0xFFFF);
    } else {
      std::nth_element(listed, listed + std::min(count, matches) - 1, listed + count);
      reach = listed[std::min(count, matches) - 1];
    }
    count = k.listAtMost(bound, committed, reach, allowed, list);
    if (poor()) return -1;
    keep(nullptr, reach);
  }
  return count;
}

void BlockRecognition::recognise(const uint16_t* const* vectors, int count, int matches, VectorResult* results,
                                 uint16_t* scratch, BoundsHistory& history) const {
  alignas(64) uint8_t bytes[kBlockVectors][kComponents];
  // The kernels may write up to the next multiple of 8 neurons.
  const size_t stride = static_cast<size_t>(store_->neurons) + kGroupNeurons;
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
  const KernelSet& k = *k_;
  const int committed = store_->committed;
  // The vectors whose every distance is worked out, in one pass when the
  // interleaved copy serves.
  const uint8_t* plainQueries[kBlockVectors];
  uint16_t* plainOut[kBlockVectors];
  int plain = 0;
  bool listedOut[kBlockVectors] = {};  // read out from the listed neurons alone
  auto comparePlainly = [&](int s) {
    plainQueries[plain] = queries[s];
    plainOut[plain++] = out[s];
    results[owner[s]].compared = committed;
  };
  if (!prune_) {
    for (int s = 0; s < served; ++s) comparePlainly(s);
  } else {
    // Neurons not compared get the distance 0xFFFF, which no 8-bit
    // distance reaches: they neither fire nor come before a compared one.
    uint16_t* list = scratch + distanceWords() + store_->neurons + kGroupNeurons;
    uint16_t* listed = list + store_->neurons + kListSlack;
    for (int s = 0; s < served; ++s) {
      if (history.resting()) {
        comparePlainly(s);
        continue;
      }
      const int compared = comparedWithBounds(vectors[owner[s]], queries[s], matches, scratch);
      history.note(compared < 0 ? committed : compared, committed);
      if (compared < 0 || compared * 4 > committed) {
        comparePlainly(s);
        continue;
      }
      results[owner[s]].compared = compared;
      k.packedDistancesOf(store_->packed, queries[s], list, compared, maxNorm_, listed);
      readOutListed(list, listed, compared, matches, results[owner[s]]);
      listedOut[s] = true;
    }
  }
  if (interleaved_) {
    if (plain > 0) k.blockDistances(store_->interleaved, plainQueries, plain, committed, maxNorm_, plainOut);
  } else {
    for (int p = 0; p < plain; ++p)
      k.packedDistances(store_->packed, plainQueries[p], committed, maxNorm_, plainOut[p]);
  }
  for (int s = 0; s < served; ++s)
    if (!listedOut[s]) readOut(out[s], matches, results[owner[s]]);
}

void BlockRecognition::readOutListed(uint16_t* list, uint16_t* distance, int count, int matches,
                                     VectorResult& result) const {
  // Every other neuron's distance cannot be below its field (radial-basis
  // mode) or reach the best ones (nearest-neighbour mode): the entries that
  // fire and can be taken are listed ones, in neuron order.  An entry is
  // taken out by marking its distance 0xFFFF; a listed one never had it.
  const uint16_t* category = store_->category;
  const uint16_t* field = store_->influenceField;
  int first = -1;  // entry 0, as a neuron
  bool disagree = false;
  if (everyoneFires_) {
    first = firstInContext_;
    disagree = contextsDisagree_;
  } else {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      if (distance[i] >= field[list[i]]) continue;
      if (first < 0) first = list[i];
      else disagree |= category[list[i]] != category[first];
      // Those that fire, moved to the front in order.
      const uint16_t n = list[i], d = distance[i];
      list[kept] = n;
      distance[kept++] = d;
    }
    count = kept;
  }
  const bool any = first >= 0;
  result.status = !any ? 0 : disagree ? STATUS_UNCERTAIN : STATUS_IDENTIFIED;
  for (int j = 0; j < matches; ++j) {
    uint32_t best = 0xFFFFFFFF;
    int at = -1;
    for (int i = 0; i < count; ++i) {
      if (distance[i] == 0xFFFF) continue;
      const uint32_t key = static_cast<uint32_t>(distance[i]) << 16 | category[list[i]];
      if (key < best) {
        best = key;
        at = i;
      }
    }
    result.distance[j] = static_cast<uint16_t>(best >> 16);
    // A category word of 0xFFFF is never chosen: then entry 0 is marked
    // taken and the identifier is entry 0's, 0xFFFF when nothing fired.
    int taken = first;
    if (at >= 0 && (best & 0xFFFF) != OCULON_NONE) {
      taken = list[at];
      result.category[j] = static_cast<uint16_t>(best);
    } else {
      result.category[j] = OCULON_NONE;
      at = count > 0 && list[0] == first ? 0 : -1;
    }
    if (taken >= 0) {
      result.identifier[j] = store_->identifier[taken];
      if (at >= 0) distance[at] = 0xFFFF;
    } else {
      result.identifier[j] = OCULON_NONE;
    }
  }
}

void BlockRecognition::readOut(const uint16_t* distance, int matches, VectorResult& result) const {
  const KernelSet& k = *k_;
  const int committed = store_->committed;
  // The entries of the firing list, in neuron order, are the neurons that
  // fire; taking an entry removes it from the set.
  uint64_t remaining[kMostNeuronWords];
  bool disagree = false;
  uint32_t best = k.fire(distance, store_->influenceField, store_->category, allInContext_ ? nullptr : inContext_,
                         everyoneFires_, committed, remaining, &disagree);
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
    if (j > 0 && any) best = k.bestKeyOf(distance, store_->category, remaining, committed);
    result.distance[j] = static_cast<uint16_t>(best >> 16);
    // A category word of 0xFFFF is never chosen: then entry 0 is marked
    // taken and the identifier is entry 0's, 0xFFFF when nothing fired.
    int taken = first;
    if ((best & 0xFFFF) != OCULON_NONE) {
      taken = k.findKeyOf(distance, store_->category, remaining, committed, best);
      result.category[j] = static_cast<uint16_t>(best);
    } else {
      result.category[j] = OCULON_NONE;
    }
    if (taken >= 0) {
      result.identifier[j] = store_->identifier[taken];
      remaining[taken / 64] &= ~(1ull << (taken % 64));
    } else {
      result.identifier[j] = OCULON_NONE;
    }
  }
}

}  // namespace oculon::engine
