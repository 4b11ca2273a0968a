/*
 * Tallies which named corners of the rules a differential run has reached. Each step is judged by
 * the operation just run, the reference engine's registers and neurons after it, and the StepFacts
 * gathered around it, such as the committed count before the step and the outcome of the last
 * load. step checks the corners of any engine and, for engines of two or more chips, passes the
 * same inputs on to chainStep, which checks the joins between chips and the chain's last neuron.
 * The tests' expected sets name corners by exactly these texts.
 */
#include "coverage_tally.h"

#include <algorithm>

#include "oculon.h"
#include "reference/record_layout.h"

namespace oculon::differential {

namespace layout = reference::layout;
using reference::ReferenceChip;
using reference::ReferenceLibrary;

// Registers are read from the reference after the operation has run, so status, context and
// committed describe its outcome. Only the bounds corners, the before-NX_Init corners and the
// learning corners depend on what facts record from before the step.
void CoverageTally::step(const Operation& op, ReferenceLibrary& ref, const EngineSetup& engine,
                         const StepFacts& facts) {
  ReferenceChip& chip = ref.chip();
  if (facts.boundsBefore) {
    const uint16_t g = chip.read(REG_GLOBAL_CONTEXT);
    // all_of holds on an empty range, so an operation with no words counts as narrow.
    const bool narrowVector = std::all_of(op.words.begin(), op.words.end(), [](uint16_t c) { return c <= 255; });
    // Only vectors of at least 256 components count here. The KNN status bit picks the mode, so
    // each such step reaches exactly one of the two mode corners.
    if (op.kind == Kind::RecoVector && op.count >= 256 && narrowVector) {
      reached((chip.read(REG_STATUS) & reference::STATUS_KNN) != 0
                  ? "vector over a store bounds may serve, nearest-neighbour mode"
                  : "vector over a store bounds may serve, radial-basis mode");
      if ((g & reference::CONTEXT_MAX_NORM) != 0)
        reached("vector over a store bounds may serve, largest-difference norm");
      bool apart = false;
      // Looks among the neurons committed before the step for one whose context differs from the
      // global context; a global context of 0 skips the scan. Example: with committedBefore 3, g 5
      // and contexts 5, 5, 2, the scan stops at n 2 with apart true.
      for (int n = 0; n < facts.committedBefore && g != 0 && !apart; ++n) apart = chip.context(n) != g;
      if (apart) reached("vector over a store bounds may serve, neurons out of context");
    }
    if (op.kind == Kind::Lesson && narrowVector) reached("lesson over a store bounds may serve");
    if (op.kind == Kind::RecoVectors && op.count >= 3) reached("batch over a store bounds may serve");
    if (op.kind == Kind::RecoRegion) reached("region scan over a store bounds may serve");
  }
  const bool oneChip = engine.chips == 1;
  // end is the engine's whole neuron count, which the one-chip corner texts call 2048, so end - 1
  // is the last neuron of a chip or of a chain.
  const int end = chip.neuronCount();
  const uint16_t status = chip.read(REG_STATUS);
  const uint16_t context = chip.read(REG_GLOBAL_CONTEXT);
  const uint16_t committed = chip.read(REG_COMMITTED);
  if (chip.neuronPointer() == end)
    reached(oneChip ? "neuron pointer at 2048" : "neuron pointer at the end of a chain " + ofChips(engine));
  if (committed == end) reached(oneChip ? "full store" : "full chain " + ofChips(engine));
  // A nonzero category in the last neuron while fewer than end neurons are committed means a free
  // neuron lies before it.
  if (chip.category(end - 1) != 0 && committed < end)
    reached(oneChip ? "neuron 2047 committed behind a free one"
                    : "last neuron of a chain " + ofChips(engine) + " committed behind a free one");

  const bool broadcasts = op.kind == Kind::RecoVector || op.kind == Kind::Lesson;
  // The vector corners count only broadcasts made outside save-and-restore mode.
  if (broadcasts && (status & reference::STATUS_SAVE_RESTORE) == 0) {
    if (context == 0) reached("vector under global context 0");
    if ((context & reference::CONTEXT_MAX_NORM) != 0) reached("vector under the largest-difference norm");
    if ((status & reference::STATUS_KNN) != 0) reached("vector in nearest-neighbour mode");
    if ((status & reference::STATUS_UNCERTAIN) != 0) reached("uncertain vector");
    if (std::any_of(op.words.begin(), op.words.end(), [](uint16_t c) { return c > 255; }))
      reached("vector with components above 255");
  }
  if (op.kind == Kind::Lesson || (op.kind == Kind::Write && op.reg == REG_CATEGORY)) {
    if (op.value == 0) reached("category 0 taught");
    if (op.value == 0xFFFF) reached("category 0xFFFF taught");
    // 0xFFFF has a corner of its own, so for example 0x8001 reaches only this one.
    if ((op.value & 0x8000) != 0 && op.value != 0xFFFF) reached("category with bit 15 taught");
  }
  for (int n = 0; n < 4; ++n)
    if (chip.category(n) != 0 && (chip.category(n) & 0x8000) != 0 && chip.category(n) != 0xFFFF)
      reached("degenerate neuron in the store");
  // A burst whose count is not a multiple of 256 leaves a vector part written; 300 components, for
  // example, stop 44 into the second vector.
  if (op.kind == Kind::ComponentBurst && op.count % 256 != 0) reached("vector stopped part way");
  if (op.kind == Kind::Write && op.reg == REG_FILL_COMPONENT) reached("component fill");
  if (op.kind == Kind::Write && op.reg == REG_COMMITTED) reached("forget");
  if (op.kind == Kind::Init) reached("NX_Init in the middle");
  if ((op.kind == Kind::ReadNeuron || op.kind == Kind::WriteNeuron) && op.reg >= end)
    reached(oneChip ? "neuron index of 2048 or more"
                    : "neuron index at the end of a chain " + ofChips(engine) + " or past it");
  if (op.kind == Kind::LearnVectors)
    reached("NX_LearnVectors strategy " + std::to_string(std::min<uint16_t>(op.settings[3], 4)));
  if (op.kind == Kind::RecoVectors) {
    // K is the little-endian word at the summary's matches offset.
    const uint16_t k = static_cast<uint16_t>(op.bytes[layout::kSummaryMatchesOffset] |
                                             op.bytes[layout::kSummaryMatchesOffset + 1] << 8);
    if (k == 0) reached("NX_RecoVectors with K 0");
    if (k > 5) reached("NX_RecoVectors with K above 5");
  }
  if (op.kind == Kind::Load) {
    // A file shorter than the reference's longest knowledge file is short. One that ends after the
    // header's start but before the first neuron record ends inside the header.
    if (facts.lastLoadLength < ref.longestKnowledgeFile()) reached("short knowledge file");
    if (facts.lastLoadLength > layout::kKnowledgeHeaderOffset && facts.lastLoadLength < layout::kNeuronRecordsOffset)
      reached("knowledge file ending inside the header");
    if (facts.lastLoadRefused) reached("knowledge file larger than the engine refused");
  }
  if (op.kind == Kind::Save) reached("knowledge file saved");
  if (op.kind == Kind::RecoRegion || op.kind == Kind::LearnRegion) {
    // Scan records are counted as whole vector records. A position counts as recognised when its
    // status word is nonzero, and the loop stops at the first one.
    const size_t count = facts.scanRecords.size() / layout::kVectorRecordWords;
    if (op.scan.xStep == 0 || op.scan.yStep == 0) reached("region scan with a step of 0");
    if (op.kind == Kind::LearnRegion) reached("region scan taught");
    if (op.kind == Kind::RecoRegion && count >= 128) reached("region scan of 128 positions or more");
    for (size_t r = 0; r < count && op.kind == Kind::RecoRegion; ++r)
      if (facts.scanRecords[r * layout::kVectorRecordWords + layout::kRecognitionStatusWord] != 0) {
        reached("region scan recognising a position");
        break;
      }
  }
  // When the engine was not present before the step, each write, save, load or vector reaches its
  // own before-NX_Init corner.
  if (!facts.presentBefore) {
    if (op.kind == Kind::Write) reached("register write before NX_Init");
    if (op.kind == Kind::Save) reached("knowledge file saved before NX_Init");
    if (op.kind == Kind::Load) reached("knowledge file loaded before NX_Init");
    if (op.kind == Kind::RecoVector || op.kind == Kind::Lesson) reached("vector before NX_Init");
  }
  if (!oneChip) chainStep(op, ref, engine, facts);
}

// The joins of a chain: where the first chip ends and the second begins,
// and the chain's last neuron.
void CoverageTally::chainStep(const Operation& op, ReferenceLibrary& ref, const EngineSetup& engine,
                              const StepFacts& facts) {
  ReferenceChip& chip = ref.chip();
  const int end = chip.neuronCount();
  const uint16_t status = chip.read(REG_STATUS);
  const uint16_t committed = chip.read(REG_COMMITTED);
  const bool normalMode = (status & reference::STATUS_SAVE_RESTORE) == 0;
  // Every join: the last neuron of one chip and the first of the next.
  for (int join = 2048; join < end; join += 2048) {
    const std::string pair = std::to_string(join - 1) + " and " + std::to_string(join);
    // A committed count above join covers index join as well as join - 1.
    if (committed > join) reached("neuron " + pair + " both committed");
    if (op.kind == Kind::RecoVector || op.kind == Kind::Lesson)
      if (normalMode && chip.fired(join - 1) == 1 && chip.fired(join) == 1)
        reached("neurons " + pair + " firing for one vector");
  }
  if (committed == 2048) reached("ready neuron 2048, the first of the second chip");
  if (chip.category(end - 1) != 0) reached("last neuron of a chain " + ofChips(engine) + " committed");
  if (chip.neuronPointer() > 2048 && chip.neuronPointer() < end) reached("neuron pointer past the first chip");

  const bool learns = op.kind == Kind::Lesson || (op.kind == Kind::Write && op.reg == REG_CATEGORY) ||
                      op.kind == Kind::LearnVectors || (op.kind == Kind::RecoVectors && op.learnAfter);
  // The learning corners compare the committed count before and after the step. Going from at most
  // 2048 to above it means this step committed neuron 2048.
  if (learns && facts.committedBefore <= 2048 && committed > 2048) reached("neuron 2048 committed by learning");
  if (learns && facts.committedBefore < end && committed == end)
    reached("last neuron of a chain " + ofChips(engine) + " committed by learning");

  const bool broadcasts = op.kind == Kind::RecoVector || op.kind == Kind::Lesson;
  if (broadcasts && normalMode) {
    if (chip.fired(end - 1) == 1) reached("last neuron of a chain " + ofChips(engine) + " firing");
    if (op.kind == Kind::RecoVector && ref.NX_Read(REG_LAST_DISTANCE) != 0xFFFF && chip.read(REG_NEURON_ID) > 2048)
      reached("best match past the first chip");
  }
  if (op.kind == Kind::WriteNeuron && (op.reg == 2047 || op.reg == 2048))
    reached("NX_WriteNeuron at neuron 2047 or 2048");
  if (op.kind == Kind::WriteNeuron && op.reg == end - 1)
    reached("NX_WriteNeuron at the last neuron of a chain " + ofChips(engine));
  if (op.kind == Kind::ReadNeuron && op.reg == end - 1)
    reached("NX_ReadNeuron at the last neuron of a chain " + ofChips(engine));
  if (op.kind == Kind::Write && op.reg == REG_FILL_COMPONENT) reached("component fill over a chain " + ofChips(engine));
  if (op.kind == Kind::Write && op.reg == REG_FILL_CATEGORY && op.value != 0)
    reached("category fill over a chain " + ofChips(engine));
  // Only loads that were not refused and leave the chip present count. A file of exactly one
  // chip's length that loaded any neurons counts as a one-chip file loaded into the chain.
  if (op.kind == Kind::Load && !facts.lastLoadRefused && chip.present()) {
    if (facts.lastLoadLength == layout::kKnowledgeFileBytes && facts.lastLoaded > 0)
      reached("knowledge file of one chip loaded into " + std::to_string(engine.chips) + " chips");
    if (facts.lastLoaded > 2048) reached("knowledge file with neurons past 2047 loaded");
    if (facts.lastLoaded == end) reached("full chain " + ofChips(engine) + " loaded from a knowledge file");
  }
  if (op.kind == Kind::Save && chip.present() && committed > 2048)
    reached("knowledge file of a chain past its first chip saved");
  // The batch corners use the count from before the step, so the batch ran against neurons that
  // already reached past the first chip.
  if (facts.committedBefore > 2048 && (op.kind == Kind::RecoVectors || op.kind == Kind::RecoRegion))
    reached("batch recognised on a chain past its first chip");
  if (facts.committedBefore > 2048 && (op.kind == Kind::LearnVectors || op.kind == Kind::LearnRegion))
    reached("batch taught on a chain past its first chip");
}

}  // namespace oculon::differential
