// NX_ReadNeuron and NX_WriteNeuron.
#include "library/neuron_transfer.h"

#include <algorithm>

#include "library/registers.h"
#include "oculon.h"

namespace oculon::library {

void readPointerNeuron(uint16_t* record) { globalEngine().readNeuronRecords(record, 1); }

void writePointerNeuron(const uint16_t* record) { globalEngine().writeNeuronRecords(record, 1); }

namespace {

// Save-and-restore mode alone, pointer on neuron `index`; returns the status
// word to restore.
uint16_t seekNeuron(uint16_t index) {
  const uint16_t status = readRegister(REG_STATUS);
  writeRegister(REG_STATUS, STATUS_SAVE_RESTORE);
  writeRegister(REG_RESET_POINTER, 0);
  // Past neuron 2047 further category reads change nothing.
  const int steps = std::min<int>(index, OCULON_NEURONS);
  for (int i = 0; i < steps; ++i) readRegister(REG_CATEGORY);
  return status;
}

}  // namespace
}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

int32_t NX_ReadNeuron(uint16_t index, uint16_t* record) {
  const uint16_t status = seekNeuron(index);
  readPointerNeuron(record);
  writeRegister(REG_STATUS, status);
  return OCULON_NEURONS;
}

int32_t NX_WriteNeuron(uint16_t index, const uint16_t* record) {
  if (index >= OCULON_NEURONS || !globalEngine().present()) return OCULON_NEURONS;
  const uint16_t status = seekNeuron(index);
  writePointerNeuron(record);
  writeRegister(REG_STATUS, status);
  return OCULON_NEURONS;
}

}  // extern "C"
