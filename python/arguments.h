// Arguments that the binding checks itself (arrays, paths, regions, ...),
// passed through as Python objects but shown in signatures and help() by
// the Python types they accept, not as "handle" or "object".
#pragma once

#include <pybind11/pybind11.h>

namespace oculon::python {

// Each holds the Python object given, None included.
struct ArrayArgument {
  pybind11::object object;
};  // numpy.typing.ArrayLike
struct OptionalArrayArgument {
  pybind11::object object;
};  // numpy.typing.ArrayLike | None
struct PathArgument {
  pybind11::object object;
};  // str | bytes | os.PathLike
struct RegionArgument {
  pybind11::object object;
};  // oculon.Region or six integers
struct StrategyArgument {
  pybind11::object object;
};  // a strategy name or number
struct StepArgument {
  pybind11::object object;
};  // (x_step, y_step)
struct AreaArgument {
  pybind11::object object;
};  // (x0, y0, width, height) | None
struct OptionalSizeArgument {
  pybind11::object object;
};  // int | None

}  // namespace oculon::python

#define OCULON_ARGUMENT_SHOWN_AS(Type, text)                                                              \
  namespace pybind11::detail {                                                                            \
  template <>                                                                                             \
  struct type_caster<Type> {                                                                              \
    PYBIND11_TYPE_CASTER(Type, const_name(text));                                                         \
    bool load(handle source, bool) {                                                                      \
      value.object = reinterpret_borrow<object>(source);                                                  \
      return true;                                                                                        \
    }                                                                                                     \
    static handle cast(const Type& given, return_value_policy, handle) { return given.object.inc_ref(); } \
  };                                                                                                      \
  }

OCULON_ARGUMENT_SHOWN_AS(oculon::python::ArrayArgument, "numpy.typing.ArrayLike")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::OptionalArrayArgument, "numpy.typing.ArrayLike | None")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::PathArgument, "str | bytes | os.PathLike")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::RegionArgument, "oculon.Region | collections.abc.Sequence[int]")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::StrategyArgument, "str | int")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::StepArgument, "tuple[int, int]")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::AreaArgument, "tuple[int, int, int, int] | None")
OCULON_ARGUMENT_SHOWN_AS(oculon::python::OptionalSizeArgument, "int | None")

#undef OCULON_ARGUMENT_SHOWN_AS
