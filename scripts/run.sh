#!/usr/bin/env bash
# Installs what is missing, builds, and runs the project's main program.
# Until the application exists that is the benchmark of the engine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)"
exec "$root/build/bin/oculon_bench" "$@"
