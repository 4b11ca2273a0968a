// NX_CreateEngine, NX_SelectEngine, NX_DestroyEngine and NX_EngineChips,
// and the process engine.
#include "library/current_engine.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "oculon.h"

namespace oculon::library {
namespace {

// Static storage is zero-initialised: the engine is "not present" and every
// register reads its zero state until NX_Init.
OculonEngine processEngine;

// Null: the process engine.  (The library is often loaded by name at run
// time, so its thread-local storage cannot claim the static block that
// the initial-exec model needs.)
thread_local OculonEngine* current = nullptr;

}  // namespace

OculonEngine& currentState() { return current != nullptr ? *current : processEngine; }

int currentEngineChips() { return 1; }

void resetToLoadState() {
  current = nullptr;
  processEngine.scanBuffer.release();
  std::memset(static_cast<void*>(&processEngine), 0, sizeof processEngine);
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

OculonEngine* NX_CreateEngine(uint16_t chips) {
  if (chips != 1) return nullptr;
  // Zero-filled, as the process engine is when the library is loaded.
  void* memory = std::calloc(1, sizeof(OculonEngine));
  if (memory == nullptr) return nullptr;
  return static_cast<OculonEngine*>(memory);
}

OculonEngine* NX_SelectEngine(OculonEngine* engine) {
  OculonEngine* previous = current;
  current = engine;
  return previous;
}

void NX_DestroyEngine(OculonEngine* engine) {
  if (engine == nullptr) return;
  if (current == engine) current = nullptr;
  engine->scanBuffer.release();
  std::free(engine);
}

uint16_t NX_EngineChips(void) { return static_cast<uint16_t>(currentEngineChips()); }

}  // extern "C"
