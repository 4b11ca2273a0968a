#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# a normal optimised build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests of engines and threads (label
# "threads") a third time, under ThreadSanitizer; then every fuzz target
# for 20 s after its committed seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOCULON_SANITIZE=ON -DOCULON_BENCH=OFF
cmake --build "$root/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOCULON_TSAN=ON -DOCULON_BENCH=OFF -DOCULON_APP=OFF
cmake --build "$root/build-tsan" -j "$jobs" --target threads_test palette_threads_test differential_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L threads

"$root/scripts/fuzz.sh" all 20
