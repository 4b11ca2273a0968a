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
4. The README's Dask recipe on the stored 60000 (the estimator shared with
   a LocalCluster of two worker processes by oculon.cluster.SharedEstimator,
   predicting a Dask array of the test views in chunks of 100) beside one
   process on one and on two threads: the first call on fresh workers and
   the warm ones, against the targets (warm at most 1.5 times one process,
   the first at most 3 s more); the estimator handed to every task instead
   (map_blocks(model.predict)); and the bytes that travel.
5. A sharded store of 120000 exemplars (the 60000 training views and the
   same pictures shifted right by one pixel) in one process and resident on
   the two workers, against KNeighborsClassifier(1, manhattan, brute) on
   all 10000 test views: the disagreements outside exact ties (none
   expected), the time per view against the target (50 times faster), and
   the bytes the workers receive after the shards are placed (none).

6. The scikit-learn citizen: the Pipeline from the raw 28 x 28 views
   (BlockAverages, then the store) against the README's 0.8466;
   kneighbors(k=5) on the 60000-view store against NearestNeighbors
   (manhattan, brute) -- exact distances, indices except ties, time per
   view against the target (50 times faster); voting with k = 5 against
   KNeighborsClassifier(5, manhattan) except ties; predict_proba's log
   loss, and CalibratedClassifierCV on top; partial_fit in ten chunks for
   as many passes as fit makes, against fit (radial-basis and nearest
   modes, within 0.02).  scikit-learn's side on the first 1000 test views.

scikit-learn's side takes minutes (about 30 ms a test view here, twice
that on the 120000).

    fashion_mnist_bench.py [SECTION ...]    # the sections to run (all by default)
"""

import os
import pickle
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


def show_bytes(count):
    return "%.1f MB" % (count / 1e6) if count >= 1e6 else "%.1f kB" % (count / 1e3)


def target_row(label, value, target, verdict_ok, note=""):
    print("%-58s %10s %12s  %s%s" % (label, value, target, "met" if verdict_ok else "MISSED", note))


def local_cluster():
    """The README's cluster: a worker process a processor, each recognising on one thread."""
    from dask.distributed import Client, LocalCluster
    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                           env={"OCULON_THREADS": "1"})
    return cluster, Client(cluster)


def worker_counts(client):
    return {w: (i.received, i.received_bytes, i.builds) for w, i in client.run(oculon.engine_cache_info).items()}


def cluster_quiet(client):
    """Whether the workers have settled after starting (their first
    seconds import numpy and the package)."""
    client.run(lambda: None)
    time.sleep(1)


