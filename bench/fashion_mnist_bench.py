#!/usr/bin/env python3
"""The estimator on a real data set held whole, beside scikit-learn in the
same run: Fashion-MNIST (Debian's dataset-fashion-mnist) reduced to 16 x 16
block averages as testing/real_data.h reduces them.

    PYTHONPATH=build/python python3 bench/fashion_mnist_bench.py

1. All 60000 training views stored in a cascade (strategy "store", scale
   "none", mode "nearest") against KNeighborsClassifier(n_neighbors=1,
   metric="manhattan") on all 10000 test views: both sides' time and time
   per view, the accuracy, and every disagreement checked against the
   exact ties between labels (a disagreement that is no tie is a fault).
   The network runs once with every processor (the library splits a batch
   over them) and once on one thread, as scikit-learn does.
2. One test view at a time on the same store: the engine's single-vector
   recognition and both estimators' predict of one row.
3. The supervised strategy on all 60000: the passes, neurons and chips it
   reaches, the time it took, and the accuracy in "nearest" and "rbf"
   modes (views no neuron holds count as errors).

scikit-learn's side takes minutes (about 30 ms a test view here).
"""

import os
import statistics
import sys
import time
import warnings

import numpy as np
from scipy.spatial.distance import cdist
from sklearn.exceptions import ConvergenceWarning
from sklearn.neighbors import KNeighborsClassifier

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python", "tests"))

import fashion_mnist  # noqa: E402
import oculon  # noqa: E402
from oculon.sklearn import RBFNetworkClassifier  # noqa: E402


def show(seconds):
    if seconds >= 1:
        return "%.2f s" % seconds
    if seconds >= 1e-3:
        return "%.2f ms" % (seconds * 1e3)
    return "%.1f us" % (seconds * 1e6)


def timed(call):
    start = time.perf_counter()
    result = call()
    return result, time.perf_counter() - start


def row(label, seconds, views=None, note=""):
    per_view = show(seconds / views) if views else ""
    print("%-58s %10s %12s  %s" % (label, show(seconds), per_view, note))


def tied(train, labels, views):
    """Whether each view's nearest training views are equally near and differ in label."""
    distances = cdist(views.astype(np.float64), train.astype(np.float64), "cityblock")
    nearest = distances == distances.min(axis=1, keepdims=True)
    return np.array([len(set(labels[r])) > 1 for r in nearest], bool)


def with_threads(count, call):
    """`call` with the library's batches held to `count` threads (None: every processor)."""
    before = os.environ.get("OCULON_THREADS")
    if count is None:
        os.environ.pop("OCULON_THREADS", None)
    else:
        os.environ["OCULON_THREADS"] = str(count)
    try:
        return call()
    finally:
        if before is None:
            os.environ.pop("OCULON_THREADS", None)
        else:
            os.environ["OCULON_THREADS"] = before


def store_against_nearest_neighbour(data):
    print("\n1. All 60000 training views stored, 10000 test views, 1-nearest-neighbour (Manhattan)")
    print("%-58s %10s %12s" % ("", "time", "per view"))
    network, seconds = timed(lambda: RBFNetworkClassifier(strategy="store", scale="none",
                                                          mode="nearest").fit(data.train,
                                                                              data.train_labels))
    row("RBFNetworkClassifier.fit, %d chips" % network.chips_, seconds)
    ours, seconds = timed(lambda: with_threads(None, lambda: network.predict(data.test)))
    row("RBFNetworkClassifier.predict, every processor", seconds, len(data.test))
    single, seconds = timed(lambda: with_threads(1, lambda: network.predict(data.test)))
    row("RBFNetworkClassifier.predict, one thread", seconds, len(data.test))
    assert np.array_equal(single, ours)
    peer, seconds = timed(lambda: KNeighborsClassifier(n_neighbors=1, metric="manhattan")
                          .fit(data.train, data.train_labels))
    row("KNeighborsClassifier(1, manhattan).fit", seconds)
    theirs, seconds = timed(lambda: peer.predict(data.test))
    row("KNeighborsClassifier(1, manhattan).predict, one thread", seconds, len(data.test))
    disagree = np.flatnonzero(ours != theirs)
    ties = tied(data.train, data.train_labels, data.test[disagree]) if len(disagree) else []
    faults = len(disagree) - int(np.sum(ties))
    print("accuracy: network %.4f, KNeighborsClassifier %.4f; %d disagreements, %d of them "
          "between labels tied at the nearest distance%s"
          % ((ours == data.test_labels).mean(), (theirs == data.test_labels).mean(), len(disagree),
             len(disagree) - faults, "" if faults == 0 else " (FAULT: the rest are no ties)"))
    return network, peer


def one_view_at_a_time(data, network, peer):
    print("\n2. One test view at a time, the same store (median of the views' times)")
    engine = oculon.Engine(chips=network.chips_)
    engine.import_neurons(network.components_, network.categories_, network.fields_,
                          network.contexts_)
    engine.nearest_neighbour = True
    views = data.test[:2000]
    times = []
    for view in views:
        start = time.perf_counter()
        engine.recognise(view)
        times.append(time.perf_counter() - start)
    row("Engine.recognise, %d views" % len(views), statistics.median(times))
    for label, model, count in (("RBFNetworkClassifier.predict of one row", network, 500),
                                ("KNeighborsClassifier.predict of one row", peer, 50)):
        times = []
        for view in data.test[:count]:
            start = time.perf_counter()
            model.predict(view.reshape(1, -1))
            times.append(time.perf_counter() - start)
        row("%s, %d rows" % (label, count), statistics.median(times))


def supervised(data):
    print("\n3. The supervised strategy on all 60000 training views (default fields)")
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always", ConvergenceWarning)
        model, seconds = timed(lambda: RBFNetworkClassifier(strategy="supervised", scale="none")
                               .fit(data.train, data.train_labels))
    learnt = model.learning_
    row("RBFNetworkClassifier.fit", seconds)
    print("%d neurons on %d chips (learnt in a chain of %d neurons), %d passes, %d degenerate, "
          "%d training views unknown, %d wrong%s"
          % (len(model.categories_), model.chips_, learnt.capacity, learnt.passes,
             learnt.degenerate, len(learnt.unknown), len(learnt.wrong),
             "".join("; warned: %s" % w.message for w in warned)))
    nearest, seconds = timed(lambda: model.predict(data.test))
    row("predict, nearest mode", seconds, len(data.test))
    model.set_params(mode="rbf", unknown_label=-1)
    radial, seconds = timed(lambda: model.predict(data.test))
    row("predict, rbf mode", seconds, len(data.test))
    print("accuracy: nearest %.4f, rbf %.4f (%d test views unknown)"
          % ((nearest == data.test_labels).mean(), (radial == data.test_labels).mean(),
             int((radial == -1).sum())))


def main():
    data, seconds = timed(fashion_mnist.load)
    if data is None:
        print("Fashion-MNIST: not measured (dataset-fashion-mnist is not installed)")
        return
    print("Fashion-MNIST block averages: %d training and %d test views, loaded in %s"
          % (len(data.train), len(data.test), show(seconds)))
    network, peer = store_against_nearest_neighbour(data)
    one_view_at_a_time(data, network, peer)
    supervised(data)


if __name__ == "__main__":
    main()
