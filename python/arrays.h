// Numpy arrays in and out of the binding: the checks that turn a wrong
// shape or dtype into a ValueError or TypeError naming what was expected,
// and arrays that own a std::vector's storage without copying it.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oculon::python {

namespace py = pybind11;

using Words = py::array_t<uint16_t, py::array::c_style | py::array::forcecast>;

// `object` as a C-ordered uint16 array: a uint16 array as it is (copied only
// when its rows are not contiguous), any other integer array or sequence
// after checking that every value lies in 0..65535.  Floats, booleans and
// anything else raise TypeError naming `what`.
Words wordsFrom(py::handle object, const char* what);

// A 1-D uint16 array of 1 to 256 components: one vector.
Words vectorFrom(py::handle object, const char* what);

// A 2-D uint16 array of n vectors of 1 to 256 components.
Words vectorsFrom(py::handle object, const char* what);

// A 1-D uint16 array of `count` values.
Words columnFrom(py::handle object, const char* what, py::ssize_t count);

// "(3, 4)": a shape as Python writes it.
std::string shapeText(const py::array& array);

// An array that takes over `values` (no copy) with the given shape.
template <typename T>
py::array_t<T> arrayOwning(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(std::move(shape), owned->data(), free);
}

// A value for a 16-bit argument: 0 to 65535, else ValueError naming `what`.
uint16_t word(long long value, const char* what);

}  // namespace oculon::python
