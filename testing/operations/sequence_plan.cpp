// Plans of one sequence, or of two sequences on two threads.
#include "sequence_plan.h"

#include <latch>
#include <sstream>
#include <thread>

#include "operation_decoder.h"

namespace oculon::differential {

namespace {

// Code 0 means the process engine, counted as 1 chip; 1 to 3 make an engine of that many chips.
// Load state is kept only for a made engine, so code 0 with the bit set still gives fromLoadState
// false.
EngineSetup engineOfCode(unsigned code, bool fromLoadState) {
  EngineSetup engine;
  engine.created = code != 0;
  engine.chips = static_cast<uint16_t>(code == 0 ? 1 : code);
  engine.fromLoadState = engine.created && fromLoadState;
  return engine;
}

}  // namespace

SequencePlan decodePlan(const uint8_t* data, size_t size) {
  SequencePlan plan;
  // An empty input yields a default plan with no operations.
  if (size == 0) return plan;
  const uint8_t choice = data[0];
  plan.engine = engineOfCode(choice & 3, (choice & 0x20) != 0);
  plan.twoThreads = (choice & 4) != 0;
  // The choice byte is consumed; only the bytes after it become operations.
  ++data;
  --size;
  if (!plan.twoThreads) {
    plan.ops = decodeOperations(data, size, plan.engine.chips);
    return plan;
  }
  // Shift binds tighter than &, so this reads bits 3-4. For example, choice 0x1C gives the process
  // engine first, two threads, and a 3-chip engine second.
  plan.otherEngine = engineOfCode(choice >> 3 & 3, (choice & 0x40) != 0);
  // Both on the process engine becomes a made engine of 1 chip for the second, since code 0
  // already set chips to 1 and fromLoadState to false.
  if (!plan.engine.created && !plan.otherEngine.created) plan.otherEngine.created = true;
  // Two sequences cost twice: each runs alone and then beside the other.
  const size_t half = size / 2;
  // An odd remainder gives the second half the extra byte: 7 bytes split 3 and 4.
  plan.ops = decodeOperations(data, half, plan.engine.chips, 200);
  plan.otherOps = decodeOperations(data + half, size - half, plan.otherEngine.chips, 200);
  return plan;
}

// Bit 2 stays clear, so decodePlan reads this back as one thread. A made 3-chip engine from its
// load state gives 0x23.
uint8_t planByte(const EngineSetup& engine) {
  const unsigned code = engine.created ? engine.chips : 0;
  return static_cast<uint8_t>(code | (engine.fromLoadState ? 0x20 : 0));
}

// The two runners must be distinct, since each thread runs its own. The join before returning
// makes outcome.second complete and keeps the by-reference captures alive.
TwoThreadOutcome runOnTwoThreads(SequenceRunner& firstRunner, const std::vector<Operation>& firstOps,
                                 const EngineSetup& firstEngine, SequenceRunner& secondRunner,
                                 const std::vector<Operation>& secondOps, const EngineSetup& secondEngine) {
  TwoThreadOutcome outcome;
  // Both start together, so that their calls overlap as much as they can.
  std::latch start(2);
  std::thread other([&] {
    start.arrive_and_wait();
    outcome.second = secondRunner.run(secondOps, secondEngine);
  });
  start.arrive_and_wait();
  outcome.first = firstRunner.run(firstOps, firstEngine);
  other.join();
  return outcome;
}

// Distinct scratch files keep the threads' knowledge files apart.
PlanRunner::PlanRunner(const std::string& scratchFile) : first_(scratchFile), second_(scratchFile + ".other") {}

// Corners of the same name are summed across both runners and the pair tally.
std::map<std::string, long> PlanRunner::corners() const {
  std::map<std::string, long> all = first_.corners();
  for (const auto& [corner, times] : second_.corners()) all[corner] += times;
  for (const auto& [corner, times] : pairCorners_) all[corner] += times;
  return all;
}

// The shortened sequence is run again for its own mismatch; if that run agrees, the report falls
// back to the original mismatch.
std::optional<std::string> PlanRunner::reportAlone(SequenceRunner& runner, const std::vector<Operation>& ops,
                                                   const EngineSetup& engine, const Mismatch& mismatch,
                                                   const std::string& which) {
  const std::vector<Operation> shortest = shrinkFailingSequence(runner, ops, engine);
  const auto again = runner.run(shortest, engine);
  std::ostringstream out;
  out << which << "shortest failing sequence of " << shortest.size() << " operations out of " << ops.size() << ":\n"
      << reportMismatch(shortest, again ? *again : mismatch, engine);
  return out.str();
}

// Each sequence must pass alone before the two run together; the first failure returns at once.
std::optional<std::string> PlanRunner::check(const SequencePlan& plan) {
  const auto alone = first_.run(plan.ops, plan.engine);
  if (alone) return reportAlone(first_, plan.ops, plan.engine, *alone, plan.twoThreads ? "first thread's " : "");
  if (!plan.twoThreads) return std::nullopt;

  const auto otherAlone = second_.run(plan.otherOps, plan.otherEngine);
  if (otherAlone) return reportAlone(second_, plan.otherOps, plan.otherEngine, *otherAlone, "second thread's ");

  const TwoThreadOutcome together =
      runOnTwoThreads(first_, plan.ops, plan.engine, second_, plan.otherOps, plan.otherEngine);
  // The two-thread corners are counted only when both sides agree.
  if (!together.first && !together.second) {
    ++pairCorners_["two engines on two threads"];
    if (plan.engine.chips != plan.otherEngine.chips)
      ++pairCorners_["two engines of different chip counts on two threads"];
    if (!plan.engine.created || !plan.otherEngine.created) ++pairCorners_["the process engine beside a made engine"];
    return std::nullopt;
  }
  // Each agrees with the reference alone: the other thread changed what it
  // sees.  Such a difference need not repeat, so it is not shrunk.
  std::ostringstream out;
  out << "two sequences that each agree with the reference alone differ when they run at the same time on two "
         "threads:\n";
  const auto describeSide = [&](const char* which, const std::vector<Operation>& ops, const EngineSetup& engine,
                                const std::optional<Mismatch>& mismatch) {
    out << which << " thread, on " << describe(engine) << ": ";
    if (!mismatch) {
      out << "agrees\n";
      return;
    }
    // The operations up to the one that differs.
    const size_t shown = mismatch->operation == Mismatch::kPrelude ? 0
                         : mismatch->operation < ops.size()        ? mismatch->operation + 1
                                                                   : ops.size();
    const std::vector<Operation> prefix(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(shown));
    out << '\n' << reportMismatch(prefix, *mismatch, engine);
  };
  describeSide("first", plan.ops, plan.engine, together.first);
  describeSide("second", plan.otherOps, plan.otherEngine, together.second);
  return out.str();
}

}  // namespace oculon::differential
