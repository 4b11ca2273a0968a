#!/usr/bin/env python3
"""What calls from Python cost over the C calls, on the data of the C
benchmarks (the same generator and seeds as bench/shared_data.h):

    python_bench.py OCULON_BENCH_BINARY

runs the C figures with the Google Benchmark binary and the Python figures
here, moments apart, and prints each median against its target.
"""

import csv
import io
import os
import statistics
import subprocess
import sys
import time

import numpy as np

import oculon

ROUNDS = int(os.environ.get("REPETITIONS", "9"))


def mt19937_bytes(seed, count):
    """The low bytes of std::mt19937(seed)'s first `count` outputs."""
    generator = np.random.MT19937()
    generator._legacy_seeding(seed)
    return (generator.random_raw(count) & 0xFF).astype(np.uint16)


def fill_store():
    prototypes = mt19937_bytes(42, 2048 * 256).reshape(2048, 256)
    oculon.engine.init()
    oculon.engine.import_neurons(prototypes, (1 + np.arange(2048) % 100).astype(np.uint16),
                                 np.full(2048, 0x4000, np.uint16), np.ones(2048, np.uint16))


def median_seconds(call, calls_per_round):
    """Median over ROUNDS rounds of the time per call."""
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        for _ in range(calls_per_round):
            call()
        times.append((time.perf_counter() - start) / calls_per_round)
    return statistics.median(times)


def c_medians(binary):
    """Nanoseconds per iteration of the C benchmarks that Python is held to."""
    run = subprocess.run(
        [binary, "--benchmark_filter=^BM_RecoVector/2048$|^BM_RecoVectors10000/",
         "--benchmark_repetitions=%d" % ROUNDS, "--benchmark_report_aggregates_only=true",
         "--benchmark_format=csv"], check=True, capture_output=True, text=True).stdout
    units = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    medians = {}
    for row in csv.DictReader(io.StringIO(run[run.index("name,"):])):
        if row["name"].endswith("_median"):
            name = row["name"][:-len("_median")].replace("/real_time", "")
            medians[name] = float(row["real_time"]) * units[row["time_unit"]]
    return medians


def show(ns):
    return "%.2f ms" % (ns / 1e6) if ns >= 1e6 else "%.2f us" % (ns / 1e3) if ns >= 1e3 else "%.0f ns" % ns


def main():
    c = c_medians(sys.argv[1])
    fill_store()
    engine = oculon.engine
    query = mt19937_bytes(7, 256)
    recognise = engine.recognise
    rows = []
    one = median_seconds(lambda: recognise(query), 2000) * 1e9
    c_one = c["BM_RecoVector/2048"]
    rows.append(("recognise one vector (C %s)" % show(c_one), one, 1.5 * c_one + 1000))

    views = mt19937_bytes(5, 10000 * 256).reshape(10000, 256)
    records = np.zeros((10000, 284), np.uint16)
    records[:, :256] = views
    for threads in (1, 2):
        os.environ["OCULON_THREADS"] = str(threads)
        c_batch = c["BM_RecoVectors10000/%d" % threads]
        batch = median_seconds(lambda: engine.recognise_vectors(views), 1) * 1e9
        rows.append(("recognise_vectors 10000, %d thread%s (C %s)"
                     % (threads, "s"[:threads - 1], show(c_batch)), batch, 1.1 * c_batch))
        in_place = median_seconds(lambda: engine.recognise_records(records), 1) * 1e9
        rows.append(("  recognise_records in place, %d thread%s" % (threads, "s"[:threads - 1]),
                     in_place, 1.1 * c_batch))
    os.environ.pop("OCULON_THREADS")

    neurons = engine.export_neurons()
    rows.append(("export_neurons, 2048 neurons", median_seconds(engine.export_neurons, 5) * 1e9, 2e6))
    rows.append(("import_neurons, 2048 neurons",
                 median_seconds(lambda: engine.import_neurons(neurons), 5) * 1e9, 2e6))

    print("%-52s %12s %12s" % ("Python figure (median)", "median", "target"))
    for label, value, target in rows:
        print("%-52s %12s %12s  %s" % (label, show(value), show(target),
                                        "met" if value <= target else "MISSED"))


if __name__ == "__main__":
    main()
