"""The estimator owns its engines: it leaves the process engine alone,
chooses its chips from the data, never reloads its neurons to predict,
pickles its neurons without its engines, and predicts from several
threads at once."""

import pickle
import threading
import warnings

import numpy as np
import pytest
from sklearn.exceptions import ConvergenceWarning

import oculon
from oculon.sklearn import RBFNetworkClassifier

from test_threads import runs_without_the_interpreter_lock


def nearest_labels(train, labels, views):
    """The label of each view's nearest training view (Manhattan), and
    whether that nearest one is unique: the oracle."""
    distances = np.abs(views[:, None, :].astype(np.int64) - train[None, :, :]).sum(axis=2)
    ordered = np.sort(distances, axis=1)
    clear = ordered[:, 0] < ordered[:, 1] if len(train) > 1 else np.ones(len(views), bool)
    return labels[distances.argmin(axis=1)], clear


@pytest.mark.parametrize("count, chips", [(1, 1), (2048, 1), (2049, 2), (5000, 3)])
def test_store_takes_one_chip_for_each_2048_views_and_answers_as_the_nearest(rng, count, chips):
    train = rng.integers(0, 256, (count, 12))
    labels = rng.integers(0, 5, count)
    views = rng.integers(0, 256, (150, 12))
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)
    assert model.chips_ == chips and len(model.categories_) == count
    expected, clear = nearest_labels(train, labels, views)
    assert np.array_equal(model.predict(views)[clear], expected[clear])


def test_supervised_learning_grows_the_chain_when_the_network_fills(rng):
    # Views this far apart need a neuron each: more than one chip holds.
    views = rng.integers(0, 256, (3000, 8))
    labels = rng.integers(0, 2, 3000)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        model = RBFNetworkClassifier(scale="none", max_field=100).fit(views, labels)
    assert len(model.categories_) > 2048 and model.chips_ == 2
    assert model.learning_.capacity >= 4096 and not model.learning_.full
    assert len(model.learning_.unknown) == 0 and len(model.learning_.wrong) == 0
    # The chain grows in the pass that fills it; a second pass commits nothing.
    assert model.learning_.passes >= 2
    assert model.score(views, labels) == 1.0


def test_views_that_keep_displacing_each_other_do_not_grow_the_chain():
    # scikit-learn's own check data: close views with random labels, in
    # which every pass commits neurons until the network is full.
    generator = np.random.RandomState(0)
    views = generator.normal(loc=100, size=(100, 2))
    labels = generator.randint(low=0, high=2, size=100)
    with pytest.warns(ConvergenceWarning) as warned:
        model = RBFNetworkClassifier().fit(views, labels)
    # They are all held (none unknown), so a longer chain would only fill too.
    assert model.chips_ == 1 and len(model.learning_.unknown) == 0
    message = str(warned[0].message)
    assert "%d recognised as another class" % len(model.learning_.wrong) in message
    assert "unknown in" not in message
    assert "committed only degenerate neurons" in message and "would only fill too" in message


def test_fit_and_predict_leave_the_process_engine_alone(rng):
    oculon.engine.init()
    oculon.engine.learn(np.full(256, 7, np.uint16), 9)
    oculon.engine.max_field = 1234
    before = oculon.engine.export_neurons()
    for strategy in ("store", "supervised"):
        model = RBFNetworkClassifier(strategy=strategy).fit(rng.integers(0, 256, (50, 4)),
                                                            np.arange(50) % 3)
        model.predict(rng.integers(0, 256, (10, 4)))
    after = oculon.engine.export_neurons()
    assert np.array_equal(before.components, after.components)
    assert list(after.categories) == [9] and oculon.engine.max_field == 1234


def test_predict_reads_the_engine_not_the_neuron_arrays(rng):
    train = rng.integers(0, 256, (300, 10))
    labels = rng.integers(0, 3, 300)
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)
    views = rng.integers(0, 256, (100, 10))
    expected = model.predict(views)
    # An estimator that reloaded its neurons for each prediction would now
    # answer from these.
    model.components_[:] = 0
    model.categories_[:] = 1
    assert np.array_equal(model.predict(views), expected)


@pytest.mark.parametrize("strategy", ["store", "supervised"])
def test_a_pickled_estimator_carries_its_neurons_and_makes_its_own_engine(rng, strategy):
    train = rng.integers(0, 256, (2500, 6))
    labels = rng.integers(0, 4, 2500)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        model = RBFNetworkClassifier(strategy=strategy, scale="none", max_field=60).fit(train, labels)
    views = rng.integers(0, 256, (200, 6))
    data = pickle.dumps(model)
    assert b"Engine" not in data
    copy = pickle.loads(data)
    assert copy.chips_ == model.chips_ >= 2
    assert np.array_equal(copy.predict(views), model.predict(views))


def test_an_estimator_pickled_before_chains_of_chips_still_predicts(rng):
    train = rng.integers(0, 256, (100, 6))
    labels = rng.integers(0, 2, 100)
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)
    state = model.__getstate__()
    del state["chips_"]
    old = RBFNetworkClassifier.__new__(RBFNetworkClassifier)
    old.__setstate__(state)
    assert old.chips_ == 1
    assert np.array_equal(old.predict(train), model.predict(train))


@pytest.fixture
def fitted(rng):
    train = rng.integers(0, 256, (4000, 64))
    labels = rng.integers(0, 10, 4000)
    return RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)


def test_predictions_from_many_threads_at_once_agree(fitted, rng):
    views = rng.integers(0, 256, (400, 64))
    expected = fitted.predict(views)
    results = [None] * 6

    def predict(i):
        for _ in range(3):
            results[i] = fitted.predict(views)

    threads = [threading.Thread(target=predict, args=(i,)) for i in range(6)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(np.array_equal(result, expected) for result in results)


def test_predict_lets_other_threads_run(fitted, rng):
    views = rng.integers(0, 256, (2000, 64))
    assert runs_without_the_interpreter_lock(lambda: fitted.predict(views))


def test_a_thread_predicts_while_another_holds_an_engine(fitted, rng):
    views = rng.integers(0, 256, (50, 64))
    expected = fitted.predict(views)
    result = {}
    with fitted._engines.lend():
        # With one engine shared by every thread this would wait for ever.
        thread = threading.Thread(target=lambda: result.setdefault("value", fitted.predict(views)),
                                  daemon=True)
        thread.start()
        thread.join(60)
        assert not thread.is_alive()
    assert np.array_equal(result["value"], expected)
