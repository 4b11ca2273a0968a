#!/usr/bin/env bash
# Builds the project without Roadmind and installs it into a prefix, whole
# and component by component, as a user without Qt does:
#   install_without_app_test.sh SOURCE WORK
# CC and CXX are taken from the environment.  Unoptimised, without tests,
# benchmarks or the Python package (the normal install test covers that),
# so that the build stays short.
set -euo pipefail
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work"

cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
  -DOCULON_APP=OFF -DOCULON_TESTS=OFF -DOCULON_BENCH=OFF -DOCULON_PYTHON=OFF >"$work/configure.log"
cmake --build "$work/build" --parallel 2 >"$work/build.log"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$work/build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/build/CMakeCache.txt")

# The files under PREFIX, one a line, sorted.
listing() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

expect() {  # expect NAME PREFIX FILE...
  local name=$1 prefix=$2
  shift 2
  local wanted
  wanted=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if [[ "$(listing "$prefix")" != "$wanted" ]]; then
    echo "$name installed:" >&2
    listing "$prefix" >&2
    echo "instead of:" >&2
    echo "$wanted" >&2
    exit 1
  fi
}

runtime=("$libdir/liboculon.so.${version%%.*}" "$libdir/liboculon.so.$version")
development=(include/oculon.h "$libdir/liboculon.so" "$libdir/pkgconfig/oculon.pc"
  "$libdir/cmake/Oculon/OculonConfig.cmake" "$libdir/cmake/Oculon/OculonConfigVersion.cmake"
  "$libdir/cmake/Oculon/OculonTargets.cmake" "$libdir/cmake/Oculon/OculonTargets-debug.cmake")
tools=(bin/oculon share/man/man1/oculon.1)

cmake --install "$work/build" --prefix "$work/all" >"$work/install.log"
expect "cmake --install" "$work/all" "${runtime[@]}" "${development[@]}" "${tools[@]}"

for component in Runtime Development Tools; do
  cmake --install "$work/build" --prefix "$work/$component" --component "$component" >>"$work/install.log"
done
expect Runtime "$work/Runtime" "${runtime[@]}"
expect Development "$work/Development" "${development[@]}"
expect Tools "$work/Tools" "${tools[@]}"
# Nothing is left outside the components the README lists.
cmake --install "$work/build" --prefix "$work/Unspecified" --component Unspecified >>"$work/install.log"
[[ ! -e "$work/Unspecified" ]] || expect Unspecified "$work/Unspecified"

# The installed tool runs on the installed library, found by itself.
shown=$(env -u LD_LIBRARY_PATH "$work/all/bin/oculon" --version)
[[ "$shown" == "oculon $version, library $version" ]] || { echo "oculon --version: $shown" >&2; exit 1; }
echo "installed without Roadmind: library, header, pkg-config and CMake files, tool and manual page"
