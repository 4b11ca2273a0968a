// oculon._oculon: the extension module behind the `oculon` package.
#include <pybind11/pybind11.h>

#include <stdexcept>

#include "bindings.h"
#include "engine_lock.h"
#include "file_errors.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

std::mutex& engineMutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

// Thrown by raiseIfFailed, raised in Python as oculon.FileError.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

void defineFileError(py::module_& m) {
  auto& type = py::register_exception<FileError>(m, "FileError", PyExc_OSError);
  type.attr("__doc__") =
      "A knowledge, BMP or JPEG file could not be read or written; the message is the "
      "library's reason, naming the file.";
}

std::string lastFileError() { return NX_LastFileError(); }

void raiseIfFailed(const std::string& text) {
  if (text.empty()) return;
  throw FileError(text);
}

std::string pathBytes(py::handle path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

}  // namespace oculon::python

PYBIND11_MODULE(_oculon, m) {
  using namespace oculon::python;
  m.doc() = "The Oculon library's C interface for Python; import it as the `oculon` package.";
  defineFileError(m);
  EngineClass engine(m, "Engine",
                     "The network of 2048 radial-basis-function neurons of 256 components.\n\n"
                     "There is one per process, as in the C library, so this type makes no new "
                     "ones: use ``oculon.engine``.  Nothing works on it before :meth:`init`.\n\n"
                     "Calls into the library are taken one at a time; batch calls, region "
                     "scans, files and store transfers let other Python threads run meanwhile.");
  defineEngine(m, engine);
  defineNeuronTransfer(m, engine);
  defineBatches(m, engine);
  defineImages(m);
  defineRegions(m, engine);
  m.attr("engine") = py::cast(Engine{});
  m.attr("version") = NX_Version();
  m.attr("NEURONS") = static_cast<int>(OCULON_NEURONS);
  m.attr("COMPONENTS") = static_cast<int>(OCULON_COMPONENTS);
  m.attr("NONE") = static_cast<int>(OCULON_NONE);
}
