// Batch learning for the entry points that teach arrays of VectorRecords.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace oculon::library {

// What NX_LearnVectors does.
uint16_t learnVectors(engine::Engine& e, uint16_t* records, uint16_t count, uint16_t* settings);

}  // namespace oculon::library
