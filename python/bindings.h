// The parts of the extension module, each adding its names to it.
#pragma once

#include <pybind11/pybind11.h>

#include <utility>

#include "engine_object.h"

namespace oculon::python {

// The engine type (the process engine and engines of their own); its
// methods are added by the parts.
using EngineClass = pybind11::class_<Engine>;

// A property's getter and setter made as methods are, so that their
// parameters are named (self, and the value) rather than arg0.
template <typename Class, typename Function>
pybind11::cpp_function getter(const Class& cls, Function&& function) {
  return pybind11::cpp_function(std::forward<Function>(function), pybind11::is_method(cls));
}
template <typename Class, typename Function>
pybind11::cpp_function setter(const Class& cls, const char* name, Function&& function) {
  return pybind11::cpp_function(std::forward<Function>(function), pybind11::is_method(cls), pybind11::arg(name));
}

void defineEngine(pybind11::module_& m, EngineClass& engine);
void defineNeuronTransfer(pybind11::module_& m, EngineClass& engine);
void defineBatches(pybind11::module_& m, EngineClass& engine);
void defineImages(pybind11::module_& m);
void defineRegions(pybind11::module_& m, EngineClass& engine);

}  // namespace oculon::python
