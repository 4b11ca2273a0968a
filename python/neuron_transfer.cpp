// The whole store out to numpy arrays and back, one neuron at a time
// through NX_ReadNeuron and NX_WriteNeuron, with no file in between.  An
// import forgets the network first, which also resets the influence-field
// limits, the global context and the status word: they are put back
// afterwards, so the registers, the region and the project record stay as
// they were.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arguments.h"
#include "arrays.h"
#include "bindings.h"
#include "engine_lock.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// The neurons of a store, one row each: a value.  Its arrays are its own
// and read-only, so that its token, made with it and kept by pickling,
// names one network for as long as it lives: engines made from it can be
// kept and found again by the token (oculon/_engines.py).
struct Neurons {
  // These are four parallel columns with one row a neuron; row i of each describes the same
  // neuron.
  Words components;  // (n, 256)
  Words categories;  // (n,)
  Words fields;      // (n,)
  Words contexts;    // (n,)
  // The token is made by newToken when a Neurons is built or exported, or taken back from the
  // pickled state. It never comes from the arrays, so two Neurons built from equal arrays still
  // carry different tokens.
  std::string token;
};

// 32 hexadecimal digits from the system's random source.
std::string newToken() {
  // Each thread has its own generator, so threads never share its state. Its 64-bit seed joins two
  // random_device draws, the second shifted into the upper 32 bits.
  static thread_local std::mt19937_64 generator{std::random_device{}() ^
                                                (static_cast<uint64_t>(std::random_device{}()) << 32)};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token(32, '0');
  // It takes two 64-bit draws, giving 16 digits each, lowest nibble first: a draw ending in 0x3f
  // writes 'f' then '3' at the start of its half.
  for (int half = 0; half < 2; ++half) {
    uint64_t bits = generator();
    for (int i = 0; i < 16; ++i, bits >>= 4) token[half * 16 + i] = kDigits[bits & 15];
  }
  return token;
}

Words readOnly(Words array) {
  // Clearing numpy's writeable flag makes in-place writes from Python raise, so the arrays stay
  // what the token names.
  array.attr("flags").attr("writeable") = false;
  return array;
}

// A copy that nothing else refers to, read-only.
Words ownCopy(const Words& given) {
  // This is a fresh array of the same shape, so later changes to the caller's array never reach
  // it. An empty array is not copied from, as its data pointer need not point at storage.
  Words copy(std::vector<py::ssize_t>(given.shape(), given.shape() + given.ndim()));
  if (given.size() > 0) std::memcpy(copy.mutable_data(), given.data(), given.size() * sizeof(uint16_t));
  return readOnly(std::move(copy));
}

// Presents the record as the word array that NX_ReadNeuron and NX_WriteNeuron take.
uint16_t* words(NeuronRecord& record) { return reinterpret_cast<uint16_t*>(&record); }

Neurons exportNeurons(Engine& engine) {
  std::vector<uint16_t> components, categories, fields, contexts;
  py::ssize_t count;
  {
    // The GIL is released before the engine is taken, so a thread waiting for the engine holds
    // nothing other Python threads need. The count and every neuron are read under one hold.
    py::gil_scoped_release released;
    EngineHeld held(engine);
    count = NX_Read(REG_COMMITTED);
    components.resize(static_cast<size_t>(count) * OCULON_COMPONENTS);
    categories.resize(count);
    fields.resize(count);
    contexts.resize(count);
    NeuronRecord record;
    for (py::ssize_t n = 0; n < count; ++n) {
      NX_ReadNeuron(static_cast<uint16_t>(n), words(record));
      // Row n starts at word n * 256, so neuron 2's components fill words 512 to 767.
      std::copy_n(record.components, OCULON_COMPONENTS, &components[n * OCULON_COMPONENTS]);
      categories[n] = record.category;
      fields[n] = record.influenceField;
      contexts[n] = record.context;
    }
  }
  // The numpy arrays are made only after the block, with the GIL held again, each taking its
  // vector by move; the token is new on every export.
  return Neurons{readOnly(arrayOwning(std::move(components), {count, OCULON_COMPONENTS})),
                 readOnly(arrayOwning(std::move(categories), {count})),
                 readOnly(arrayOwning(std::move(fields), {count})), readOnly(arrayOwning(std::move(contexts), {count})),
                 newToken()};
}

