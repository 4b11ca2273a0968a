// Batch learning and recognition over numpy arrays of vectors.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arrays.h"
#include "batch_settings.h"
#include "bindings.h"
#include "engine_lock.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// What NX_LearnVectors leaves: the committed count, the next category of
// the auto-category strategy (settings word 4) and each record's word 274,
// the score of the knn-score strategy.
struct Learning {
  int committed;
  int nextCategory;
  py::array_t<uint16_t> scores;
};

// What NX_RecoVectors leaves for each vector, and the summary.
struct Recognition {
  int result;
  py::array_t<uint16_t> status;       // (n,): 0 none fired, 1 identified, 2 uncertain
  py::array_t<uint16_t> distances;    // (n, matches)
  py::array_t<uint16_t> categories;   // (n, matches)
  py::array_t<uint16_t> identifiers;  // (n, matches)
  py::array_t<int32_t> counters;      // (256,)
};

// VectorRecords holding the vectors (zero after their last component), no
// result yet and, when given, the teaching categories.
std::unique_ptr<VectorRecord[]> recordsFor(const Words& vectors, const uint16_t* categories) {
  const py::ssize_t count = vectors.shape(0), width = vectors.shape(1);
  std::unique_ptr<VectorRecord[]> records(new VectorRecord[count]);
  const uint16_t* rows = vectors.data();
  for (py::ssize_t i = 0; i < count; ++i) {
    VectorRecord& r = records[i];
    std::memcpy(r.components, rows + i * width, width * sizeof(uint16_t));
    std::fill(r.components + width, r.components + OCULON_COMPONENTS, 0);
    r.unused256 = 0;
    r.teachCategory = categories ? categories[i] : 0;
    r.status = 0;
    std::fill_n(r.distances, 5, OCULON_NONE);
    std::fill_n(r.categories, 5, OCULON_NONE);
    std::fill_n(r.identifiers, 5, OCULON_NONE);
    r.left = r.top = 0;
    std::fill_n(r.unused276, 8, 0);
  }
  return records;
}

void checkCount(py::ssize_t count) {
  if (count > 0xFFFF)
    throw py::value_error("at most 65535 vectors a call, not " + std::to_string(count));
}

Learning learnVectors(py::handle vectorsGiven, py::handle categoriesGiven, const BatchSettings& given) {
  const Words vectors = vectorsFrom(vectorsGiven, "vectors");
  const py::ssize_t count = vectors.shape(0);
  checkCount(count);
  Words categories;
  if (!categoriesGiven.is_none()) categories = columnFrom(categoriesGiven, "categories", count);
  LearnSettings settings = given.settings;
  std::vector<uint16_t> scores(count);
  uint16_t committed;
  {
    py::gil_scoped_release released;
    const auto records = recordsFor(vectors, categories ? categories.data() : nullptr);
    std::lock_guard<std::mutex> lock(engineMutex());
    committed = NX_LearnVectors(&records[0].components[0], static_cast<uint16_t>(count), &settings.norm);
    for (py::ssize_t i = 0; i < count; ++i) scores[i] = records[i].left;
  }
  return Learning{committed, settings.parameterA, arrayOwning(std::move(scores), {count})};
}

Recognition recogniseVectors(py::handle vectorsGiven, int matches) {
  if (matches < 1 || matches > 5)
    throw py::value_error("matches must be 1 to 5, not " + std::to_string(matches));
  const Words vectors = vectorsFrom(vectorsGiven, "vectors");
  const py::ssize_t count = vectors.shape(0);
  checkCount(count);
  std::vector<uint16_t> status(count), distances(count * matches), categories(count * matches),
      identifiers(count * matches);
  std::vector<int32_t> counters(256);
  uint16_t result;
  {
    py::gil_scoped_release released;
    const auto records = recordsFor(vectors, nullptr);
    uint8_t summary[RECO_SUMMARY_BYTES] = {};
    summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(matches);
    {
      std::lock_guard<std::mutex> lock(engineMutex());
      result = NX_RecoVectors(&records[0].components[0], static_cast<uint16_t>(count), summary);
    }
    for (py::ssize_t i = 0; i < count; ++i) {
      const VectorRecord& r = records[i];
      status[i] = r.status;
      std::copy_n(r.distances, matches, &distances[i * matches]);
      std::copy_n(r.categories, matches, &categories[i * matches]);
      std::copy_n(r.identifiers, matches, &identifiers[i * matches]);
    }
    std::memcpy(counters.data(), summary + RECO_SUMMARY_COUNTERS, 256 * sizeof(int32_t));
  }
  return Recognition{result,
                     arrayOwning(std::move(status), {count}),
                     arrayOwning(std::move(distances), {count, static_cast<py::ssize_t>(matches)}),
                     arrayOwning(std::move(categories), {count, static_cast<py::ssize_t>(matches)}),
                     arrayOwning(std::move(identifiers), {count, static_cast<py::ssize_t>(matches)}),
                     arrayOwning(std::move(counters), {256})};
}

