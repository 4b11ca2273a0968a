// One neuron read or written whole, as NX_ReadNeuron and NX_WriteNeuron do,
// for the entry points and for the library's own callers.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::library {

// Save-and-restore mode with the pointer on neuron `index`, the neuron's
// registers transferred, the status word restored.  Reading an index past
// the last neuron gives 0xFFFF in every word; writing one changes nothing,
// as does writing before NX_Init.
void readNeuron(engine::Engine& e, uint16_t index, NeuronRecord& record);
void writeNeuron(engine::Engine& e, uint16_t index, const NeuronRecord& record);

}  // namespace oculon::library
