#!/usr/bin/env python3
"""What calls from Python cost over the C calls, on the data of the C
benchmarks (the same generator and seeds as bench/shared_data.h):

    python_bench.py OCULON_BENCH_BINARY

runs the C figures with the Google Benchmark binary and the Python figures
here, moments apart, and prints each median against its target, in real
time and in processor time (the time this process was given, which tells
more on a busy machine).  The batches are also held to the C batch call
made from this process in alternate rounds with the Python call, so that
both meet the same moments of the machine.
"""

import ctypes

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


def timed(call, calls):
    """Real and processor nanoseconds per call over `calls` calls."""
    wall, cpu = time.perf_counter(), time.process_time()
    for _ in range(calls):
        call()
    return ((time.perf_counter() - wall) / calls * 1e9, (time.process_time() - cpu) / calls * 1e9)


def medians(call, calls_per_round):
    """Median real and processor time per call over ROUNDS rounds."""
    rounds = [timed(call, calls_per_round) for _ in range(ROUNDS)]
    return tuple(statistics.median(r[i] for r in rounds) for i in (0, 1))


def alternating_medians(c_call, python_call):
    """Medians of the C call and of the Python call timed in alternate rounds."""
    c_rounds, python_rounds = [], []
    for _ in range(ROUNDS):
        c_rounds.append(timed(c_call, 1))
        python_rounds.append(timed(python_call, 1))
    return tuple(tuple(statistics.median(r[i] for r in rounds) for i in (0, 1))
                 for rounds in (c_rounds, python_rounds))


def c_medians(binary):
    """Nanoseconds per iteration of the C benchmarks that Python is held to."""
    run = subprocess.run(
        [binary, "--benchmark_filter=^BM_RecoVector/2048$|^BM_RecoVectors10000/",
         "--benchmark_repetitions=%d" % ROUNDS, "--benchmark_report_aggregates_only=true",
         "--benchmark_format=csv"], check=True, capture_output=True, text=True).stdout
    units = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    found = {}
    for row in csv.DictReader(io.StringIO(run[run.index("name,"):])):
        if row["name"].endswith("_median"):
            name = row["name"][:-len("_median")].replace("/real_time", "")
            found[name] = (float(row["real_time"]) * units[row["time_unit"]],
                         float(row["cpu_time"]) * units[row["time_unit"]])
    return found


def show(ns):
    return "%.2f ms" % (ns / 1e6) if ns >= 1e6 else "%.2f us" % (ns / 1e3) if ns >= 1e3 else "%.0f ns" % ns


def main():
    c = c_medians(sys.argv[1])
    fill_store()
    engine = oculon.engine
    query = mt19937_bytes(7, 256)
    recognise = engine.recognise
    rows = []
    c_one = c["BM_RecoVector/2048"]
    rows.append(("recognise one vector", medians(lambda: recognise(query), 2000),
                 tuple(1.5 * t + 1000 for t in c_one), c_one))

    views = mt19937_bytes(5, 10000 * 256).reshape(10000, 256)
    records = np.zeros((10000, 284), np.uint16)
    records[:, :256] = views
    library = ctypes.CDLL(os.path.join(os.path.dirname(oculon._oculon.__file__), "..", "..", "lib",
                                       "liboculon.so.1"))
    library.NX_RecoVectors.argtypes = [ctypes.c_void_p, ctypes.c_uint16, ctypes.c_void_p]
    summary = np.zeros(1538, np.uint8)
    summary[1536] = 5
    c_batch = lambda: library.NX_RecoVectors(records.ctypes.data, 10000, summary.ctypes.data)
    for threads in (1, 2):
        os.environ["OCULON_THREADS"] = str(threads)
        label = "%d thread%s" % (threads, "s"[:threads - 1])
        benchmark = c["BM_RecoVectors10000/%d" % threads]
        c_here, python = alternating_medians(c_batch, lambda: engine.recognise_vectors(views))
        rows.append(("recognise_vectors 10000, " + label, python, tuple(1.1 * t for t in benchmark),
                     benchmark))
        rows.append(("  the same, against the C call in alternate rounds", python,
                     tuple(1.1 * t for t in c_here), c_here))
        rows.append(("  recognise_records in place, " + label,
                     medians(lambda: engine.recognise_records(records), 1),
                     tuple(1.1 * t for t in benchmark), benchmark))
    os.environ.pop("OCULON_THREADS")

    neurons = engine.export_neurons()
    rows.append(("export_neurons, 2048 neurons", medians(engine.export_neurons, 5), (2e6, 2e6), None))
    rows.append(("import_neurons, 2048 neurons",
                 medians(lambda: engine.import_neurons(neurons), 5), (2e6, 2e6), None))

    print("%-52s %21s %21s %21s" % ("Python figure (median)", "Python real / cpu", "target real / cpu",
                                     "C real / cpu"))
    for label, value, target, c_value in rows:
        pair = lambda v: "%s / %s" % (show(v[0]), show(v[1])) if v else "-"
        verdict = "/".join("met" if v <= t else "MISSED" for v, t in zip(value, target))
        print("%-52s %21s %21s %21s  %s" % (label, pair(value), pair(target), pair(c_value), verdict))


if __name__ == "__main__":
    main()
