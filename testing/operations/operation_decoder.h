// Turns arbitrary bytes into a sequence of operations.  The random
// differential test feeds it bytes from a seeded generator and the fuzzer
// feeds it its input, so both explore the same kinds of sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "operation.h"

namespace oculon::differential {

std::vector<Operation> decodeOperations(const uint8_t* data, size_t size, size_t maxOperations = 400);

}  // namespace oculon::differential
