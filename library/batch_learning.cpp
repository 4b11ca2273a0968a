// NX_LearnVectors: teaching an array of VectorRecords under one of four
// strategies, all through the engine's registers.
#include "library/batch_learning.h"

#include <algorithm>
#include <cstdlib>

#include "library/current_engine.h"
#include "library/neuron_access.h"
#include "library/record_layout.h"
#include "oculon.h"

namespace oculon::library {
namespace {

// knnScore stores each record's score in the record's left word.
constexpr int kScoreWord = kLeftWord;

uint16_t* recordAt(uint16_t* records, int i) { return vectorRecord(records, i); }

void learn(engine::Engine& e, uint16_t category) { e.write(REG_CATEGORY, category); }
// Registers 1 (components 0..254) and 2 (component 255).
void broadcast(engine::Engine& e, const uint16_t* components) { e.broadcastVector(components, OCULON_COMPONENTS); }

// Broadcasts each record and teaches it the fixed category, or the record's own teach word when
// fixed is 0; passes repeat until one commits no new neuron, or stop after one when singlePass is
// 1.
void supervised(engine::Engine& e, uint16_t* records, int count, uint16_t fixed, uint16_t singlePass) {
  uint16_t previous = e.read(REG_COMMITTED);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      uint16_t* r = recordAt(records, i);
      broadcast(e, r);
      learn(e, fixed != 0 ? fixed : r[kTeachCategoryWord]);
    }
    const uint16_t now = e.read(REG_COMMITTED);
    if (singlePass == 1 || now == previous) return;
    previous = now;
  }
}

// Teaches each record no neuron fires for the next category, starting at first (1 when first is
// 0), and re-teaches uncertain records their best category; returns the next unused number, e.g.
// three new vectors give 1, 2, 3 and return 4.
uint16_t autoCategory(engine::Engine& e, uint16_t* records, int count, uint16_t first) {
  uint16_t c = first != 0 ? first : 1;
  uint16_t previous = e.read(REG_COMMITTED);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      broadcast(e, recordAt(records, i));
      if (e.read(REG_DISTANCE) == OCULON_NONE) {
        learn(e, c);
        // The wrap skips 0, so 0xFFFF is followed by 1.
        c = c == 0xFFFF ? 1 : static_cast<uint16_t>(c + 1);
      } else {
        const uint16_t best = e.read(REG_CATEGORY);
        if (e.read(REG_STATUS) & STATUS_UNCERTAIN) learn(e, best);
      }
    }
    const uint16_t now = e.read(REG_COMMITTED);
    // Passes repeat until one commits nothing.
    if (now == previous) return c;
    previous = now;
  }
}

// Searches the minimum influence field by halving between low and high, so that the categories one
// pass reaches come within 2 of target.
void categoryTarget(engine::Engine& e, uint16_t* records, int count, uint16_t base, uint16_t target) {
  uint16_t low = 0, high = 0x8000, field = 0x8000;
  for (int passes = 1;; ++passes) {
    e.write(REG_MIN_INFLUENCE_FIELD, field);
    // c restarts each pass and is raised before each lesson, so base 0 gives 2 as the first new
    // category and c ends as the last category used.
    uint16_t c = base != 0 ? base : 1;
    for (int i = 0; i < count; ++i) {
      broadcast(e, recordAt(records, i));
      const uint16_t d = e.read(REG_DISTANCE);
      if (d == OCULON_NONE) {
        c = static_cast<uint16_t>(c + 1);
        learn(e, c);
      } else if (d > field) {
        const uint16_t best = e.read(REG_CATEGORY);
        learn(e, 0);  // shrinks every firing neuron and clears its fired flag
        learn(e, best);
      }
    }
    // E.g. from field 0x8000 with low 0, too few categories moves the field to 0x4000 and high to
    // 0x8000; enough categories move it halfway up to high.
    if (c < target) {
      high = field;
      field = static_cast<uint16_t>(field - (field - low) / 2);
    } else {
      low = field;
      field = static_cast<uint16_t>(field + (high - field) / 2);
    }
    // At most 21 passes.
    if (passes > 20 || std::abs(static_cast<int>(c) - static_cast<int>(target)) <= 2) return;
  }
}

