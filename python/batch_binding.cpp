// Batch learning and recognition over numpy arrays of vectors.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arguments.h"
#include "arrays.h"
#include "batch_settings.h"
#include "bindings.h"
#include "engine_lock.h"
#include "learning_report.h"
#include "oculon.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// What NX_LearnVectors leaves (the committed count, the next category of
// the auto-category strategy, each record's knn-score word), and what the
// network made of the training views: see defineBatches.
struct Learning {
  // Read from REG_COMMITTED once the batch is done.
  int committed = 0;
  // Read back from settings.parameterA after the call, not taken from the caller's argument.
  int nextCategory = 0;
  // One word per input row. For the non-supervised strategies it comes from each record's left
  // field; for supervised learning it stays all zeros.
  py::array_t<uint16_t> scores;
  // The chip count times OCULON_NEURONS, so committed == capacity means the network is full.
  int capacity = 0;
  int degenerate = 0;
  // Measured for the supervised strategy only; None for the others.
  py::object passes = py::none();
  // Held as py::object rather than an array type so that it can stay None; learnVectors replaces
  // it with an index array for supervised learning.
  py::object unknown = py::none();  // row indices
  py::object wrong = py::none();    // row indices
  // A py::int_ count, not an array; learningSummary's count lambda accepts both forms.
  py::object conflictingViews = py::none();
  py::object conflictingRows = py::none();
};

// What NX_RecoVectors leaves for each vector, and the summary.
struct Recognition {
  int result;
  py::array_t<uint16_t> status;       // (n,): 0 none fired, 1 identified, 2 uncertain
  py::array_t<uint16_t> distances;    // (n, matches)
  py::array_t<uint16_t> categories;   // (n, matches)
  py::array_t<uint16_t> identifiers;  // (n, matches)
  // One counter per category value 0..255, copied from the summary buffer.
  py::array_t<int32_t> counters;      // (256,)
};

// VectorRecords holding the vectors (zero after their last component), no
// result yet and, when given, the teaching categories.
std::unique_ptr<VectorRecord[]> recordsFor(const Words& vectors, const uint16_t* categories) {
  // width is the k of the (n, k) input, which vectorsFrom has already limited to
  // 1..OCULON_COMPONENTS, so the copy below fits a record.
  const py::ssize_t count = vectors.shape(0), width = vectors.shape(1);
  std::unique_ptr<VectorRecord[]> records(new VectorRecord[count]);
  const uint16_t* rows = vectors.data();
  for (py::ssize_t i = 0; i < count; ++i) {
    VectorRecord& r = records[i];
    // Row i starts at word i*width because Words is C-ordered: for width 3, row 2 is words 6 to 8.
    std::memcpy(r.components, rows + i * width, width * sizeof(uint16_t));
    // The remaining components are zeroed, so a width-3 vector has components 3 onward set to 0.
    std::fill(r.components + width, r.components + OCULON_COMPONENTS, 0);
    r.unused256 = 0;
    r.teachCategory = categories ? categories[i] : 0;
    r.status = 0;
    // Every result slot starts as OCULON_NONE, so unfilled matches read as none. These five slots
    // are why recognise_vectors accepts at most 5 matches.
    std::fill_n(r.distances, 5, OCULON_NONE);
    std::fill_n(r.categories, 5, OCULON_NONE);
    std::fill_n(r.identifiers, 5, OCULON_NONE);
    r.left = r.top = 0;
    std::fill_n(r.unused276, 8, 0);
  }
  return records;
}

void checkCount(py::ssize_t count) {
  // Counts reach the engine as uint16_t, so 70000 rows would wrap to 4464; larger batches are
  // refused instead.
  if (count > 0xFFFF) throw py::value_error("at most 65535 vectors a call, not " + std::to_string(count));
}

