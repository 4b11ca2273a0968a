#!/usr/bin/env bash
# Builds and runs a small outside program against an installed Oculon:
#   link_installed.sh pkg-config|find-package PREFIX WORK
# CC, CXX and SANITIZE_FLAGS (for a sanitizer build of the library) are
# taken from the environment.
set -euo pipefail
mode=$1 prefix=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"

case $mode in
  pkg-config)
    pc=$(find "$prefix" -name oculon.pc -path '*/pkgconfig/*')
    export PKG_CONFIG_PATH=$(dirname "$pc")
    version=$(pkg-config --modversion oculon)
    libdir=$(pkg-config --variable=libdir oculon)
    [[ $libdir == "$prefix"/* ]] || { echo "oculon.pc names $libdir, outside $prefix" >&2; exit 1; }
    # shellcheck disable=SC2046,SC2086
    ${CC:-cc} ${SANITIZE_FLAGS:-} "$here/consumer.c" -o "$work/consumer" \
      $(pkg-config --cflags --libs oculon) -Wl,-rpath,"$libdir"
    # The program must ask for the shared object by its versioned name.
    needed=$(readelf -d "$work/consumer" | grep -o 'Shared library: \[liboculon[^]]*\]')
    echo "$needed"
    major=${version%%.*}
    [[ $needed == *"[liboculon.so.$major]" ]] || { echo "expected liboculon.so.$major" >&2; exit 1; }
    "$work/consumer" | tee "$work/out"
    # pkg-config's version and the library's agree: 1.2.3 is 10203.
    IFS=. read -r a b c <<<"$version"
    grep -qx "header $((a * 10000 + b * 100 + c)), library $((a * 10000 + b * 100 + c))" "$work/out"
    ;;
  find-package)
    cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="${CXX:-c++}" -DCMAKE_CXX_FLAGS="${SANITIZE_FLAGS:-}" >"$work/configure.log"
    cmake --build "$work/build"
    "$work/build/consumer" "$work"
    # The version file refuses another major version.
    if cmake -S "$here" -B "$work/build-v2" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
         -DWANTED_VERSION=2.0 >"$work/configure-v2.log" 2>&1; then
      echo "find_package(Oculon 2.0) accepted the installed version" >&2
      exit 1
    fi
    grep -q 'not compatible\|not found\|Could not find' "$work/configure-v2.log"
    ;;
  *)
    echo "usage: link_installed.sh pkg-config|find-package PREFIX WORK" >&2
    exit 2
    ;;
esac
echo "linked and ran through $mode"
