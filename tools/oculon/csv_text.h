// Comma-separated text as the oculon tool reads it: rows of cells, with the
// row and column of every fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/oculon/cli_errors.h"

namespace oculon::cli {

struct CsvRow {
  size_t number = 0;  // line number in the file, from 1
  std::vector<std::string_view> cells;

  // Rows starting with '#' hold comments or, for knowledge files, the
  // records that are not neurons.
  bool isDirective() const { return !cells.empty() && !cells[0].empty() && cells[0][0] == '#'; }
};

// The cell without the spaces and tabs around it.
std::string_view trimmed(std::string_view cell);

// Whether the trimmed cell is `name` (lower case), in any case: column
// names as people write them.
bool cellNames(std::string_view cell, std::string_view name);

class CsvText {
 public:
  // Reads the whole file; BadInput naming it when it cannot be read or is
  // a folder.
  static CsvText load(const std::string& path);
  // A UTF-8 byte-order mark at the start, which spreadsheet programs write,
  // is skipped; text that starts with a UTF-16 or UTF-32 one is refused.
  CsvText(std::string name, std::string text);

  const std::string& name() const { return name_; }
  size_t size() const { return text_.size(); }
  size_t position() const { return position_; }

  // The next row that is not empty (a carriage return before the line end
  // is dropped); false after the last one.  The cells stay valid as long as
  // this text.
  bool next(CsvRow& row);

  // Cell `column` (from 1) of `row` as a whole number from min to max;
  // spaces around it are allowed.  BadInput otherwise, showing the cell
  // with its control characters as \xNN.
  long number(const CsvRow& row, size_t column, long min, long max) const;
  BadInput fault(const CsvRow& row, size_t column, const std::string& what) const {
    return BadInput::at(name_, row.number, column, what);
  }

 private:
  std::string name_;
  std::string text_;
  size_t position_ = 0;
  size_t line_ = 0;
};

}  // namespace oculon::cli
