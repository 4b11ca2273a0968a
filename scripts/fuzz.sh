#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds:
#   scripts/fuzz.sh TARGET SECONDS      (TARGET: knowledge_file, ...)
# New inputs go to build-fuzz/corpus/TARGET; the committed seeds in
# fuzz/corpus/TARGET are read too.
set -euo pipefail
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOCULON_FUZZ=ON -DOCULON_TESTS=OFF -DOCULON_BENCH=OFF -DOCULON_APP=OFF
cmake --build "$build" --target "${target}_fuzz"
mkdir -p "$build/corpus/$target"
exec "$build/bin/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 \
  "$build/corpus/$target" "$root/fuzz/corpus/$target"
