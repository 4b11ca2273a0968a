// One vector's answer from each shard of a sharded store, merged into the
// answer of one engine holding every shard's neurons in shard order: the
// best match (smallest distance, then smallest category word, then the
// earliest neuron) and the status (identified while every neuron that
// fired carries one category word, uncertain once two differ).  A shard
// holds no neuron of category word 0xFFFF, which an engine never chooses
// but which would hide the others while it fired nearest.
#pragma once

#include <cstdint>

#include "oculon.h"

namespace oculon::cli {

struct ShardAnswer {
  uint16_t word = OCULON_NONE;      // the best match's category word
  uint16_t distance = OCULON_NONE;  // its distance, the smallest of any firing neuron
  uint8_t status = 0;               // 0 no neuron fired, 1 identified, 2 uncertain
};

// The answer of `earlier` shards followed by a `later` one.
inline ShardAnswer merged(const ShardAnswer& earlier, const ShardAnswer& later) {
  ShardAnswer m = earlier;
  // Between equals the earlier shard's neuron comes first.
  if (later.word != OCULON_NONE && (earlier.word == OCULON_NONE || later.distance < earlier.distance ||
                                    (later.distance == earlier.distance && later.word < earlier.word))) {
    m.word = later.word;
    m.distance = later.distance;
  }
  if (earlier.status == 0) m.status = later.status;
  else if (later.status != 0)
    // Identified shards' neurons each carry their best match's word.
    m.status = earlier.status == 2 || later.status == 2 || earlier.word != later.word ? 2 : 1;
  return m;
}

}  // namespace oculon::cli
