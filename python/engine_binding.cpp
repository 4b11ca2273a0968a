// Registers, single vectors, the engine's settings and knowledge files;
// engines of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "arrays.h"
#include "bindings.h"
#include "engine_lock.h"
#include "file_errors.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// Each register access holds the engine through one EngineCall, for exactly one read or write.
uint16_t readRegister(Engine& engine, uint16_t reg) {
  EngineCall call(engine);
  return NX_Read(reg);
}

void writeRegister(Engine& engine, uint16_t reg, uint16_t value) {
  EngineCall call(engine);
  NX_Write(reg, value);
}

// The read and the write happen under one EngineCall, so only `bits` change and the rest of the
// register is kept. Value 0x0081 with bits 0x0080 and on false gives 0x0001.
void setBits(Engine& engine, uint16_t reg, uint16_t bits, bool on) {
  EngineCall call(engine);
  const uint16_t value = NX_Read(reg);
  NX_Write(reg, on ? value | bits : value & ~bits);
}

// One vector through the store: a few microseconds on one chip, where
// handing the interpreter to another thread and back would cost more than
// it gives; on a chain of chips it can take long enough that other
// threads should run meanwhile.
template <typename Work>
uint16_t singleVectorCall(Engine& engine, Work work) {
  // With more than one chip the work runs through withoutInterpreter so that other threads may
  // run; with one chip it runs with the interpreter held.
  if (engine.chips() > 1) return withoutInterpreter(engine, work);
  EngineCall call(engine);
  return work();
}

uint16_t recognise(Engine& engine, py::handle vector) {
  // The common case, a C-ordered uint16 array, goes straight through.
  const bool ready = py::isinstance<Words>(vector) && [&] {
    // Borrowed, not converted. If the shape does not fit, vectorFrom below converts the vector and
    // raises the error.
    const auto given = py::reinterpret_borrow<Words>(vector);
    return given.ndim() == 1 && given.shape(0) >= 1 && given.shape(0) <= OCULON_COMPONENTS;
  }();
  // Either way the words have 1 to 256 components, so the uint16 count below cannot wrap.
  const Words words = ready ? py::reinterpret_borrow<Words>(vector) : vectorFrom(vector, "vector");
  const uint16_t* data = words.data();
  const auto count = static_cast<uint16_t>(words.shape(0));
  // The lambda captures data and count by reference and runs before they go out of scope.
  return singleVectorCall(engine, [&] { return NX_RecoVector(data, count); });
}

uint16_t learn(Engine& engine, py::handle vector, long long category) {
  // Bit 15 is the degenerate mark the network sets itself; a category
  // with it set would be stored as a degenerate neuron of another category.
  if (category < 0 || category > CATEGORY_MASK)
    throw py::value_error("category must be 1 to 32767 (0 only shrinks the fields of the neurons that fired), not " +
                          std::to_string(category));
  // The range check above keeps bit 15 clear, so this cast cannot set it.
  const auto value = static_cast<uint16_t>(category);
  const Words words = vectorFrom(vector, "vector");
  const uint16_t* data = words.data();
  const auto count = static_cast<uint16_t>(words.shape(0));
  // Recognise, teach by writing the category, then read the count, all within one engine hold so
  // that no other call can come between them.
  return singleVectorCall(engine, [&] {
    NX_RecoVector(data, count);
    NX_Write(REG_CATEGORY, value);
    return NX_Read(REG_COMMITTED);
  });
}

// The status word's result flags as a recognition status: 0 no neuron
// fired, 1 identified, 2 uncertain.
int recognitionStatus(uint16_t status) {
  // Uncertain is tested first, so a status with both flags set reads as 2.
  return (status & STATUS_UNCERTAIN) ? 2 : (status & STATUS_IDENTIFIED) ? 1 : 0;
}

