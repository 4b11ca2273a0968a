// Turns arbitrary bytes into a sequence of operations.  The random
// differential test feeds it bytes from a seeded generator and the fuzzer
// its input after the first byte (sequence_plan.h), so both explore the
// same kinds of sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "operation.h"

namespace oculon::differential {

// `chips`: the chip count of the engine the sequence will run on; neuron
// indexes, long reads and knowledge files are aimed at its chain's joins
// and end.
std::vector<Operation> decodeOperations(const uint8_t* data, size_t size, uint16_t chips = 1,
                                        size_t maxOperations = 400);

}  // namespace oculon::differential
