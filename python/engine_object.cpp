#include "engine_object.h"

#include <pybind11/pybind11.h>

#include <new>
#include <string>

namespace oculon::python {

Engine& Engine::process() {
  static Engine engine;
  return engine;
}

Engine::Engine(int chips) : chips_(chips) {
  if (chips < 1 || chips > kMostChips)
    throw pybind11::value_error("chips must be 1 to " + std::to_string(kMostChips) + ", not " + std::to_string(chips));
  handle_ = NX_CreateEngine(static_cast<uint16_t>(chips));
  if (handle_ == nullptr) throw std::bad_alloc();
  // Ready for use, as the process engine is after init().
  OculonEngine* previous = NX_SelectEngine(handle_);
  NX_Init();
  NX_SelectEngine(previous);
}

Engine::~Engine() {
  // Every call puts the thread's previous selection back, so no thread
  // still has this engine selected; no call can be running on it either,
  // as each holds a reference to its object.
  NX_DestroyEngine(handle_);
}

}  // namespace oculon::python
