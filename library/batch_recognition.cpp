// NX_RecoVectors: recognising an array of VectorRecords with up to five
// best matches each, and a tally of the best categories.
#include "library/batch_recognition.h"

#include "library/record_layout.h"
#include "library/registers.h"
#include "oculon.h"

namespace oculon::library {

uint16_t recogniseVectors(uint16_t* records, uint16_t count, uint8_t* summary) {
  if (readRegister(REG_COMMITTED) == 0) return 0;
  uint16_t matches = loadLe16(summary + RECO_SUMMARY_MATCHES);
  if (matches > kMostMatches) {
    matches = kMostMatches;
    storeLe16(summary + RECO_SUMMARY_MATCHES, matches);
  }
  uint8_t* counters = summary + RECO_SUMMARY_COUNTERS;
  for (int c = 0; c < kCountedCategories; ++c) storeLe32(counters + 4 * c, 0);
  int32_t best = 0;
  uint16_t result = 0;
  for (int i = 0; i < count; ++i) {
    uint16_t* r = vectorRecord(records, i);
    broadcastComponents(r);
    const uint16_t status = readRegister(REG_STATUS);
    r[kStatusWord] = (status & STATUS_UNCERTAIN) ? 2 : (status & STATUS_IDENTIFIED) ? 1 : 0;
    for (int j = 0; j < matches; ++j) {
      r[kDistanceWords + j] = readRegister(REG_DISTANCE);
      r[kCategoryWords + j] = readRegister(REG_CATEGORY);
      r[kIdentifierWords + j] = readRegister(REG_NEURON_ID);
    }
    uint16_t c = r[kCategoryWords] & CATEGORY_MASK;
    if (c == CATEGORY_MASK) c = 0;  // no match
    if (c < kCountedCategories) {
      const int32_t n = loadLe32(counters + 4 * c) + 1;
      storeLe32(counters + 4 * c, n);
      if (n > best) {
        best = n;
        result = c;
      }
    }
  }
  return result;
}

}  // namespace oculon::library

extern "C" uint16_t NX_RecoVectors(uint16_t* records, uint16_t count, uint8_t* summary) {
  return oculon::library::recogniseVectors(records, count, summary);
}
