#!/usr/bin/env python3
"""What calls from Python cost over the C calls, on the data of the C
benchmarks (the same generator and seeds as bench/shared_data.h):

    python_bench.py OCULON_BENCH_BINARY

Then the store transfers (import_neurons and export_neurons of 1, 512 and
2048 neurons, held to a cost linear in the neurons moved), and the
estimator's predict of one row with 2048 neurons beside scikit-learn's
1-nearest-neighbour predict of one row on the same data, timed in
alternate rounds: the estimator is held to scikit-learn's time.  The
estimator predicts in the engine its fit made, with nothing loaded.

Last, bench/fashion_mnist_bench.py: a real data set held whole in a
cascade of chips, against scikit-learn in the same run; the README's Dask
recipe against one process; and a sharded store of 120000 exemplars in one
process and resident on two Dask workers, against scikit-learn (a quarter
of an hour, most of it scikit-learn's).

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
import threading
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


def estimator_rows(prototypes, categories):
    """The estimator's predict of one row against scikit-learn's, in alternate rounds."""
    import warnings
    from sklearn.neighbors import KNeighborsClassifier
    from oculon.sklearn import RBFNetworkClassifier

    X, y = prototypes.astype(np.float64), categories
    ours = RBFNetworkClassifier(strategy="store", scale="none", mode="nearest").fit(X, y)
    theirs = KNeighborsClassifier(n_neighbors=1, metric="manhattan").fit(X, y)
    row = mt19937_bytes(7, 256).reshape(1, 256).astype(np.float64)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert ours.predict(row)[0] == theirs.predict(row)[0]
        rounds = max(ROUNDS, 21)
        our_times, their_times = [], []
        for _ in range(rounds):
            our_times.append(timed(lambda: ours.predict(row), 10))
            their_times.append(timed(lambda: theirs.predict(row), 10))
    median = lambda times: tuple(statistics.median(t[i] for t in times) for i in (0, 1))
    sklearn_time = median(their_times)
    return [("RBFNetworkClassifier.predict, 1 row, 2048 neurons", median(our_times), sklearn_time,
             None),
            ("  KNeighborsClassifier(1, manhattan).predict, 1 row", sklearn_time, sklearn_time,
             None)]


def two_engines_rows(views):
    """Two Engines on two Python threads, each recognising the 10000 views
    against its own copy of the store with the library's batch held to one
    thread, against one thread recognising both batches one after the
    other: held to 1.8 times as fast."""
    prototypes = mt19937_bytes(42, 2048 * 256).reshape(2048, 256)
    categories = (1 + np.arange(2048) % 100).astype(np.uint16)
    engines = [oculon.Engine() for _ in range(2)]
    for engine in engines:
        engine.import_neurons(prototypes, categories, np.full(2048, 0x4000, np.uint16),
                              np.ones(2048, np.uint16))
    os.environ["OCULON_THREADS"] = "1"

    def one_thread():
        for engine in engines:
            engine.recognise_vectors(views)

    def two_threads():
        threads = [threading.Thread(target=engine.recognise_vectors, args=(views,))
                   for engine in engines]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    alone, together = alternating_medians(one_thread, two_threads)
    return [("two Engines on two threads, 2 x 10000 views", together,
             (alone[0] / 1.8, alone[1] * 1.1), None),
            ("  one thread, the two batches one after the other", alone, alone, None)]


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
    rows += two_engines_rows(views)
    os.environ.pop("OCULON_THREADS")

    prototypes = mt19937_bytes(42, 2048 * 256).reshape(2048, 256)
    categories = (1 + np.arange(2048) % 100).astype(np.uint16)
    for count in (1, 512, 2048):
        # Linear in the neurons moved: 1 ms for the whole store (the library
        # writes it in 0.5 ms), and 0.1 ms a call, which covers forgetting
        # the store of 1 MB that an import starts with.
        target = 1e6 * count / 2048 + 100e3
        rows.append(("import_neurons, %d neuron%s" % (count, "s"[:count - 1]),
                     medians(lambda: engine.import_neurons(prototypes[:count], categories[:count]),
                             20),
                     (target, target), None))
        rows.append(("export_neurons, %d neuron%s" % (count, "s"[:count - 1]),
                     medians(engine.export_neurons, 20), (target, target), None))

    rows += estimator_rows(prototypes, categories)

    print("%-52s %21s %21s %21s" % ("Python figure (median)", "Python real / cpu", "target real / cpu",
                                     "C real / cpu"))
    for label, value, target, c_value in rows:
        pair = lambda v: "%s / %s" % (show(v[0]), show(v[1])) if v else "-"
        verdict = "/".join("met" if v <= t else "MISSED" for v, t in zip(value, target))
        print("%-52s %21s %21s %21s  %s" % (label, pair(value), pair(target), pair(c_value), verdict))

    print()
    sys.stdout.flush()
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import fashion_mnist_bench
    fashion_mnist_bench.main()


if __name__ == "__main__":
    main()
