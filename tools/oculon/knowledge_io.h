// Knowledge files through the library's entry points.
#pragma once

#include <string>

#include "tools/oculon/knowledge.h"

namespace oculon::cli {

// Starts the engine afresh, loads FILE into it and reads back all that the
// file holds.  BadInput, with the library's failure text, when it cannot be
// opened or read or NX_CheckBRN refuses it (then before anything is loaded).
Knowledge loadKnowledge(const std::string& path);

// Starts the engine afresh and puts `k` into it, so that saving it writes
// the file `k` describes.
void installKnowledge(const Knowledge& k);

// Saves the engine's network to FILE; CannotWrite, with the library's
// failure text, when that fails (the file is then as it was).
void saveKnowledge(const std::string& path);

}  // namespace oculon::cli
