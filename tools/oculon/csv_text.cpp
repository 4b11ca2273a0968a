/*
 * Splits text into rows of comma-separated cells and turns cells into checked whole numbers,
 * reporting each fault with the file name, line and column. The constructor holds the whole text
 * and steps past a leading mark. next() then walks it from position_, counting every line in
 * line_, blank lines included. The cells are views into text_.
 */
#include "tools/oculon/csv_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "tools/oculon/text_file.h"

namespace oculon::cli {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool startsWith(const std::string& text, std::string_view start) {
  return text.size() >= start.size() && std::string_view(text).substr(0, start.size()) == start;
}

// A cell as a message shows it: at most 40 characters, control characters
// (a stray NUL, an escape) as \xNN so that the line stays one readable line.
std::string shownCell(std::string_view cell) {
  // Control bytes take four characters each, so a shown cell can be longer than 40 characters; a
  // 45-character cell shows its first 40 and then ...".
  std::string out(1, '"');
  for (const char ch : cell.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + (cell.size() > 40 ? "...\"" : "\"");
}

}  // namespace

std::string_view trimmed(std::string_view cell) {
  const size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

bool cellNames(std::string_view cell, std::string_view name) {
  cell = trimmed(cell);
  if (cell.size() != name.size()) return false;
  for (size_t i = 0; i < cell.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(cell[i])) != name[i]) return false;
  return true;
}

CsvText CsvText::load(const std::string& path) { return CsvText(path, readTextFile(path)); }

CsvText::CsvText(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {
  if (startsWith(text_, kUtf8Mark)) {
    // Reading starts after the mark while line_ stays 0, so the first line is still numbered 1.
    position_ = kUtf8Mark.size();
  } else if (startsWith(text_, "\xFF\xFE") || startsWith(text_, "\xFE\xFF") ||
             startsWith(text_, std::string_view("\0\0\xFE\xFF", 4))) {
    throw BadInput::in(name_, "UTF-16 or UTF-32 text; save it as UTF-8 (or plain ASCII) CSV");
  }
}

bool CsvText::next(CsvRow& row) {
  while (position_ < text_.size()) {
    // With no newline left, find gives npos and the line runs to the end of the text; position_
    // then passes size() and the loop ends.
    const size_t end = std::min(text_.find('\n', position_), text_.size());
    std::string_view line(text_.data() + position_, end - position_);
    position_ = end + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    row.number = line_;
    row.cells.clear();
    // Commas are never quoted: "a,,b" gives three cells and a trailing comma gives an empty last
    // cell. Every returned row holds at least one cell, which isDirective and callers reading
    // cells[0] rely on.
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
  const std::string_view cell = trimmed(row.cells.at(column - 1));
  if (cell.empty()) throw fault(row, column, "empty cell, a whole number expected");
  std::string_view digits = cell;
  // from_chars takes no leading '+', so one is dropped; "+-5" keeps it and fails as not a whole
  // number.
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const std::string shown = shownCell(cell);
  if (digits.empty() || end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range))
    throw fault(row, column, shown + " is not a whole number");
  // On overflow from_chars still consumes every digit, so "99999999999999999999" reaches here and
  // is reported as out of range rather than as not a number.
  if (error == std::errc::result_out_of_range || value < min || value > max)
    throw fault(row, column, shown + " is outside " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<long>(value);
}

}  // namespace oculon::cli
