// NX_LearnVectors: teaching an array of VectorRecords under one of four
// strategies, all through the engine's registers.
#include "library/batch_learning.h"

#include <algorithm>
#include <cstdlib>

#include "library/current_engine.h"
#include "library/neuron_access.h"
#include "library/record_layout.h"
#include "library/registers.h"
#include "oculon.h"

namespace oculon::library {
namespace {

constexpr int kScoreWord = kLeftWord;

uint16_t* recordAt(uint16_t* records, int i) { return vectorRecord(records, i); }

void learn(uint16_t category) { writeRegister(REG_CATEGORY, category); }

void supervised(uint16_t* records, int count, uint16_t fixed, uint16_t singlePass) {
  uint16_t previous = readRegister(REG_COMMITTED);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      uint16_t* r = recordAt(records, i);
      broadcastComponents(r);
      learn(fixed != 0 ? fixed : r[kTeachCategoryWord]);
    }
    const uint16_t now = readRegister(REG_COMMITTED);
    if (singlePass == 1 || now == previous) return;
    previous = now;
  }
}

uint16_t autoCategory(uint16_t* records, int count, uint16_t first) {
  uint16_t c = first != 0 ? first : 1;
  uint16_t previous = readRegister(REG_COMMITTED);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      broadcastComponents(recordAt(records, i));
      if (readRegister(REG_DISTANCE) == OCULON_NONE) {
        learn(c);
        c = c == 0xFFFF ? 1 : static_cast<uint16_t>(c + 1);
      } else {
        const uint16_t best = readRegister(REG_CATEGORY);
        if (readRegister(REG_STATUS) & STATUS_UNCERTAIN) learn(best);
      }
    }
    const uint16_t now = readRegister(REG_COMMITTED);
    if (now == previous) return c;
    previous = now;
  }
}

void categoryTarget(uint16_t* records, int count, uint16_t base, uint16_t target) {
  uint16_t low = 0, high = 0x8000, field = 0x8000;
  for (int passes = 1;; ++passes) {
    writeRegister(REG_MIN_INFLUENCE_FIELD, field);
    uint16_t c = base != 0 ? base : 1;
    for (int i = 0; i < count; ++i) {
      broadcastComponents(recordAt(records, i));
      const uint16_t d = readRegister(REG_DISTANCE);
      if (d == OCULON_NONE) {
        c = static_cast<uint16_t>(c + 1);
        learn(c);
      } else if (d > field) {
        const uint16_t best = readRegister(REG_CATEGORY);
        learn(0);  // shrinks every firing neuron and clears its fired flag
        learn(best);
      }
    }
    if (c < target) {
      high = field;
      field = static_cast<uint16_t>(field - (field - low) / 2);
    } else {
      low = field;
      field = static_cast<uint16_t>(field + (high - field) / 2);
    }
    if (passes > 20 || std::abs(static_cast<int>(c) - static_cast<int>(target)) <= 2) return;
  }
}

void knnScore(uint16_t* records, int count, uint16_t k) {
  if (k == 0) k = 1;
  // A forget sets the global context to 1; the context chosen by the norm
  // setting is put back, so the neurons of context 0 below take part when
  // that context is 0.
  const uint16_t context = readRegister(REG_GLOBAL_CONTEXT);
  writeRegister(REG_COMMITTED, 0);
  writeRegister(REG_GLOBAL_CONTEXT, context);
  writeRegister(REG_STATUS, STATUS_KNN);
  NeuronRecord scratch{};  // context 0, influence field 0, identifier 0
  for (int i = 0; i < count && i < currentEngine().neurons(); ++i) {
    std::copy_n(recordAt(records, i), OCULON_COMPONENTS, scratch.components);
    scratch.category = static_cast<uint16_t>(i + 1);
    writeNeuron(static_cast<uint16_t>(i), scratch);
  }
  for (int i = 0; i < count; ++i) {
    uint16_t* r = recordAt(records, i);
    broadcastComponents(r);
    uint32_t sum = 0;
    for (int j = 0; j < k; ++j) {
      sum += readRegister(REG_DISTANCE);
      readRegister(REG_CATEGORY);
    }
    r[kScoreWord] = static_cast<uint16_t>(sum / k / 8);
  }
  writeRegister(REG_STATUS, 0);
}

}  // namespace

uint16_t learnVectors(uint16_t* records, uint16_t count, uint16_t* settings) {
  if (settings[1] != 0) writeRegister(REG_MIN_INFLUENCE_FIELD, settings[1]);
  if (settings[2] != 0) writeRegister(REG_MAX_INFLUENCE_FIELD, settings[2]);
  const uint16_t g = readRegister(REG_GLOBAL_CONTEXT);
  writeRegister(REG_GLOBAL_CONTEXT, settings[0] == 0 ? static_cast<uint16_t>(g & (CONTEXT_MAX_NORM - 1))
                                                     : static_cast<uint16_t>(g | CONTEXT_MAX_NORM));
  switch (settings[3]) {
    case STRATEGY_SUPERVISED: supervised(records, count, settings[4], settings[5]); break;
    case STRATEGY_AUTO_CATEGORY: settings[4] = autoCategory(records, count, settings[4]); break;
    case STRATEGY_CATEGORY_TARGET: categoryTarget(records, count, settings[4], settings[5]); break;
    case STRATEGY_KNN_SCORE: knnScore(records, count, settings[4]); break;
    default: break;
  }
  return readRegister(REG_COMMITTED);
}

}  // namespace oculon::library

extern "C" uint16_t NX_LearnVectors(uint16_t* records, uint16_t count, uint16_t* settings) {
  return oculon::library::learnVectors(records, count, settings);
}
