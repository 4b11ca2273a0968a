// NX_ReadNeuron and NX_WriteNeuron.
#include "library/neuron_access.h"

#include "library/current_engine.h"

namespace oculon::library {

namespace {

// Save-and-restore mode alone, pointer on neuron `index`; returns the status
// word to restore.  The pointer gets there as `index` reads of register 4
// would take it, in one step.
uint16_t seekNeuron(engine::Engine& e, uint16_t index) {
  const uint16_t status = e.read(REG_STATUS);
  e.write(REG_STATUS, STATUS_SAVE_RESTORE);
  e.write(REG_RESET_POINTER, 0);
  e.stepPointer(index);
  return status;
}

}  // namespace

void readNeuron(engine::Engine& e, uint16_t index, NeuronRecord& record) {
  const uint16_t status = seekNeuron(e, index);
  e.readNeuronRecords(&record, 1);
  e.write(REG_STATUS, status);
}

void writeNeuron(engine::Engine& e, uint16_t index, const NeuronRecord& record) {
  if (index >= e.neurons() || !e.present()) return;
  const uint16_t status = seekNeuron(e, index);
  e.writeNeuronRecords(&record, 1);
  e.write(REG_STATUS, status);
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

// Callers pass 260 words; the record is read and written through its
// fields, which lie at the same offsets.
int32_t NX_ReadNeuron(uint16_t index, uint16_t* record) {
  oculon::engine::Engine& e = currentEngine().core;
  readNeuron(e, index, *reinterpret_cast<NeuronRecord*>(record));
  return e.neurons();
}

int32_t NX_WriteNeuron(uint16_t index, const uint16_t* record) {
  oculon::engine::Engine& e = currentEngine().core;
  writeNeuron(e, index, *reinterpret_cast<const NeuronRecord*>(record));
  return e.neurons();
}

}  // extern "C"
