// Batch learning under its four strategies, and batch recognition with its
// tally of best categories.
#include <cstdint>

#include "reference_library.h"

namespace oculon::reference {

namespace {

// Records lie back to back, so record i starts i * 284 words into the array; record 2, for
// example, starts at word 568.
uint16_t* recordAt(uint16_t* records, uint32_t i) { return records + i * layout::kVectorRecordWords; }

// Counter c is a little-endian 32-bit value at byte 512 + 4c of the summary. It is put together
// byte by byte, so the summary needs no alignment; counter 5, for example, occupies bytes 532 to
// 535.
int32_t readCounter(const uint8_t* summary, uint32_t c) {
  const uint8_t* p = summary + layout::kSummaryCountersOffset + 4 * c;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reverse of readCounter: stores the value's bits low byte first.
void writeCounter(uint8_t* summary, uint32_t c, int32_t value) {
  uint8_t* p = summary + layout::kSummaryCountersOffset + 4 * c;
  const auto bits = static_cast<uint32_t>(value);
  for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(bits >> (8 * b));
}

}  // namespace

// Components 0 to 254 go through REG_COMPONENT, and only then does component 255 go to
// REG_LAST_COMPONENT, as the final write of every broadcast.
void ReferenceLibrary::broadcastRecord(const uint16_t* record) {
  for (size_t k = 0; k < layout::kLastComponentWord; ++k) chip_.write(REG_COMPONENT, record[k]);
  chip_.write(REG_LAST_COMPONENT, record[layout::kLastComponentWord]);
}

// A zero minimum or maximum field leaves that register as it was. The result is the committed
// count after the strategy ran, not the number added by this call. Strategy 1 also writes its next
// category back into settings.
uint16_t ReferenceLibrary::NX_LearnVectors(uint16_t* records, uint16_t count, uint16_t* settings) {
  if (settings[layout::kSettingsMinField] != 0)
    chip_.write(REG_MIN_INFLUENCE_FIELD, settings[layout::kSettingsMinField]);
  if (settings[layout::kSettingsMaxField] != 0)
    chip_.write(REG_MAX_INFLUENCE_FIELD, settings[layout::kSettingsMaxField]);

  const uint16_t g = chip_.read(REG_GLOBAL_CONTEXT);
  // The norm word only touches bit 7 of the global context: zero clears it and keeps bits 0 to 6,
  // nonzero sets it, so context 1 with norm 1 becomes 0x81.
  if (settings[layout::kSettingsNorm] == 0) chip_.write(REG_GLOBAL_CONTEXT, static_cast<uint16_t>(g & 0x7F));
  else chip_.write(REG_GLOBAL_CONTEXT, static_cast<uint16_t>(g | 0x80));

  const uint16_t a = settings[layout::kSettingsParameterA];
  const uint16_t b = settings[layout::kSettingsParameterB];
  switch (settings[layout::kSettingsStrategy]) {
    case layout::kStrategySupervised: learnSupervised(records, count, a, b); break;
    case layout::kStrategyAutoCategory: learnAutoCategory(records, count, settings); break;
    case layout::kStrategyCategoryTarget: learnCategoryTarget(records, count, a, b); break;
    case layout::kStrategyKnnScore: learnKnnScore(records, count, a); break;
    default: break;  // teaches nothing
  }
  return chip_.read(REG_COMMITTED);
}

// A nonzero a replaces every record's own teach category. Passes repeat until one commits no new
// neuron, because a later record can narrow a neuron so that an earlier record is only learnt on
// the next pass. b == 1 stops after the first pass.
void ReferenceLibrary::learnSupervised(uint16_t* records, uint16_t count, uint16_t a, uint16_t b) {
  uint16_t p = chip_.read(REG_COMMITTED);
  for (;;) {
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t* record = recordAt(records, i);
      broadcastRecord(record);
      chip_.write(REG_CATEGORY, a != 0 ? a : record[layout::kTeachCategoryWord]);
    }
    const uint16_t n = chip_.read(REG_COMMITTED);
    if (b == 1 || n == p) return;
    p = n;
  }
}

// Only a record that no neuron answers (distance 0xFFFF) takes the new category c. The numbering
// wraps from 0xFFFF to 1 and never gives 0. A recognised record whose status is uncertain is
// taught its best category again. c is written back to parameter A, so A = 7 with three new
// records leaves 10.
void ReferenceLibrary::learnAutoCategory(uint16_t* records, uint16_t count, uint16_t* settings) {
  uint16_t c = settings[layout::kSettingsParameterA] != 0 ? settings[layout::kSettingsParameterA] : 1;
  uint16_t p = chip_.read(REG_COMMITTED);
  for (;;) {
    for (uint32_t i = 0; i < count; ++i) {
      broadcastRecord(recordAt(records, i));
      if (chip_.read(REG_DISTANCE) == 0xFFFF) {
        chip_.write(REG_CATEGORY, c);
        c = c == 0xFFFF ? 1 : static_cast<uint16_t>(c + 1);
      } else {
        const uint16_t best = chip_.read(REG_CATEGORY);
        if ((chip_.read(REG_STATUS) & STATUS_UNCERTAIN) != 0) chip_.write(REG_CATEGORY, best);
      }
    }
    const uint16_t n = chip_.read(REG_COMMITTED);
    if (n == p) break;
    p = n;
  }
  settings[layout::kSettingsParameterA] = c;
}

// Searches the minimum influence field between 0 and 0x8000 for a pass that teaches about target
// categories. Each pass starts c at the base (a, or 1) and increments it before teaching, so the
// first new category is base + 1.
void ReferenceLibrary::learnCategoryTarget(uint16_t* records, uint16_t count, uint16_t a, uint16_t target) {
  uint16_t low = 0;
  uint16_t high = 0x8000;
  uint16_t f = 0x8000;
  int passes = 0;
  for (;;) {
    chip_.write(REG_MIN_INFLUENCE_FIELD, f);
    uint16_t c = a != 0 ? a : 1;
    for (uint32_t i = 0; i < count; ++i) {
      broadcastRecord(recordAt(records, i));
      const uint16_t d = chip_.read(REG_DISTANCE);
      if (d == 0xFFFF) {
        c = static_cast<uint16_t>(c + 1);
        chip_.write(REG_CATEGORY, c);
      } else if (d > f) {
        const uint16_t best = chip_.read(REG_CATEGORY);
        chip_.write(REG_CATEGORY, 0);
        chip_.write(REG_CATEGORY, best);
      }
    }
    // Too few categories lowers f halfway toward low; enough raises it halfway toward high. The
    // register keeps the field of the last pass. Integer halving stalls at 1 because (1 - 0) / 2
    // is 0, so one record with target 10 writes 0x8000, 0x4000 and so on down to 1, and stays
    // there.
    if (c < target) {
      high = f;
      f = static_cast<uint16_t>(f - static_cast<uint16_t>(f - low) / 2);
    } else {
      low = f;
      f = static_cast<uint16_t>(f + static_cast<uint16_t>(high - f) / 2);
    }
    ++passes;
    const int difference = c > target ? c - target : target - c;
    // Stops once c is within 2 of target, or after the 21st pass.
    if (passes > 20 || difference <= 2) return;
  }
}

void ReferenceLibrary::learnKnnScore(uint16_t* records, uint16_t count, uint16_t k) {
  if (k == 0) k = 1;  // at least one neighbour is averaged
  // The forget would also put the global context back to 1, but the scores
  // are defined under the global context chosen from the settings (0 when it
  // was 0 and the norm word is 0, 8191 everywhere otherwise), and that
  // context stays after the call: it is kept across the forget.
  const uint16_t globalContext = chip_.read(REG_GLOBAL_CONTEXT);
  // Writing 0 to REG_COMMITTED is the forget, so neuron i ends up holding record i.
  chip_.write(REG_COMMITTED, 0);
  chip_.write(REG_GLOBAL_CONTEXT, globalContext);
  // The stores and the reads below run in this mode. It is cleared at the end, so the caller finds
  // REG_STATUS at 0.
  chip_.write(REG_STATUS, STATUS_KNN);

  for (uint32_t i = 0; i < count; ++i) {
    // Each record becomes neuron i with context 0, field 0, identifier 0 and category i + 1; only
    // its 256 components are copied.
    uint16_t scratch[layout::kNeuronRecordWords] = {};
    scratch[layout::kNeuronContextWord] = 0;
    for (int c = 0; c < kComponentCount; ++c) scratch[layout::kNeuronFirstComponentWord + c] = recordAt(records, i)[c];
    scratch[layout::kNeuronFieldWord] = 0;
    scratch[layout::kNeuronIdentifierWord] = 0;
    scratch[layout::kNeuronCategoryWord] = static_cast<uint16_t>(i + 1);
    NX_WriteNeuron(static_cast<uint16_t>(i), scratch);
  }

  for (uint32_t i = 0; i < count; ++i) {
    uint16_t* record = recordAt(records, i);
    broadcastRecord(record);
    // Each neighbour is read as a distance and then a category, the same order NX_RecoVectors
    // uses, and the category is discarded. The 32-bit sum can hold even k = 65535 distances of
    // 0xFFFF. A record that no neuron answers scores 0xFFFF / 1 / 8 = 8191.
    uint32_t s = 0;
    for (uint32_t j = 0; j < k; ++j) {
      s += chip_.read(REG_DISTANCE);
      chip_.read(REG_CATEGORY);
    }
    // The score is the mean of the k distances divided by 8; distances 0 and 256 with k = 2 give
    // 128 / 8 = 16.
    record[layout::kScoreWord] = static_cast<uint16_t>(s / k / 8);
  }
  chip_.write(REG_STATUS, 0);
}

uint16_t ReferenceLibrary::NX_RecoVectors(uint16_t* records, uint16_t count, uint8_t* summary) {
  // On an empty store this returns 0 at once and writes nothing to the records or the summary.
  if (chip_.read(REG_COMMITTED) == 0) return 0;

  // The match count is a little-endian word at byte 1536. A value above 5 is cut to 5 and written
  // back into the summary.
  uint16_t matches =
      static_cast<uint16_t>(summary[layout::kSummaryMatchesOffset] | summary[layout::kSummaryMatchesOffset + 1] << 8);
  if (matches > layout::kMostMatchesRecorded) {
    matches = layout::kMostMatchesRecorded;
    summary[layout::kSummaryMatchesOffset] = static_cast<uint8_t>(matches);
    summary[layout::kSummaryMatchesOffset + 1] = 0;
  }

  // All 256 counters are cleared on every call, so the tally covers this batch alone.
  for (uint32_t c = 0; c < layout::kSummaryCounterCount; ++c) writeCounter(summary, c, 0);
  int32_t best = 0;
  uint16_t result = 0;

  for (uint32_t i = 0; i < count; ++i) {
    uint16_t* record = recordAt(records, i);
    broadcastRecord(record);
    const uint16_t status = chip_.read(REG_STATUS);
    // Uncertain is tested before identified, so a status with both flags gives 2.
    record[layout::kRecognitionStatusWord] = (status & STATUS_UNCERTAIN) != 0    ? 2
                                             : (status & STATUS_IDENTIFIED) != 0 ? 1
                                                                                 : 0;
    for (uint32_t j = 0; j < matches; ++j) {
      record[layout::kFirstDistanceWord + j] = chip_.read(REG_DISTANCE);
      record[layout::kFirstCategoryWord + j] = chip_.read(REG_CATEGORY);
      record[layout::kFirstIdentifierWord + j] = chip_.read(REG_NEURON_ID);
    }
    // The tally reads the first category word whether or not this call wrote it: with matches 0 it
    // keeps what the caller left there. Bit 15 is dropped (0x8007 counts as 7), 0xFFFF becomes
    // 0x7FFF and is counted as 0, and a category above 255 has no counter and is skipped.
    uint16_t c = record[layout::kFirstCategoryWord] & 0x7FFF;
    if (c == 0x7FFF) c = 0;
    if (c <= 255) {
      const int32_t counter = readCounter(summary, c) + 1;
      writeCounter(summary, c, counter);
      // The comparison is strictly greater, so a tie keeps the category that reached the count
      // first. For example, 2, 5, 2, 5, 5, 2 leaves both at 3, and 5 wins because it got there
      // first.
      if (counter > best) {
        best = counter;
        result = c;
      }
    }
  }
  return result;
}

}  // namespace oculon::reference
