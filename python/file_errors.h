// The library's failure text of its file calls as Python exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace oculon::python {

// oculon.FileError, an OSError.
void defineFileError(pybind11::module_& m);

// What NX_LastFileError said after this thread's last file call (the text
// belongs to the calling thread).
std::string lastFileError();

// Raises oculon.FileError with `text` when it is not empty.
void raiseIfFailed(const std::string& text);

// A path argument (str, bytes or os.PathLike) as the bytes the system sees.
std::string pathBytes(pybind11::handle path);

}  // namespace oculon::python
