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
    ({"max_chips": 0}, np.zeros((3, 4)), ValueError, "max_chips"),
    ({"max_chips": 32}, np.zeros((3, 4)), ValueError, "max_chips"),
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


# Supervised learning took at most one batch of 65535 views; it teaches
# chunks of 2048 now, as the command line does.
def test_supervised_learning_takes_more_views_than_one_batch():
    line = np.arange(70000) % 600
    views, labels = np.column_stack([line, 600 - line]), line // 200
    model = RBFNetworkClassifier(scale="none", max_field=50).fit(views, labels)
    # Every view held by a neuron of its class, the last ones too.
    assert len(model.learning_.unknown) == 0 and len(model.learning_.wrong) == 0
    assert model.learning_.committed > 3


def test_minmax_scaling_maps_the_training_range_to_0_255():
    train = np.array([[-1.0, 5.0], [1.0, 5.0]])
    model = RBFNetworkClassifier(strategy="store").fit(train, [0, 1])
    assert model.components_.tolist() == [[0, 0], [255, 0]]
    assert list(model.predict([[-5.0, 0.0], [0.1, 9.0]])) == [0, 1]


# "rbf" mode: once a view was unknown, predict returned an object array that
# mixed the classes with unknown_label, and scikit-learn's metrics raised
# "Classification metrics can't handle a mix of multiclass and unknown targets".
@pytest.mark.parametrize("labels, unknown_label, dtype", [
    (np.array([1, 1, 2, 2]), -1, np.int64),
    (np.array([1, 1, 2, 2], np.uint8), -1, np.int16),
    (np.array([1, 1, 2, 2], np.uint8), 300, np.uint16),
    (np.array([1, 1, 2, 2]), -1.0, np.float64),
    (np.array(["a", "a", "b", "b"]), "unknown", np.dtype("<U7")),
    (np.array(["a", "a", "b", "b"], object), "?", np.dtype(object)),
])
def test_rbf_predictions_are_one_dtype_that_metrics_take(labels, unknown_label, dtype):
    train = np.array([[0, 0], [0, 10], [100, 100], [100, 90]])
    model = RBFNetworkClassifier(scale="none", mode="rbf", max_field=50,
                                 unknown_label=unknown_label).fit(train, labels)
    views = np.array([[2, 3], [98, 95], [50, 50]])
    predicted = model.predict(views)
    assert predicted.dtype == dtype
    assert list(predicted) == [labels[0], labels[2], unknown_label]
    assert model.score(views, labels[[0, 2, 2]]) == pytest.approx(2 / 3)


@pytest.mark.parametrize("labels, unknown_label, words", [
    (np.array([1, 2]), "?", "such as -1"),
    (np.array([1, 2]), 0.5, "such as -1"),
    (np.array([1, 2]), float("nan"), "such as -1"),
    (np.array([1, 2]), True, "such as -1"),
    (np.array([1, 2]), 2, "one of the classes"),
    (np.array(["a", "b"]), -1, "such as 'unknown'"),
    (np.array(["a", "b"]), "b", "one of the classes"),
    (np.array(["a", "b"], object), 7, "such as 'unknown'"),
])
def test_an_unknown_label_that_cannot_share_a_dtype_with_the_classes_is_refused(
        labels, unknown_label, words):
    model = RBFNetworkClassifier(mode="rbf", unknown_label=unknown_label)
    with pytest.raises(ValueError) as raised:
        model.fit(np.array([[0, 0], [9, 9]]), labels)
    assert words in str(raised.value)


@pytest.fixture(scope="module")
def digits():
    from sklearn.datasets import load_digits
    from sklearn.model_selection import train_test_split
    data = load_digits()
    return train_test_split(data.data, data.target, test_size=0.25, random_state=0,
                            stratify=data.target)


