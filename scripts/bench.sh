#!/usr/bin/env bash
# Builds in release mode, runs the benchmarks and prints one table: each
# figure's median, its target, and the ratios against peers measured in the
# same run on the same data (FAISS exact L1 search and a plain scalar loop);
# then a second table of calls from Python against the same C calls.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" --bench
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOCULON_TESTS=OFF \
  -DOCULON_BENCH=ON -DOCULON_BENCH_PEERS=ON -DOCULON_APP=ON -DOCULON_PYTHON=ON >/dev/null
cmake --build "$build" --target oculon_bench roadmind_bench peer_bench release_matrix demo_files oculon_python | grep -E "error|FAILED" >&2 || true
test -x "$build/bin/peer_bench"

results=$(mktemp)
pairs=$(mktemp)
trap 'rm -f "$results" "$pairs"' EXIT
run() {
  "$build/bin/$1" --benchmark_repetitions="${3:-${REPETITIONS:-9}}" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv ${2:+--benchmark_filter="$2"} 2>/dev/null | grep '_median' >>"$results"
}
run oculon_bench
run roadmind_bench
OMP_NUM_THREADS=1 run peer_bench '^BM_(FaissFlatL1|ScalarLoop)/'
# FAISS takes seconds for the 10000 queries: three rounds.
OMP_NUM_THREADS=1 run peer_bench '^BM_FaissFlatL1Batch10000' 3

# This machine's speed drifts from minute to minute, so the ratio to FAISS
# is also taken from rounds in which both run moments apart: one line per
# round, Oculon's median then FAISS's, in nanoseconds.
median_ns() {
  "$@" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median/ { t = $3; u = $5; print (u == "us" ? t * 1e3 : u == "ms" ? t * 1e6 : t) }'
}
for round in 1 2 3 4 5; do
  echo "$(median_ns "$build/bin/oculon_bench" --benchmark_filter='^BM_RecoVector/2048$')" \
    "$(OMP_NUM_THREADS=1 median_ns "$build/bin/peer_bench" --benchmark_filter='^BM_FaissFlatL1/2048$')" >>"$pairs"
done

