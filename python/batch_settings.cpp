/*
 * Turns the strategy, norm, field-limit and parameter arguments of a batch call into a
 * LearnSettings. Names or numbers that are not accepted raise ValueError or TypeError.
 */
#include "batch_settings.h"

#include <utility>

#include "arrays.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// The name-to-number table that strategyNumber searches; its names are the ones listed in the
// error message.
const std::pair<const char*, uint16_t> kStrategies[] = {
    {"supervised", STRATEGY_SUPERVISED},
    {"auto_category", STRATEGY_AUTO_CATEGORY},
    {"category_target", STRATEGY_CATEGORY_TARGET},
    {"knn_score", STRATEGY_KNN_SCORE},
};

uint16_t strategyNumber(py::handle strategy) {
  if (py::isinstance<py::str>(strategy)) {
    const auto name = strategy.cast<std::string>();
    for (const auto& [known, number] : kStrategies)
      if (name == known) return number;
    throw py::value_error(
        "strategy must be \"supervised\", \"auto_category\", "
        "\"category_target\" or \"knn_score\", not \"" +
        name + "\"");
  }
  // bool is a subclass of int in Python, so True is refused rather than read as 1. Any other
  // number from 0 to 65535 is passed on without being looked up in the table.
  if (py::isinstance<py::int_>(strategy) && !py::isinstance<py::bool_>(strategy))
    return word(strategy.cast<long long>(), "strategy");
  throw py::type_error("strategy must be a name or a number");
}

}  // namespace

BatchSettings batchSettings(py::handle strategy, const std::string& norm, long long minField, long long maxField,
                            long long a, long long b) {
  if (norm != "l1" && norm != "max") throw py::value_error("norm must be \"l1\" or \"max\", not \"" + norm + "\"");
  BatchSettings s{};
  // "max" gives 1 and "l1" gives 0; the name was validated just above.
  s.settings.norm = norm == "max" ? 1 : 0;
  s.settings.minField = word(minField, "min_field");
  s.settings.maxField = word(maxField, "max_field");
  s.settings.strategy = strategyNumber(strategy);
  s.settings.parameterA = word(a, "a");
  s.settings.parameterB = word(b, "b");
  return s;
}

}  // namespace oculon::python
