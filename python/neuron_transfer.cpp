// The whole store out to numpy arrays and back.
//
// The C interface moves the store in bulk only through knowledge files; one
// neuron at a time (NX_ReadNeuron) seeks from neuron 0 on every call, and the
// register path costs half a million calls.  So the store goes through a
// knowledge file in memory-backed temporary storage, and everything a save
// or load would change besides the neurons is put back: the project record,
// the status word, the limits and the global context.
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "engine_lock.h"
#include "file_errors.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

constexpr size_t kRecordsOffset = sizeof(ProjectRecord) + sizeof(KnowledgeHeader);
static_assert(kRecordsOffset + OCULON_NEURONS * sizeof(NeuronRecord) == KNOWLEDGE_FILE_BYTES);

// The neurons of the store, one row each.
struct Neurons {
  Words components;   // (n, 256)
  Words categories;   // (n,)
  Words fields;       // (n,)
  Words contexts;     // (n,)
};

// A temporary file name, in memory-backed storage where there is some.
class ScratchFile {
 public:
  ScratchFile() {
    const char* tmpdir = std::getenv("TMPDIR");
    for (const char* folder : {"/dev/shm", tmpdir, "/tmp"}) {
      if (folder == nullptr || access(folder, W_OK) != 0) continue;
      std::string name = std::string(folder) + "/oculon-store-XXXXXX";
      const int fd = mkstemp(name.data());
      if (fd < 0) continue;
      close(fd);
      path_ = name;
      return;
    }
    throw std::runtime_error("no folder can take a temporary file for the store");
  }
  ~ScratchFile() { unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

uint16_t littleEndian(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void putLittleEndian(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// The registers that a save or a load changes, and the project record.
struct Settings {
  uint16_t minField, maxField, context, status;
  uint8_t project[sizeof(ProjectRecord)];

  void take() {
    minField = NX_Read(REG_MIN_INFLUENCE_FIELD);
    maxField = NX_Read(REG_MAX_INFLUENCE_FIELD);
    context = NX_Read(REG_GLOBAL_CONTEXT);
    status = NX_Read(REG_STATUS);
    NX_ReadProject(project);
  }
  void putBack() const {
    NX_Write(REG_MIN_INFLUENCE_FIELD, minField);
    NX_Write(REG_MAX_INFLUENCE_FIELD, maxField);
    NX_Write(REG_GLOBAL_CONTEXT, context);
    NX_Write(REG_STATUS, status);
    NX_WriteProject(project);
  }
};

Neurons exportNeurons() {
  std::vector<uint8_t> file(KNOWLEDGE_FILE_BYTES);
  std::string failure;
  int count = 0;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> lock(engineMutex());
    if (NX_Read(REG_COMMITTED) != 0) {
      ScratchFile scratch;
      Settings settings;
      settings.take();
      count = NX_SaveBRN(scratch.path().c_str());
      failure = lastFileError();
      settings.putBack();
      if (failure.empty()) {
        FILE* f = std::fopen(scratch.path().c_str(), "rb");
        const size_t read = f ? std::fread(file.data(), 1, file.size(), f) : 0;
        if (f) std::fclose(f);
        if (read != file.size()) failure = "cannot read back the store from " + scratch.path();
      }
    }
  }
  raiseIfFailed(failure);

  std::vector<uint16_t> components(static_cast<size_t>(count) * OCULON_COMPONENTS);
  std::vector<uint16_t> categories(count), fields(count), contexts(count);
  for (int n = 0; n < count; ++n) {
    const uint8_t* record = file.data() + kRecordsOffset + n * sizeof(NeuronRecord);
    const auto word = [record](size_t w) { return littleEndian(record + 2 * w); };
    contexts[n] = word(offsetof(NeuronRecord, context) / 2);
    uint16_t* row = components.data() + static_cast<size_t>(n) * OCULON_COMPONENTS;
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(row, record + offsetof(NeuronRecord, components), 2 * OCULON_COMPONENTS);
    else
      for (int k = 0; k < OCULON_COMPONENTS; ++k) row[k] = word(1 + k);
    fields[n] = word(offsetof(NeuronRecord, influenceField) / 2);
    categories[n] = word(offsetof(NeuronRecord, category) / 2);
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

uint16_t importNeurons(py::handle first, py::handle categoriesGiven, py::handle fieldsGiven,
                       py::handle contextsGiven) {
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
  if (count > OCULON_NEURONS)
    throw py::value_error("the store holds at most 2048 neurons, not " + std::to_string(count));
  const Words categories = columnFrom(categoriesObject, "categories", count);
  for (py::ssize_t n = 0; n < count; ++n)
    if (categories.data()[n] == 0)
      throw py::value_error("categories must be 1 to 65535 (0 marks a free neuron); row " +
                            std::to_string(n) + " is 0");
  uint16_t maxField, context;
  {
    EngineCall call;
    maxField = NX_Read(REG_MAX_INFLUENCE_FIELD);
    context = NX_Read(REG_GLOBAL_CONTEXT);
  }
  const Words fields = columnOr(fieldsObject, "fields", count, maxField);
  const Words contexts = columnOr(contextsObject, "contexts", count, context);

  std::vector<uint8_t> file(KNOWLEDGE_FILE_BYTES);
  const py::ssize_t width = components.shape(1);
  for (py::ssize_t n = 0; n < count; ++n) {
    uint8_t* record = file.data() + kRecordsOffset + n * sizeof(NeuronRecord);
    const auto put = [record](size_t w, uint16_t v) { putLittleEndian(record + 2 * w, v); };
    put(offsetof(NeuronRecord, context) / 2, contexts.data()[n]);
    const uint16_t* row = components.data() + n * width;
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(record + offsetof(NeuronRecord, components), row, width * sizeof(uint16_t));
    else
      for (py::ssize_t k = 0; k < width; ++k) put(1 + k, row[k]);
    put(offsetof(NeuronRecord, influenceField) / 2, fields.data()[n]);
    put(offsetof(NeuronRecord, category) / 2, categories.data()[n]);
  }

  std::string failure;
  uint16_t loaded = 0;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> lock(engineMutex());
    Settings settings;
    settings.take();
    // The file keeps the project record and the region registers as they are.
    std::memcpy(file.data(), settings.project, sizeof(ProjectRecord));
    const uint16_t region[] = {REG_ROI_LEFT,   REG_ROI_TOP,     REG_ROI_WIDTH,
                               REG_ROI_HEIGHT, REG_BLOCK_WIDTH, REG_BLOCK_HEIGHT};
    for (int i = 0; i < 6; ++i)
      putLittleEndian(file.data() + sizeof(ProjectRecord) + 2 + 2 * i, NX_Read(region[i]));
    ScratchFile scratch;
    FILE* f = std::fopen(scratch.path().c_str(), "wb");
    const bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && std::fclose(f) != 0) failure = "cannot write the store to " + scratch.path();
    if (!written) failure = "cannot write the store to " + scratch.path();
    if (failure.empty()) {
      loaded = NX_LoadBRN(scratch.path().c_str());
      failure = lastFileError();
      settings.putBack();
    }
  }
  raiseIfFailed(failure);
  return loaded;
}

}  // namespace

void defineNeuronTransfer(py::module_& m, EngineClass& engine) {
  py::class_<Neurons>(m, "Neurons",
                      "The store's neurons, one row each: components (n, 256), categories, "
                      "fields and contexts (n,), all uint16.  Category words keep bit 15 "
                      "(CATEGORY_DEGENERATE) of degenerate neurons.")
      .def(py::init([](py::handle components, py::handle categories, py::handle fields,
                       py::handle contexts) {
             const Words c = vectorsFrom(components, "components");
             const py::ssize_t n = c.shape(0);
             return Neurons{c, columnFrom(categories, "categories", n),
                            columnFrom(fields, "fields", n), columnFrom(contexts, "contexts", n)};
           }),
           py::arg("components"), py::arg("categories"), py::arg("fields"), py::arg("contexts"))
      .def_readonly("components", &Neurons::components)
      .def_readonly("categories", &Neurons::categories)
      .def_readonly("fields", &Neurons::fields)
      .def_readonly("contexts", &Neurons::contexts)
      .def("__len__", [](const Neurons& n) { return n.categories.shape(0); })
      .def("__repr__",
           [](const Neurons& n) { return "<Neurons: " + std::to_string(n.categories.shape(0)) + ">"; })
      .def(py::pickle(
          [](const Neurons& n) { return py::make_tuple(n.components, n.categories, n.fields, n.contexts); },
          [](const py::tuple& t) {
            return Neurons{t[0].cast<Words>(), t[1].cast<Words>(), t[2].cast<Words>(),
                           t[3].cast<Words>()};
          }));

  engine
      .def("export_neurons", [](Engine&) { return exportNeurons(); },
           "Copies the committed neurons out as a Neurons (arrays of their own).  The engine's "
           "registers and project record stay as they were.")
      .def(
          "import_neurons",
          [](Engine&, py::handle components, py::handle categories, py::handle fields,
             py::handle contexts) { return importNeurons(components, categories, fields, contexts); },
          py::arg("components"), py::arg("categories") = py::none(), py::arg("fields") = py::none(),
          py::arg("contexts") = py::none(),
          "Replaces every neuron with the rows given (a Neurons, or components (n, k <= 256) "
          "and categories 1 to 65535, with fields defaulting to max_field and contexts to the "
          "global context).  Identifiers become 1 to n; the registers and project record stay "
          "as they were.  Returns the number of neurons loaded.");
}

}  // namespace oculon::python
