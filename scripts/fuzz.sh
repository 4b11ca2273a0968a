#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds:
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
#   (TARGET: knowledge_file, bmp_file, jpeg_file, knowledge_check, jpeg_end,
#    operation_sequence, shard_manifest, ...: the names in fuzz/CMakeLists.txt)
# New inputs go to build-fuzz/corpus/TARGET; the committed seeds in
# fuzz/corpus/TARGET are read too.
#   scripts/fuzz.sh all SECONDS
# runs every target in turn, each for SECONDS after its committed seeds,
# from a corpus of its own that starts empty (the test command's short
# run), and fails at the first finding.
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
targets=$(sed -n 's/^ *oculon_add_fuzz_target(\([a-z_]*\) .*/\1/p' "$root/fuzz/CMakeLists.txt")
# The application's own readers need the application's core.
app=OFF
[[ "$target" == jpeg_end || "$target" == lesson_places || "$target" == all ]] && app=ON
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOCULON_FUZZ=ON -DOCULON_TESTS=OFF -DOCULON_BENCH=OFF -DOCULON_APP=$app >/dev/null
if [[ "$target" == all ]]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --target $(printf '%s_fuzz ' $targets) | grep -E "error|FAILED" >&2 || true
else
  cmake --build "$build" --target "${target}_fuzz"
fi

# One target's run: its seeds first, then new inputs for the time left.
fuzz() {
  local name=$1 corpus=$2
  shift 2
  mkdir -p "$corpus" "$build/findings/$name"
  # An operation sequence runs the literal reference engine beside the
  # library: one that fills the store by learning makes about 2048
  # broadcasts over up to 2048 neurons there, some 7 s of the reference's
  # time alone (the library's share is a few per cent), so that target gets
  # 30 s an input.
  local timeout=10
  [[ "$name" == operation_sequence ]] && timeout=30
  "$build/bin/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$timeout" \
    -artifact_prefix="$build/findings/$name/" -print_final_stats=1 "$@" "$corpus" "$root/fuzz/corpus/$name"
}

if [[ "$target" == all ]]; then
  for name in $targets; do
    echo "fuzzing $name for $seconds s"
    scratch=$(mktemp -d)
    if ! fuzz "$name" "$scratch" "$@" >"$scratch.log" 2>&1; then
      tail -n 60 "$scratch.log" >&2
      echo "fuzz: $name found a fault; see build-fuzz/findings/$name" >&2
      rm -rf "$scratch" "$scratch.log"
      exit 1
    fi
    grep -E "^stat::number_of_executed_units" "$scratch.log" || true
    rm -rf "$scratch" "$scratch.log"
  done
else
  fuzz "$target" "$build/corpus/$target" "$@"
fi