// Turns a vector of row indices into a 1-D array that takes over the vector's storage; an empty
// vector gives a (0,) array.
template <typename T>
py::array_t<int64_t> indexArray(std::vector<T>&& values) {
  const auto count = static_cast<py::ssize_t>(values.size());
  return arrayOwning(std::move(values), {count});
}

// Validates the arrays while the interpreter is held. It then builds the records, runs the engine
// and reads its state with the interpreter released. Only afterwards does it turn the results into
// Python objects, because creating those needs the interpreter.
Learning learnVectors(Engine& engine, py::handle vectorsGiven, py::handle categoriesGiven, const BatchSettings& given) {
  const Words vectors = vectorsFrom(vectorsGiven, "vectors");
  const py::ssize_t count = vectors.shape(0);
  checkCount(count);
  Words categories;
  // The categories column is optional; when given, it must have exactly one entry per vector row.
  if (!categoriesGiven.is_none()) categories = columnFrom(categoriesGiven, "categories", count);
  // A local copy handed to the engine call; parameterA is read back from it afterwards as the next
  // category.
  LearnSettings settings = given.settings;
  const bool supervised = settings.strategy == STRATEGY_SUPERVISED;
  // A nonzero a is a fixed category that overrides the column for every row.
  const uint16_t fixedCategory = settings.parameterA;
  const uint16_t* taughtColumn = categories ? categories.data() : nullptr;
  // Gives the category each row was taught, for the checks after supervised learning: the fixed
  // category first, else the column, else 0. With a = 0 and column [4, 9], row 1 gives 9.
  const auto taught = [&](uint16_t i) -> uint16_t {
    return fixedCategory != 0 ? fixedCategory : taughtColumn ? taughtColumn[i] : 0;
  };
  std::vector<uint16_t> scores(count);
  Learning learning;
  int passes = 0;
  TrainingCheck check;
  Conflicts conflicts;
  {
    // Everything in this block runs without the interpreter, and no Python object is created
    // inside it.
    py::gil_scoped_release released;
    const auto records = recordsFor(vectors, taughtColumn);
    // checkCount above keeps this cast from wrapping.
    const auto rows = static_cast<uint16_t>(count);
    // The engine is held for the learning and for every read that follows, so no other call can
    // change the network between them.
    EngineHeld held(engine);
    if (supervised) {
      // parameterB == 1 asks learnCountingPasses for a single pass, and the pass count is
      // returned.
      passes = learnCountingPasses(records.get(), rows, settings, given.settings.parameterB == 1);
    } else {
      // The records are handed over as raw words, with the settings given by the address of their
      // norm field.
      NX_LearnVectors(reinterpret_cast<uint16_t*>(records.get()), rows, &settings.norm);
      // Each record's left word carries its knn score back.
      for (py::ssize_t i = 0; i < count; ++i) scores[i] = records[i].left;
    }
    learning.committed = NX_Read(REG_COMMITTED);
    learning.capacity = NX_EngineChips() * OCULON_NEURONS;
    learning.degenerate = degenerateNeurons();
    // The conflict and training checks read the records and the network, so they run while both
    // are still available. With zero rows they are skipped and conflicts and check keep their
    // defaults.
    if (supervised && count > 0) {
      conflicts = conflictingViews(records.get(), rows, taught);
      check = checkTraining(records.get(), rows, taught);
    }
  }
  learning.nextCategory = settings.parameterA;
  // The scores vector is moved into the array, so its storage is not copied.
  learning.scores = arrayOwning(std::move(scores), {count});
  if (supervised) {
    // These Python objects are created only now, after the interpreter has been taken back.
    learning.passes = py::int_(passes);
    learning.unknown = indexArray(std::move(check.unknown));
    learning.wrong = indexArray(std::move(check.wrong));
    learning.conflictingViews = py::int_(conflicts.views);
    learning.conflictingRows = py::int_(conflicts.rows);
  }
  return learning;
}