// Recognises (n, 284) VectorRecords in place: no copy in or out.
int recogniseRecords(py::handle recordsGiven, int matches) {
  if (matches < 0 || matches > 5)
    throw py::value_error("matches must be 0 to 5, not " + std::to_string(matches));
  if (!py::isinstance<Words>(recordsGiven))
    throw py::type_error("records must be a C-ordered uint16 array of shape (n, 284)");
  auto records = py::reinterpret_borrow<Words>(recordsGiven);
  constexpr py::ssize_t kWords = sizeof(VectorRecord) / 2;
  if (records.ndim() != 2 || records.shape(1) != kWords)
    throw py::value_error("records must have shape (n, 284), not " + shapeText(records));
  if (!records.writeable()) throw py::value_error("records must be writeable");
  const py::ssize_t count = records.shape(0);
  checkCount(count);
  uint16_t* words = records.mutable_data();
  py::gil_scoped_release released;
  uint8_t summary[RECO_SUMMARY_BYTES] = {};
  summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(matches);
  std::lock_guard<std::mutex> lock(engineMutex());
  return NX_RecoVectors(words, static_cast<uint16_t>(count), summary);
}

}  // namespace

void defineBatches(py::module_& m, EngineClass& engine) {
  py::class_<Learning>(m, "Learning", "What a batch of learning left.")
      .def_readonly("committed", &Learning::committed, "Committed count afterwards.")
      .def_readonly("next_category", &Learning::nextCategory,
                    "The next category number (strategy \"auto_category\").")
      .def_readonly("scores", &Learning::scores,
                    "Each vector's mean distance to its k nearest neurons / 8 "
                    "(strategy \"knn_score\").");
  py::class_<Recognition>(m, "Recognition", "What a batch of recognition found.")
      .def_readonly("result", &Recognition::result,
                    "The category (0 to 255) that was the best match of most vectors; 0 when "
                    "unmatched vectors were the most.")
      .def_readonly("status", &Recognition::status, "(n,): 0 no neuron fired, 1 identified, 2 uncertain.")
      .def_readonly("distances", &Recognition::distances, "(n, matches), nearest first; 0xFFFF past the firing neurons.")
      .def_readonly("categories", &Recognition::categories, "(n, matches) category words; 0xFFFF for none.")
      .def_readonly("identifiers", &Recognition::identifiers, "(n, matches) neuron identifiers (neuron index + 1).")
      .def_readonly("counters", &Recognition::counters, "(256,) best matches counted per category; 0 counts no match.");

  engine
      .def(
          "learn_vectors",
          [](Engine&, py::handle vectors, py::handle categories, py::handle strategy, const std::string& norm,
             long long minField, long long maxField, long long a, long long b) {
            return learnVectors(vectors, categories, batchSettings(strategy, norm, minField, maxField, a, b));
          },
          py::arg("vectors"), py::arg("categories") = py::none(), py::kw_only(),
          py::arg("strategy") = "supervised", py::arg("norm") = "l1", py::arg("min_field") = 0,
          py::arg("max_field") = 0, py::arg("a") = 0, py::arg("b") = 0,
          "Teaches vectors (n, k <= 256) in one call (NX_LearnVectors).  strategy: "
          "\"supervised\" (categories per vector, or a fixed category a; b=1 for one pass), "
          "\"auto_category\" (new categories from a), \"category_target\" (about b categories "
          "from a) or \"knn_score\" (store each vector, score it by its a nearest).  norm "
          "\"l1\" or \"max\"; min_field and max_field, when not 0, set the limits first.")
      .def(
          "recognise_vectors",
          [](Engine&, py::handle vectors, int matches) { return recogniseVectors(vectors, matches); },
          py::arg("vectors"), py::arg("matches") = 5,
          "Recognises vectors (n, k <= 256) in one call (NX_RecoVectors), keeping the best "
          "`matches` (1 to 5) of each.  Returns a Recognition.")
      .def(
          "recognise_records",
          [](Engine&, py::handle records, int matches) { return recogniseRecords(records, matches); },
          py::arg("records"), py::arg("matches") = 5,
          "Recognises VectorRecords in place: a writeable C-ordered uint16 array (n, 284) laid "
          "out as oculon.h's VectorRecord (components in words 0 to 255; results in words 258 "
          "to 273).  No copies; returns the summary's result.");
}

}  // namespace oculon::python
