// The two ways a command of the oculon tool fails: input it refuses (exit
// status 2, nothing written) and output it cannot write (exit status 1).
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
  static BadInput in(const std::string& file, const std::string& what) {
    return BadInput(file + ": " + what);
  }
};

// An output that could not be written completely; whatever the target held
// before is left as it was.
class CannotWrite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace oculon::cli
