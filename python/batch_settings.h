// The LearnSettings of a Python call: strategy names or numbers, norm names.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "oculon.h"

namespace oculon::python {

struct BatchSettings {
  LearnSettings settings;
};

// strategy: "supervised", "auto_category", "category_target", "knn_score" or
// a number; norm: "l1" or "max".  Raises ValueError naming what is allowed.
BatchSettings batchSettings(pybind11::handle strategy, const std::string& norm, long long minField, long long maxField,
                            long long a, long long b);

}  // namespace oculon::python
