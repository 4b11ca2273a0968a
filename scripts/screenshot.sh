#!/usr/bin/env bash
# Makes the README's screenshot with Roadmind's scripted mode: the
# demonstration car 36 steps from the start, in the middle of the first
# bend, with the network panel turning it left.  No display needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build" --target roadmind demo_files >/dev/null
QT_QPA_PLATFORM=offscreen "$root/build/bin/roadmind" --drive 36 --screenshot "$root/docs/roadmind.png"
