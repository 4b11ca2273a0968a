// Any text read by the oculon tool, as rows of data and as knowledge CSV,
// is either refused with BadInput or read; knowledge that was read writes
// out as text that reads back to the same text.
#include <cstdlib>
#include <string>

#include "tools/oculon/data_rows.h"
#include "tools/oculon/knowledge_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace oculon::cli;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    CsvText rows("data.csv", text);
    for (const DataRow& r : readDataRows(rows))
      if (r.category > 32767) std::abort();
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