def dask_recipe(data, rounds=5):
    print("\n4. The README's Dask recipe: 60000 stored, 10000 test views, chunks of 100, "
          "LocalCluster of 2 worker processes")
    import dask.array as da
    from oculon.cluster import SharedEstimator

    model = RBFNetworkClassifier(strategy="store", scale="none", mode="nearest").fit(data.train,
                                                                                    data.train_labels)
    one_thread = [timed(lambda: with_threads(1, lambda: model.predict(data.test)))[1] for _ in range(rounds)]
    two_threads = [timed(lambda: with_threads(None, lambda: model.predict(data.test)))[1] for _ in range(rounds)]
    pickled = len(pickle.dumps(model))
    block = data.test[:100]
    cluster, client = local_cluster()
    with cluster, client:
        cluster_quiet(client)
        blocks = da.from_array(data.test, chunks=(100, data.test.shape[1]))

        def recipe(shared):
            return shared.predict(blocks).compute()

        start = time.perf_counter()
        shared = SharedEstimator(client, model)
        first_labels = recipe(shared)
        first = time.perf_counter() - start
        assert np.array_equal(first_labels, model.predict(data.test))
        warm, alongside = [], []
        for _ in range(rounds):
            warm.append(timed(lambda: recipe(shared))[1])
            alongside.append(timed(lambda: model.predict(data.test))[1])
        # The same with blocks of 2500 views: four tasks.
        large = da.from_array(data.test, chunks=(2500, data.test.shape[1]))
        warm_large = statistics.median(timed(lambda: shared.predict(large).compute())[1] for _ in range(rounds))
        counts = worker_counts(client)
        shared.close()
        # The estimator in every task: each task ships its pickle.
        naive = blocks.map_blocks(model.predict, dtype=model.classes_.dtype, drop_axis=1)
        naive_first = timed(naive.compute)[1]
        naive_labels, naive_warm = timed(naive.compute)
        assert np.array_equal(naive_labels, first_labels)
        naive_counts = worker_counts(client)
    one, two, here = (statistics.median(t) for t in (one_thread, two_threads, alongside))
    warm_median = statistics.median(warm)
    print("%-58s %10s %12s" % ("", "time", "per view"))
    row("one process, one thread (predict)", one, len(data.test))
    row("one process, two threads (predict)", two, len(data.test))
    row("two workers, SharedEstimator, first call (fresh workers)", first, len(data.test))
    row("two workers, SharedEstimator, warm (median of %d)" % rounds, warm_median, len(data.test))
    row("two workers, SharedEstimator, warm, chunks of 2500", warm_large, len(data.test))
    row("two workers, estimator in every task, first call", naive_first, len(data.test))
    row("two workers, estimator in every task, warm", naive_warm, len(data.test))
    print("%-58s %10s %12s" % ("", "value", "target"))
    # The recipe against the one process measured in alternate rounds with it.
    target_row("warm recipe / one process (two threads, alternate rounds)", "%.2f x" % (warm_median / here),
               "1.5 x", warm_median <= 1.5 * here)
    target_row("warm recipe / one process, one thread", "%.2f x" % (warm_median / one), "1.5 x",
               warm_median <= 1.5 * one)
    target_row("first call - one process (two threads)", "%.2f s" % (first - here), "3 s", first - here <= 3)
    print("what travels: the estimator pickled %s, once to each worker with the recipe (a task then "
          "carries %s of it), with every one of the %d tasks otherwise; a block of 100 test views %s in, "
          "100 labels %s out"
          % (show_bytes(pickled), show_bytes(len(pickle.dumps(shared))), len(data.test) // 100,
             show_bytes(block.nbytes), show_bytes(model.predict(block).nbytes)))
    print("workers' engine caches (networks received, bytes, engines made): after the recipe %s; after the "
          "estimator in every task %s" % (sorted(counts.values()), sorted(naive_counts.values())))


def shifted_views():
    """The training pictures shifted right by one pixel, as block averages."""
    pictures = fashion_mnist.read_idx(os.path.join(fashion_mnist.FOLDER, "train-images-idx3-ubyte.gz"))
    shifted = np.zeros_like(pictures)
    shifted[:, :, 1:] = pictures[:, :, :-1]
    return fashion_mnist.block_averages(shifted)


