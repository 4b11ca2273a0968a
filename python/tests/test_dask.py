"""Dask's distributed scheduler on a LocalCluster of two worker processes:
the estimator classifies a Dask array block by block with map_blocks, and
a folder of pictures is scanned picture by picture, with the results of
one process.  The estimator travels as its neurons and makes its engine on
the worker; a scan sends the neurons, and the RegionScan and map Image
come back pickled."""

import os

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
da = pytest.importorskip("dask.array")

import oculon  # noqa: E402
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


@pytest.mark.parametrize("strategy", ["store", "supervised"])
def test_a_dask_array_is_classified_on_the_workers_as_in_one_process(client, rng, strategy):
    centres = rng.integers(0, 256, (6, 20))
    train = np.repeat(centres, 400, axis=0) + rng.integers(0, 40, (2400, 20))
    labels = np.repeat(np.array(["a", "b", "c", "d", "e", "f"]), 400)
    model = RBFNetworkClassifier(strategy=strategy, scale="none", max_field=300).fit(train, labels)
    assert strategy == "supervised" or model.chips_ == 2
    views = np.repeat(centres, 50, axis=0) + rng.integers(0, 60, (300, 20))
    blocks = da.from_array(views, chunks=(40, 20))
    predicted = blocks.map_blocks(model.predict, dtype=model.classes_.dtype, drop_axis=1)
    assert np.array_equal(predicted.compute(), model.predict(views))


def test_a_folder_of_pictures_is_scanned_on_the_workers_as_in_one_process(client, tmp_path):
    generator = np.random.default_rng(11)
    folder = tmp_path / "pictures"
    folder.mkdir()
    for i in range(6):
        stripes = np.kron(generator.integers(0, 256, (6, 8), dtype=np.uint8), np.ones((20, 20), np.uint8))
        oculon.Image(stripes).write_jpeg(folder / ("picture%d.jpg" % i), quality=90)
    region = oculon.Region(0, 0, 24, 24, 3, 3)
    teacher = oculon.Engine()
    first = oculon.Image.read_jpeg(folder / "picture0.jpg")
    teacher.learn_region(first, region, (8, 8), area=(0, 0, 80, 120), a=1, max_field=3000)
    teacher.learn_region(first, region, (8, 8), area=(80, 0, 80, 120), a=2, max_field=3000)
    neurons = teacher.export_neurons()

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
