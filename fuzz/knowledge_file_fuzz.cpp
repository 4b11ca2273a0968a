// Any file loads as knowledge without a memory error and leaves the engine
// consistent.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "oculon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = (NX_Init(), true);
  (void)initialised;
  const char* path = oculon::fuzzing::writeInput(data, size, ".brn");
  if (path == nullptr) return 0;
  const uint16_t loaded = NX_LoadBRN(path);
  const uint16_t committed = NX_Read(REG_COMMITTED);
  if (committed > OCULON_NEURONS || loaded > committed) std::abort();
  // The loaded network answers: recognise a vector and read a neuron.
  uint16_t vector[256] = {};
  NX_RecoVector(vector, 256);
  uint16_t record[260];
  NX_ReadNeuron(committed == 0 ? 0 : static_cast<uint16_t>(committed - 1), record);
  if (committed > 0 && record[259] == 0) std::abort();
  return 0;
}
