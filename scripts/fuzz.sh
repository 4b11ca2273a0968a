#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds:
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
#   (TARGET: knowledge_file, bmp_file, jpeg_file, knowledge_check, jpeg_end,
#    operation_sequence, shard_manifest, ...: the names in fuzz/CMakeLists.txt)
# New inputs go to build-fuzz/corpus/TARGET; the committed seeds in
# fuzz/corpus/TARGET are read too.
#
# An input that crashes, needs more than 2 GB (resident, or in one
# allocation) or runs longer than 10 s (30 s for an operation sequence) is
# a finding: libFuzzer stops and keeps it as
# build-fuzz/findings/TARGET/crash-*, oom-* or timeout-*.
# Replay it with build-fuzz/bin/TARGET_fuzz FILE; once fixed, copy it into
# fuzz/corpus/TARGET/ under a name that says what it does, so that CTest
# replays it from then on.  The run ends with libFuzzer's statistics
# (executions, coverage).
set -euo pipefail
usage="usage: scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTIONS...]"
target=${1:?$usage}
seconds=${2:?$usage}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
build="$root/build-fuzz"
# The application's own readers need the application's core.
app=OFF
[[ "$target" == jpeg_end ]] && app=ON
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOCULON_FUZZ=ON -DOCULON_TESTS=OFF -DOCULON_BENCH=OFF -DOCULON_APP=$app
cmake --build "$build" --target "${target}_fuzz"
mkdir -p "$build/corpus/$target" "$build/findings/$target"
# An operation sequence runs the literal reference engine beside the library:
# one that fills the store by learning makes about 2048 broadcasts over up
# to 2048 neurons there, some 7 s of the reference's time alone (the
# library's share is a few per cent), so that target gets 30 s an input.
timeout=10
[[ "$target" == operation_sequence ]] && timeout=30
exec "$build/bin/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$timeout" \
  -artifact_prefix="$build/findings/$target/" -print_final_stats=1 "$@" \
  "$build/corpus/$target" "$root/fuzz/corpus/$target"
