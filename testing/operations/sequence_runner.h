// Runs a sequence of operations through the shared library's C interface
// and through the reference, comparing every result and, after every
// operation, every register that can be read without an effect.
//
// The library's state is process-wide and cannot be taken back to its load
// state, so each run starts with a prelude that pins every observable value
// on both sides.
#pragma once

#include <cstddef>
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

struct Mismatch {
  static constexpr size_t kPrelude = static_cast<size_t>(-1);
  size_t operation = 0;  // index in the sequence, kPrelude, or the sequence's length for the closing check
  std::string what;
  std::string reference;
  std::string library;
};

class SequenceRunner {
 public:
  // Knowledge files go to `scratchFile`; failing paths are made beside it.
  explicit SequenceRunner(std::string scratchFile);
  ~SequenceRunner();

  // The first difference, if any.
  std::optional<Mismatch> run(const std::vector<Operation>& ops);

  // How often each corner of the rules was reached, over all runs.
  const std::map<std::string, long>& corners() const { return corners_; }

  // The calls every run starts with, in readable form.
  static std::string preludeText();

 private:
  std::string scratchFile_;
  std::map<std::string, long> corners_;
  // Kept from run to run: it is large, and each run starts it afresh.
  std::unique_ptr<reference::ReferenceLibrary> reference_;
};

// Removes operations as long as the sequence still fails.
std::vector<Operation> shrinkFailingSequence(SequenceRunner& runner, std::vector<Operation> ops);

// The numbered sequence and the difference, ready to print.
std::string reportMismatch(const std::vector<Operation>& ops, const Mismatch& mismatch);

}  // namespace oculon::differential
