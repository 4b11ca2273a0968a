// Registers, single vectors and the engine's settings.
#include <string>

#include "arrays.h"
#include "bindings.h"
#include "engine_lock.h"
#include "file_errors.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

uint16_t readRegister(uint16_t reg) {
  EngineCall call;
  return NX_Read(reg);
}

void setBits(uint16_t reg, uint16_t bits, bool on) {
  EngineCall call;
  const uint16_t value = NX_Read(reg);
  NX_Write(reg, on ? value | bits : value & ~bits);
}

uint16_t recognise(py::handle vector) {
  // The common case, a C-ordered uint16 array, goes straight through.
  if (py::isinstance<Words>(vector)) {
    const auto words = py::reinterpret_borrow<Words>(vector);
    if (words.ndim() == 1 && words.shape(0) >= 1 && words.shape(0) <= OCULON_COMPONENTS) {
      EngineCall call;
      return NX_RecoVector(words.data(), static_cast<uint16_t>(words.shape(0)));
    }
  }
  const Words words = vectorFrom(vector, "vector");
  EngineCall call;
  return NX_RecoVector(words.data(), static_cast<uint16_t>(words.shape(0)));
}

uint16_t learn(py::handle vector, long long category) {
  const uint16_t value = word(category, "category");
  const Words words = vectorFrom(vector, "vector");
  EngineCall call;
  NX_RecoVector(words.data(), static_cast<uint16_t>(words.shape(0)));
  NX_Write(REG_CATEGORY, value);
  return NX_Read(REG_COMMITTED);
}

// NX_SaveBRN or NX_LoadBRN; the count, or FileError with the reason.
uint16_t knowledgeFile(py::handle path, bool save) {
  const std::string bytes = pathBytes(path);
  std::string failure;
  uint16_t count;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> lock(engineMutex());
    count = save ? NX_SaveBRN(bytes.c_str()) : NX_LoadBRN(bytes.c_str());
    failure = lastFileError();
  }
  raiseIfFailed(failure);
  return count;
}

void defineConstants(py::module_& m) {
  const std::pair<const char*, int> constants[] = {
      {"REG_NEURON_CONTEXT", REG_NEURON_CONTEXT},
      {"REG_COMPONENT", REG_COMPONENT},
      {"REG_LAST_COMPONENT", REG_LAST_COMPONENT},
      {"REG_DISTANCE", REG_DISTANCE},
      {"REG_CATEGORY", REG_CATEGORY},
      {"REG_INFLUENCE_FIELD", REG_INFLUENCE_FIELD},
      {"REG_MIN_INFLUENCE_FIELD", REG_MIN_INFLUENCE_FIELD},
      {"REG_MAX_INFLUENCE_FIELD", REG_MAX_INFLUENCE_FIELD},
      {"REG_FILL_COMPONENT", REG_FILL_COMPONENT},
      {"REG_FILL_CATEGORY", REG_FILL_CATEGORY},
      {"REG_NEURON_ID", REG_NEURON_ID},
      {"REG_GLOBAL_CONTEXT", REG_GLOBAL_CONTEXT},
      {"REG_RESET_POINTER", REG_RESET_POINTER},
      {"REG_STATUS", REG_STATUS},
      {"REG_COMMITTED", REG_COMMITTED},
      {"REG_ROI_LEFT", REG_ROI_LEFT},
      {"REG_ROI_TOP", REG_ROI_TOP},
      {"REG_ROI_WIDTH", REG_ROI_WIDTH},
      {"REG_ROI_HEIGHT", REG_ROI_HEIGHT},
      {"REG_BLOCK_WIDTH", REG_BLOCK_WIDTH},
      {"REG_BLOCK_HEIGHT", REG_BLOCK_HEIGHT},
      {"REG_AUX_STATUS", REG_AUX_STATUS},
      {"REG_LAST_DISTANCE", REG_LAST_DISTANCE},
      {"REG_LAST_CATEGORY", REG_LAST_CATEGORY},
      {"REG_ROI_DEFAULTS", REG_ROI_DEFAULTS},
      {"REG_IDENTITY", REG_IDENTITY},
      {"STATUS_UNCERTAIN", STATUS_UNCERTAIN},
      {"STATUS_IDENTIFIED", STATUS_IDENTIFIED},
      {"STATUS_SAVE_RESTORE", STATUS_SAVE_RESTORE},
      {"STATUS_KNN", STATUS_KNN},
      {"CATEGORY_DEGENERATE", CATEGORY_DEGENERATE},
      {"CATEGORY_MASK", CATEGORY_MASK},
      {"CONTEXT_MAX_NORM", CONTEXT_MAX_NORM},
  };
  for (const auto& [name, value] : constants) m.attr(name) = value;
}

}  // namespace

