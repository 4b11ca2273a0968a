// Runs a sequence of operations through the shared library's C interface
// and through the reference, comparing every result and, after every
// operation, every register that can be read without an effect.
//
// A sequence runs on an engine of a given chip count: the process engine
// (one chip), or an engine made with NX_CreateEngine for the run and
// selected on the running thread, against a reference of the same count.
// The process engine cannot be taken back to its load state, so a run
// starts with a prelude that pins every observable value on both sides; a
// made engine can also start from its load state, before NX_Init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operation.h"

namespace oculon::reference {
class ReferenceLibrary;
}

namespace oculon::differential {

class CoverageTally;

// Which engine a sequence runs on.
struct EngineSetup {
  uint16_t chips = 1;
  // Made with NX_CreateEngine(chips) for the run, rather than the process
  // engine (which has one chip).
  bool created = false;
  // A made engine only: the sequence starts in the engine's load state,
  // without the prelude.
  bool fromLoadState = false;

  bool operator==(const EngineSetup&) const = default;
};

// "the process engine", "an engine of 3 chips from NX_CreateEngine(3), from its load state".
std::string describe(const EngineSetup& engine);

struct Mismatch {
  static constexpr size_t kPrelude = static_cast<size_t>(-1);
  size_t operation = 0;  // index in the sequence, kPrelude, or the sequence's length for the closing check
  std::string what;
  std::string reference;
  std::string library;

  bool operator==(const Mismatch&) const = default;
};

class SequenceRunner {
 public:
  // Knowledge files go to `scratchFile`; failing paths are made beside it.
  explicit SequenceRunner(std::string scratchFile);
  ~SequenceRunner();

  // Runs `ops` on the calling thread on the engine `engine` names; the
  // thread's current engine is put back afterwards.  The first difference,
  // if any.  An engine that cannot be made is a difference of the prelude.
  std::optional<Mismatch> run(const std::vector<Operation>& ops, const EngineSetup& engine = {});

  // How often each corner of the rules was reached, over all runs.
  const std::map<std::string, long>& corners() const;
  void reached(const std::string& corner);

  // The calls every run on `engine` starts with, in readable form.
  static std::string preludeText(const EngineSetup& engine);

 private:
  std::string scratchFile_;
  std::unique_ptr<CoverageTally> tally_;
  std::unique_ptr<reference::ReferenceLibrary> reference_;
};

// Removes operations as long as the sequence still fails on `engine`.
std::vector<Operation> shrinkFailingSequence(SequenceRunner& runner, std::vector<Operation> ops,
                                             const EngineSetup& engine = {});

// The engine, the numbered sequence and the difference, ready to print.
std::string reportMismatch(const std::vector<Operation>& ops, const Mismatch& mismatch, const EngineSetup& engine = {});

}  // namespace oculon::differential
