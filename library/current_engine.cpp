// NX_CreateEngine, NX_SelectEngine, NX_DestroyEngine and NX_EngineChips,
// and the process engine.
#include "library/current_engine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/storage_layout.h"
#include "oculon.h"

namespace oculon::library {
namespace {

using engine::Engine;
using engine::StorageLayout;

// The process engine is made on its first use, in storage of its own that
// is zero when the library is loaded (its pages are not touched before they
// are used), and lives as long as the process: a thread may still call the
// library while the process exits.
alignas(StorageLayout::kAlignment) uint8_t processStorage[Engine::storageBytes(1)];
alignas(OculonEngine) unsigned char processRecord[sizeof(OculonEngine)];

OculonEngine* makeProcessEngine() { return new (processRecord) OculonEngine(processStorage, 1, nullptr); }

OculonEngine& processEngine() {
  static OculonEngine* const engine = makeProcessEngine();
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

OculonEngine& currentEngine() {
  if (!enginesSelected.load(std::memory_order_relaxed)) return processEngine();
  return current != nullptr ? *current : processEngine();
}

void resetToLoadState() {
  current = nullptr;
  std::destroy_at(&processEngine());
  std::memset(processStorage, 0, sizeof processStorage);
  makeProcessEngine();
}

}  // namespace oculon::library

using namespace oculon::library;
using oculon::engine::Engine;
using oculon::engine::StorageLayout;

extern "C" {

OculonEngine* NX_CreateEngine(uint16_t chips) {
  if (chips < 1 || chips > OCULON_MAX_CHIPS) return nullptr;
  // One zero-filled block (untouched pages stay unmapped until used): the
  // record, then the core's arrays, from a 64-byte boundary on.
  const size_t head = StorageLayout::aligned(sizeof(OculonEngine));
  const size_t bytes = head + Engine::storageBytes(chips) + StorageLayout::kAlignment;
  void* block = std::calloc(1, bytes);
  if (block == nullptr) return nullptr;
  auto* start = reinterpret_cast<uint8_t*>(StorageLayout::aligned(reinterpret_cast<uintptr_t>(block)));
  return new (start) OculonEngine(start + head, chips, block);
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
  void* block = engine->block;
  std::destroy_at(engine);
  std::free(block);
}

uint16_t NX_EngineChips(void) { return static_cast<uint16_t>(currentEngine().core.chips()); }

}  // extern "C"