void defineEngine(py::module_& m, EngineClass& engine) {
  defineConstants(m);
  engine
      .def("init", [](Engine&) { EngineCall call; return NX_Init(); },
           "Enables and resets the engine: every neuron forgotten, the influence-field limits "
           "(2, 0x4000), global context 1, status 0.  Returns the capacity, 2048.")
      .def("read", [](Engine&, long long reg) { return readRegister(word(reg, "register")); },
           py::arg("register"), "Reads a register (REG_* numbers); some reads have effects.")
      .def(
          "write",
          [](Engine&, long long reg, long long value) {
            const uint16_t r = word(reg, "register"), v = word(value, "value");
            EngineCall call;
            return NX_Write(r, v);
          },
          py::arg("register"), py::arg("value"), "Writes a register; ignored before init().")
      .def("recognise", [](Engine&, py::handle vector) { return recognise(vector); },
           py::arg("vector"),
           "Recognises one vector of 1 to 256 components (uint16, or integers 0 to 65535).  "
           "Returns the best match's category word (bit 15 marks a degenerate neuron), or "
           "oculon.NONE (0xFFFF) when no neuron fired; last_distance gives its distance.")
      .def("learn", [](Engine&, py::handle vector, long long category) { return learn(vector, category); },
           py::arg("vector"), py::arg("category"),
           "Broadcasts the vector and teaches it `category` (0 only shrinks the fields of the "
           "neurons that fired).  Returns the committed count.")
      .def("forget", [](Engine&) { EngineCall call; NX_Write(REG_COMMITTED, 0); },
           "Forgets every neuron; the influence-field limits, global context and status "
           "return to their reset values too.")
      .def_property_readonly("committed", [](Engine&) { return readRegister(REG_COMMITTED); },
                             "Neurons committed.")
      .def_property_readonly("last_distance", [](Engine&) { return readRegister(REG_LAST_DISTANCE); },
                             "Distance of the best match of the last recognise(), 0xFFFF if none.")
      .def_property_readonly("last_category", [](Engine&) { return readRegister(REG_LAST_CATEGORY); },
                             "Category word of the best match of the last recognise().")
      .def_property("nearest_neighbour",
                    [](Engine&) { return (readRegister(REG_STATUS) & STATUS_KNN) != 0; },
                    [](Engine&, bool on) { setBits(REG_STATUS, STATUS_KNN, on); },
                    "Nearest-neighbour mode: every neuron in context fires, whatever its field.")
      .def_property(
          "norm",
          [](Engine&) { return (readRegister(REG_GLOBAL_CONTEXT) & CONTEXT_MAX_NORM) ? "max" : "l1"; },
          [](Engine&, const std::string& norm) {
            if (norm != "l1" && norm != "max")
              throw py::value_error("norm must be \"l1\" or \"max\", not \"" + norm + "\"");
            setBits(REG_GLOBAL_CONTEXT, CONTEXT_MAX_NORM, norm == "max");
          },
          "\"l1\": sum of absolute differences; \"max\": largest difference (bit 7 of the "
          "global context, so neurons learnt under one norm answer only under it).")
      .def_property(
          "context", [](Engine&) { return readRegister(REG_GLOBAL_CONTEXT); },
          [](Engine&, long long value) {
            const uint16_t v = word(value, "context");
            EngineCall call;
            NX_Write(REG_GLOBAL_CONTEXT, v);
          },
          "Global context word: only neurons of this context take part (0: all of them).")
      .def_property(
          "min_field", [](Engine&) { return readRegister(REG_MIN_INFLUENCE_FIELD); },
          [](Engine&, long long value) {
            const uint16_t v = word(value, "min_field");
            EngineCall call;
            NX_Write(REG_MIN_INFLUENCE_FIELD, v);
          },
          "Minimum influence field of new and shrunk neurons.")
      .def_property(
          "max_field", [](Engine&) { return readRegister(REG_MAX_INFLUENCE_FIELD); },
          [](Engine&, long long value) {
            const uint16_t v = word(value, "max_field");
            EngineCall call;
            NX_Write(REG_MAX_INFLUENCE_FIELD, v);
          },
          "Maximum influence field of new neurons.")
      .def("save", [](Engine&, py::handle path) { return knowledgeFile(path, true); }, py::arg("path"),
           "Saves the network to a knowledge file (the file is replaced only once complete).  "
           "Returns the neurons saved; FileError says why a file could not be written.  "
           "Afterwards the engine is in radial-basis mode with status 0.")
      .def("load", [](Engine&, py::handle path) { return knowledgeFile(path, false); }, py::arg("path"),
           "Loads a knowledge file: its neurons, project record, region and the registers it "
           "holds.  Returns the neurons loaded; FileError says why a file could not be read, "
           "or that it is not a knowledge file of 2048 neurons (what it held is loaded).");
}

}  // namespace oculon::python
