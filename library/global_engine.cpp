#include "library/global_engine.h"

#include "library/project_record.h"

#include <cstring>
#include <new>

namespace oculon::library {
namespace {
// Static storage is zero-initialised: the engine is "not present" and every
// register reads its zero state until NX_Init.
engine::Engine theEngine;
}  // namespace

engine::Engine& globalEngine() { return theEngine; }

void resetToLoadState() {
  std::memset(static_cast<void*>(&theEngine), 0, sizeof theEngine);
  std::memset(projectRecord(), 0, kProjectRecordBytes);
}

}  // namespace oculon::library