// One vector recognised and its firing neurons taken one by one, nearest
// first, as successive reads of the best match give them: at most `most`.
py::object firing(Engine& engine, py::handle vector, py::handle mostGiven) {
  // SIZE_MAX stands for no limit when matches is None.
  size_t most = SIZE_MAX;
  if (!mostGiven.is_none()) {
    const long long given = mostGiven.cast<long long>();
    // Zero and negative limits are refused rather than read as meaning all.
    if (given < 1) throw py::value_error("matches must be at least 1, or None for all, not " + std::to_string(given));
    most = static_cast<size_t>(given);
  }
  const Words words = vectorFrom(vector, "vector");
  const uint16_t* data = words.data();
  const auto count = static_cast<uint16_t>(words.shape(0));
  std::vector<uint16_t> distances, categories;
  std::vector<int64_t> identifiers;
  // Each match stores its distance, its category word and whatever REG_NEURON_ID reads right then.
  const auto take = [&](uint16_t distance, uint16_t category) {
    distances.push_back(distance);
    categories.push_back(category);
    identifiers.push_back(NX_Read(REG_NEURON_ID));
  };
  // Runs with the interpreter released; the vectors it fills are wrapped into arrays only after it
  // returns.
  const int status = withoutInterpreter(engine, [&] {
    const uint16_t best = NX_RecoVector(data, count);
    const int found = recognitionStatus(NX_Read(REG_STATUS));
    // NONE means no neuron fired: the lists stay empty and only the status is returned.
    if (best == OCULON_NONE) return found;
    // The best match comes from the recognition's return value together with REG_LAST_DISTANCE.
    take(NX_Read(REG_LAST_DISTANCE), best);
    while (distances.size() < most) {
      // The distance is read before the category because, as the read docstring says, reading
      // REG_CATEGORY takes the next match off the firing list.
      const uint16_t distance = NX_Read(REG_DISTANCE);
      const uint16_t category = NX_Read(REG_CATEGORY);
      // A NONE category ends the list of firing neurons.
      if (category == OCULON_NONE) break;
      take(distance, category);
    }
    return found;
  });
  const auto n = static_cast<py::ssize_t>(distances.size());
  // Firing is a class of the Python package, built here from the status and three arrays of equal
  // length n.
  return py::module_::import("oculon").attr("Firing")(status, arrayOwning(std::move(distances), {n}),
                                                      arrayOwning(std::move(categories), {n}),
                                                      arrayOwning(std::move(identifiers), {n}));
}

uint16_t saveKnowledge(Engine& engine, py::handle path) {
  const std::string bytes = pathBytes(path);
  std::string failure;
  // The error text is read inside the engine call, right after the save, so it describes this
  // save. The exception is raised only once the interpreter is back.
  const uint16_t count = withoutInterpreter(engine, [&] {
    const uint16_t saved = NX_SaveBRN(bytes.c_str());
    failure = lastFileError();
    return saved;
  });
  raiseIfFailed(failure);
  return count;
}

// NX_LoadBRN takes any file and forgets the network before it finds out
// what the file holds, so a file that is not knowledge, or holds more
// chips than the engine, is refused by NX_CheckBRN first, while the
// network is still whole.
uint16_t loadKnowledge(Engine& engine, py::handle path) {
  const std::string bytes = pathBytes(path);
  std::string failure;
  const uint16_t count = withoutInterpreter(engine, [&]() -> uint16_t {
    // A negative check result stops here with the check's error, before NX_LoadBRN can touch the
    // network.
    if (NX_CheckBRN(bytes.c_str(), nullptr) < 0) {
      failure = lastFileError();
      return 0;
    }
    // The error is read again after loading, so a failure during the load itself is reported as
    // well.
    const uint16_t loaded = NX_LoadBRN(bytes.c_str());
    failure = lastFileError();
    return loaded;
  });
  raiseIfFailed(failure);
  return count;
}

// Copies the register, status, category and context constants onto the module under the same
// names.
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

