// The engines behind the entry points.  Each entry point finds the calling
// thread's current engine once (the process engine until NX_SelectEngine
// chooses another) and passes it down; nothing below the entry points looks
// it up again.  What belongs to an engine besides its registers and
// neurons: the project record and the scan buffer.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "library/record_layout.h"
#include "library/scan_buffer.h"

struct OculonEngine {
  // `storage`: the core's arrays (Engine::storageBytes(chips), zero-filled);
  // `block`: what NX_CreateEngine allocated for everything, null for the
  // process engine.
  OculonEngine(uint8_t* storage, int chips, void* block) : core(storage, chips), block(block) {}
  ~OculonEngine() { scanBuffer.release(); }
  OculonEngine(const OculonEngine&) = delete;
  OculonEngine& operator=(const OculonEngine&) = delete;

  oculon::engine::Engine core;
  uint8_t projectRecord[oculon::library::kProjectRecordBytes] = {};
  oculon::library::ScanBuffer scanBuffer;
  void* block;
};

namespace oculon::library {

// The calling thread's current engine.  Only entry points ask.
OculonEngine& currentEngine();

// Returns the process engine to what it is when the library is loaded and
// makes it the calling thread's current engine.  Only for tests, which
// share one process; never exported.
void resetToLoadState();

}  // namespace oculon::library
