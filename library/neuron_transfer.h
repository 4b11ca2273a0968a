// Whole-neuron transfers in save-and-restore mode, shared by the neuron
// entry points and the knowledge files.
#pragma once

#include <cstdint>

namespace oculon::library {

inline constexpr int kNeuronRecordWords = 260;

// Reads the pointer neuron's registers 0, 1 (256 times), 5, 10 and 4 into
// the record, which leaves the pointer on the next neuron.
void readPointerNeuron(uint16_t* record);
// Writes registers 0, 1 (256 times), 5, 10 (no effect) and 4 from the record.
void writePointerNeuron(const uint16_t* record);

}  // namespace oculon::library