// Adds the module constants and the engine class's constructor, properties and methods. Each of
// them holds the engine through EngineCall or withoutInterpreter for its calls.
void defineEngine(py::module_& m, EngineClass& engine) {
  defineConstants(m);
  // The chips argument goes straight to Engine, with no check of its own here.
  engine.def(py::init([](int chips) { return new Engine(chips); }), py::arg("chips") = 1)
      .def_property_readonly("chips", getter(engine, [](const Engine& e) { return e.chips(); }),
                             "int: Chips in the chain, 1 to 31 (1 for the process engine).")
      .def_property_readonly("capacity", getter(engine, [](const Engine& e) { return e.capacity(); }),
                             "int: Neurons the engine holds, 2048 a chip.")
      .def("__repr__",
           [](const Engine& e) {
             const std::string size = std::to_string(e.chips()) + (e.chips() == 1 ? " chip, " : " chips, ") +
                                      std::to_string(e.capacity()) + " neurons";
             // The text depends on isProcessEngine: an own engine reporting 2 chips and capacity
             // 4096 prints "<oculon.Engine: 2 chips, 4096 neurons>".
             return e.isProcessEngine() ? "<oculon.engine: the process engine, " + size + ">"
                                        : "<oculon.Engine: " + size + ">";
           })
      .def("__reduce__",
           [](const Engine&) -> py::object {
             // Pickling always raises; the message points to export_neurons or a knowledge file
             // instead.
             throw py::type_error(
                 "an Engine is not pickled: send its neurons (export_neurons(), a Neurons "
                 "pickles) or a knowledge file, and make an Engine where they are needed");
           })
      .def(
          "init",
          [](Engine& self) {
            EngineCall call(self);
            return NX_Init();
          },
          "Enables and resets the engine.\n\n"
          "Every neuron is forgotten; the influence-field limits return to (2, 0x4000), the "
          "global context to 1, the status to 0 and the region registers to their defaults.\n\n"
          "Returns\n-------\nint\n    The capacity, 2048 a chip.")
      .def(
          "read", [](Engine& self, long long reg) { return readRegister(self, word(reg, "register")); },
          py::arg("register"),
          "Reads a register.\n\n"
          "Parameters\n----------\nregister : int\n    A register number, one of the ``REG_*`` "
          "constants.  Some reads have effects: reading REG_CATEGORY takes the best match from "
          "the firing list.\n\n"
          "Returns\n-------\nint\n    The register's 16-bit value; 0xFFFF for an unknown register.")
      .def(
          "write",
          [](Engine& self, long long reg, long long value) {
            // Both numbers are range-checked before the engine is taken, so a bad value raises
            // without touching the engine.
            const uint16_t r = word(reg, "register"), v = word(value, "value");
            EngineCall call(self);
            return NX_Write(r, v);
          },
          py::arg("register"), py::arg("value"),
          "Writes a register.\n\n"
          "Writes are ignored before :meth:`init`.\n\n"
          "Parameters\n----------\nregister : int\n    A register number, one of the ``REG_*`` "
          "constants.\nvalue : int\n    0 to 65535.\n\n"
          "Returns\n-------\nint\n    0 for REG_RESET_POINTER once the engine is initialised, "
          "else the capacity.")
      .def(
          "recognise", [](Engine& self, const ArrayArgument& vector) { return recognise(self, vector.object); },
          py::arg("vector"),
          "Recognises one vector.\n\n"
          "Parameters\n----------\nvector : array_like\n    1 to 256 components: uint16, or "
          "integers 0 to 65535.\n\n"
          "Returns\n-------\nint\n    The best match's category word (bit 15, "
          "CATEGORY_DEGENERATE, marks a degenerate neuron), or NONE (0xFFFF) when no neuron "
          "fired.  :attr:`last_distance` then gives its distance.")
      .def(
          "firing",
          [](Engine& self, const ArrayArgument& vector, const OptionalSizeArgument& matches) {
            return firing(self, vector.object, matches.object);
          },
          py::arg("vector"), py::arg("matches") = py::none(),
          "Recognises one vector and lists the neurons that fired.\n\n"
          "The vector is recognised as :meth:`recognise` does; then its firing neurons are "
          "taken one by one as successive reads of REG_CATEGORY give them: nearest first, "
          "then by category word, then by neuron number.  In nearest-neighbour mode every "
          "neuron in context fires, and each one taken costs a pass over the firing list.\n\n"
          "Parameters\n----------\nvector : array_like\n    1 to 256 components: uint16, or "
          "integers 0 to 65535.\nmatches : int, optional\n    At most this many; all of "
          "them when None.\n\n"
          "Returns\n-------\nFiring\n    The status (0 no neuron fired, 1 identified, 2 "
          "uncertain) and the distances, category words and identifiers of the neurons "
          "taken.")
      .def(
          "learn",
          [](Engine& self, const ArrayArgument& vector, long long category) {
            return learn(self, vector.object, category);
          },
          py::arg("vector"), py::arg("category"),
          "Broadcasts a vector and teaches it a category.\n\n"
          "Parameters\n----------\nvector : array_like\n    1 to 256 components: uint16, or "
          "integers 0 to 65535 (whole-number float arrays are taken as integers).\ncategory : int\n    1 to 32767 (bit "
          "15 is the degenerate "
          "mark, refused here); 0 only shrinks the fields of the neurons that fired.\n\n"
          "Returns\n-------\nint\n    The committed count afterwards.")
      .def(
          "forget", [](Engine& self) { writeRegister(self, REG_COMMITTED, 0); },
          "Forgets every neuron.\n\n"
          "The influence-field limits, global context and status return to their reset "
          "values too; the region registers and the project record stay.")
      .def_property_readonly("committed", getter(engine, [](Engine& e) { return readRegister(e, REG_COMMITTED); }),
                             "int: Neurons committed.")
      .def_property_readonly("last_distance",
                             getter(engine, [](Engine& e) { return readRegister(e, REG_LAST_DISTANCE); }),
                             "int: Distance of the best match of the last :meth:`recognise`, "
                             "0xFFFF if none.")
      .def_property_readonly("last_category",
                             getter(engine, [](Engine& e) { return readRegister(e, REG_LAST_CATEGORY); }),
                             "int: Category word of the best match of the last :meth:`recognise`.")
      .def_property("nearest_neighbour",
                    getter(engine, [](Engine& e) { return (readRegister(e, REG_STATUS) & STATUS_KNN) != 0; }),
                    setter(engine, "on", [](Engine& e, bool on) { setBits(e, REG_STATUS, STATUS_KNN, on); }),
                    "bool: Nearest-neighbour mode: every neuron in context fires, whatever its "
                    "field.")
      .def_property(
          "norm",
          getter(engine,
                 [](Engine& e) { return (readRegister(e, REG_GLOBAL_CONTEXT) & CONTEXT_MAX_NORM) ? "max" : "l1"; }),
          setter(engine, "norm",
                 [](Engine& e, const std::string& norm) {
                   if (norm != "l1" && norm != "max")
                     throw py::value_error("norm must be \"l1\" or \"max\", not \"" + norm + "\"");
                   // The name is validated first, so setBits only ever sets or clears
                   // CONTEXT_MAX_NORM.
                   setBits(e, REG_GLOBAL_CONTEXT, CONTEXT_MAX_NORM, norm == "max");
                 }),
          "str: \"l1\", the sum of absolute differences, or \"max\", the largest difference.\n\n"
          "It is bit 7 of the global context, so neurons learnt under one norm answer only "
          "under it.")
      .def_property(
          "context", getter(engine, [](Engine& e) { return readRegister(e, REG_GLOBAL_CONTEXT); }),
          setter(engine, "value",
                 [](Engine& e, long long value) { writeRegister(e, REG_GLOBAL_CONTEXT, word(value, "context")); }),
          "int: Global context word: only neurons of this context take part (0: all of them).")
      .def_property("min_field", getter(engine, [](Engine& e) { return readRegister(e, REG_MIN_INFLUENCE_FIELD); }),
                    setter(engine, "value",
                           [](Engine& e, long long value) {
                             // Range-checked by word like every other 16-bit value before the
                             // engine is taken.
                             writeRegister(e, REG_MIN_INFLUENCE_FIELD, word(value, "min_field"));
                           }),
                    "int: Minimum influence field of new and shrunk neurons.")
      .def_property("max_field", getter(engine, [](Engine& e) { return readRegister(e, REG_MAX_INFLUENCE_FIELD); }),
                    setter(engine, "value",
                           [](Engine& e, long long value) {
                             writeRegister(e, REG_MAX_INFLUENCE_FIELD, word(value, "max_field"));
                           }),
                    "int: Maximum influence field of new neurons.")
      .def(
          "save", [](Engine& self, const PathArgument& path) { return saveKnowledge(self, path.object); },
          py::arg("path"),
          "Saves the network to a knowledge file.\n\n"
          "The file holds the engine's capacity of neuron records, so its length tells its "
          "chips.  The file is replaced only once it is complete.  Afterwards the engine is in "
          "radial-basis mode with status 0.\n\n"
          "Parameters\n----------\npath : str, bytes or os.PathLike\n    The file to write.\n\n"
          "Returns\n-------\nint\n    The neurons saved.\n\n"
          "Raises\n------\nFileError\n    The file could not be written; the message says why.")
      .def(
          "load", [](Engine& self, const PathArgument& path) { return loadKnowledge(self, path.object); },
          py::arg("path"),
          "Loads a knowledge file.\n\n"
          "The file's neurons, project record, region and the registers it holds replace the "
          "engine's.  A file of fewer chips than the engine loads; a file that does not have "
          "the layout of a knowledge file, or holds more chips than the engine, is refused "
          "before anything is loaded: the network stays as it was.\n\n"
          "Parameters\n----------\npath : str, bytes or os.PathLike\n    The file to read.\n\n"
          "Returns\n-------\nint\n    The neurons loaded.\n\n"
          "Raises\n------\nFileError\n    The file could not be read or is not a knowledge "
          "file this engine can hold; the message says why (\"net.brn is not a knowledge file: "
          "it is empty\").");
}

}  // namespace oculon::python
