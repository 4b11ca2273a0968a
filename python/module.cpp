// oculon._oculon: the extension module behind the `oculon` package.
#include <pybind11/pybind11.h>

#include <stdexcept>

#include "bindings.h"
#include "file_errors.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// Thrown by raiseIfFailed, raised in Python as oculon.FileError.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

void defineFileError(py::module_& m) {
  // It is registered as a subclass of OSError, so Python code that catches OSError also catches
  // failures of the library's file calls.
  auto& type = py::register_exception<FileError>(m, "FileError", PyExc_OSError);
  type.attr("__doc__") =
      "A knowledge, BMP or JPEG file could not be read or written; the message is the "
      "library's reason, naming the file.";
}

// Copies the library's last file-error text into a std::string, which raiseIfFailed then checks.
std::string lastFileError() { return NX_LastFileError(); }

void raiseIfFailed(const std::string& text) {
  // Empty text raises nothing; any other text is raised as a FileError carrying it unchanged as
  // its message.
  if (text.empty()) return;
  throw FileError(text);
}

// os.fsencode turns a str, bytes or path-like object into bytes in the file-system encoding, so
// the library gets the path as raw bytes.
std::string pathBytes(py::handle path) { return py::module_::import("os").attr("fsencode")(path).cast<std::string>(); }

}  // namespace oculon::python

PYBIND11_MODULE(_oculon, m) {
  using namespace oculon::python;
  m.doc() = "The Oculon library's C interface for Python; import it as the `oculon` package.";
  defineFileError(m);
  // This creates one class object, with its docstring, and each define function below adds its
  // methods to it.
  EngineClass engine(m, "Engine",
                     "A network of 2048 radial-basis-function neurons a chip, 256 components "
                     "each.\n\n"
                     "``oculon.engine`` is the process engine, one chip, as in the C library; "
                     "nothing works on it before :meth:`init`.  ``Engine(chips=k)`` makes an "
                     "engine of its own: k chips on one chain (1 to 31) that answer as one "
                     "network of 2048 x k neurons, numbered across the chain, initialised and "
                     "ready.  It is freed when the object is collected.\n\n"
                     "Each engine takes one call at a time: calls on one engine from several "
                     "threads wait for each other, calls on two engines run at the same time.  "
                     "Batch calls, region scans, files, store transfers and, on more than one "
                     "chip, single vectors let other Python threads run meanwhile.\n\n"
                     "Parameters\n----------\nchips : int\n    1 to 31.\n\n"
                     "Raises\n------\nValueError\n    Another chip count.\n"
                     "MemoryError\n    The engine's memory (about 3 MB a chip) cannot be had.");
  defineEngine(m, engine);
  defineNeuronTransfer(m, engine);
  defineBatches(m, engine);
  defineImages(m);
  defineRegions(m, engine);
  // With the reference policy, Python does not own the process engine and never frees it when the
  // attribute goes away.
  m.attr("engine") = py::cast(&Engine::process(), py::return_value_policy::reference);
  // The library's numbers become module attributes, so Python code need not repeat them.
  m.attr("version") = NX_Version();
  m.attr("NEURONS") = static_cast<int>(OCULON_NEURONS);
  m.attr("MAX_CHIPS") = kMostChips;
  m.attr("COMPONENTS") = static_cast<int>(OCULON_COMPONENTS);
  m.attr("NONE") = static_cast<int>(OCULON_NONE);
}
