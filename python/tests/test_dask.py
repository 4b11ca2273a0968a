"""Dask's distributed scheduler on a LocalCluster of two worker processes:
the estimator classifies a Dask array block by block with map_blocks, and
a folder of pictures is scanned picture by picture, with the results of
one process.  The estimator travels as its neurons and makes its engine on
the worker; a scan sends the neurons, and the RegionScan and map Image
come back pickled.

The workers' engine caches (oculon.engine_cache_info, read on each worker)
count the networks that arrive and the engines made: a worker makes one
engine for a fitted network however often it arrives, a shared estimator
arrives once, and resident shards and scans send no neuron after the
first query."""

import os

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
da = pytest.importorskip("dask.array")

from scipy.spatial.distance import cdist  # noqa: E402
from sklearn.neighbors import KNeighborsClassifier  # noqa: E402

import oculon  # noqa: E402
from oculon.cluster import ClusterShards, SharedEstimator, scan_pictures  # noqa: E402
from oculon.sklearn import RBFNetworkClassifier  # noqa: E402


pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None,
                                       local_directory=str(tmp_path_factory.mktemp("dask")))
    with cluster, distributed.Client(cluster) as client:
        workers = set(client.run(os.getpid).values())
        assert len(workers) == 2 and os.getpid() not in workers
        yield client


@pytest.mark.parametrize("strategy, max_chips", [("store", 31), ("store", 1), ("supervised", 31)])
def test_a_dask_array_is_classified_on_the_workers_as_in_one_process(client, rng, strategy, max_chips):
    centres = rng.integers(0, 256, (6, 20))
    train = np.repeat(centres, 400, axis=0) + rng.integers(0, 40, (2400, 20))
    labels = np.repeat(np.array(["a", "b", "c", "d", "e", "f"]), 400)
    model = RBFNetworkClassifier(strategy=strategy, scale="none", max_field=300,
                                 max_chips=max_chips).fit(train, labels)
    assert strategy == "supervised" or (model.chips_, model.shards_) == (2, 1 if max_chips == 31 else 2)
    views = np.repeat(centres, 50, axis=0) + rng.integers(0, 60, (300, 20))
    blocks = da.from_array(views, chunks=(40, 20))
    predicted = blocks.map_blocks(model.predict, dtype=model.classes_.dtype, drop_axis=1)
    assert np.array_equal(predicted.compute(), model.predict(views))


def striped_pictures(tmp_path, seed, count, with_bitmaps):
    """A folder of striped pictures (every other one a BMP when asked), the
    region to scan them with, and a network taught both halves of the first."""
    generator = np.random.default_rng(seed)
    folder = tmp_path / "pictures"
    folder.mkdir()
    for i in range(count):
        stripes = np.kron(generator.integers(0, 256, (6, 8), dtype=np.uint8), np.ones((20, 20), np.uint8))
        if with_bitmaps and i % 2:
            oculon.Image(stripes).write_bmp(folder / ("picture%d.bmp" % i))
        else:
            oculon.Image(stripes).write_jpeg(folder / ("picture%d.jpg" % i), quality=90)
    region = oculon.Region(0, 0, 24, 24, 3, 3)
    teacher = oculon.Engine()
    first = oculon.Image.read_jpeg(folder / "picture0.jpg")
    teacher.learn_region(first, region, (8, 8), area=(0, 0, 80, 120), a=1, max_field=3000)
    teacher.learn_region(first, region, (8, 8), area=(80, 0, 80, 120), a=2, max_field=3000)
    return folder, region, teacher.export_neurons()


