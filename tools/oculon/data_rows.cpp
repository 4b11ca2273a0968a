/*
 * Reads rows of labelled data from CSV text. readDataRows pulls each row from CsvText::next, skips
 * '#' rows and an opening column row, and checks the category and every component through
 * CsvText::number. readDataFile loads the whole file first, so the progress bar can be sized in
 * bytes and moved to the reading position after each row.
 */
#include "tools/oculon/data_rows.h"

#include <string>

#include "tools/oculon/progress.h"

namespace oculon::cli {

namespace {

// Neurons as export writes them, read as data, would turn context and field
// into components 0 and 1.
void refuseNeuronColumns(const CsvText& text, const CsvRow& row) {
  // A data column row has components after "category"; "context" in the second cell marks the
  // export layout.
  if (row.cells.size() > 1 && cellNames(row.cells[1], "context"))
    throw text.fault(row, 2,
                     "the columns are those of neurons as oculon export writes them (category, context, "
                     "field, degenerate, components), not rows of data; oculon import makes a knowledge "
                     "file of them");
}

bool isBlank(std::string_view cell) { return cell.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::vector<DataRow> readDataRows(CsvText& text, Progress* progress) {
  std::vector<DataRow> rows;
  CsvRow row;
  // Only the first row that is not a '#' row can be the column row; a later "category" cell fails
  // as not a whole number.
  bool first = true;
  while (text.next(row)) {
    if (progress != nullptr) progress->set(text.position());
    if (row.isDirective()) continue;
    if (first && cellNames(row.cells[0], "category")) {
      first = false;
      refuseNeuronColumns(text, row);
      continue;
    }
    first = false;
    DataRow r;
    r.row = row.number;
    // A blank first cell leaves category 0, an unlabelled row.
    if (!isBlank(row.cells[0])) r.category = static_cast<uint16_t>(text.number(row, 1, 1, 32767));
    // Every row has at least one cell: "3" gives 0 components and a fault, and "3,10,20" gives
    // width 2 with the later components left 0.
    const size_t components = row.cells.size() - 1;
    if (components == 0) throw text.fault(row, 2, "no components after the category");
    // The column reported is the first cell beyond the limit.
    if (components > OCULON_COMPONENTS)
      throw text.fault(row, OCULON_COMPONENTS + 2, "more than 256 components (" + std::to_string(components) + ")");
    r.width = static_cast<uint16_t>(components);
    for (size_t c = 0; c < components; ++c) r.components[c] = static_cast<uint16_t>(text.number(row, c + 2, 0, 65535));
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
