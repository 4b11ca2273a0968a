"""Engines of their own, oculon.Engine(chips=k) beside the process engine:
chains of chips that answer as one network, each engine with its own
neurons, registers, scan and lock, freed when collected."""

import pickle
import subprocess
import sys

import numpy as np
import pytest
from scipy.spatial.distance import cdist

import oculon


def nearest(prototypes, views):
    """Index of each view's nearest prototype under the Manhattan distance
    (the first of equals), and the distance: the oracle."""
    distances = cdist(views.astype(np.float64), prototypes.astype(np.float64), "cityblock")
    return distances.argmin(axis=1), distances.min(axis=1).astype(np.int64)


@pytest.mark.parametrize("chips", [1, 2, 3, 31])
def test_an_engine_of_k_chips_holds_2048_neurons_a_chip_and_is_ready(chips):
    engine = oculon.Engine(chips=chips)
    assert (engine.chips, engine.capacity) == (chips, 2048 * chips)
    assert engine.committed == 0 and engine.max_field == 0x4000  # initialised
    assert engine.init() == 2048 * chips
    assert "%d chip" % chips in repr(engine)


@pytest.mark.parametrize("chips", [0, 32, -1, 70000])
def test_a_chip_count_outside_1_to_31_is_refused(chips):
    with pytest.raises((ValueError, TypeError)) as raised:
        oculon.Engine(chips=chips)
    assert "1 to 31" in str(raised.value) or "incompatible" in str(raised.value)


def test_engine_defaults_to_one_chip_of_its_own():
    engine = oculon.Engine()
    assert engine.chips == 1 and engine is not oculon.engine


def test_engines_hold_their_own_neurons_and_registers(engine):
    other = oculon.Engine(chips=2)
    engine.learn(np.full(256, 10, np.uint16), 3)
    other.learn(np.full(256, 200, np.uint16), 7)
    other.max_field, other.context = 900, 5
    assert (engine.committed, other.committed) == (1, 1)
    assert (engine.max_field, engine.context) == (0x4000, 1)
    engine.nearest_neighbour = True
    assert engine.recognise(np.full(256, 190, np.uint16)) == 3
    assert not other.nearest_neighbour


# The joins of the chain: neuron 2047 is the last of chip 0, 2048 the
# first of chip 1, 6143 the last of the chain.
@pytest.mark.parametrize("index", [0, 2047, 2048, 4095, 4096, 6143])
def test_every_neuron_of_a_chain_answers_with_its_identifier(rng, index):
    engine = oculon.Engine(chips=3)
    prototypes = rng.integers(0, 256, (6144, 256), dtype=np.uint16)
    categories = (np.arange(6144) % 30000 + 1).astype(np.uint16)
    assert engine.import_neurons(prototypes, categories) == 6144
    engine.nearest_neighbour = True
    view = prototypes[index].copy()
    view[0] = view[0] ^ 1
    assert engine.recognise(view) == categories[index]
    assert engine.read(oculon.REG_NEURON_ID) == index + 1
    assert engine.last_distance == 1


def test_a_chain_recognises_batches_as_the_nearest_prototype(rng):
    engine = oculon.Engine(chips=2)
    prototypes = rng.integers(0, 256, (3000, 256), dtype=np.uint16)
    engine.import_neurons(prototypes, np.arange(1, 3001, dtype=np.uint16))
    engine.nearest_neighbour = True
    views = rng.integers(0, 256, (200, 256), dtype=np.uint16)
    found = engine.recognise_vectors(views, matches=1)
    index, distance = nearest(prototypes, views)
    assert np.array_equal(found.identifiers[:, 0], index + 1)
    assert np.array_equal(found.distances[:, 0], distance)


def test_supervised_learning_fills_past_the_first_chip(rng):
    engine = oculon.Engine(chips=2)
    views = rng.integers(0, 256, (3000, 16), dtype=np.uint16)
    learnt = engine.learn_vectors(views, rng.integers(1, 3, 3000), max_field=50)
    # Views this far apart each need a neuron of their own.
    assert learnt.committed == engine.committed == 3000
    assert learnt.capacity == 4096 and not learnt.full
    assert len(learnt.unknown) == 0


def test_neurons_go_out_and_back_across_the_joins(rng):
    engine = oculon.Engine(chips=2)
    components = rng.integers(0, 256, (4096, 256), dtype=np.uint16)
    categories = rng.integers(1, 0x8000, 4096, dtype=np.uint16)
    assert engine.import_neurons(components, categories) == 4096
    out = engine.export_neurons()
    assert np.array_equal(out.components, components) and np.array_equal(out.categories, categories)
    with pytest.raises(ValueError) as raised:
        engine.import_neurons(np.zeros((4097, 4), np.uint16), np.ones(4097, np.uint16))
    assert "at most 4096" in str(raised.value)
    assert engine.committed == 4096  # the refused import changed nothing


def test_a_smaller_knowledge_file_loads_and_a_larger_one_is_refused(tmp_path, rng, engine):
    small, large = oculon.Engine(chips=1), oculon.Engine(chips=2)
    small.import_neurons(rng.integers(0, 256, (100, 256), dtype=np.uint16), np.ones(100, np.uint16))
    large.import_neurons(rng.integers(0, 256, (2100, 256), dtype=np.uint16), np.ones(2100, np.uint16))
    small.save(tmp_path / "small.brn")
    large.save(tmp_path / "large.brn")
    assert (tmp_path / "large.brn").stat().st_size == 5174 + 520 * 4096
    assert oculon.Engine(chips=3).load(tmp_path / "small.brn") == 100
    assert oculon.Engine(chips=2).load(tmp_path / "large.brn") == 2100
    engine.learn(np.zeros(256, np.uint16), 4)
    with pytest.raises(oculon.FileError) as raised:
        engine.load(tmp_path / "large.brn")
    assert "2 chips" in str(raised.value)
    assert engine.committed == 1


def test_each_engine_keeps_its_own_last_scan(rng):
    first, second = oculon.Engine(), oculon.Engine(chips=2)
    picture = oculon.Image(rng.integers(0, 256, (60, 80), dtype=np.uint8))
    region = oculon.Region(0, 0, 20, 20, 4, 4)
    for engine in (first, second):
        engine.learn_region(picture, region, (10, 10), a=1)
        engine.nearest_neighbour = True
    fine = first.recognise_region(picture, region, (10, 10))
    coarse = second.recognise_region(picture, region, (20, 20))
    assert (fine.rows, fine.columns) != (coarse.rows, coarse.columns)
    assert first.result_map("status").pixels.shape == (fine.rows, fine.columns)
    assert second.result_map("status").pixels.shape == (coarse.rows, coarse.columns)


def test_an_engine_is_not_pickled_and_says_what_to_send():
    with pytest.raises(TypeError) as raised:
        pickle.dumps(oculon.Engine())
    assert "export_neurons" in str(raised.value)


def test_a_collected_engine_gives_its_memory_back():
    # 40 engines of 31 chips kept alive would need several GB; the address
    # space is held to 1.5 GB, so a leak raises MemoryError.
    program = """
import resource
import numpy as np
import oculon
resource.setrlimit(resource.RLIMIT_AS, (1536 << 20, 1536 << 20))
for _ in range(40):
    engine = oculon.Engine(chips=31)
    engine.import_neurons(np.ones((63488, 4), np.uint16), np.ones(63488, np.uint16))
    del engine
print("freed")
"""
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True)
    assert run.returncode == 0 and "freed" in run.stdout, run.stderr
