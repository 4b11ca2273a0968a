// Batch recognition for the entry points that recognise arrays of
// VectorRecords.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/engine.h"

namespace oculon::library {

// What NX_RecoVectors does, on at most `threadLimit` threads.
// `prepare(begin, end)`, when given, is first run over every record (in
// parts, possibly on several threads); region scans fill the records with
// it.  It also runs when the store is empty.
uint16_t recogniseVectors(engine::Engine& e, int threadLimit, uint16_t* records, uint16_t count, uint8_t* summary,
                          const std::function<void(int, int)>& prepare = {});

}  // namespace oculon::library