awk -F, -v pairs="$pairs" '
  BEGIN {
    while ((getline line < pairs) > 0) {
      split(line, pr, " ")
      if (pr[1] > 0 && pr[2] > 0) ratio[++rounds] = pr[2] / pr[1]
    }
  }
  function ns(t, unit) { return unit == "us" ? t * 1e3 : unit == "ms" ? t * 1e6 : unit == "s" ? t * 1e9 : t }
  function show(v) { return v >= 1e6 ? sprintf("%.2f ms", v / 1e6) : v >= 1e3 ? sprintf("%.2f us", v / 1e3) : sprintf("%.0f ns", v) }
  {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/iterations:[0-9]+/, "", name); sub(/\/manual_time/, "", name); sub(/\/real_time/, "", name); sub(/\/process_time/, "", name)
    median[name] = ns($3, $5)
    cpu[name] = ns($4, $5)
  }
  function perVector(label, name, target,   v) {
    v = median[name]
    if (v == "") { printf "%-44s %12s %12s  %s\n", label, "-", show(target), "not measured"; return }
    v = v / 10000
    printf "%-44s %12s %12s  %s\n", label, show(v), show(target), (v <= target ? "met" : "MISSED")
  }
  function row(label, name, target,   v, verdict) {
    v = median[name]
    if (v == "") { printf "%-44s %12s %12s  %s\n", label, "-", show(target), "not measured"; return }
    verdict = v <= target ? "met" : "MISSED"
    printf "%-44s %12s %12s  %s\n", label, show(v), show(target), verdict
  }
  END {
    full = median["BM_RecoVector/2048"]
    printf "%-44s %12s %12s  %s\n", "figure", "median", "target", ""
    row("NX_RecoVector, 2048 neurons, sum norm", "BM_RecoVector/2048", 3000)
    row("NX_RecoVector, 2048, nearest-neighbour mode", "BM_RecoVectorNearestNeighbour", 4000)
    row("NX_RecoVector, 2048, largest-difference norm", "BM_RecoVectorMaxNorm", 4000)
    row("256 NX_Write broadcast (4 x full recognition)", "BM_RegisterBroadcast", 4 * full)
    row("one lesson at 2047 neurons", "BM_LessonAt2047", 5000)
    row("NX_SaveBRN, full store", "BM_SaveBRN", 2e6)
    # The rest of the save is the disk flushing the file and releasing the
    # one it replaces.
    printf "%-44s %12s\n", "  of which processor time in the library", show(cpu["BM_SaveBRN"])
    row("NX_LoadBRN, full store", "BM_LoadBRN", 2e6)
    row("NX_WriteNeuron of all 2048 neurons", "BM_WriteNeuronWholeStore", 0.5e6)
    row("NX_ReadNeuron of all 2048 neurons", "BM_ReadNeuronWholeStore", 0.5e6)
    # Batches: per vector at most a third of one NX_RecoVector.  The scan:
    # 48 x 48 regions of 3 x 3 blocks in steps of 4 over 2048 neurons.
    perVector("NX_RecoVectors 10000, per vector, 1 thread", "BM_RecoVectors10000/1", full / 3)
    perVector("NX_RecoVectors 10000, per vector, 2 threads", "BM_RecoVectors10000/2", full / 3)
    row("VX_RecoRegion 800 x 600, 1 thread", "BM_RecoRegion800x600/1", 45e6)
    row("VX_RecoRegion 800 x 600, 2 threads", "BM_RecoRegion800x600/2", 25e6)
    row("VX_RotatedSubsample, 48 x 48, 3 x 3 blocks", "BM_RotatedSubsample48", 2000)
    row("NextMove without event processing", "BM_NextMove", 100e3)
    printf "%-44s %12s\n", "  of which processor time", show(cpu["BM_NextMove"])
    row("NextMove with the network panel update", "BM_NextMoveWithPanel", 1e6)
    printf "%-44s %12s\n", "  of which processor time", show(cpu["BM_NextMoveWithPanel"])
    printf "\n%-44s %12s %12s\n", "same search, 2048 x 256, L1, one query", "median", "Oculon is"
    printf "%-44s %12s %12s\n", "Oculon NX_RecoVector", show(full), "1 x"
    f = median["BM_FaissFlatL1/2048"]; s = median["BM_ScalarLoop/2048"]
    if (f != "") printf "%-44s %12s %10.0f x faster\n", "FAISS IndexFlat METRIC_L1, one thread", show(f), f / full
    if (s != "") printf "%-44s %12s %10.0f x faster\n", "plain scalar loop", show(s), s / full
    printf "\n%-44s %12s %12s\n", "same search, 10000 queries, five nearest", "median", "Oculon is"
    b1 = median["BM_RecoVectors10000/1"]; b2 = median["BM_RecoVectors10000/2"]; fb = median["BM_FaissFlatL1Batch10000"]
    if (b1 != "") printf "%-44s %12s %12s\n", "Oculon NX_RecoVectors, 1 thread", show(b1), "1 x"
    if (b2 != "") printf "%-44s %12s %12s\n", "Oculon NX_RecoVectors, 2 threads", show(b2), ""
    if (fb != "" && b1 != "") printf "%-44s %12s %10.0f x faster\n", "FAISS IndexFlat L1, one batch, 1 thread", show(fb), fb / b1
    if (b1 != "") printf "%-44s %12s %10.0f x faster\n", "10000 NX_RecoVector calls", show(median["BM_RecoVector10000Singly"]), median["BM_RecoVector10000Singly"] / b1
    if (rounds > 0) {
      # Median of the paired rounds ratios (insertion sort of a handful).
      for (i = 2; i <= rounds; ++i)
        for (j = i; j > 1 && ratio[j - 1] > ratio[j]; --j) { t = ratio[j]; ratio[j] = ratio[j - 1]; ratio[j - 1] = t }
      m = ratio[int((rounds + 1) / 2)]
      list = ""; for (i = 1; i <= rounds; ++i) list = list sprintf(" %.0f", ratio[i])
      printf "%-44s %12s %10.0f x faster%s\n", "FAISS / Oculon, " rounds " paired rounds", "median", m, (m >= 100 ? "" : "  (target 100 x: MISSED)")
      printf "%-44s %s\n", "  round ratios, sorted", list
    }
    printf "\n%-44s %12s %12s\n", "NX_RecoVector by committed neurons", "median", "per neuron"
    split("1 16 128 512 1024 2048", counts, " ")
    for (i = 1; i <= 6; ++i) {
      v = median["BM_RecoVector/" counts[i]]
      printf "%-44s %12s %9.2f ns\n", counts[i] " neurons", show(v), v / counts[i]
    }
  }' "$results"

