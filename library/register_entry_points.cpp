// NX_Init, NX_Read, NX_Write and NX_RecoVector.
#include "library/current_engine.h"
#include "oculon.h"

using oculon::library::currentEngine;

extern "C" {

// Calling it again starts over: the committed count goes back to 0 and registers go back to their
// defaults.
uint16_t NX_Init(void) {
  oculon::engine::Engine& e = currentEngine().core;
  e.enable();
  const uint16_t capacity = e.initialise();
  e.setCapacity(capacity);
  return capacity;
}

uint16_t NX_Read(uint16_t reg) {
  // Answered without the engine, so the identity reads the same before NX_Init.
  if (reg == REG_IDENTITY) return OCULON_IDENTITY;
  return currentEngine().core.read(reg);
}

int32_t NX_Write(uint16_t reg, uint16_t value) { return currentEngine().core.write(reg, value); }

uint16_t NX_RecoVector(const uint16_t* components, uint16_t count) {
  return currentEngine().core.recognise(components, count);
}

}  // extern "C"
