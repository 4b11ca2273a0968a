// Shortening a failing sequence, and printing it.
#include <algorithm>
#include <sstream>

#include "sequence_runner.h"

#include "reference/record_layout.h"

namespace oculon::differential {

namespace {

// Smaller forms of one operation: fewer repetitions, components or records.
std::vector<Operation> simplerForms(const Operation& op) {
  std::vector<Operation> forms;
  const auto withCount = [&](uint16_t count) {
    Operation simpler = op;
    simpler.count = count;
    forms.push_back(simpler);
  };
  const auto withRepeat = [&](uint32_t repeat) {
    Operation simpler = op;
    simpler.repeat = repeat;
    forms.push_back(simpler);
  };
  switch (op.kind) {
    case Kind::ComponentBurst:
      if (op.count > 1) withCount(1);
      // Forms are listed from boldest to mildest, because the shrinker keeps the first one that
      // still fails. For example, a count of 7 gives 1, then 3, then 6. A count of 2 gives the
      // form with count 1 twice.
      if (op.count > 2) withCount(static_cast<uint16_t>(op.count / 2));
      if (op.count > 1) withCount(static_cast<uint16_t>(op.count - 1));
      break;
    case Kind::Read:
    case Kind::ReadNeurons:
      if (op.repeat > 1) withRepeat(1);
      if (op.repeat > 2) withRepeat(op.repeat / 2);
      if (op.repeat > 1) withRepeat(op.repeat - 1);
      break;
    case Kind::LearnVectors:
    case Kind::RecoVectors: {
      // Large batches: either half first.
      const size_t words = reference::layout::kVectorRecordWords;
      // Above 8 records, each half is tried alone. A count of 9 gives a front of 4 records, cut to
      // 4 record lengths of words, and a back of the other 5.
      if (op.count > 8) {
        const uint16_t half = static_cast<uint16_t>(op.count / 2);
        Operation front = op, back = op;
        front.count = half;
        front.words.resize(size_t{half} * words);
        back.count = static_cast<uint16_t>(op.count - half);
        back.words.erase(back.words.begin(), back.words.begin() + static_cast<std::ptrdiff_t>(size_t{half} * words));
        forms.push_back(front);
        forms.push_back(back);
      }
      if (op.kind == Kind::RecoVectors && (op.readOuts > 0 || op.learnAfter)) {
        Operation simpler = op;
        simpler.readOuts = 0;
        simpler.learnAfter = false;
        forms.push_back(simpler);
      }
      // Each single record is tried for removal, but only for batches of at most 40. The dropped
      // record's words start at drop times the record length.
      for (uint16_t drop = 0; drop < op.count && op.count <= 40; ++drop) {
        Operation simpler = op;
        simpler.count = static_cast<uint16_t>(op.count - 1);
        const auto first =
            simpler.words.begin() + static_cast<std::ptrdiff_t>(drop * reference::layout::kVectorRecordWords);
        simpler.words.erase(first, first + static_cast<std::ptrdiff_t>(reference::layout::kVectorRecordWords));
        forms.push_back(simpler);
      }
      break;
    }
    case Kind::RecoRegion:
    case Kind::LearnRegion:
      // Fewer positions, no code map.
      if (op.scan.xStep != 0 && op.scan.yStep != 0 && op.scan.xStep < 0x4000 && op.scan.yStep < 0x4000) {
        Operation simpler = op;
        simpler.scan.xStep = static_cast<uint16_t>(2 * op.scan.xStep);
        simpler.scan.yStep = static_cast<uint16_t>(2 * op.scan.yStep);
        forms.push_back(simpler);
      }
      if (op.scan.codeBlock != 0) {
        Operation simpler = op;
        simpler.scan.codeBlock = 0;
        forms.push_back(simpler);
      }
      break;
    case Kind::Load:
      if (!op.file.mutations.empty()) {
        Operation simpler = op;
        // Only the last mutation goes in each form. Further rounds of the shrinker remove the rest
        // one at a time.
        simpler.file.mutations.pop_back();
        forms.push_back(simpler);
      }
      break;
    default: break;
  }
  return forms;
}

std::vector<Operation> removeOperations(SequenceRunner& runner, std::vector<Operation> ops, const EngineSetup& engine) {
  // Remove runs of operations, long runs first, as long as the rest fails.
  size_t chunk = ops.size() / 2;
  while (chunk >= 1) {
    bool removedAny = false;
    for (size_t start = 0; start < ops.size();) {
      const size_t end = std::min(ops.size(), start + chunk);
      std::vector<Operation> candidate;
      candidate.reserve(ops.size() - (end - start));
      candidate.insert(candidate.end(), ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(start));
      candidate.insert(candidate.end(), ops.begin() + static_cast<std::ptrdiff_t>(end), ops.end());
      // Any difference counts as still failing, even if it is not the one first seen.
      if (runner.run(candidate, engine)) {
        ops = std::move(candidate);
        removedAny = true;
      } else {
        // After a removal, start stays put, since the following operations have moved into its
        // place.
        start += chunk;
      }
    }
    // A pass with a removal is repeated at the same size, and the size halves only after a pass
    // with none. Each removal shortens ops, so the loop ends.
    if (!removedAny) chunk /= 2;
  }
  return ops;
}

}  // namespace

std::vector<Operation> shrinkFailingSequence(SequenceRunner& runner, std::vector<Operation> ops,
                                             const EngineSetup& engine) {
  ops = removeOperations(runner, std::move(ops), engine);
  // Then make each operation as small as it can be, and try removing again.
  bool simplified = true;
  // Rounds stop at the first one that changes nothing, or after 20.
  for (int round = 0; simplified && round < 20; ++round) {
    simplified = false;
    for (size_t i = 0; i < ops.size(); ++i) {
      // The first smaller form that still fails replaces the operation. It is not simplified
      // further until the next round.
      for (const Operation& form : simplerForms(ops[i])) {
        std::vector<Operation> candidate = ops;
        candidate[i] = form;
        if (runner.run(candidate, engine)) {
          ops = std::move(candidate);
          simplified = true;
          break;
        }
      }
    }
    // Smaller operations can make whole operations removable that were needed before.
    if (simplified) ops = removeOperations(runner, std::move(ops), engine);
  }
  return ops;
}

std::string reportMismatch(const std::vector<Operation>& ops, const Mismatch& mismatch, const EngineSetup& engine) {
  std::ostringstream out;
  out << "  on " << describe(engine) << '\n';
  out << "  prelude: " << SequenceRunner::preludeText(engine) << '\n';
  for (size_t i = 0; i < ops.size(); ++i) out << "  " << i + 1 << ". " << describe(ops[i]) << '\n';
  // kPrelude is the largest size_t, so it must be tested before the closing-check case, which
  // would otherwise take it. Operations are printed numbered from 1, matching the index plus one.
  if (mismatch.operation == Mismatch::kPrelude) out << "differs in the prelude";
  else if (mismatch.operation >= ops.size()) out << "differs in the closing check of the neurons";
  else out << "differs at operation " << mismatch.operation + 1;
  out << ": " << mismatch.what << ": reference " << mismatch.reference << ", library " << mismatch.library << '\n';
  return out.str();
}

}  // namespace oculon::differential
