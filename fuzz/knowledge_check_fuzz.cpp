// Any bytes pass the application's knowledge-file check without a memory
// error, and the check takes a layout only when it can be loaded as one.
// The first byte chooses a small store, so that short inputs reach the
// neuron records.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/knowledge_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int capacity = data[0] % 4;
  const std::span<const uint8_t> file(data + 1, size - 1);
  const std::optional<std::string> problem = roadmind::knowledgeLayoutProblem(file, capacity);
  if (!problem && file.size() != 5174 + 520u * capacity) std::abort();
  if (problem && problem->empty()) std::abort();
  return 0;
}
