// Runs the operations the input chooses through the shared library and
// through the reference engine; any difference is printed, shortened to the
// fewest operations that still show it, and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "operations/operation_decoder.h"
#include "operations/sequence_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace oculon::differential;
  static SequenceRunner runner(oculon::fuzzing::savingScratchPath(".brn"));
  const std::vector<Operation> ops = decodeOperations(data, size);
  const auto mismatch = runner.run(ops);
  if (!mismatch) return 0;
  const std::vector<Operation> shortest = shrinkFailingSequence(runner, ops);
  const auto again = runner.run(shortest);
  std::fprintf(stderr, "The library and the reference differ:\n%s",
               reportMismatch(shortest, again ? *again : *mismatch).c_str());
  std::abort();
}
