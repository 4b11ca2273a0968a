"""A sharded store answers as one engine holding every neuron in shard
order: against that engine (both modes, single vectors and batches), against
the reference engine of testing/ for the radial-basis firing lists, and,
larger than one engine, against scikit-learn's 1-nearest-neighbour rule."""

import os
import pickle
import struct
import subprocess
import threading

import numpy as np
import pytest
from scipy.spatial.distance import cdist
from sklearn.neighbors import KNeighborsClassifier

import oculon
from oculon.sklearn import RBFNetworkClassifier

# Shard sizes that cut the store anywhere: a shard of one neuron, an empty
# one, and shards of more than one chip.
CUTS = [700, 1, 0, 2100, 1199]


@pytest.fixture(scope="module")
def store():
    """4000 neurons made of 400 prototypes repeated, mostly with the
    prototype's category (degenerate words among them), contexts 1 and 2
    and assorted fields, so that distances tie across shards, within and
    between categories; and vectors near the prototypes, on them and far
    from all."""
    rng = np.random.default_rng(31)
    prototypes = rng.integers(0, 40, (400, 16))
    count = sum(CUTS)
    which = rng.integers(0, 400, count)
    components = np.zeros((count, 256), np.uint16)
    components[:, :16] = prototypes[which] + rng.integers(0, 2, (count, 16)) * (rng.random((count, 1)) < 0.3)
    categories = rng.integers(1, 7, 400)[which].astype(np.uint16)
    other = rng.random(count) < 0.1
    categories[other] = rng.integers(1, 7, other.sum())
    categories[rng.random(count) < 0.1] |= oculon.CATEGORY_DEGENERATE
    fields = rng.integers(2, 120, count).astype(np.uint16)
    contexts = np.where(rng.random(count) < 0.8, 1, 2).astype(np.uint16)
    whole = oculon.Neurons(components, categories, fields, contexts)
    vectors = np.zeros((90, 256), np.uint16)
    vectors[:30, :16] = prototypes[:30]
    vectors[30:80, :16] = prototypes[rng.integers(0, 400, 50)] + rng.integers(0, 12, (50, 16))
    vectors[80:, :16] = 200
    return whole, vectors


def shards_of(whole, cuts=CUTS):
    bounds = np.concatenate([[0], np.cumsum(cuts)])
    return [oculon.Neurons(whole.components[a:b], whole.categories[a:b], whole.fields[a:b],
                           whole.contexts[a:b]) for a, b in zip(bounds, bounds[1:])]