def sharded_store(data, rounds=3):
    print("\n5. A sharded store of 120000 exemplars (the training views and the same shifted by one "
          "pixel), 10000 test views, nearest neighbour")
    from oculon.cluster import ClusterShards

    train = np.concatenate([data.train, shifted_views()])
    labels = np.concatenate([data.train_labels, data.train_labels])
    model, seconds = timed(lambda: RBFNetworkClassifier(strategy="store", scale="none", mode="nearest")
                           .fit(train, labels))
    print("%-58s %10s %12s" % ("", "time", "per view"))
    row("RBFNetworkClassifier.fit, %d shards of %d chips in all" % (model.shards_, model.chips_), seconds)
    ours, first = timed(lambda: model.predict(data.test))
    row("predict, one process, two threads, first (engines made)", first)
    two = statistics.median(timed(lambda: with_threads(None, lambda: model.predict(data.test)))[1]
                            for _ in range(rounds))
    one = statistics.median(timed(lambda: with_threads(1, lambda: model.predict(data.test)))[1]
                            for _ in range(rounds))
    row("predict, one process, one thread", one, len(data.test))
    row("predict, one process, two threads", two, len(data.test))
    neurons = oculon.Neurons(train.astype(np.uint16), labels.astype(np.uint16) + 1,
                             np.full(len(train), 0x4000, np.uint16), np.ones(len(train), np.uint16))
    store = oculon.ShardedStore(neurons)
    cluster, client = local_cluster()
    with cluster, client:
        cluster_quiet(client)
        resident, placing = timed(lambda: ClusterShards(client, store, nearest_neighbour=True))
        row("two workers: the shards placed (sent once, engines made)", placing)
        placed = worker_counts(client)
        found, first_query = timed(lambda: resident.recognise_vectors(data.test, matches=1))
        row("two workers: first query", first_query, len(data.test))
        warm = statistics.median(timed(lambda: resident.recognise_vectors(data.test, matches=1))[1]
                                 for _ in range(rounds))
        row("two workers: warm query (median of %d)" % rounds, warm, len(data.test))
        after = worker_counts(client)
        resident.close()
    remote = model.classes_[(found.categories[:, 0] & 0x7FFF).astype(np.intp) - 1]
    peer = KNeighborsClassifier(n_neighbors=1, metric="manhattan", algorithm="brute").fit(train, labels)
    theirs, peer_seconds = timed(lambda: peer.predict(data.test))
    row("KNeighborsClassifier(1, manhattan, brute).predict", peer_seconds, len(data.test))
    disagree = np.flatnonzero(ours != theirs)
    ties = tied(train, labels, data.test[disagree]) if len(disagree) else np.zeros(0, bool)
    faults = len(disagree) - int(ties.sum())
    print("accuracy: sharded store %.4f, KNeighborsClassifier %.4f; %d disagreements, %d of them between "
          "labels tied at the nearest distance%s; the workers' answers %s one process's"
          % ((ours == data.test_labels).mean(), (theirs == data.test_labels).mean(), len(disagree),
             int(ties.sum()), "" if faults == 0 else " (FAULT: the rest are no ties)",
             "equal" if np.array_equal(remote, ours) else "DIFFER FROM"))
    print("%-58s %10s %12s" % ("", "value", "target"))
    target_row("one process (two threads): times faster per view", "%.0f x" % (peer_seconds / two), "50 x",
               peer_seconds / two >= 50 and faults == 0)
    target_row("two workers, warm: times faster per view", "%.0f x" % (peer_seconds / warm), "50 x",
               peer_seconds / warm >= 50 and faults == 0 and np.array_equal(remote, ours))
    travelled = {w: tuple(a - b for a, b in zip(after[w], placed[w])) for w in after}
    target_row("bytes of neurons the workers received after placing",
               show_bytes(sum(t[1] for t in travelled.values())), "0",
               all(t == (0, 0, 0) for t in travelled.values()))
    print("what travels: each shard's neurons %s once, to its worker; a query's 10000 views %s to each "
          "worker, answers %s back from each" % (
              show_bytes(store.shards[0].nbytes), show_bytes(data.test.nbytes),
              show_bytes(len(data.test) * 8)))


