// What one input runs: a sequence on an engine of 1, 2 or 3 chips, or two
// sequences at the same time on two engines on two threads, each of which
// must report what it reports when it runs alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operation.h"
#include "sequence_runner.h"

namespace oculon::differential {

struct SequencePlan {
  EngineSetup engine;
  std::vector<Operation> ops;
  // The two-thread mode: a second sequence on a second engine, at the same
  // time as the first.
  bool twoThreads = false;
  EngineSetup otherEngine;
  std::vector<Operation> otherOps;
};

// The first byte chooses the engines and the mode:
//   bits 0-1  the engine: 0 the process engine, 1 to 3 an engine made with
//             that many chips
//   bit 2     two threads; the rest of the input is split in two halves,
//             one sequence each
//   bits 3-4  the second thread's engine, as bits 0-1 (only one thread may
//             use the process engine: a second one gets a made engine of
//             one chip)
//   bit 5     the first made engine starts from its load state
//   bit 6     the second made engine starts from its load state
// The rest are the operations, aimed at the chip counts chosen.
SequencePlan decodePlan(const uint8_t* data, size_t size);

// A first byte that chooses `engine` alone.
uint8_t planByte(const EngineSetup& engine);

// Each sequence's first difference when both run at the same time, each on
// its own thread, runner and engine.
struct TwoThreadOutcome {
  std::optional<Mismatch> first, second;
};
TwoThreadOutcome runOnTwoThreads(SequenceRunner& firstRunner, const std::vector<Operation>& firstOps,
                                 const EngineSetup& firstEngine, SequenceRunner& secondRunner,
                                 const std::vector<Operation>& secondOps, const EngineSetup& secondEngine);

// Runs plans with two runners, one a thread.
class PlanRunner {
 public:
  // The second thread's knowledge files go beside `scratchFile`.
  explicit PlanRunner(const std::string& scratchFile);

  // Nothing when the library agrees with the reference; otherwise the
  // report of the first failure, shrunk to the fewest operations that show
  // it when it shows without the other thread.
  std::optional<std::string> check(const SequencePlan& plan);

  // The corners reached by both runners, and the two-thread ones.
  std::map<std::string, long> corners() const;

 private:
  std::optional<std::string> reportAlone(SequenceRunner& runner, const std::vector<Operation>& ops,
                                         const EngineSetup& engine, const Mismatch& mismatch, const std::string& which);

  SequenceRunner first_, second_;
  std::map<std::string, long> pairCorners_;
};

}  // namespace oculon::differential
