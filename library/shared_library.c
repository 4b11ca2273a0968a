/* The shared library is assembled whole from the layers' static libraries
 * (see CMakeLists.txt); CMake requires a target to have a source of its own,
 * and this one adds nothing. */
typedef int oculon_shared_library_unit;