def citizen(data, compared=1000):
    from sklearn.calibration import CalibratedClassifierCV
    from sklearn.metrics import log_loss
    from sklearn.neighbors import NearestNeighbors
    from sklearn.pipeline import make_pipeline
    from oculon.sklearn import BlockAverages

    print("\n6. The scikit-learn citizen (scikit-learn's side on the first %d test views)" % compared)
    print("%-58s %10s %12s" % ("", "time", "per view"))
    folder = fashion_mnist.FOLDER
    raw_train = fashion_mnist.read_idx(os.path.join(folder, "train-images-idx3-ubyte.gz")).reshape(60000, 784)
    raw_test = fashion_mnist.read_idx(os.path.join(folder, "t10k-images-idx3-ubyte.gz")).reshape(10000, 784)
    pipeline = make_pipeline(BlockAverages(), RBFNetworkClassifier(strategy="store", scale="none"))
    _, seconds = timed(lambda: pipeline.fit(raw_train, data.train_labels))
    row("Pipeline(BlockAverages, store).fit, raw 28 x 28 views", seconds)
    piped, seconds = timed(lambda: pipeline.predict(raw_test))
    row("Pipeline.predict, raw views", seconds, len(raw_test))
    print("pipeline accuracy %.4f (README: 0.8466)" % (piped == data.test_labels).mean())

    store = pipeline[-1]
    few = data.test[:compared]
    (distances, indices), seconds = timed(lambda: store.kneighbors(data.test, 5))
    row("kneighbors(k=5), network, 10000 views", seconds, len(data.test))
    ours_per_view = seconds / len(data.test)
    brute = NearestNeighbors(n_neighbors=6, metric="manhattan", algorithm="brute").fit(data.train)
    (expected_d, expected_i), seconds = timed(lambda: brute.kneighbors(few))
    row("NearestNeighbors(manhattan, brute).kneighbors(6)", seconds, compared)
    theirs_per_view = seconds / compared
    untied = expected_d[:, 4] < expected_d[:, 5]
    same_sets = np.array_equal(np.sort(indices[:compared][untied], axis=1), np.sort(expected_i[untied, :5], axis=1))
    print("kneighbors: distances %s, indices of %d views without a tie at the fifth %s; %.0f times "
          "faster per view (target 50)"
          % ("exact" if np.array_equal(distances[:compared], expected_d[:, :5]) else "DIFFER (FAULT)",
             int(untied.sum()), "equal" if same_sets else "DIFFER (FAULT)", theirs_per_view / ours_per_view))

    voter = RBFNetworkClassifier(strategy="store", scale="none", n_neighbors=5).fit(data.train, data.train_labels)
    votes, seconds = timed(lambda: voter.predict(data.test))
    row("n_neighbors=5 predict, network", seconds, len(data.test))
    peer = KNeighborsClassifier(n_neighbors=5, metric="manhattan", algorithm="brute").fit(data.train,
                                                                                        data.train_labels)
    peer_votes, seconds = timed(lambda: peer.predict(few))
    row("KNeighborsClassifier(5, manhattan).predict", seconds, compared)
    disagree = (votes[:compared] != peer_votes)
    print("voting k=5: accuracy %.4f (all 10000), %d of %d disagreements, %d of them with a tie at the "
          "fifth neighbour" % ((votes == data.test_labels).mean(), int(disagree.sum()), compared,
                               int((disagree & ~untied).sum())))

    probabilities, seconds = timed(lambda: store.predict_proba(data.test))
    row("predict_proba, store", seconds, len(data.test))
    print("log loss %.4f (temperature %.1f; uniform rows: %.4f); argmax equals predict: %s"
          % (log_loss(data.test_labels, probabilities, labels=store.classes_), store.temperature_,
             np.log(10), np.array_equal(store.classes_[probabilities.argmax(axis=1)], piped)))
    calibrated, seconds = timed(lambda: CalibratedClassifierCV(
        RBFNetworkClassifier(strategy="store", scale="none"), cv=3).fit(data.train, data.train_labels))
    row("CalibratedClassifierCV(store, cv=3).fit", seconds)
    print("calibrated log loss %.4f, accuracy %.4f"
          % (log_loss(data.test_labels, calibrated.predict_proba(data.test)),
             calibrated.score(data.test, data.test_labels)))

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        for settings in ({"mode": "nearest"}, {"mode": "rbf", "unknown_label": -1}):
            whole, seconds = timed(lambda: RBFNetworkClassifier(scale="none", **settings)
                                   .fit(data.train, data.train_labels))
            row("fit, supervised, %s (%d passes)" % (settings["mode"], whole.learning_.passes), seconds)
            online = RBFNetworkClassifier(scale="none", **settings)
            chunks = np.array_split(np.arange(len(data.train)), 10)

            def teach():
                for _ in range(whole.learning_.passes):
                    for chunk in chunks:
                        online.partial_fit(data.train[chunk], data.train_labels[chunk], classes=np.arange(10))
            _, seconds = timed(teach)
            row("partial_fit, ten chunks x %d passes" % whole.learning_.passes, seconds)
            a, b = whole.score(data.test, data.test_labels), online.score(data.test, data.test_labels)
            print("%s: fit %.4f (%d neurons), partial_fit %.4f (%d neurons), difference %.4f (target 0.02)"
                  % (settings["mode"], a, len(whole.categories_), b, len(online.categories_), abs(a - b)))


def main(sections=(1, 2, 3, 4, 5)):
    data, seconds = timed(fashion_mnist.load)
    if data is None:
        print("Fashion-MNIST: not measured (dataset-fashion-mnist is not installed)")
        return
    print("Fashion-MNIST block averages: %d training and %d test views, loaded in %s"
          % (len(data.train), len(data.test), show(seconds)))
    if 1 in sections or 2 in sections:
        network, peer = store_against_nearest_neighbour(data)
        if 2 in sections:
            one_view_at_a_time(data, network, peer)
    if 3 in sections:
        supervised(data)
    if 4 in sections:
        dask_recipe(data)
    if 5 in sections:
        sharded_store(data)
    if 6 in sections:
        citizen(data)


if __name__ == "__main__":
    main(tuple(int(a) for a in sys.argv[1:]) or (1, 2, 3, 4, 5, 6))
