#!/usr/bin/env bash
# Installs what is missing, builds, and starts Roadmind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display to open Roadmind's window on: run it under a desktop, or try: xvfb-run -a $root/build/bin/roadmind" >&2
  exit 1
fi
exec "$root/build/bin/roadmind" "$@"
