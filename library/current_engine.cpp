// NX_CreateEngine, NX_SelectEngine, NX_DestroyEngine and NX_EngineChips,
// and the process engine.
#include "library/current_engine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "oculon.h"

namespace oculon::library {
namespace {

constexpr size_t kAlignment = 64;
constexpr size_t alignedUp(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

// Static storage is zero-initialised: the engine is "not present" and every
// register reads its zero state until NX_Init.  Its arrays are a chip's,
// in storage of their own that no page of is touched before it is used.
OculonEngine theProcessEngine;
alignas(kAlignment) uint8_t processStorage[engine::Engine::storageBytes(1)];

OculonEngine& processEngine() {
  static OculonEngine* const engine = [] {
    theProcessEngine.engine.attach(processStorage, 1);
    return &theProcessEngine;
  }();
  return *engine;
}

// Null: the process engine.  (The library is often loaded by name at run
// time, so its thread-local storage cannot claim the static block that
// the initial-exec model needs.)
thread_local OculonEngine* current = nullptr;
// Until some thread selects an engine of its own, every thread works on
// the process engine, and the calls need not look up their thread's.
std::atomic<bool> enginesSelected{false};

}  // namespace

OculonEngine& currentState() {
  if (!enginesSelected.load(std::memory_order_relaxed)) return processEngine();
  return current != nullptr ? *current : processEngine();
}

int currentEngineChips() { return currentEngine().chips(); }

void resetToLoadState() {
  current = nullptr;
  OculonEngine& e = processEngine();
  e.scanBuffer.release();
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  std::memset(processStorage, 0, sizeof processStorage);
  e.engine.attach(processStorage, 1);
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

OculonEngine* NX_CreateEngine(uint16_t chips) {
  if (chips < 1 || chips > oculon::engine::kMostChips) return nullptr;
  // One zero-filled block (untouched pages stay unmapped until used), the
  // arrays on a 64-byte boundary after the record.
  const size_t head = alignedUp(sizeof(OculonEngine));
  const size_t bytes = head + oculon::engine::Engine::storageBytes(chips) + kAlignment;
  void* block = std::calloc(1, bytes);
  if (block == nullptr) return nullptr;
  auto* start = reinterpret_cast<uint8_t*>(alignedUp(reinterpret_cast<uintptr_t>(block)));
  auto* engine = new (start) OculonEngine{};
  engine->block = block;
  engine->engine.attach(start + head, chips);
  return engine;
}

OculonEngine* NX_SelectEngine(OculonEngine* engine) {
  if (engine != nullptr) enginesSelected.store(true, std::memory_order_relaxed);
  OculonEngine* previous = current;
  current = engine;
  return previous;
}

void NX_DestroyEngine(OculonEngine* engine) {
  if (engine == nullptr) return;
  if (current == engine) current = nullptr;
  engine->scanBuffer.release();
  std::free(engine->block);
}

uint16_t NX_EngineChips(void) { return static_cast<uint16_t>(currentEngineChips()); }

}  // extern "C"