Recognition recogniseVectors(Engine& engine, py::handle vectorsGiven, int matches) {
  // Each record has five result slots, which bounds matches to 1..5.
  if (matches < 1 || matches > 5) throw py::value_error("matches must be 1 to 5, not " + std::to_string(matches));
  const Words vectors = vectorsFrom(vectorsGiven, "vectors");
  const py::ssize_t count = vectors.shape(0);
  checkCount(count);
  // Flat row-major buffers of n rows, each with `matches` entries.
  std::vector<uint16_t> status(count), distances(count * matches), categories(count * matches),
      identifiers(count * matches);
  std::vector<int32_t> counters(256);
  uint16_t result;
  {
    py::gil_scoped_release released;
    const auto records = recordsFor(vectors, nullptr);
    // Zero-initialised, so every byte except the match count starts at 0.
    uint8_t summary[RECO_SUMMARY_BYTES] = {};
    summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(matches);
    {
      // The engine is held only for the recognition itself; copying the results out of the records
      // below does not need it.
      EngineHeld held(engine);
      result = NX_RecoVectors(reinterpret_cast<uint16_t*>(records.get()), static_cast<uint16_t>(count), summary);
    }
    for (py::ssize_t i = 0; i < count; ++i) {
      const VectorRecord& r = records[i];
      status[i] = r.status;
      // Only the first `matches` of the five slots are kept; with matches = 3, row 2 fills entries
      // 6 to 8.
      std::copy_n(r.distances, matches, &distances[i * matches]);
      std::copy_n(r.categories, matches, &categories[i * matches]);
      std::copy_n(r.identifiers, matches, &identifiers[i * matches]);
    }
    // The 256 int32 counters are copied byte for byte from the summary, starting at
    // RECO_SUMMARY_COUNTERS.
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
int recogniseRecords(Engine& engine, py::handle recordsGiven, int matches) {
  // Unlike recognise_vectors, 0 is accepted here.
  if (matches < 0 || matches > 5) throw py::value_error("matches must be 0 to 5, not " + std::to_string(matches));
  // No conversion is attempted, because a converted copy would receive the results instead of the
  // caller's array.
  if (!py::isinstance<Words>(recordsGiven))
    throw py::type_error("records must be a C-ordered uint16 array of shape (n, 284)");
  auto records = py::reinterpret_borrow<Words>(recordsGiven);
  // The number of uint16 words per record, so each row of the array is one VectorRecord's memory.
  constexpr py::ssize_t kWords = sizeof(VectorRecord) / 2;
  if (records.ndim() != 2 || records.shape(1) != kWords)
    throw py::value_error("records must have shape (n, 284), not " + shapeText(records));
  // Results are written into the array, so a read-only array is refused.
  if (!records.writeable()) throw py::value_error("records must be writeable");
  const py::ssize_t count = records.shape(0);
  checkCount(count);
  // The pointer is taken while the interpreter is still held; everything after this line runs
  // without it.
  uint16_t* words = records.mutable_data();
  py::gil_scoped_release released;
  uint8_t summary[RECO_SUMMARY_BYTES] = {};
  summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(matches);
  EngineHeld held(engine);
  // The summary and its counters are discarded, and only the result word is returned.
  return NX_RecoVectors(words, static_cast<uint16_t>(count), summary);
}

// "3 passes, 2048 of 2048 neurons (full), 12 degenerate, 40 unknown,
// 15 wrong, 2 views (5 rows) taught with different categories": the words
// the oculon tool's learn report uses.
std::string learningSummary(const Learning& l) {
  // Counts an int as itself and an array by its length, so the unknown and wrong arrays print like
  // the conflict ints.
  const auto count = [](const py::object& value) -> long long {
    return py::isinstance<py::int_>(value) ? value.cast<long long>() : static_cast<long long>(py::len(value));
  };
  // Uses the singular only for exactly 1: "1 view", but "0 views".
  const auto counted = [](long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text;
  // Passes are printed only when they were measured, which means the supervised strategy.
  if (!l.passes.is_none()) {
    const long long passes = l.passes.cast<long long>();
    text += std::to_string(passes) + (passes == 1 ? " pass, " : " passes, ");
  }
  text += std::to_string(l.committed) + " of " + std::to_string(l.capacity) + " neurons";
  // Marked full exactly when the full property would be true.
  if (l.committed == l.capacity) text += " (full)";
  text += ", " + std::to_string(l.degenerate) + " degenerate";
  // The unknown, wrong and conflict fields are set together, so testing unknown alone decides
  // whether the whole clause is printed.
  if (!l.unknown.is_none())
    text += ", " + std::to_string(count(l.unknown)) + " unknown, " + std::to_string(count(l.wrong)) + " wrong, " +
            counted(count(l.conflictingViews), "view", "views") + " (" +
            counted(count(l.conflictingRows), "row", "rows") + ") taught with different categories";
  return text;
}

}  // namespace

// Registers the Learning and Recognition result types, the unpickling helper for Learning, and the
// three batch methods of the engine class.
void defineBatches(py::module_& m, EngineClass& engine) {
  py::class_<Learning>(m, "Learning",
                       "What a batch of learning left, and what the network made of the training views.\n\n"
                       "After supervised learning every training view is recognised once more in radial-basis "
                       "mode: a view no neuron fires for is *unknown* (the network is full, or its field was "
                       "cut to nothing), a view whose best match has another category (bit 15 cleared) is "
                       "*wrong*.  Identical views taught with different categories can never all be right.  "
                       "``str(learning)`` gives the counts in one line.\n\n"
                       "Attributes\n----------\n"
                       "committed : int\n    Committed neurons afterwards.\n"
                       "capacity : int\n    Neurons the network holds, 2048 a chip.\n"
                       "full : bool\n    Every neuron is committed: views not yet held cannot be learnt.\n"
                       "degenerate : int\n    Neurons whose field was cut to the minimum (category bit 15).\n"
                       "passes : int or None\n    Passes made (strategy \"supervised\"; the last one commits "
                       "nothing unless the learning was asked for one pass).  None for the other strategies.\n"
                       "unknown : numpy.ndarray or None\n    Rows of the training views no neuron fires for "
                       "(strategy \"supervised\"; rows taught category 0 are not checked).\n"
                       "wrong : numpy.ndarray or None\n    Rows of the training views answered with another "
                       "category (strategy \"supervised\").\n"
                       "conflicting_views : int or None\n    Distinct views taught with different categories "
                       "(strategy \"supervised\").\n"
                       "conflicting_rows : int or None\n    The rows of those views.\n"
                       "next_category : int\n    The next category number (strategy \"auto_category\").\n"
                       "scores : numpy.ndarray\n    Each vector's mean distance to its k nearest neurons / 8 "
                       "(strategy \"knn_score\").")
      .def_readonly("committed", &Learning::committed, "int: Committed neurons afterwards.")
      .def_readonly("capacity", &Learning::capacity, "int: Neurons the network holds.")
      .def_property_readonly(
          "full", [](const Learning& l) { return l.committed == l.capacity; }, "bool: Every neuron is committed.")
      .def_readonly("degenerate", &Learning::degenerate,
                    "int: Neurons whose field was cut to the minimum (category bit 15).")
      .def_readonly("passes", &Learning::passes, "int or None: Passes made (strategy \"supervised\").")
      .def_readonly("unknown", &Learning::unknown,
                    "numpy.ndarray or None: Rows of the training views no neuron fires for.")
      .def_readonly("wrong", &Learning::wrong,
                    "numpy.ndarray or None: Rows of the training views answered with another "
                    "category.")
      .def_readonly("conflicting_views", &Learning::conflictingViews,
                    "int or None: Distinct views taught with different categories.")
      .def_readonly("conflicting_rows", &Learning::conflictingRows,
                    "int or None: The rows of the views taught with different categories.")
      .def_readonly("next_category", &Learning::nextCategory,
                    "int: The next category number (strategy \"auto_category\").")
      .def_readonly("scores", &Learning::scores,
                    "numpy.ndarray: Each vector's mean distance to its k nearest neurons / 8 "
                    "(strategy \"knn_score\").")
      .def("__str__", &learningSummary)
      .def("__repr__", [](const Learning& l) { return "<Learning: " + learningSummary(l) + ">"; })
      .def("__reduce__", [](const Learning& l) {
        // Through the package's Python function: pickle finds it by name,
        // which it cannot do for a function of the extension.
        return py::make_tuple(
            py::module_::import("oculon").attr("_learning_from_state"),
            py::make_tuple(py::make_tuple(l.committed, l.nextCategory, l.scores, l.capacity, l.degenerate, l.passes,
                                          l.unknown, l.wrong, l.conflictingViews, l.conflictingRows)));
      });
  // Defined at module level so that pickle can find it by name; its tuple order must match the one
  // __reduce__ builds above.
  m.def(
      "_learning_from_state",
      [](const py::tuple& t) {
        // Any other length is not a state that __reduce__ produced.
        if (t.size() != 10) throw py::value_error("not the state of a pickled Learning");
        Learning l;
        l.committed = t[0].cast<int>();
        l.nextCategory = t[1].cast<int>();
        l.scores = t[2].cast<py::array_t<uint16_t>>();
        l.capacity = t[3].cast<int>();
        l.degenerate = t[4].cast<int>();
        // These fields may be None or an array, so the given objects are kept as they are.
        l.passes = t[5];
        l.unknown = t[6];
        l.wrong = t[7];
        l.conflictingViews = t[8];
        l.conflictingRows = t[9];
        return l;
      },
      py::arg("state"), "A Learning again from what pickling it kept.");
  py::class_<Recognition>(m, "Recognition",
                          "What a batch of recognition found.\n\n"
                          "Attributes\n----------\n"
                          "result : int\n    The category (0 to 255) that was the best match of most "
                          "vectors; 0 when unmatched vectors were the most.\n"
                          "status : numpy.ndarray\n    (n,): 0 no neuron fired, 1 identified, 2 uncertain.\n"
                          "distances : numpy.ndarray\n    (n, matches), nearest first; 0xFFFF past the "
                          "firing neurons.\n"
                          "categories : numpy.ndarray\n    (n, matches) category words; 0xFFFF for none.\n"
                          "identifiers : numpy.ndarray\n    (n, matches) neuron identifiers (index + 1).\n"
                          "counters : numpy.ndarray\n    (256,) best matches counted per category; 0 "
                          "counts no match.")
      .def_readonly("result", &Recognition::result, "int: The category that was the best match of most vectors.")
      .def_readonly("status", &Recognition::status,
                    "numpy.ndarray: (n,): 0 no neuron fired, 1 identified, 2 uncertain.")
      .def_readonly("distances", &Recognition::distances,
                    "numpy.ndarray: (n, matches), nearest first; 0xFFFF past the firing neurons.")
      .def_readonly("categories", &Recognition::categories,
                    "numpy.ndarray: (n, matches) category words; 0xFFFF for none.")
      .def_readonly("identifiers", &Recognition::identifiers,
                    "numpy.ndarray: (n, matches) neuron identifiers (neuron index + 1).")
      .def_readonly("counters", &Recognition::counters,
                    "numpy.ndarray: (256,) best matches counted per category; 0 counts no match.")
      .def(py::pickle(
          [](const Recognition& r) {
            // The order follows the Recognition fields, which the aggregate construction below
            // depends on.
            return py::make_tuple(r.result, r.status, r.distances, r.categories, r.identifiers, r.counters);
          },
          [](const py::tuple& t) {
            if (t.size() != 6) throw py::value_error("not the state of a pickled Recognition");
            // Aggregate initialisation in field order: result, status, distances, categories,
            // identifiers, counters.
            return Recognition{t[0].cast<int>(),
                               t[1].cast<py::array_t<uint16_t>>(),
                               t[2].cast<py::array_t<uint16_t>>(),
                               t[3].cast<py::array_t<uint16_t>>(),
                               t[4].cast<py::array_t<uint16_t>>(),
                               t[5].cast<py::array_t<int32_t>>()};
          }));

  engine
      .def(
          "learn_vectors",
          [](Engine& self, const ArrayArgument& vectors, const OptionalArrayArgument& categories,
             const StrategyArgument& strategy, const std::string& norm, long long minField, long long maxField,
             long long a, long long b) {
            // batchSettings converts and range-checks the keyword arguments before any array is
            // read.
            return learnVectors(self, vectors.object, categories.object,
                                batchSettings(strategy.object, norm, minField, maxField, a, b));
          },
          py::arg("vectors"), py::arg("categories") = py::none(), py::kw_only(), py::arg("strategy") = "supervised",
          py::arg("norm") = "l1", py::arg("min_field") = 0, py::arg("max_field") = 0, py::arg("a") = 0,
          py::arg("b") = 0,
          "Teaches a batch of vectors in one call (NX_LearnVectors).\n\n"
          "Parameters\n----------\n"
          "vectors : array_like\n    (n, k) vectors, k <= 256, n <= 65535.\n"
          "categories : array_like, optional\n    (n,) categories, one a vector (strategy "
          "\"supervised\" without a fixed category `a`).\n"
          "strategy : str or int\n    \"supervised\": each vector learnt with its category "
          "(or `a`), in passes until one commits nothing (`b` = 1: one pass).  "
          "\"auto_category\": unknown vectors learnt with new categories from `a`.  "
          "\"category_target\": a search for the minimum field that gives about `b` "
          "categories from `a`.  \"knn_score\": every vector stored, then scored by its `a` "
          "nearest.\n"
          "norm : {\"l1\", \"max\"}\n    Sum of absolute differences or largest difference.\n"
          "min_field, max_field : int\n    When not 0, the influence-field limits set first.\n"
          "a, b : int\n    The strategy's parameters.\n\n"
          "Returns\n-------\nLearning\n    The committed count, and for \"supervised\" a "
          "report: passes, degenerate neurons, training views still unknown or wrong, "
          "identical views taught with different categories.")
      .def(
          "recognise_vectors",
          [](Engine& self, const ArrayArgument& vectors, int matches) {
            return recogniseVectors(self, vectors.object, matches);
          },
          py::arg("vectors"), py::arg("matches") = 5,
          "Recognises a batch of vectors in one call (NX_RecoVectors).\n\n"
          "Parameters\n----------\n"
          "vectors : array_like\n    (n, k) vectors, k <= 256, n <= 65535.\n"
          "matches : int\n    Best matches kept for each vector, 1 to 5.\n\n"
          "Returns\n-------\nRecognition\n    Status, distances, categories and identifiers of "
          "each vector's best matches, and the counters per category.")
      .def(
          "recognise_records",
          [](Engine& self, const ArrayArgument& records, int matches) {
            return recogniseRecords(self, records.object, matches);
          },
          py::arg("records"), py::arg("matches") = 5,
          "Recognises VectorRecords in place, without copies.\n\n"
          "Parameters\n----------\n"
          "records : numpy.ndarray\n    A writeable C-ordered uint16 array (n, 284) laid out "
          "as oculon.h's VectorRecord: components in words 0 to 255, results written to words "
          "258 to 273.\n"
          "matches : int\n    Best matches written for each record, 0 to 5.\n\n"
          "Returns\n-------\nint\n    The category that was the best match of most records; "
          "0 when unmatched records were the most.");
}

}  // namespace oculon::python
