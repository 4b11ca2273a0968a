// Runs the operations the input chooses through the shared library and
// through the reference engine, on an engine of 1, 2 or 3 chips, or two
// sequences at the same time on two engines on two threads (the first
// input byte chooses, see sequence_plan.h); any difference is printed,
// shortened to the fewest operations that still show it, and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "operations/sequence_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace oculon::differential;
  static const std::string scratch = oculon::fuzzing::savingScratchPath(".brn");
  static PlanRunner runner = [] {
    // The second thread's knowledge files lie beside the first's.
    std::atexit([] { std::remove((scratch + ".other").c_str()); });
    return PlanRunner(scratch);
  }();
  const auto failure = runner.check(decodePlan(data, size));
  if (!failure) return 0;
  std::fprintf(stderr, "The library and the reference differ:\n%s", failure->c_str());
  std::abort();
}
