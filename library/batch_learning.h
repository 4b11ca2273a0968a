// Batch learning for the entry points that teach arrays of VectorRecords.
#pragma once

#include <cstdint>

namespace oculon::library {

// What NX_LearnVectors does.
uint16_t learnVectors(uint16_t* records, uint16_t count, uint16_t* settings);

}  // namespace oculon::library
