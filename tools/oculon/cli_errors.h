// The ways a command of the oculon tool fails: input it refuses (exit
// status 2, nothing written), output it cannot write or a network it has no
// memory for (exit status 1), and learning that fell short under --strict
// (exit status 3).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace oculon::cli {

// Refused input.  The message names the file and, for a faulty row, the row
// and column, as "data.csv:4:7: "x" is not a whole number".
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static BadInput at(const std::string& file, size_t row, size_t column, const std::string& what) {
    return BadInput(file + ":" + std::to_string(row) + ":" + std::to_string(column) + ": " + what);
  }
  static BadInput in(const std::string& file, const std::string& what) { return BadInput(file + ": " + what); }
};

// An output that could not be written completely; whatever the target held
// before is left as it was.
class CannotWrite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The memory for a network of several chips could not be had.
class NoMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `oculon learn --strict` made a network that is full or does not answer
// every training row as taught.  The knowledge file is written and the
// warning shown by then; only the exit status is left to give.
class FellShort : public std::runtime_error {
 public:
  FellShort() : std::runtime_error("learning fell short") {}
};

}  // namespace oculon::cli
