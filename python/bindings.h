// The parts of the extension module, each adding its names to it.
#pragma once

#include <pybind11/pybind11.h>

namespace oculon::python {

// The type of the one engine object; its methods are added by the parts.
struct Engine {};
using EngineClass = pybind11::class_<Engine>;

void defineEngine(pybind11::module_& m, EngineClass& engine);
void defineNeuronTransfer(pybind11::module_& m, EngineClass& engine);
void defineBatches(pybind11::module_& m, EngineClass& engine);
void defineImages(pybind11::module_& m);
void defineRegions(pybind11::module_& m, EngineClass& engine);

}  // namespace oculon::python
