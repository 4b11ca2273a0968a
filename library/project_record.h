// The project record each engine keeps, saved at the head of knowledge
// files.
#pragma once

#include <cstdint>

#include "library/current_engine.h"
#include "library/record_layout.h"

namespace oculon::library {

// The registers behind the record's four register words, in their order.
inline constexpr uint16_t kProjectRegisters[4] = {REG_MIN_INFLUENCE_FIELD, REG_MAX_INFLUENCE_FIELD, REG_GLOBAL_CONTEXT,
                                                  REG_STATUS};

// Stores registers 6, 7, 11 and 13 into the record's register words.
void captureProjectRegisters(OculonEngine& engine);

}  // namespace oculon::library
