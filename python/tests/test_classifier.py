import pickle

import numpy as np
import pytest
from sklearn.base import clone

import oculon
from oculon.sklearn import RBFNetworkClassifier


def nearest_labels(train, labels, views, norm):
    differences = np.abs(views[:, None, :].astype(np.int64) - train[None, :, :].astype(np.int64))
    distances = differences.sum(axis=2) if norm == "l1" else differences.max(axis=2)
    return labels[distances.argmin(axis=1)], np.sort(distances, axis=1)


@pytest.fixture
def integers(rng):
    train = rng.integers(0, 1000, (300, 40))
    labels = rng.choice(np.array(["ant", "bee", "cat"]), 300)
    views = rng.integers(0, 1000, (200, 40))
    return train, labels, views


@pytest.mark.parametrize("norm", ["l1", "max"])
def test_stored_views_answer_as_the_nearest_training_view(integers, norm):
    train, labels, views = integers
    expected, sorted_distances = nearest_labels(train, labels, views, norm)
    clear = sorted_distances[:, 0] < sorted_distances[:, 1]
    model = RBFNetworkClassifier(strategy="store", scale="none", norm=norm).fit(train, labels)
    assert np.array_equal(model.predict(views)[clear], expected[clear])
    assert clear.sum() > 150


@pytest.fixture
def clusters(rng):
    """Five tight clusters far apart, 20 views each."""
    centres = rng.integers(0, 200, (5, 30))
    views = np.repeat(centres, 20, axis=0) + rng.integers(0, 4, (100, 30))
    return views, np.repeat(np.arange(5), 20)


def test_two_fitted_estimators_in_one_process_both_answer_correctly(clusters):
    views, clusters_of = clusters
    first = RBFNetworkClassifier().fit(views, clusters_of % 2)
    second = RBFNetworkClassifier(strategy="store").fit(views, 10 + clusters_of)
    for _ in range(2):
        assert np.array_equal(first.predict(views), clusters_of % 2)
        assert np.array_equal(second.predict(views), 10 + clusters_of)


def test_a_pickled_or_cloned_estimator_is_independent_of_the_engine(clusters):
    views, labels = clusters
    model = RBFNetworkClassifier(max_field=3000).fit(views.astype(float), labels)
    copy = pickle.loads(pickle.dumps(model))
    oculon.engine.init()  # whatever the engine holds now
    assert np.array_equal(copy.predict(views), labels)
    assert clone(model).get_params() == model.get_params()


def test_rbf_mode_answers_unknown_for_views_no_neuron_holds():
    train = np.array([[0, 0], [0, 10], [100, 100], [100, 90]])
    model = RBFNetworkClassifier(strategy="supervised", scale="none", mode="rbf",
                                 max_field=50, unknown_label="?").fit(train, ["a", "a", "b", "b"])
    assert list(model.predict([[2, 3], [98, 95], [50, 50]])) == ["a", "b", "?"]
    assert list(RBFNetworkClassifier(scale="none").fit(train, ["a", "a", "b", "b"])
                .predict([[50, 49]])) == ["a"]


def test_supervised_learning_keeps_fewer_neurons_than_views(rng):
    centres = rng.integers(0, 200, (3, 10))
    train = np.repeat(centres, 50, axis=0) + rng.integers(0, 5, (150, 10))
    labels = np.repeat([1, 2, 3], 50)
    model = RBFNetworkClassifier(scale="none").fit(train, labels)
    assert len(model.categories_) < 150
    assert model.score(train, labels) == 1.0


@pytest.mark.parametrize("params, X, error, words", [
    ({}, np.zeros((3, 257)), ValueError, "256 features"),
    ({"strategy": "store"}, np.zeros((2049, 4)), ValueError, "2048"),
    ({"scale": "none"}, -np.ones((3, 4)), ValueError, "integer features"),
    ({"scale": "none"}, np.full((3, 4), 0.5), ValueError, "integer features"),
    ({"strategy": "guess"}, np.zeros((3, 4)), ValueError, "strategy"),
    ({"max_field": 0}, np.zeros((3, 4)), ValueError, "max_field"),
    ({"mode": "rbf"}, np.zeros((3, 4)), ValueError, "unknown_label"),
])
def test_what_the_network_cannot_take_is_refused(params, X, error, words):
    with pytest.raises(error) as raised:
        RBFNetworkClassifier(**params).fit(X, np.arange(len(X)) % 2)
    assert words in str(raised.value)


def test_minmax_scaling_maps_the_training_range_to_0_255():
    train = np.array([[-1.0, 5.0], [1.0, 5.0]])
    model = RBFNetworkClassifier(strategy="store").fit(train, [0, 1])
    assert model.components_.tolist() == [[0, 0], [255, 0]]
    assert list(model.predict([[-5.0, 0.0], [0.1, 9.0]])) == [0, 1]