def test_a_folder_of_pictures_is_scanned_on_the_workers_as_in_one_process(client, tmp_path):
    folder, region, neurons = striped_pictures(tmp_path, seed=11, count=6, with_bitmaps=False)

    def scan(path, neurons):
        engine = oculon.Engine(chips=max(1, -(-len(neurons) // oculon.NEURONS)))
        engine.import_neurons(neurons)
        scan = engine.recognise_region(oculon.Image.read_jpeg(path), region, (4, 4))
        return scan, engine.result_map("category")

    paths = sorted(str(path) for path in folder.iterdir())
    shared = client.scatter(neurons, broadcast=True)
    remote = client.gather(client.map(scan, paths, neurons=shared))
    for (scanned, grid), path in zip(remote, paths):
        here, here_grid = scan(path, neurons)
        assert (scanned.result, scanned.columns, scanned.rows) == (here.result, here.columns, here.rows)
        assert np.array_equal(scanned.counters, here.counters)
        assert np.array_equal(grid.pixels, here_grid.pixels)
    assert sum(scanned.counters[1:3].sum() for scanned, _ in remote) > 0


def cache_counts(client):
    """Each worker's engine cache: (networks received, their bytes, engines made)."""
    return {worker: (info.received, info.received_bytes, info.builds)
            for worker, info in client.run(oculon.engine_cache_info).items()}


def grown(before, after):
    return {worker: tuple(a - b for a, b in zip(after[worker], before[worker])) for worker in after}


def predict(block, model):
    return model.predict(block)


@pytest.fixture
def model_and_views(rng):
    train = rng.integers(0, 256, (5000, 32))
    labels = rng.integers(0, 4, 5000)
    views = rng.integers(0, 256, (1200, 32))
    return RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels), views


def test_an_estimator_sent_with_every_task_makes_one_engine_a_worker(client, model_and_views):
    model, views = model_and_views
    blocks = da.from_array(views, chunks=(100, 32))
    before = cache_counts(client)
    for _ in range(2):
        predicted = blocks.map_blocks(model.predict, dtype=model.classes_.dtype, drop_axis=1)
        assert np.array_equal(predicted.compute(), model.predict(views))
    change = grown(before, cache_counts(client))
    # Twelve tasks a call carried the estimator; each worker made one engine.
    assert sum(received for received, _, _ in change.values()) == 24
    assert all(builds <= 1 for _, _, builds in change.values())
    assert sum(builds for _, _, builds in change.values()) >= 1


def test_a_shared_estimator_ships_its_neurons_once_and_a_second_predict_none(client, model_and_views):
    model, views = model_and_views
    neuron_bytes = sum(a.nbytes for a in (model.components_, model.categories_, model.fields_,
                                          model.contexts_))
    blocks = da.from_array(views, chunks=(100, 32))
    before = cache_counts(client)
    with SharedEstimator(client, model) as shared:
        first = shared.predict(blocks).compute()
        after_first = cache_counts(client)
        # The estimator reached each worker once; a worker that ran a block
        # made its engine (the scheduler may give one worker every block).
        change = grown(before, after_first)
        assert {(received, size) for received, size, _ in change.values()} == {(1, neuron_bytes)}
        assert {builds for _, _, builds in change.values()} <= {0, 1} and sum(c[2] for c in change.values()) >= 1
        # Dask's memory manager lets all but one copy go between
        # computations; the workers keep theirs.
        client.amm.run_once()
        assert len(client.who_has(shared._future)[shared._key]) == 1
        second = shared.predict(blocks).compute()
        assert all(change[:2] == (0, 0) for change in grown(after_first, cache_counts(client)).values())
        # A worker without a copy of its own fetches the one Dask keeps.
        client.run(oculon.cluster._forget_estimator, model._token)
        third = shared.predict(blocks).compute()
        assert all(builds <= 1 for _, _, builds in grown(before, cache_counts(client)).values())
        # Blocks cut across the features too are joined first; a numpy
        # array is predicted here.
        assert np.array_equal(shared.predict(da.from_array(views, chunks=(300, 10))).compute(), first)
        assert np.array_equal(shared.predict(views), first)
    assert not any(client.run(lambda: bool(oculon.cluster._kept_estimators)).values())
    assert np.array_equal(first, model.predict(views))
    assert np.array_equal(second, first) and np.array_equal(third, first)


def test_the_scattered_estimator_of_the_plain_recipe_is_predicted_on_the_workers(client, model_and_views):
    model, views = model_and_views
    shared = client.scatter(model, broadcast=True)
    blocks = da.from_array(views, chunks=(100, 32))
    predicted = blocks.map_blocks(oculon.cluster.predict_block, shared, dtype=model.classes_.dtype,
                                  drop_axis=1)
    assert np.array_equal(predicted.compute(), model.predict(views))


def test_resident_shards_answer_as_one_engine_and_scikit_learn_and_stay_put(client):
    rng = np.random.default_rng(8)
    train = rng.integers(0, 48, (5000, 12)).astype(np.uint16)
    labels = rng.integers(1, 6, 5000).astype(np.uint16)
    views = rng.integers(0, 48, (400, 12)).astype(np.uint16)
    whole = oculon.Neurons(train, labels, np.full(5000, 60, np.uint16), np.ones(5000, np.uint16))
    engine = oculon.Engine(chips=3)
    engine.import_neurons(whole)
    with ClusterShards(client, oculon.ShardedStore(whole, most=1500)) as resident:
        assert len(set(resident.workers)) == 2 and len(resident) == 5000
        after_placing = cache_counts(client)
        for nearest in (True, False):
            engine.nearest_neighbour = nearest
            got = resident.recognise_vectors(views, matches=4, nearest_neighbour=nearest)
            expected = engine.recognise_vectors(views, matches=4)
            assert np.array_equal(got.status, expected.status)
            assert np.array_equal(got.categories, expected.categories)
            assert np.array_equal(got.distances, expected.distances)
            assert np.array_equal(np.where(got.identifiers < 0, 0xFFFF, got.identifiers),
                                  expected.identifiers)
            for vector in views[:5]:
                one, many = engine.firing(vector, 6), resident.firing(vector, 6, nearest_neighbour=nearest)
                assert one.status == many.status and np.array_equal(one.identifiers, many.identifiers)
        # No neuron travelled and no engine was made after the shards were placed.
        assert grown(after_placing, cache_counts(client)) == {w: (0, 0, 0) for w in after_placing}
    peer = KNeighborsClassifier(n_neighbors=1, metric="manhattan", algorithm="brute").fit(train, labels)
    distances = cdist(views, train, "cityblock")
    nearest_rows = distances == distances.min(axis=1, keepdims=True)
    clear = np.array([len(set(labels[row])) == 1 for row in nearest_rows])
    with ClusterShards(client, whole, nearest_neighbour=True) as resident:
        ours = resident.recognise_vectors(views, matches=1).categories[:, 0]
    assert np.array_equal(ours[clear], peer.predict(views)[clear]) and clear.sum() > 300


def test_a_folder_of_pictures_is_scanned_with_the_network_sent_once_to_each_worker(client, tmp_path):
    folder, region, neurons = striped_pictures(tmp_path, seed=12, count=8, with_bitmaps=True)
    paths = sorted(str(path) for path in folder.iterdir())
    before = cache_counts(client)
    remote = scan_pictures(client, neurons, paths, region, (4, 4), maps=("category", "distance"))
    change = grown(before, cache_counts(client))
    # Once to each worker, whatever the pictures it scanned; an engine each
    # that scanned some.
    assert {(received, size) for received, size, _ in change.values()} == {(1, neurons.nbytes)}
    assert {builds for _, _, builds in change.values()} <= {0, 1} and sum(c[2] for c in change.values()) >= 1
    for (scanned, drawn), path in zip(remote, paths):
        here, here_maps = oculon.cluster.scan_picture(path, neurons, region, (4, 4),
                                                      maps=("category", "distance"))
        assert (scanned.result, scanned.columns, scanned.rows) == (here.result, here.columns, here.rows)
        assert np.array_equal(scanned.counters, here.counters)
        assert all(np.array_equal(drawn[k].pixels, here_maps[k].pixels) for k in ("category", "distance"))
    assert sum(scanned.counters[1:3].sum() for scanned, _ in remote) > 0