# Real stores, chains of chips, engines and lower bounds, with the libraries
# of releases 1.0 and 1.1 as peers (each built once into
# build-bench/baseline-REV): the same program runs with either library, and
# the rounds alternate so that both see the same drift of this machine's
# speed.
build_baseline() {
  local rev=$1 into="$build/baseline-$1"
  if [[ ! -f "$into/lib/liboculon.so.1" ]]; then
    rm -rf "$into" && mkdir -p "$into/src"
    git -C "$root" archive "$rev" | tar -x -C "$into/src"
    cmake -S "$into/src" -B "$into" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOCULON_TESTS=OFF \
      -DOCULON_BENCH=OFF -DOCULON_APP=OFF -DOCULON_PYTHON=OFF >/dev/null
    cmake --build "$into" --target oculon >/dev/null
  fi
  echo "$into"
}
baseline_rev=$(git -C "$root" rev-parse -q --verify 'v1.0.0^{commit}' || echo 9ef17e1)
baseline=$(build_baseline "$baseline_rev")
# And release 1.1, the last one, which has chains of chips.
last_rev=$(git -C "$root" rev-parse -q --verify 'v1.1.0^{commit}' || echo c20e5e3)
last_baseline=$(build_baseline "$last_rev")

# The matrix: stores x calls x modes x threads, each row this library's
# time against the others' in the same process.
cmake --build "$build" --target release_matrix | grep -E "error|FAILED" >&2 || true
matrix=$(mktemp)
for threads in 1 2; do
  "$build/bin/release_matrix" --library now="$build/lib/liboculon.so.1" \
    --library "1.0=$baseline/lib/liboculon.so.1" --library "1.1=$last_baseline/lib/liboculon.so.1" \
    --threads "$threads" --rounds "${MATRIX_ROUNDS:-9}" >"$matrix.$threads"
done
echo
echo "this library against releases 1.0 and 1.1, medians of ${MATRIX_ROUNDS:-9} alternating rounds"
# One header, then the rows of both thread counts, each marked where it is
# slower than 0.95 x either release (1.0 has no chains of chips: "-").
head -n 1 "$matrix.1"
cat "$matrix.1" "$matrix.2" | grep -v -E "^store |slower than"
echo "$(cat "$matrix.1" "$matrix.2" | grep -c MISSED) rows below 0.95 x the library they are compared with"
rm -f "$matrix" "$matrix.1" "$matrix.2"
cmake --build "$build" --target pruning_bench | grep -E "error|FAILED" >&2 || true
stores=$(mktemp)
trap 'rm -f "$results" "$pairs" "$stores"' EXIT
compare='^BM_(RecoVector/2048|RecoVectorNearestNeighbour|RecoVectorMaxNorm|RegisterBroadcast|RecoVectors10000/1|RecoRegion800x600/1|FashionOneChip|RoadScanOfItsRegionStore)'
for round in 1 2 3; do
  "$build/bin/oculon_bench" --benchmark_filter="$compare" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median' | sed 's/^/now,/' >>"$stores"
  LD_LIBRARY_PATH="$baseline/lib" "$build/bin/oculon_bench" --benchmark_filter="$compare" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median' | sed 's/^/before,/' >>"$stores"
done
"$build/bin/pruning_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | grep '_median' | sed 's/^/stores,/' >>"$stores"
OMP_NUM_THREADS=1 "$build/bin/peer_bench" --benchmark_filter='^BM_FaissFashion' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median' | sed 's/^/peer,/' >>"$stores"

