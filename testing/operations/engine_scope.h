// The engine a differential run works on.
#pragma once

#include "oculon.h"
#include "sequence_runner.h"

namespace oculon::differential {

// The engine of a run, current on the calling thread while it lives; the
// thread's engine before it is put back, and a made engine destroyed.
class EngineScope {
 public:
  explicit EngineScope(const EngineSetup& setup)
      : engine_(setup.created ? ::NX_CreateEngine(setup.chips) : nullptr),
        usable_(!setup.created || engine_ != nullptr),
        previous_(::NX_SelectEngine(engine_)) {}
  ~EngineScope() {
    ::NX_SelectEngine(previous_);
    ::NX_DestroyEngine(engine_);
  }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

  bool usable() const { return usable_; }

 private:
  OculonEngine* engine_;
  bool usable_;
  OculonEngine* previous_;
};

}  // namespace oculon::differential
