#!/usr/bin/env bash
# Makes the README's screenshot with Roadmind's scripted mode on a virtual
# 1920 x 1080 screen: a learner's two lessons on the S-bends road
# (docs/roadmind_picture.play), then 700 driving steps in Expert style, so
# that the lesson list, the progress chart, the lesson marks and the
# network panel show what the lessons did.  No display needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build" --target roadmind demo_files >/dev/null
screen=$(mktemp -d)
trap 'rm -rf "$screen"' EXIT
printf '{"screens": [{"name": "screenshot", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]}\n' \
  >"$screen/screen.json"
XDG_RUNTIME_DIR="$screen" QT_QPA_PLATFORM="offscreen:configfile=$screen/screen.json" "$root/build/bin/roadmind" \
  --background "$root/build/bin/background_images/s_bends.jpg" --play "$root/docs/roadmind_picture.play" \
  --drive 700 --expert --screenshot "$root/docs/roadmind.png" >/dev/null
