import numpy as np
import pytest

import oculon


def l1_distances(views, prototypes):
    return np.abs(views[:, None, :].astype(np.int64) - prototypes[None, :, :].astype(np.int64)).sum(axis=2)


@pytest.fixture
def store(engine, rng):
    """200 random prototypes in the store, categories 1 to 10, nearest-neighbour mode."""
    prototypes = rng.integers(0, 256, (200, 256), dtype=np.uint16)
    categories = (np.arange(200) % 10 + 1).astype(np.uint16)
    engine.import_neurons(prototypes, categories)
    engine.nearest_neighbour = True
    return prototypes, categories


def test_batch_recognition_lists_the_five_nearest_neurons(engine, store, rng):
    prototypes, categories = store
    views = rng.integers(0, 256, (300, 256), dtype=np.uint16)
    found = engine.recognise_vectors(views)
    distances = l1_distances(views, prototypes)
    nearest = np.argsort(distances, axis=1, kind="stable")[:, :6]
    nearest_distances = np.take_along_axis(distances, nearest, axis=1)
    assert np.array_equal(found.distances, nearest_distances[:, :5])
    # Where two of the six nearest are equally near the order among them is
    # the engine's (by category); elsewhere it is defined by distance alone.
    clear = (np.diff(nearest_distances, axis=1) > 0).all(axis=1)
    assert clear.sum() > 200
    assert np.array_equal(found.identifiers[clear], nearest[clear, :5] + 1)
    assert np.array_equal(found.categories[clear], categories[nearest[clear, :5]])
    assert (found.status == 2).all()  # every neuron fires: uncertain
    counted = np.bincount(categories[nearest[:, 0]], minlength=256)
    assert np.array_equal(found.counters, counted)
    assert found.result == int(np.argmax(counted))


def test_batch_recognition_keeps_as_many_matches_as_asked(engine, store, rng):
    views = rng.integers(0, 256, (4, 100), dtype=np.uint16)  # 100 components, zeros after
    found = engine.recognise_vectors(views, matches=2)
    padded = np.zeros((4, 256), np.uint16)
    padded[:, :100] = views
    assert found.distances.shape == (4, 2)
    assert np.array_equal(found.distances[:, 0], l1_distances(padded, store[0]).min(axis=1))
    for matches in (0, 6):
        with pytest.raises(ValueError, match="matches"):
            engine.recognise_vectors(views, matches=matches)


def test_batch_recognition_on_an_empty_store_matches_nothing(engine):
    found = engine.recognise_vectors(np.zeros((3, 256), np.uint16))
    assert found.result == 0
    assert (found.status == 0).all() and (found.categories == oculon.NONE).all()


def test_records_are_recognised_in_place(engine, store, rng):
    prototypes, categories = store
    records = np.zeros((50, 284), np.uint16)
    records[:, :256] = rng.integers(0, 256, (50, 256))
    engine.recognise_records(records, matches=3)
    distances = l1_distances(records[:, :256], prototypes)
    assert np.array_equal(records[:, 259], distances.min(axis=1))
    assert np.array_equal(records[:, 269] - 1, distances.argmin(axis=1))
    with pytest.raises(ValueError, match=r"\(n, 284\)"):
        engine.recognise_records(np.zeros((2, 256), np.uint16))
    with pytest.raises(TypeError, match="uint16"):
        engine.recognise_records(np.zeros((2, 284), np.int32))


@pytest.mark.parametrize("vectors, error, words", [
    (np.zeros(256, np.uint16), ValueError, "(n, k)"),
    (np.zeros((2, 257), np.uint16), ValueError, "(n, k)"),
    (np.full((2, 256), 1.5), ValueError, "whole numbers"),
])
def test_a_wrong_batch_is_refused_naming_what_was_expected(engine, vectors, error, words):
    with pytest.raises(error) as raised:
        engine.recognise_vectors(vectors)
    assert words in str(raised.value)
    with pytest.raises(error):
        engine.learn_vectors(vectors, np.ones(len(vectors), np.uint16))


def test_supervised_learning_commits_one_neuron_a_distinct_view(engine):
    views = np.zeros((2, 256), np.uint16)
    views[1] = 200
    learnt = engine.learn_vectors(views, np.array([3, 4]), strategy="supervised")
    assert learnt.committed == 2
    assert list(engine.export_neurons().categories) == [3, 4]


def test_auto_category_learning_numbers_new_categories(engine):
    views = np.repeat(np.array([[0], [100], [200]], np.uint16), 256, axis=1)
    learnt = engine.learn_vectors(views, strategy="auto_category")
    assert (learnt.committed, learnt.next_category) == (3, 4)
    assert list(engine.export_neurons().categories) == [1, 2, 3]


