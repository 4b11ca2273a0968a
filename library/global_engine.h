// The one engine of the process, in storage that is zero when the library
// is loaded.
#pragma once

#include "engine/engine.h"

namespace oculon::library {

engine::Engine& globalEngine();

// Returns the process-wide state to what it is when the library is loaded.
// Only for tests, which share one process; never exported.
void resetToLoadState();

}  // namespace oculon::library
