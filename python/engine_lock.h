// No locks inside the library: the binding lets one call at a time into
// each engine, and selects that engine on the calling thread for the call,
// putting the thread's previous selection back afterwards.  Calls on two
// engines never wait for each other.
//
// Long calls give up the interpreter lock before they wait for the engine,
// so other Python threads run meanwhile.  Short calls keep it, unless the
// engine is busy: then they give it up while they wait.  Every call lets go
// of the engine before it takes the interpreter lock back, except a short
// call that waited, which takes it back holding the engine; no thread ever
// waits for the engine while it holds the interpreter lock, so the two
// locks are never waited for in opposite orders.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>

#include "engine_object.h"
#include "oculon.h"

namespace oculon::python {

// Makes `engine` the calling thread's current one until destroyed.
class Selection {
 public:
  explicit Selection(const Engine& engine) : previous_(NX_SelectEngine(engine.handle())) {}
  ~Selection() { NX_SelectEngine(previous_); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  OculonEngine* previous_;
};

// The engine held and selected, by a thread that has given up the
// interpreter lock.
class EngineHeld {
 public:
  explicit EngineHeld(Engine& engine) : lock_(engine.mutex()), selection_(engine) {}

 private:
  std::lock_guard<std::mutex> lock_;
  Selection selection_;
};

// A short call: the interpreter lock stays held, except while it waits
// for a busy engine.
class EngineCall {
 public:
  explicit EngineCall(Engine& engine) : lock_(acquire(engine)), selection_(engine) {}

 private:
  static std::unique_lock<std::mutex> acquire(Engine& engine) {
    std::unique_lock<std::mutex> lock(engine.mutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
      pybind11::gil_scoped_release released;
      lock.lock();
    }
    return lock;
  }

  std::unique_lock<std::mutex> lock_;
  Selection selection_;
};

// A long call: runs `work` on the engine without the interpreter lock.
template <typename Work>
auto withoutInterpreter(Engine& engine, Work&& work) {
  pybind11::gil_scoped_release released;
  EngineHeld held(engine);
  return work();
}

}  // namespace oculon::python
