// Knowledge files through the library's entry points, each on an engine of
// the chips its network needs.
#pragma once

#include <string>

#include "tools/oculon/chip_engine.h"
#include "tools/oculon/knowledge.h"

namespace oculon::cli {

// A knowledge file loaded into an engine of its own chip count, which is
// current while this lives.
struct [[nodiscard]] LoadedKnowledge {
  ChipEngine engine;
  Knowledge knowledge;
};

// Makes an engine of FILE's chip count (NX_CheckBRN tells it), loads FILE
// into it and reads back all that the file holds.  BadInput, with the
// library's failure text, when it cannot be opened or read or NX_CheckBRN
// refuses it (then before anything is loaded).
LoadedKnowledge loadKnowledge(const std::string& path);

// The current engine's network, as saving it would write it.
Knowledge readNetwork();

// Starts the current engine afresh and puts `k` into it, so that saving it
// writes the file `k` describes.  The engine holds k.records().
void installKnowledge(const Knowledge& k);

// Moves the current engine's network into a new engine of `chips` chips,
// which becomes current; one that fills it exactly keeps no free neuron.
// The neurons, their identifiers, the project record and every register a
// knowledge file holds come along, so the network learns and saves in the
// new engine as it would have in the old.
ChipEngine moveNetwork(uint16_t chips);

// Saves the engine's network to FILE; CannotWrite, with the library's
// failure text, when that fails (the file is then as it was).
void saveKnowledge(const std::string& path);

}  // namespace oculon::cli
