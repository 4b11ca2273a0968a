#include "tools/oculon/data_rows.h"

#include <cctype>
#include <string>

#include "tools/oculon/progress.h"

namespace oculon::cli {

namespace {

bool namesColumns(const CsvRow& row) {
  std::string_view first = row.cells[0];
  const size_t start = first.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  first = first.substr(start, first.find_last_not_of(" \t") - start + 1);
  std::string lower(first);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "category";
}

bool isBlank(std::string_view cell) { return cell.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::vector<DataRow> readDataRows(CsvText& text, Progress* progress) {
  std::vector<DataRow> rows;
  CsvRow row;
  bool first = true;
  while (text.next(row)) {
    if (progress != nullptr) progress->set(text.position());
    if (row.isDirective()) continue;
    if (first && namesColumns(row)) {
      first = false;
      continue;
    }
    first = false;
    DataRow r;
    r.row = row.number;
    if (!isBlank(row.cells[0])) r.category = static_cast<uint16_t>(text.number(row, 1, 1, 32767));
    const size_t components = row.cells.size() - 1;
    if (components == 0) throw text.fault(row, 2, "no components after the category");
    if (components > OCULON_COMPONENTS)
      throw text.fault(row, OCULON_COMPONENTS + 2,
                       "more than 256 components (" + std::to_string(components) + ")");
    for (size_t c = 0; c < components; ++c)
      r.components[c] = static_cast<uint16_t>(text.number(row, c + 2, 0, 65535));
    rows.push_back(r);
  }
  return rows;
}

std::vector<DataRow> readDataFile(const std::string& path) {
  CsvText text = CsvText::load(path);
  Progress bar("reading " + path, text.size());
  return readDataRows(text, &bar);
}

}  // namespace oculon::cli
