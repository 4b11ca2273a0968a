#!/usr/bin/env bash
# Makes the README's screenshot with Roadmind's scripted mode: the
# demonstration car after 300 steps, no display needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build" --target roadmind demo_files >/dev/null
QT_QPA_PLATFORM=offscreen "$root/build/bin/roadmind" --drive 300 --screenshot "$root/docs/roadmind.png"
