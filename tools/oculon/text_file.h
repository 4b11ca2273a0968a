// A file of text read whole, for the readers of the tool's input files.
#pragma once

#include <string>

namespace oculon::cli {

// The bytes of the file at `path`; a folder, a file that cannot be opened
// and a read that fails are refused (BadInput) with the path and the reason.
std::string readTextFile(const std::string& path);

}  // namespace oculon::cli