// A column given, or `count` copies of a register's value.
Words columnOr(py::handle given, const char* what, py::ssize_t count, uint16_t fallback) {
  // A given column must have `count` entries. Without one, every neuron gets the register's value;
  // for example, three rows and a fallback of 500 give [500, 500, 500].
  if (!given.is_none()) return columnFrom(given, what, count);
  Words column(count);
  std::fill_n(column.mutable_data(), count, fallback);
  return column;
}

uint16_t importNeurons(Engine& engine, const py::object& first, const py::object& categoriesGiven,
                       const py::object& fieldsGiven, const py::object& contextsGiven) {
  // These are owned references, so that a Neurons passed first can replace all four.
  py::object componentsGiven = py::reinterpret_borrow<py::object>(first);
  py::object categoriesObject = py::reinterpret_borrow<py::object>(categoriesGiven);
  py::object fieldsObject = py::reinterpret_borrow<py::object>(fieldsGiven);
  py::object contextsObject = py::reinterpret_borrow<py::object>(contextsGiven);
  // A Neurons supplies all four columns and overrides any categories, fields or contexts also
  // given.
  if (py::isinstance<Neurons>(first)) {
    const auto& neurons = first.cast<const Neurons&>();
    componentsGiven = neurons.components;
    categoriesObject = neurons.categories;
    fieldsObject = neurons.fields;
    contextsObject = neurons.contexts;
  } else if (categoriesGiven.is_none()) {
    throw py::type_error("import_neurons needs categories, or a Neurons from export_neurons()");
  }
  // Every check, on shapes, capacity, categories and columns, comes before the network is touched,
  // so refused rows leave it as it was.
  const Words components = vectorsFrom(componentsGiven, "components");
  const py::ssize_t count = components.shape(0);
  // For example, 2049 rows on an engine whose capacity is 2048 are refused here, with the chip
  // count in the message.
  if (count > engine.capacity())
    throw py::value_error("this engine holds at most " + std::to_string(engine.capacity()) + " neurons (" +
                          std::to_string(engine.chips()) + (engine.chips() == 1 ? " chip" : " chips") + "), not " +
                          std::to_string(count) + ": an Engine of more chips holds 2048 a chip");
  const Words categories = columnFrom(categoriesObject, "categories", count);
  // A category of 0 would write a neuron marked free, so any zero row is refused, and the message
  // names the first one.
  for (py::ssize_t n = 0; n < count; ++n)
    if (categories.data()[n] == 0)
      throw py::value_error("categories must be 1 to 65535 (0 marks a free neuron); row " + std::to_string(n) +
                            " is 0");
  uint16_t maxField, context;
  {
    // The defaults are read now, under a call that keeps the GIL, because columnOr builds numpy
    // arrays and cannot run once the GIL is released.
    EngineCall call(engine);
    maxField = NX_Read(REG_MAX_INFLUENCE_FIELD);
    context = NX_Read(REG_GLOBAL_CONTEXT);
  }
  const Words fields = columnOr(fieldsObject, "fields", count, maxField);
  const Words contexts = columnOr(contextsObject, "contexts", count, context);

  // k comes from the given array, at most 256; each neuron's components after the k-th are set to
  // 0.
  const py::ssize_t width = components.shape(1);
  uint16_t committed;
  {
    py::gil_scoped_release released;
    EngineHeld held(engine);
    // What forgetting resets besides the neurons.
    const uint16_t minField = NX_Read(REG_MIN_INFLUENCE_FIELD);
    const uint16_t maxFieldNow = NX_Read(REG_MAX_INFLUENCE_FIELD);
    const uint16_t contextNow = NX_Read(REG_GLOBAL_CONTEXT);
    const uint16_t status = NX_Read(REG_STATUS);
    NX_Write(REG_COMMITTED, 0);
    // The record is zeroed once, so any word the loop does not set is 0 for every neuron.
    NeuronRecord record{};
    for (py::ssize_t n = 0; n < count; ++n) {
      record.context = contexts.data()[n];
      std::copy_n(components.data() + n * width, width, record.components);
      std::fill(record.components + width, record.components + OCULON_COMPONENTS, 0);
      record.influenceField = fields.data()[n];
      // Identifiers run from 1: row 0 gets 1, and row n - 1 gets n.
      record.identifier = static_cast<uint16_t>(n + 1);
      record.category = categories.data()[n];
      NX_WriteNeuron(static_cast<uint16_t>(n), words(record));
    }
    NX_Write(REG_MIN_INFLUENCE_FIELD, minField);
    NX_Write(REG_MAX_INFLUENCE_FIELD, maxFieldNow);
    NX_Write(REG_GLOBAL_CONTEXT, contextNow);
    NX_Write(REG_STATUS, status);
    // The count is read back from the library rather than assumed to be count.
    committed = NX_Read(REG_COMMITTED);
  }
  return committed;
}

}  // namespace

