/*
 * Turns Python objects into C-ordered uint16 arrays, checks their shapes, and raises TypeError or
 * ValueError messages that name the argument. wordsFrom does the dtype check, the range check and
 * the conversion. vectorFrom, vectorsFrom and columnFrom each call it first, then test the
 * dimensions and lengths, printing the shape they got with shapeText. word applies the same
 * 0..65535 range to a single integer.
 */
#include "arrays.h"

#include "oculon.h"

namespace oculon::python {

std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(array.shape(i));
  }
  // A 1-D shape gets a trailing comma as a Python tuple does: shape 7 prints "(7,)", while shape 3
  // by 4 prints "(3, 4)".
  return text + (array.ndim() == 1 ? ",)" : ")");
}

Words wordsFrom(py::handle object, const char* what) {
  // An object that already matches Words is borrowed as it is, with no range check and no copy.
  if (py::isinstance<Words>(object)) return py::reinterpret_borrow<Words>(object);
  py::array array = py::array::ensure(object);
  if (!array) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be an array of uint16 values");
  }
  const char kind = array.dtype().kind();
  // Booleans (kind 'b'), objects and strings are refused here.
  if (kind != 'u' && kind != 'i' && kind != 'f')
    throw py::type_error(std::string(what) + " must hold integers 0 to 65535 (dtype uint16), not " +
                         std::string(py::str(array.dtype())));
  // Floating-point arrays of whole numbers (what numpy and scikit-learn
  // hand on after scaling) are taken as the integers they hold.
  if (kind == 'f' && array.size() > 0) {
    const py::module_ numpy = py::module_::import("numpy");
    const bool whole = numpy.attr("all")(numpy.attr("isfinite")(array)).cast<bool>() &&
                       numpy.attr("array_equal")(numpy.attr("floor")(array), array).cast<bool>();
    if (!whole)
      throw py::value_error(std::string(what) + " must hold whole numbers 0 to 65535; a " +
                            std::string(py::str(array.dtype())) +
                            " array with fractions or non-finite values is not taken");
  }
  // Only a uint16 array skips the min/max scan, because every value it can hold is in range; an
  // int8 array still needs its negatives caught.
  const bool uint16 = kind == 'u' && array.dtype().itemsize() == 2;
  if (!uint16 && array.size() > 0) {
    const py::object lowest = array.attr("min")();
    const py::object highest = array.attr("max")();
    // Floats are compared as double and integers as long long, so -1 or 70000 is caught before a
    // cast to uint16 could wrap it.
    const bool outside = kind == 'f' ? lowest.cast<double>() < 0 || highest.cast<double>() > 0xFFFF
                                     : lowest.cast<long long>() < 0 || highest.cast<long long>() > 0xFFFF;
    if (outside)
      throw py::value_error(std::string(what) + " must hold values 0 to 65535, found " + std::string(py::str(lowest)) +
                            " to " + std::string(py::str(highest)));
  }
  // The floats were already shown to be whole and in range, so astype to uint16 loses nothing.
  if (kind == 'f') return Words::ensure(array.attr("astype")("uint16"));
  return Words::ensure(array);
}

Words vectorFrom(py::handle object, const char* what) {
  Words words = wordsFrom(object, what);
  // An empty (0,) array is refused, as is any vector longer than OCULON_COMPONENTS.
  if (words.ndim() != 1 || words.shape(0) < 1 || words.shape(0) > OCULON_COMPONENTS)
    throw py::value_error(std::string(what) + " must have shape (k,) with 1 <= k <= 256, not " + shapeText(words));
  return words;
}

Words vectorsFrom(py::handle object, const char* what) {
  Words words = wordsFrom(object, what);
  if (words.ndim() != 2 || words.shape(1) < 1 || words.shape(1) > OCULON_COMPONENTS)
    throw py::value_error(std::string(what) + " must have shape (n, k) with 1 <= k <= 256, not " + shapeText(words));
  return words;
}

Words columnFrom(py::handle object, const char* what, py::ssize_t count) {
  Words words = wordsFrom(object, what);
  if (words.ndim() != 1 || words.shape(0) != count)
    throw py::value_error(std::string(what) + " must have shape (" + std::to_string(count) + ",), not " +
                          shapeText(words));
  return words;
}

uint16_t word(long long value, const char* what) {
  // The check runs on long long before the cast, so 65536 raises instead of becoming 0.
  if (value < 0 || value > 0xFFFF)
    throw py::value_error(std::string(what) + " must be 0 to 65535, not " + std::to_string(value));
  return static_cast<uint16_t>(value);
}

}  // namespace oculon::python