// Forgets the store, commits each record as a context 0 neuron of category i+1, then in KNN mode
// scores each record by its k nearest distances summed, divided by k and by 8, e.g. distances 0
// and 2560 at k 2 give 160.
void knnScore(engine::Engine& e, uint16_t* records, int count, uint16_t k) {
  if (k == 0) k = 1;
  // A forget sets the global context to 1; the context chosen by the norm
  // setting is put back, so the neurons of context 0 below take part when
  // that context is 0.
  const uint16_t context = e.read(REG_GLOBAL_CONTEXT);
  e.write(REG_COMMITTED, 0);
  e.write(REG_GLOBAL_CONTEXT, context);
  e.write(REG_STATUS, STATUS_KNN);
  NeuronRecord scratch{};  // context 0, influence field 0, identifier 0
  // Records beyond the engine's neurons are scored but not committed.
  for (int i = 0; i < count && i < e.neurons(); ++i) {
    std::copy_n(recordAt(records, i), OCULON_COMPONENTS, scratch.components);
    scratch.category = static_cast<uint16_t>(i + 1);
    writeNeuron(e, static_cast<uint16_t>(i), scratch);
  }
  for (int i = 0; i < count; ++i) {
    uint16_t* r = recordAt(records, i);
    broadcast(e, r);
    uint32_t sum = 0;
    for (int j = 0; j < k; ++j) {
      sum += e.read(REG_DISTANCE);
      e.read(REG_CATEGORY);
    }
    // A read with no neuron firing gives 0xFFFF, so k 1 under another context scores 8191.
    r[kScoreWord] = static_cast<uint16_t>(sum / k / 8);
  }
  e.write(REG_STATUS, 0);
}

}  // namespace

// settings holds norm, minimum field, maximum field, strategy and two parameters; zero fields
// leave their registers unchanged, settings[4] receives autoCategory's next number, and the
// committed count is returned.
uint16_t learnVectors(engine::Engine& e, uint16_t* records, uint16_t count, uint16_t* settings) {
  if (settings[1] != 0) e.write(REG_MIN_INFLUENCE_FIELD, settings[1]);
  if (settings[2] != 0) e.write(REG_MAX_INFLUENCE_FIELD, settings[2]);
  const uint16_t g = e.read(REG_GLOBAL_CONTEXT);
  // Sets or clears the norm bit; the mask for norm 0 also drops higher bits, so 0x0105 becomes
  // 0x05, while norm 1 gives 0x0185.
  e.write(REG_GLOBAL_CONTEXT, settings[0] == 0 ? static_cast<uint16_t>(g & (CONTEXT_MAX_NORM - 1))
                                               : static_cast<uint16_t>(g | CONTEXT_MAX_NORM));
  switch (settings[3]) {
    case STRATEGY_SUPERVISED: supervised(e, records, count, settings[4], settings[5]); break;
    case STRATEGY_AUTO_CATEGORY: settings[4] = autoCategory(e, records, count, settings[4]); break;
    case STRATEGY_CATEGORY_TARGET: categoryTarget(e, records, count, settings[4], settings[5]); break;
    case STRATEGY_KNN_SCORE: knnScore(e, records, count, settings[4]); break;
    // An unknown strategy only applies the settings.
    default: break;
  }
  return e.read(REG_COMMITTED);
}

}  // namespace oculon::library

// Runs learnVectors on the current engine's core.
extern "C" uint16_t NX_LearnVectors(uint16_t* records, uint16_t count, uint16_t* settings) {
  return oculon::library::learnVectors(oculon::library::currentEngine().core, records, count, settings);
}
