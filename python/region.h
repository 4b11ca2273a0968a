// Regions from Python: any sequence of six integers (left, top, width,
// height, block_width, block_height), as oculon.Region gives them.
#pragma once

#include <pybind11/pybind11.h>

#include "oculon.h"

namespace oculon::python {

// Left and top may be negative down to -32768 (stored as two's complement,
// which the turned subsampling reads as such); the rest are 0 to 65535.
VXRegion regionFrom(pybind11::handle region);

}  // namespace oculon::python
