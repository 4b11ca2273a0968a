// The engine each entry point works on: the calling thread's current one,
// which is the process engine until NX_SelectEngine chooses another.  What
// belongs to an engine besides its registers and neurons: the project
// record and the scan buffer.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "library/record_layout.h"
#include "library/scan_buffer.h"

struct OculonEngine {
  oculon::engine::Engine engine;
  uint8_t projectRecord[oculon::library::kProjectRecordBytes];
  oculon::library::ScanBuffer scanBuffer;
  void* block;  // what NX_CreateEngine allocated; null for the process engine
};

namespace oculon::library {

OculonEngine& currentState();
inline engine::Engine& currentEngine() { return currentState().engine; }
// The chips of the engine the calling thread works on.
int currentEngineChips();

// Returns the process engine to what it is when the library is loaded and
// makes it the calling thread's current engine.  Only for tests, which
// share one process; never exported.
void resetToLoadState();

}  // namespace oculon::library
