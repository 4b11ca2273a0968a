// Texts of the project record (8-bit characters) as UTF-8 for a terminal
// or JSON: bytes above 127 read as Latin-1; for a terminal control bytes
// are shown as \xNN.
#pragma once

#include <string>

namespace oculon::cli {

std::string displayText(const std::string& bytes, bool showControls = true);

// A share as a percentage with one decimal: "95.0%".
std::string percent(size_t part, size_t whole);

}  // namespace oculon::cli
