// NX_ReadNeuron and NX_WriteNeuron.
#include "library/neuron_access.h"

#include <algorithm>

#include "library/current_engine.h"
#include "library/registers.h"

namespace oculon::library {

namespace {

// Save-and-restore mode alone, pointer on neuron `index`; returns the status
// word to restore.  The pointer gets there as `index` reads of register 4
// would take it, in one step.
uint16_t seekNeuron(uint16_t index) {
  const uint16_t status = readRegister(REG_STATUS);
  writeRegister(REG_STATUS, STATUS_SAVE_RESTORE);
  writeRegister(REG_RESET_POINTER, 0);
  currentEngine().stepPointer(index);
  return status;
}

}  // namespace

void readNeuron(uint16_t index, NeuronRecord& record) {
  const uint16_t status = seekNeuron(index);
  currentEngine().readNeuronRecords(&record, 1);
  writeRegister(REG_STATUS, status);
}

void writeNeuron(uint16_t index, const NeuronRecord& record) {
  if (index >= currentEngine().neurons() || !currentEngine().present()) return;
  const uint16_t status = seekNeuron(index);
  currentEngine().writeNeuronRecords(&record, 1);
  writeRegister(REG_STATUS, status);
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

// Callers pass 260 words; the record is read and written through its
// fields, which lie at the same offsets.
int32_t NX_ReadNeuron(uint16_t index, uint16_t* record) {
  readNeuron(index, *reinterpret_cast<NeuronRecord*>(record));
  return currentEngine().neurons();
}

int32_t NX_WriteNeuron(uint16_t index, const uint16_t* record) {
  writeNeuron(index, *reinterpret_cast<const NeuronRecord*>(record));
  return currentEngine().neurons();
}

}  // extern "C"
