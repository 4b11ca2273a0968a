#include "tools/oculon/csv_text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

namespace oculon::cli {

CsvText CsvText::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("cannot open " + path + ": " + std::strerror(errno));
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw BadInput("cannot read " + path + ": " + std::strerror(errno));
  return CsvText(path, std::move(text));
}

bool CsvText::next(CsvRow& row) {
  while (position_ < text_.size()) {
    const size_t end = std::min(text_.find('\n', position_), text_.size());
    std::string_view line(text_.data() + position_, end - position_);
    position_ = end + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    row.number = line_;
    row.cells.clear();
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      row.cells.push_back(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return true;
  }
  return false;
}

long CsvText::number(const CsvRow& row, size_t column, long min, long max) const {
  std::string_view cell = row.cells.at(column - 1);
  const size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) throw fault(row, column, "empty cell, a whole number expected");
  cell = cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
  std::string_view digits = cell;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  std::string shown(1, '"');
  shown.append(cell.substr(0, 40)).append(cell.size() > 40 ? "...\"" : "\"");
  if (digits.empty() || end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range))
    throw fault(row, column, shown + " is not a whole number");
  if (error == std::errc::result_out_of_range || value < min || value > max)
    throw fault(row, column,
                shown + " is outside " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<long>(value);
}

}  // namespace oculon::cli
