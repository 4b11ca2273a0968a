// Batch recognition for the entry points that recognise arrays of
// VectorRecords.
#pragma once

#include <cstdint>

namespace oculon::library {

// What NX_RecoVectors does.
uint16_t recogniseVectors(uint16_t* records, uint16_t count, uint8_t* summary);

}  // namespace oculon::library
