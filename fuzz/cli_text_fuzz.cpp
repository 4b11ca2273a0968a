// Any text read by the oculon tool, as rows of data and as knowledge CSV,
// is either refused with BadInput or read; rows hold the components they
// give and zeros after them; knowledge that was read writes out as text
// that reads back to the same text.
#include <cstdlib>
#include <string>

#include "tools/oculon/data_rows.h"
#include "tools/oculon/knowledge_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace oculon::cli;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    CsvText rows("data.csv", text);
    for (const DataRow& r : readDataRows(rows)) {
      if (r.category > 32767 || r.width == 0 || r.width > OCULON_COMPONENTS) std::abort();
      for (size_t c = r.width; c < OCULON_COMPONENTS; ++c)
        if (r.components[c] != 0) std::abort();
    }
  } catch (const BadInput&) {
  }
  try {
    CsvText csv("knowledge.csv", text);
    const std::string written = knowledgeToCsv(knowledgeFromCsv(csv));
    CsvText again("again.csv", written);
    if (knowledgeToCsv(knowledgeFromCsv(again)) != written) std::abort();
  } catch (const BadInput&) {
  }
  return 0;
}