def test_the_issues_rbf_example_scores_on_digits(digits):
    X_train, X_test, y_train, y_test = digits
    model = RBFNetworkClassifier(mode="rbf", unknown_label=-1, max_field=2000)
    score = model.fit(X_train, y_train).score(X_test, y_test)
    predicted = model.predict(X_test)
    assert (predicted == -1).any()  # the case that broke the metrics
    assert predicted.dtype == y_test.dtype
    assert score == np.mean(predicted == y_test) > 0.8


@pytest.mark.parametrize("mode", ["nearest", "rbf"])
def test_cross_validation_and_grid_search_score_every_fold(digits, mode):
    from sklearn.model_selection import GridSearchCV, cross_val_score
    X_train, _, y_train, _ = digits
    X, y = X_train[:600], y_train[:600]
    model = RBFNetworkClassifier(mode=mode, unknown_label=-1)
    scores = cross_val_score(model, X, y, cv=3, error_score="raise")
    assert np.isfinite(scores).all() and (scores > 0.5).all()
    search = GridSearchCV(model, {"max_field": [1000, 4000]}, cv=3, error_score="raise").fit(X, y)
    assert np.isfinite(search.cv_results_["mean_test_score"]).all()


# A full network and views taught with two categories went without a word.
# (One chip at most: on a chain the network would grow past 2048.)
def test_a_full_network_warns_with_the_counts(rng):
    from sklearn.exceptions import ConvergenceWarning
    views = rng.integers(0, 256, (2100, 8))
    labels = rng.integers(0, 2, 2100)
    with pytest.warns(ConvergenceWarning) as warned:
        model = RBFNetworkClassifier(scale="none", max_field=100, max_chips=1).fit(views, labels)
    message = str(warned[0].message)
    assert "%d training views unknown" % len(model.learning_.unknown) in message
    assert "2048 of 2048 neurons (full)" in message
    assert "full at max_chips=1 chips" in message
    assert model.learning_.full and model.learning_.committed == 2048
    assert "%d unknown" % len(model.learning_.unknown) in message
    assert len(model.learning_.unknown) > 0  # views the network had no neuron left for


# A network that filled its 2048 neurons while every view was known and
# right warned that it "did not learn every training view".
def test_a_full_network_that_knows_every_view_says_only_that_it_is_full(rng):
    from sklearn.exceptions import ConvergenceWarning
    views = rng.integers(0, 256, (2048, 8))
    labels = rng.integers(0, 2, 2048)
    views, labels = np.vstack([views, views[:52]]), np.concatenate([labels, labels[:52]])
    with pytest.warns(ConvergenceWarning) as warned:
        model = RBFNetworkClassifier(scale="none", min_field=1, max_field=1, max_chips=1).fit(views, labels)
    assert model.learning_.full and model.learning_.committed == 2048
    assert (len(model.learning_.unknown), len(model.learning_.wrong)) == (0, 0)
    message = str(warned[0].message)
    assert "did not learn" not in message and "network is full" in message
    assert "every training view is recognised as taught" in message


def test_identical_views_taught_with_different_labels_warn():
    from sklearn.exceptions import ConvergenceWarning
    views = np.array([[10, 10], [10, 10], [10, 10], [200, 200], [90, 0]])
    labels = np.array(["a", "b", "b", "a", "b"])
    with pytest.warns(ConvergenceWarning) as warned:
        model = RBFNetworkClassifier(scale="none").fit(views, labels)
    message = str(warned[0].message)
    assert "1 view (3 rows) taught with different categories" in message
    assert "wrong" in message and len(model.learning_.wrong) >= 1


def test_a_network_that_learns_every_view_fits_without_a_warning(clusters):
    import warnings
    views, labels = clusters
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        model = RBFNetworkClassifier().fit(views, labels)
    learning = model.learning_
    assert (len(learning.unknown), len(learning.wrong), learning.conflicting_views) == (0, 0, 0)
    assert pickle.loads(pickle.dumps(model)).learning_.passes == learning.passes