def one_engine(whole, nearest, context):
    engine = oculon.Engine(chips=max(1, -(-len(whole) // oculon.NEURONS)))
    engine.import_neurons(whole)
    engine.nearest_neighbour = nearest
    engine.context = context
    return engine


def as_engine_gives(identifiers):
    """Identifiers counted across the shards, with -1 written as the engine's 0xFFFF."""
    return np.where(identifiers == -1, 0xFFFF, identifiers)


# Mode, global context, and the statuses the data reaches there: 0x82 (the
# largest-difference norm, context 2) holds no neuron.
MODES = [(False, 1, {0, 1, 2}), (False, 0, {0, 1, 2}), (True, 1, {2}), (True, 0x82, {0})]


@pytest.mark.parametrize("nearest, context, statuses", MODES)
@pytest.mark.parametrize("matches", [1, 3, 5])
def test_a_batch_gets_the_answers_of_one_engine_holding_every_shard(store, nearest, context, statuses,
                                                                    matches):
    whole, vectors = store
    sharded = oculon.ShardedStore(shards_of(whole), nearest_neighbour=nearest, context=context)
    got = sharded.recognise_vectors(vectors, matches=matches)
    expected = one_engine(whole, nearest, context).recognise_vectors(vectors, matches=matches)
    assert np.array_equal(got.status, expected.status)
    assert np.array_equal(got.distances, expected.distances)
    assert np.array_equal(got.categories, expected.categories)
    assert np.array_equal(as_engine_gives(got.identifiers), expected.identifiers)
    assert np.array_equal(got.counters, expected.counters) and got.result == expected.result
    assert set(expected.status) == statuses


@pytest.mark.parametrize("nearest, context, statuses", MODES)
def test_single_vectors_get_the_firing_list_of_one_engine(store, nearest, context, statuses):
    whole, vectors = store
    sharded = oculon.ShardedStore(shards_of(whole))
    engine = one_engine(whole, nearest, context)
    # Every firing neuron in radial-basis mode; in nearest-neighbour mode,
    # where all fire, the first 40 of them.
    most = 40 if nearest else None
    for vector in list(vectors[::3]) + [vectors[40, :16], vectors[7, :5]]:
        got = sharded.firing(vector, most, nearest_neighbour=nearest, context=context)
        expected = engine.firing(vector, most)
        assert got.status == expected.status
        for name in ("distances", "categories", "identifiers"):
            assert np.array_equal(getattr(got, name), getattr(expected, name)), name


def test_shards_split_anywhere_answer_alike(store):
    whole, vectors = store
    answers = [oculon.ShardedStore(whole, most=most, nearest_neighbour=True).recognise_vectors(vectors)
               for most in (97, 333, 4000, 63488)]
    assert [len(oculon.ShardedStore(whole, most=m).shards) for m in (97, 333, 4000)] == [42, 13, 1]
    for other in answers[1:]:
        assert all(np.array_equal(a, b) for a, b in zip(answers[0][1:], other[1:]))


def reference_firing(whole, vectors, nearest, context):
    """The reference engine's firing lists for `vectors`, one engine
    holding `whole` (python/tests/reference_firing.cpp)."""
    tool = os.environ.get("OCULON_REFERENCE_FIRING")
    if not tool:
        pytest.skip("OCULON_REFERENCE_FIRING names no reference tool (ctest sets it)")
    records = np.zeros((len(whole), 260), "<u2")
    records[:, 0] = whole.contexts
    records[:, 1:257] = whole.components
    records[:, 257] = whole.fields
    records[:, 259] = whole.categories
    given = (struct.pack("<IHH", len(whole), context, int(nearest)) + records.tobytes()
             + struct.pack("<I", len(vectors)) + np.ascontiguousarray(vectors, "<u2").tobytes())
    out = subprocess.run([tool], input=given, capture_output=True, check=True).stdout
    lists, at = [], 0
    for _ in vectors:
        status, count = struct.unpack_from("<HI", out, at)
        at += 6
        entries = np.frombuffer(out, "<u2", 3 * count, at).reshape(count, 3)
        at += 6 * count
        lists.append((status, entries))
    assert at == len(out)
    return lists


@pytest.mark.parametrize("context", [1, 0])
def test_radial_basis_firing_lists_and_status_match_the_reference_engine(store, context):
    whole, vectors = store
    sharded = oculon.ShardedStore(shards_of(whole), context=context)
    found = sharded.recognise_vectors(vectors, matches=5)
    engine = one_engine(whole, False, context)
    for i, (status, entries) in enumerate(reference_firing(whole, vectors, False, context)):
        for firing in (sharded.firing(vectors[i]), engine.firing(vectors[i])):
            assert firing.status == status
            assert np.array_equal(np.column_stack([firing.distances, firing.categories,
                                                   firing.identifiers]), entries)
        # The batch's five best, and past the firing neurons the first
        # firing neuron's identifier.
        best = entries[:5]
        padding = 5 - len(best)
        first = entries[:, 2].min() if len(entries) else 0xFFFF
        assert found.status[i] == status
        assert list(found.distances[i]) == list(best[:, 0]) + [0xFFFF] * padding
        assert list(found.categories[i]) == list(best[:, 1]) + [0xFFFF] * padding
        assert list(as_engine_gives(found.identifiers[i])) == list(best[:, 2]) + [first] * padding


def test_an_empty_store_answers_as_an_empty_engine():
    nothing = np.zeros(0, np.uint16)
    empty = oculon.Neurons(np.zeros((0, 256), np.uint16), nothing, nothing, nothing)
    views = np.arange(512, dtype=np.uint16).reshape(2, 256)
    got = oculon.ShardedStore([empty, empty]).recognise_vectors(views, matches=2)
    expected = oculon.Engine().recognise_vectors(views, matches=2)
    assert got.result == expected.result == 0 and not got.counters.any()
    assert np.array_equal(got.status, expected.status) and np.array_equal(got.categories, expected.categories)
    assert oculon.ShardedStore([empty]).firing(views[0]).status == 0


def test_shards_an_engine_cannot_answer_for_are_refused(store):
    whole, _ = store
    blocking = oculon.Neurons(whole.components[:3], [1, 0xFFFF, 2], whole.fields[:3], whole.contexts[:3])
    with pytest.raises(ValueError, match="shard 1, neuron 1 has category word 0xFFFF"):
        oculon.ShardedStore([whole, blocking])
    big = oculon.Neurons(np.zeros((63489, 1), np.uint16), np.ones(63489, np.uint16),
                         np.ones(63489, np.uint16), np.ones(63489, np.uint16))
    with pytest.raises(ValueError, match="63489 neurons; one engine holds at most 63488"):
        oculon.ShardedStore([big])
    assert [len(s) for s in oculon.ShardedStore(big).shards] == [31745, 31744]


def test_threads_asking_a_store_at_once_get_its_answers(store):
    whole, vectors = store
    sharded = oculon.ShardedStore(shards_of(whole), nearest_neighbour=True)
    expected = sharded.recognise_vectors(vectors)
    results = []

    def ask():
        for _ in range(3):
            results.append(sharded.recognise_vectors(vectors))

    threads = [threading.Thread(target=ask) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 12
    assert all(np.array_equal(r.categories, expected.categories)
               and np.array_equal(r.identifiers, expected.identifiers) for r in results)


def test_a_store_larger_than_max_chips_holds_goes_to_shards_and_pickles(rng):
    train = rng.integers(0, 256, (5000, 12))
    labels = rng.integers(0, 5, 5000)
    views = rng.integers(0, 256, (300, 12))
    sharded = RBFNetworkClassifier(strategy="store", scale="none", max_chips=1).fit(train, labels)
    whole = RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)
    assert (sharded.shards_, sharded.chips_, whole.shards_, whole.chips_) == (3, 3, 1, 3)
    assert np.array_equal(sharded.predict(views), whole.predict(views))
    copy = pickle.loads(pickle.dumps(sharded))
    assert copy.shards_ == 3 and np.array_equal(copy.predict(views), whole.predict(views))
    sharded.set_params(mode="rbf", unknown_label=-1, max_field=600)
    whole.set_params(mode="rbf", unknown_label=-1)
    # The fields are those of the fit; mode and unknown_label act at predict.
    assert np.array_equal(sharded.predict(views), whole.predict(views))


def test_more_views_than_one_engine_holds_answer_as_scikit_learns_nearest_neighbour():
    # The store refused more than 63488 views; now two shards hold them.
    rng = np.random.default_rng(5)
    train = rng.integers(0, 64, (70000, 10))
    labels = rng.integers(0, 7, 70000)
    views = rng.integers(0, 64, (200, 10))
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)
    assert model.shards_ == 2 and model.chips_ == 36
    peer = KNeighborsClassifier(n_neighbors=1, metric="manhattan", algorithm="brute").fit(train, labels)
    distances = cdist(views, train, "cityblock")
    nearest = distances == distances.min(axis=1, keepdims=True)
    tied = np.array([len(set(labels[row])) > 1 for row in nearest])
    ours = model.predict(views)
    assert np.array_equal(ours[~tied], peer.predict(views)[~tied])
    # Where labels tie, the engine's rule: the lowest category, the first class.
    assert np.array_equal(ours[tied], [labels[row].min() for row in nearest[tied]])
    assert 0 < tied.sum() < len(views)
