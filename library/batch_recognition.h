// Batch recognition for the entry points that recognise arrays of
// VectorRecords.
#pragma once

#include <cstdint>
#include <functional>

namespace oculon::library {

// What NX_RecoVectors does.  `prepare(begin, end)`, when given, is first
// run over every record (in parts, possibly on several threads); region
// scans fill the records with it.  It also runs when the store is empty.
uint16_t recogniseVectors(uint16_t* records, uint16_t count, uint8_t* summary,
                          const std::function<void(int, int)>& prepare = {});

}  // namespace oculon::library