def test_knn_scores_come_back_per_vector(engine):
    views = np.repeat(np.array([[0], [8], [40]], np.uint16), 256, axis=1)
    engine.context = 0
    learnt = engine.learn_vectors(views, strategy="knn_score", a=2)
    # Each view's two nearest: itself and the nearest other, mean distance / 8.
    assert list(learnt.scores) == [2048 // 2 // 8, 2048 // 2 // 8, 8192 // 2 // 8]


def test_learning_settings_are_checked(engine):
    views = np.zeros((1, 256), np.uint16)
    with pytest.raises(ValueError, match="strategy"):
        engine.learn_vectors(views, strategy="guess")
    with pytest.raises(ValueError, match="norm"):
        engine.learn_vectors(views, norm="l2")
    with pytest.raises(ValueError, match="max_field"):
        engine.learn_vectors(views, max_field=70000)


def test_learning_sets_the_limits_and_the_norm(engine):
    engine.learn_vectors(np.zeros((1, 256), np.uint16), np.array([1]), norm="max",
                         min_field=7, max_field=99)
    assert (engine.min_field, engine.max_field, engine.norm) == (7, 99, "max")
    assert engine.export_neurons().fields[0] == 99


def library():
    """The shared library the extension uses, called directly: its own passes
    are the oracle of the binding's pass-by-pass learning."""
    import ctypes
    import os
    for line in open("/proc/self/maps"):
        if "liboculon.so" in line:
            path = line.split()[-1]
            break
    lib = ctypes.CDLL(os.path.realpath(path))
    lib.NX_LearnVectors.argtypes = [ctypes.c_void_p, ctypes.c_uint16, ctypes.c_void_p]
    lib.NX_LearnVectors.restype = ctypes.c_uint16
    return lib


def test_learning_pass_by_pass_ends_where_the_librarys_own_passes_end(engine, rng):
    centres = rng.integers(0, 256, (6, 32))
    views = (np.repeat(centres, 40, axis=0) + rng.integers(0, 60, (240, 32))).astype(np.uint16)
    categories = (np.arange(240) % 3 + 1).astype(np.uint16)  # classes that overlap
    views[200:204] = views[0:4]  # and views taught with two categories
    learnt = engine.learn_vectors(views, categories, max_field=3000)
    ours = engine.export_neurons()
    assert learnt.passes >= 3 and learnt.degenerate > 0

    engine.init()
    records = np.zeros((240, 284), np.uint16)
    records[:, :32] = views
    records[:, 257] = categories
    settings = np.array([0, 0, 3000, 0, 0, 0], np.uint16)
    committed = library().NX_LearnVectors(records.ctypes.data, 240, settings.ctypes.data)
    theirs = engine.export_neurons()
    assert committed == learnt.committed == len(ours)
    for name in ("components", "categories", "fields", "contexts"):
        assert np.array_equal(getattr(ours, name), getattr(theirs, name)), name
    assert learnt.degenerate == np.count_nonzero(theirs.categories & oculon.CATEGORY_DEGENERATE)


@pytest.mark.parametrize("b, passes", [(0, 2), (1, 1)])
def test_passes_are_counted_to_the_one_that_commits_nothing(engine, b, passes):
    views = np.zeros((2, 256), np.uint16)
    views[1] = 200
    learnt = engine.learn_vectors(views, np.array([3, 4]), b=b)
    assert (learnt.passes, learnt.committed, learnt.capacity, learnt.full) == (passes, 2, 2048, False)
    assert (list(learnt.unknown), list(learnt.wrong), learnt.degenerate) == ([], [], 0)


# A full network said "2048 neurons" and nothing of the views it could not hold.
def test_views_a_full_network_cannot_hold_are_unknown(engine, rng):
    engine.import_neurons(rng.integers(0, 100, (2048, 256), dtype=np.uint16),
                          np.ones(2048, np.uint16), np.full(2048, 2, np.uint16))
    views = np.full((3, 256), 250, np.uint16)
    views[:, 0] = (0, 100, 200)
    learnt = engine.learn_vectors(views, np.array([5, 5, 6]))
    assert learnt.full and learnt.committed == 2048
    assert list(learnt.unknown) == [0, 1, 2] and list(learnt.wrong) == []
    assert "2048 of 2048 neurons (full)" in str(learnt) and "3 unknown" in str(learnt)


# The same views taught with two categories gave many passes and degenerate
# neurons without a word.
@pytest.mark.parametrize("rows, categories, views, involved, wrong", [
    ([0, 0], [1, 2], 1, 2, 1),
    ([0, 0, 0, 1], [1, 1, 2, 1], 1, 3, 1),
    ([0, 1, 0, 1, 2], [1, 2, 3, 4, 5], 2, 4, 2),
    ([0, 0, 1], [1, 1, 2], 0, 0, 0),
])
def test_identical_views_taught_with_different_categories_are_counted(engine, rows, categories,
                                                                      views, involved, wrong):
    distinct = np.array([[10] * 8, [90] * 8, [200] * 8], np.uint16)
    learnt = engine.learn_vectors(distinct[rows], np.array(categories))
    assert (learnt.conflicting_views, learnt.conflicting_rows) == (views, involved)
    assert len(learnt.wrong) == wrong and len(learnt.unknown) == 0
    assert "taught with different categories" in str(learnt)


def test_one_view_taught_with_two_categories_fills_the_network_with_degenerate_neurons(engine):
    views = np.zeros((2, 256), np.uint16)
    learnt = engine.learn_vectors(views, np.array([1, 2]))
    # Each pass commits the view again beside its degenerate neuron of the
    # other category, until the network is full.
    categories = engine.export_neurons().categories
    assert (learnt.committed, learnt.full, learnt.passes) == (2048, True, 1025)
    assert learnt.degenerate == 2048 == np.count_nonzero(categories & oculon.CATEGORY_DEGENERATE)
    assert str(learnt) == ("1025 passes, 2048 of 2048 neurons (full), 2048 degenerate, 0 unknown, "
                           "1 wrong, 1 view (2 rows) taught with different categories")


def test_other_strategies_report_no_training_check(engine):
    views = np.repeat(np.array([[0], [100], [200]], np.uint16), 256, axis=1)
    learnt = engine.learn_vectors(views, strategy="auto_category")
    assert (learnt.passes, learnt.unknown, learnt.wrong, learnt.conflicting_views) == (None,) * 4
    assert str(learnt) == "3 of 2048 neurons, 0 degenerate"
