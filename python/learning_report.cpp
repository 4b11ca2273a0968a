/*
 * Supervised learning with its passes counted, and the checks run on the network afterwards:
 * degenerate neurons counted, every record recognised with one match in radial-basis mode, and
 * rows ordered by their component bytes so that the header's conflict count finds identical views
 * side by side.
 */
#include "learning_report.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace oculon::python {

int learnCountingPasses(VectorRecord* records, uint16_t count, LearnSettings& settings, bool onePass) {
  // NX_LearnVectors with B = 1 makes one pass after applying the limits
  // and the norm, which a second call applies again to the same effect.
  settings.parameterB = 1;
  uint16_t before = NX_Read(REG_COMMITTED);
  int passes = 0;
  for (;;) {
    const uint16_t after = NX_LearnVectors(reinterpret_cast<uint16_t*>(records), count, &settings.norm);
    ++passes;
    // The loop stops once a pass leaves the committed count unchanged; for example, counts of 0,
    // 40, 52, 52 give three passes.
    if (onePass || after == before) return passes;
    before = after;
  }
}

int degenerateNeurons() {
  const uint16_t committed = NX_Read(REG_COMMITTED);
  NeuronRecord record;
  int degenerate = 0;
  for (uint16_t n = 0; n < committed; ++n) {
    NX_ReadNeuron(n, reinterpret_cast<uint16_t*>(&record));
    if (record.category & CATEGORY_DEGENERATE) ++degenerate;
  }
  return degenerate;
}

void recogniseInRadialBasisMode(VectorRecord* records, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    records[i].status = 0;
    records[i].categories[0] = OCULON_NONE;
  }
  const uint16_t status = NX_Read(REG_STATUS);
  // Zero selects the radial-basis mode for this recognition; the caller's status word is written
  // back afterwards.
  NX_Write(REG_STATUS, 0);
  uint8_t summary[RECO_SUMMARY_BYTES] = {};
  summary[RECO_SUMMARY_MATCHES] = 1;
  NX_RecoVectors(reinterpret_cast<uint16_t*>(records), count, summary);
  NX_Write(REG_STATUS, status);
}

bool sameView(const VectorRecord& a, const VectorRecord& b) {
  return std::memcmp(a.components, b.components, sizeof a.components) == 0;
}

std::vector<uint16_t> rowsByContent(const VectorRecord* records, uint16_t count) {
  std::vector<uint16_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [records](uint16_t a, uint16_t b) {
    // This is byte order, not numeric order, since all that matters is that equal arrays end up
    // adjacent.
    return std::memcmp(records[a].components, records[b].components, sizeof records[a].components) < 0;
  });
  return order;
}

}  // namespace oculon::python
