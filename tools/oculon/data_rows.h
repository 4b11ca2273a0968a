// Rows of data for learning and classifying: a category, then up to 256
// components.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oculon.h"
#include "tools/oculon/csv_text.h"

namespace oculon::cli {

class Progress;

struct DataRow {
  size_t row = 0;                                        // line number in the file
  uint16_t category = 0;                                 // 1 to 32767; 0 when the first cell is empty (no label)
  uint16_t width = 0;                                    // components the row gives, 1 to 256
  std::array<uint16_t, OCULON_COMPONENTS> components{};  // missing ones are 0
};

// Every data row of the text.  Rows starting with '#' are comments, and a
// first row whose first cell is "category" names the columns.  BadInput for
// a category outside 1 to 32767, a component that is not a whole number
// from 0 to 65535, a row without components or with more than 256, and for
// columns named as export names them (category, context, field,
// degenerate): neurons, not rows of data.
std::vector<DataRow> readDataRows(CsvText& text, Progress* progress = nullptr);

// readDataRows of the file, with a progress bar while it is read.
std::vector<DataRow> readDataFile(const std::string& path);

}  // namespace oculon::cli