void defineNeuronTransfer(py::module_& m, EngineClass& engine) {
  py::class_<Neurons>(m, "Neurons",
                      "The store's neurons, one row each, as export_neurons() gives them.\n\n"
                      "A Neurons is a value: it keeps copies of the arrays given, read-only, and a token "
                      "made with it that names its network, kept by pickling.  A process that receives the "
                      "same Neurons again (a Dask worker) finds the engines it made for it by that token.\n\n"
                      "Parameters\n----------\n"
                      "components : array_like\n    (n, k) components, k <= 256.\n"
                      "categories, fields, contexts : array_like\n    (n,) each.\n\n"
                      "Attributes\n----------\n"
                      "components : numpy.ndarray\n    (n, 256) uint16, read-only.\n"
                      "categories : numpy.ndarray\n    (n,) uint16 category words; bit 15 "
                      "(CATEGORY_DEGENERATE) marks a degenerate neuron.\n"
                      "fields : numpy.ndarray\n    (n,) uint16 influence fields.\n"
                      "contexts : numpy.ndarray\n    (n,) uint16 neuron contexts.\n"
                      "token : str\n    32 hexadecimal digits naming this network.")
      .def(py::init([](const ArrayArgument& components, const ArrayArgument& categories, const ArrayArgument& fields,
                       const ArrayArgument& contexts) {
             const Words c = vectorsFrom(components.object, "components");
             const py::ssize_t n = c.shape(0);
             // The component rows set n, and each column must have n entries; all four arrays are
             // copied.
             return Neurons{ownCopy(c), ownCopy(columnFrom(categories.object, "categories", n)),
                            ownCopy(columnFrom(fields.object, "fields", n)),
                            ownCopy(columnFrom(contexts.object, "contexts", n)), newToken()};
           }),
           py::arg("components"), py::arg("categories"), py::arg("fields"), py::arg("contexts"))
      .def_readonly("components", &Neurons::components, "numpy.ndarray: (n, 256) uint16 components, read-only.")
      .def_readonly("categories", &Neurons::categories, "numpy.ndarray: (n,) uint16 category words, read-only.")
      .def_readonly("fields", &Neurons::fields, "numpy.ndarray: (n,) uint16 influence fields, read-only.")
      .def_readonly("contexts", &Neurons::contexts, "numpy.ndarray: (n,) uint16 contexts, read-only.")
      .def_readonly("token", &Neurons::token, "str: 32 hexadecimal digits naming this network, kept by pickling.")
      .def_property_readonly(
          "nbytes",
          [](const Neurons& n) {
            // This counts the data bytes of the four arrays only, without the token or the object
            // itself.
            return n.components.nbytes() + n.categories.nbytes() + n.fields.nbytes() + n.contexts.nbytes();
          },
          "int: Bytes of the four arrays.")
      .def("__len__", [](const Neurons& n) { return n.categories.shape(0); })
      .def("__repr__", [](const Neurons& n) { return "<Neurons: " + std::to_string(n.categories.shape(0)) + ">"; })
      .def("__dask_tokenize__", [](const Neurons& n) { return py::make_tuple("oculon.Neurons", n.token); })
      .def("__reduce__", [](const Neurons& n) {
        // Through the package's Python function, which counts what arrives
        // (oculon.engine_cache_info) and keeps the token.
        return py::make_tuple(
            py::module_::import("oculon").attr("_neurons_from_state"),
            py::make_tuple(py::make_tuple(n.components, n.categories, n.fields, n.contexts, n.token)));
      });
  // This is pickle's way back in: the state is checked for five items, the arrays are copied
  // read-only, and the pickled token is kept, so the copy names the same network as the Neurons
  // that was pickled.
  m.def(
      "_neurons_from_state",
      [](const py::tuple& t) {
        if (t.size() != 5) throw py::value_error("not the state of a pickled Neurons");
        const Words c = vectorsFrom(t[0], "components");
        const py::ssize_t n = c.shape(0);
        return Neurons{ownCopy(c), ownCopy(columnFrom(t[1], "categories", n)), ownCopy(columnFrom(t[2], "fields", n)),
                       ownCopy(columnFrom(t[3], "contexts", n)), t[4].cast<std::string>()};
      },
      py::arg("state"), "A Neurons again from what pickling it kept, with its token.");

  // Two Engine methods: export_neurons makes a Neurons, and import_neurons accepts one or plain
  // arrays.
  engine
      .def(
          "export_neurons", [](Engine& self) { return exportNeurons(self); },
          "Copies the committed neurons out.\n\n"
          "The engine's registers, region and project record stay as they were.\n\n"
          "Returns\n-------\nNeurons\n    Arrays of their own, one row a neuron.")
      .def(
          "import_neurons",
          [](Engine& self, const ArrayArgument& components, const OptionalArrayArgument& categories,
             const OptionalArrayArgument& fields, const OptionalArrayArgument& contexts) {
            // importNeurons does every conversion and check of the raw objects.
            return importNeurons(self, components.object, categories.object, fields.object, contexts.object);
          },
          py::arg("components"), py::arg("categories") = py::none(), py::arg("fields") = py::none(),
          py::arg("contexts") = py::none(),
          "Replaces every neuron with the rows given.\n\n"
          "The network is forgotten, then neuron i is written from row i, with identifier "
          "i + 1.  The influence-field limits, global context, status, region and project "
          "record stay as they were.  Nothing changes when the rows are refused.\n\n"
          "Parameters\n----------\n"
          "components : Neurons or array_like\n    A Neurons from :meth:`export_neurons`, or "
          "(n, k) components with k <= 256 (zeros after the k-th).\n"
          "categories : array_like, optional\n    (n,) category words 1 to 65535; needed "
          "unless `components` is a Neurons.\n"
          "fields : array_like, optional\n    (n,) influence fields; :attr:`max_field` when "
          "not given.\n"
          "contexts : array_like, optional\n    (n,) contexts; the global context when not "
          "given.\n\n"
          "Returns\n-------\nint\n    The committed count afterwards, n.\n\n"
          "Raises\n------\nValueError, TypeError\n    Rows of the wrong shape or type, a "
          "category 0, or more rows than the engine holds (:attr:`capacity`).");
}

}  // namespace oculon::python
