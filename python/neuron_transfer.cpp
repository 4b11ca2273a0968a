// The whole store out to numpy arrays and back, one neuron at a time
// through NX_ReadNeuron and NX_WriteNeuron, with no file in between.  An
// import forgets the network first, which also resets the influence-field
// limits, the global context and the status word: they are put back
// afterwards, so the registers, the region and the project record stay as
// they were.
#include <algorithm>
#include <cstring>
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

// The neurons of the store, one row each.
struct Neurons {
  Words components;  // (n, 256)
  Words categories;  // (n,)
  Words fields;      // (n,)
  Words contexts;    // (n,)
};

uint16_t* words(NeuronRecord& record) { return reinterpret_cast<uint16_t*>(&record); }

Neurons exportNeurons(Engine& engine) {
  std::vector<uint16_t> components, categories, fields, contexts;
  py::ssize_t count;
  {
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
      std::copy_n(record.components, OCULON_COMPONENTS, &components[n * OCULON_COMPONENTS]);
      categories[n] = record.category;
      fields[n] = record.influenceField;
      contexts[n] = record.context;
    }
  }
  return Neurons{arrayOwning(std::move(components), {count, OCULON_COMPONENTS}),
                 arrayOwning(std::move(categories), {count}), arrayOwning(std::move(fields), {count}),
                 arrayOwning(std::move(contexts), {count})};
}

// A column given, or `count` copies of a register's value.
Words columnOr(py::handle given, const char* what, py::ssize_t count, uint16_t fallback) {
  if (!given.is_none()) return columnFrom(given, what, count);
  Words column(count);
  std::fill_n(column.mutable_data(), count, fallback);
  return column;
}

uint16_t importNeurons(Engine& engine, const py::object& first, const py::object& categoriesGiven,
                       const py::object& fieldsGiven, const py::object& contextsGiven) {
  py::object componentsGiven = py::reinterpret_borrow<py::object>(first);
  py::object categoriesObject = py::reinterpret_borrow<py::object>(categoriesGiven);
  py::object fieldsObject = py::reinterpret_borrow<py::object>(fieldsGiven);
  py::object contextsObject = py::reinterpret_borrow<py::object>(contextsGiven);
  if (py::isinstance<Neurons>(first)) {
    const auto& neurons = first.cast<const Neurons&>();
    componentsGiven = neurons.components;
    categoriesObject = neurons.categories;
    fieldsObject = neurons.fields;
    contextsObject = neurons.contexts;
  } else if (categoriesGiven.is_none()) {
    throw py::type_error("import_neurons needs categories, or a Neurons from export_neurons()");
  }
  const Words components = vectorsFrom(componentsGiven, "components");
  const py::ssize_t count = components.shape(0);
  if (count > engine.capacity())
    throw py::value_error("this engine holds at most " + std::to_string(engine.capacity()) + " neurons (" +
                          std::to_string(engine.chips()) + (engine.chips() == 1 ? " chip" : " chips") + "), not " +
                          std::to_string(count) + ": an Engine of more chips holds 2048 a chip");
  const Words categories = columnFrom(categoriesObject, "categories", count);
  for (py::ssize_t n = 0; n < count; ++n)
    if (categories.data()[n] == 0)
      throw py::value_error("categories must be 1 to 65535 (0 marks a free neuron); row " + std::to_string(n) +
                            " is 0");
  uint16_t maxField, context;
  {
    EngineCall call(engine);
    maxField = NX_Read(REG_MAX_INFLUENCE_FIELD);
    context = NX_Read(REG_GLOBAL_CONTEXT);
  }
  const Words fields = columnOr(fieldsObject, "fields", count, maxField);
  const Words contexts = columnOr(contextsObject, "contexts", count, context);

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
    NeuronRecord record{};
    for (py::ssize_t n = 0; n < count; ++n) {
      record.context = contexts.data()[n];
      std::copy_n(components.data() + n * width, width, record.components);
      std::fill(record.components + width, record.components + OCULON_COMPONENTS, 0);
      record.influenceField = fields.data()[n];
      record.identifier = static_cast<uint16_t>(n + 1);
      record.category = categories.data()[n];
      NX_WriteNeuron(static_cast<uint16_t>(n), words(record));
    }
    NX_Write(REG_MIN_INFLUENCE_FIELD, minField);
    NX_Write(REG_MAX_INFLUENCE_FIELD, maxFieldNow);
    NX_Write(REG_GLOBAL_CONTEXT, contextNow);
    NX_Write(REG_STATUS, status);
    committed = NX_Read(REG_COMMITTED);
  }
  return committed;
}

}  // namespace

void defineNeuronTransfer(py::module_& m, EngineClass& engine) {
  py::class_<Neurons>(m, "Neurons",
                      "The store's neurons, one row each, as export_neurons() gives them.\n\n"
                      "Parameters\n----------\n"
                      "components : array_like\n    (n, k) components, k <= 256.\n"
                      "categories, fields, contexts : array_like\n    (n,) each.\n\n"
                      "Attributes\n----------\n"
                      "components : numpy.ndarray\n    (n, 256) uint16.\n"
                      "categories : numpy.ndarray\n    (n,) uint16 category words; bit 15 "
                      "(CATEGORY_DEGENERATE) marks a degenerate neuron.\n"
                      "fields : numpy.ndarray\n    (n,) uint16 influence fields.\n"
                      "contexts : numpy.ndarray\n    (n,) uint16 neuron contexts.")
      .def(py::init([](const ArrayArgument& components, const ArrayArgument& categories, const ArrayArgument& fields,
                       const ArrayArgument& contexts) {
             const Words c = vectorsFrom(components.object, "components");
             const py::ssize_t n = c.shape(0);
             return Neurons{c, columnFrom(categories.object, "categories", n), columnFrom(fields.object, "fields", n),
                            columnFrom(contexts.object, "contexts", n)};
           }),
           py::arg("components"), py::arg("categories"), py::arg("fields"), py::arg("contexts"))
      .def_readonly("components", &Neurons::components, "numpy.ndarray: (n, 256) uint16 components.")
      .def_readonly("categories", &Neurons::categories, "numpy.ndarray: (n,) uint16 category words.")
      .def_readonly("fields", &Neurons::fields, "numpy.ndarray: (n,) uint16 influence fields.")
      .def_readonly("contexts", &Neurons::contexts, "numpy.ndarray: (n,) uint16 contexts.")
      .def("__len__", [](const Neurons& n) { return n.categories.shape(0); })
      .def("__repr__", [](const Neurons& n) { return "<Neurons: " + std::to_string(n.categories.shape(0)) + ">"; })
      .def("__reduce__", [](py::object self) {
        const auto& n = self.cast<const Neurons&>();
        return py::make_tuple(self.get_type(), py::make_tuple(n.components, n.categories, n.fields, n.contexts));
      });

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
