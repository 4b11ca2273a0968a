// What the commands write: whole files that replace their target only once
// complete, so that a failed write leaves what was there.
#pragma once

#include <string>

#include "oculon.h"

namespace oculon::cli {

// BadInput when FILE names a folder or lies in a folder that does not
// exist: checked before a command does its
// work, so that a mistaken -o is refused as input is, and nothing written.
void refuseFolder(const std::string& path);

// Writes `text` to FILE, or to standard output when FILE is "-".
// CannotWrite when that fails.
void writeText(const std::string& path, const std::string& text);

// Writes `image` to FILE as VXToBMPFile writes it; CannotWrite on failure.
void writeBmp(const std::string& path, const VXImage& image);

}  // namespace oculon::cli
