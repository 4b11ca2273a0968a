"""A fitted network is named by a token made at fit (or with a Neurons) and
kept by pickling; a process finds the engines it made for a network again
by that token, keeps those of networks that arrived by pickling within its
limit, and frees the rest with the objects that hold them."""

import gc
import pickle
import weakref

import numpy as np
import pytest

import oculon
from oculon import cluster
from oculon.sklearn import RBFNetworkClassifier


def counts():
    info = oculon.engine_cache_info()
    return info.builds, info.reuses, info.received


def grew(before):
    return tuple(a - b for a, b in zip(counts(), before))


@pytest.fixture
def fitted(rng):
    train = rng.integers(0, 256, (3000, 16))
    return RBFNetworkClassifier(strategy="store", scale="none").fit(train, rng.integers(0, 3, 3000))


def test_copies_of_a_fitted_network_share_its_engine_and_a_refit_makes_another(fitted, rng):
    views = rng.integers(0, 256, (50, 16))
    expected = fitted.predict(views)
    data = pickle.dumps(fitted)
    before = counts()
    copies = [pickle.loads(data) for _ in range(3)]
    assert all(np.array_equal(copy.predict(views), expected) for copy in copies)
    # Three arrived and found the engine fit made: none was made.
    assert grew(before) == (0, 3, 3)
    # Pickling again reuses the bytes: the copies pickle as the original did.
    assert pickle.dumps(copies[0]) == pickle.dumps(fitted) == data
    fitted.fit(rng.integers(0, 256, (100, 16)), rng.integers(0, 3, 100))
    before = counts()
    refitted = pickle.loads(pickle.dumps(fitted))
    refitted.predict(views)
    assert grew(before)[1] == 1 and refitted._token != copies[0]._token
    assert np.array_equal(copies[0].predict(views), expected)


def test_dask_names_an_estimator_by_its_token_and_parameters(fitted):
    tokenize = pytest.importorskip("dask.base").tokenize
    copy = pickle.loads(pickle.dumps(fitted))
    assert tokenize(copy) == tokenize(fitted)
    assert tokenize(copy.set_params(mode="rbf", unknown_label=-1)) != tokenize(fitted)
    neurons = oculon.engine.export_neurons()
    assert tokenize(pickle.loads(pickle.dumps(neurons))) == tokenize(neurons)


def test_neurons_are_a_value_named_by_a_token_that_pickling_keeps(rng):
    components = rng.integers(0, 256, (20, 256)).astype(np.uint16)
    categories = np.arange(1, 21, dtype=np.uint16)
    neurons = oculon.Neurons(components, categories, np.full(20, 99, np.uint16), np.ones(20, np.uint16))
    components[0, 0] ^= 1  # the caller's array, not the Neurons'
    assert neurons.components[0, 0] != components[0, 0]
    with pytest.raises(ValueError, match="read-only"):
        neurons.fields[0] = 5
    copy = pickle.loads(pickle.dumps(neurons))
    assert copy.token == neurons.token and len(neurons.token) == 32
    assert np.array_equal(copy.components, neurons.components) and not copy.categories.flags.writeable
    same_rows = oculon.Neurons(neurons.components, neurons.categories, neurons.fields, neurons.contexts)
    assert same_rows.token != neurons.token


def answer(neurons, views):
    return cluster.shard_answers(neurons, views, 1, True, 1)[2]


def test_networks_that_arrive_again_find_their_engines_within_the_limit(rng, monkeypatch):
    networks = [oculon.Neurons(rng.integers(0, 256, (50, 8)), np.arange(1, 51), np.full(50, 9),
                               np.ones(50, np.uint16)) for _ in range(2)]
    sent = [pickle.dumps(n) for n in networks]
    views = rng.integers(0, 256, (5, 8)).astype(np.uint16)
    before = counts()
    for data in sent + sent:
        answer(pickle.loads(data), views)
    gc.collect()
    # Each network arrived twice and made one engine, kept after its copies went.
    assert grew(before) == (2, 2, 4)
    answer(pickle.loads(sent[0]), views)
    assert grew(before)[0] == 2
    # With no room, a network no object holds is let go as the next arrives.
    oculon.clear_engine_cache()
    monkeypatch.setenv("OCULON_ENGINE_CACHE_MB", "0")
    before = counts()
    for data in sent + sent:
        answer(pickle.loads(data), views)
        gc.collect()
    assert grew(before) == (4, 0, 4)
    # One held by a live object stays found, whatever the limit.
    held = pickle.loads(sent[1])
    answer(held, views)
    answer(pickle.loads(sent[0]), views)
    gc.collect()
    before = counts()
    answer(pickle.loads(sent[1]), views)
    assert grew(before)[:2] == (0, 1)


def test_an_estimator_fitted_here_frees_its_engines_when_collected(rng):
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(rng.integers(0, 256, (300, 4)),
                                                                    rng.integers(0, 2, 300))
    engines = weakref.ref(model._engines)
    networks = oculon.engine_cache_info().networks
    del model
    gc.collect()
    assert engines() is None and oculon.engine_cache_info().networks == networks - 1