awk -F, '
  function ns(t, unit) { return unit == "us" ? t * 1e3 : unit == "ms" ? t * 1e6 : unit == "s" ? t * 1e9 : t }
  function show(v) { return v == "" ? "-" : v >= 1e6 ? sprintf("%.2f ms", v / 1e6) : v >= 1e3 ? sprintf("%.2f us", v / 1e3) : sprintf("%.0f ns", v) }
  function share(v) { return v == "" ? "" : sprintf("%.1f %%", 100 * v) }
  {
    name = $2; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/iterations:[0-9]+/, "", name); sub(/\/real_time/, "", name)
    v = ns($4, $6)
    if ($1 == "now" || $1 == "before") { sum[$1, name] += v; n[$1, name]++; next }
    t[name] = v
    # The label says "compared SHARE of N neurons".
    if ($9 ~ /compared/) { label = $9; gsub(/"/, "", label); split(label, word, " "); compared[name] = word[2] }
  }
  function at(side, name) { return n[side, name] ? sum[side, name] / n[side, name] : "" }
  function versus(label, name, target,   b, a, r) {
    b = at("before", name); a = at("now", name)
    r = (a != "" && b != "") ? b / a : ""
    printf "%-46s %11s %11s %8s  %s\n", label, show(b), show(a), r == "" ? "-" : sprintf("%.2f x", r),
           r == "" ? "not measured" : target == "" ? "" : (r >= target ? "met" : "MISSED") sprintf(" (target %.2f x)", target)
  }
  function pair(label, pruned, plain, target,   a, b, r) {
    a = t[pruned]; b = t[plain]; r = (a != "" && b != "") ? a / b : ""
    printf "%-46s %11s %11s %8s  %s\n", label, show(a), show(b), r == "" ? "-" : sprintf("%.2f", r),
           r == "" ? "not measured" : (r <= target ? "met" : "MISSED") sprintf(" (target %.2f)", target)
  }
  END {
    printf "\n%-46s %11s %11s %8s\n", "same program, library before and now", "before", "now", "speed-up"
    versus("NX_RecoVector, random store, sum norm", "BM_RecoVector/2048", 0.95)
    versus("NX_RecoVector, random store, nearest neighbour", "BM_RecoVectorNearestNeighbour", 0.95)
    versus("NX_RecoVector, random store, largest difference", "BM_RecoVectorMaxNorm", 0.95)
    versus("256 register writes, random store", "BM_RegisterBroadcast", 0.95)
    versus("NX_RecoVectors 10000, random store, 1 thread", "BM_RecoVectors10000/1", 0.95)
    versus("VX_RecoRegion 800 x 600, random store", "BM_RecoRegion800x600/1", 0.95)
    versus("NX_RecoVector, Fashion-MNIST 2048, nearest", "BM_FashionOneChip/rbf:0", 1 / 0.34)
    versus("NX_RecoVector, Fashion-MNIST chip, radial basis", "BM_FashionOneChip/rbf:1", 1 / 0.34)
    versus("road scan against its region store, 1 thread", "BM_RoadScanOfItsRegionStore", 3)

    printf "\n%-46s %11s %11s %8s\n", "with bounds against without, same run", "bounds", "plain", "ratio"
    pair("Fashion-MNIST, one chip, nearest neighbour", "BM_FashionOneChip/rbf:0/plain:0", "BM_FashionOneChip/rbf:0/plain:1", 1 / 3)
    pair("Fashion-MNIST, one chip, radial basis", "BM_FashionOneChip/rbf:1/plain:0", "BM_FashionOneChip/rbf:1/plain:1", 1 / 3)
    pair("Fashion-MNIST, 30 chips, nearest neighbour", "BM_FashionCascade30/rbf:0/plain:0", "BM_FashionCascade30/rbf:0/plain:1", 1)
    pair("Fashion-MNIST, 30 chips, radial basis", "BM_FashionCascade30/rbf:1/plain:0", "BM_FashionCascade30/rbf:1/plain:1", 1)
    pair("road scan against its region store", "BM_DemoRoadScan/plain:0", "BM_DemoRoadScan/plain:1", 1)
    c = t["BM_FashionCascade30/rbf:0/plain:0"]; f = t["BM_FaissFashion/60000"]
    printf "%-46s %11s %11s %8s  %s\n", "30 chips, NX_RecoVector median", show(c), "", "", c == "" ? "not measured" : (c <= 250e3 ? "met" : "MISSED") " (target 250 us)"
    if (c != "" && f != "")
      printf "%-46s %11s %11s %8s  %s\n", "FAISS IndexFlat L1, 60000 views, 1 thread", show(f), "", sprintf("%.0f x", f / c), (f / c >= 50 ? "met" : "MISSED") " (target 50 x)"
    printf "\n%-46s %11s\n", "share of neurons compared in full", "share"
    split("BM_FashionOneChip/rbf:0/plain:0 BM_FashionOneChip/rbf:1/plain:0 BM_FashionCascade30/rbf:0/plain:0 BM_FashionCascade30/rbf:1/plain:0 BM_FashionCascade30Batch/rbf:0/plain:0 BM_DemoRoadScan/plain:0", shared, " ")
    for (i = 1; i <= 6; ++i) if (shared[i] in compared) printf "%-46s %11s\n", shared[i], share(compared[shared[i]])
    b1 = t["BM_FashionCascade30Batch/rbf:0/plain:0"]
    if (b1 != "") printf "%-46s %11s %11s\n", "30 chips, NX_RecoVectors 10000, per vector", show(b1 / 10000), "(single: " show(c) ")"
    one = t["BM_BatchesOnOneThread"]; two = t["BM_BatchesOnTwoThreadsTwoEngines"]
    if (one != "" && two != "")
      printf "%-46s %11s %11s %8s  %s\n", "two engines on two threads against one thread", show(two), show(one), sprintf("%.2f x", one / two), (one / two >= 1.8 ? "met" : "MISSED") " (target 1.8 x)"
  }' "$stores"

# Calls from Python against the same C calls, measured moments apart; then
# Fashion-MNIST: the cascade, the Dask recipe and the sharded store against
# their targets (bench/fashion_mnist_bench.py).
echo
PYTHONPATH="$build/python" /usr/bin/python3 "$root/bench/python_bench.py" "$build/bin/oculon_bench"
