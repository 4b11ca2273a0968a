// Any bytes pass the knowledge-file check without a memory error, and the
// check takes a layout only when it can be loaded as one and says why when
// it does not.  The first byte chooses a small store, so that short inputs
// reach the neuron records.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "library/knowledge_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int capacity = data[0] % 4;
  const std::span<const uint8_t> file(data + 1, size - 1);
  const auto check = oculon::library::checkKnowledgeRecords(file, capacity);
  if (check.layout && file.size() != 5174 + 520u * capacity) std::abort();
  if (check.layout && (check.layout->neurons < 0 || check.layout->neurons > capacity)) std::abort();
  if (!check.layout && check.problem.empty()) std::abort();
  // Whole files are judged by their length first.
  const auto whole = oculon::library::checkKnowledgeLayout(file, 1 + data[0] % 3);
  if (whole.layout && (file.size() - 5174) % (2048 * 520) != 0) std::abort();
  return 0;
}
