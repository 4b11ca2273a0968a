// One engine per process, and no locks inside the library: the binding
// lets one call at a time into it.  Long calls give up the interpreter lock
// before they wait for the engine, so other Python threads run meanwhile,
// and they let go of the engine before they take the interpreter lock back,
// so the two locks are never waited for in opposite orders.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>

namespace oculon::python {

std::mutex& engineMutex();

// A short call: the interpreter lock stays held.
class EngineCall {
 public:
  EngineCall() : lock_(engineMutex()) {}

 private:
  std::lock_guard<std::mutex> lock_;
};

// A long call: runs `work` on the engine without the interpreter lock.
template <typename Work>
auto withoutInterpreter(Work&& work) {
  pybind11::gil_scoped_release released;
  std::lock_guard<std::mutex> lock(engineMutex());
  return work();
}

}  // namespace oculon::python
