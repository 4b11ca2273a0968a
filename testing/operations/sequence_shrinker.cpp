// Shortening a failing sequence, and printing it.
#include <algorithm>
#include <sstream>

#include "sequence_runner.h"

namespace oculon::differential {

std::vector<Operation> shrinkFailingSequence(SequenceRunner& runner, std::vector<Operation> ops) {
  // Remove runs of operations, long runs first, as long as the rest fails.
  size_t chunk = ops.size() / 2;
  while (chunk >= 1) {
    bool removedAny = false;
    for (size_t start = 0; start < ops.size();) {
      const size_t end = std::min(ops.size(), start + chunk);
      std::vector<Operation> candidate;
      candidate.reserve(ops.size() - (end - start));
      candidate.insert(candidate.end(), ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(start));
      candidate.insert(candidate.end(), ops.begin() + static_cast<std::ptrdiff_t>(end), ops.end());
      if (runner.run(candidate)) {
        ops = std::move(candidate);
        removedAny = true;
      } else {
        start += chunk;
      }
    }
    if (!removedAny) chunk /= 2;
  }
  return ops;
}

std::string reportMismatch(const std::vector<Operation>& ops, const Mismatch& mismatch) {
  std::ostringstream out;
  out << "  prelude: " << SequenceRunner::preludeText() << '\n';
  for (size_t i = 0; i < ops.size(); ++i) out << "  " << i + 1 << ". " << describe(ops[i]) << '\n';
  if (mismatch.operation == Mismatch::kPrelude)
    out << "differs in the prelude";
  else if (mismatch.operation >= ops.size())
    out << "differs in the closing check of the neurons";
  else
    out << "differs at operation " << mismatch.operation + 1;
  out << ": " << mismatch.what << ": reference " << mismatch.reference << ", library " << mismatch.library << '\n';
  return out.str();
}

}  // namespace oculon::differential
