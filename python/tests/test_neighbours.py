"""kneighbors and voting over several neighbours against scikit-learn's
brute-force neighbours under the same distances, on scikit-learn's digits
(integer features 0 to 16, taken as they are) and on random integers that
need more than one chip and more than the network's five best matches."""

import numpy as np
import pytest
from sklearn.datasets import load_digits
from sklearn.model_selection import train_test_split
from sklearn.neighbors import KNeighborsClassifier, NearestNeighbors

from oculon.sklearn import RBFNetworkClassifier

METRICS = ["manhattan", "chebyshev"]


@pytest.fixture(scope="module")
def digits():
    data = load_digits()
    return train_test_split(data.data, data.target, test_size=0.25, random_state=0, stratify=data.target)


def untied(distances, k):
    """Queries whose k-th and (k+1)-th nearest distances differ: the k
    nearest are then one set, whatever the order of ties within it."""
    return distances[:, k - 1] < distances[:, k]


@pytest.mark.parametrize("metric", METRICS)
@pytest.mark.parametrize("k", [1, 3, 5, 9])
def test_kneighbors_of_a_store_equal_scikit_learns_brute_force(digits, metric, k):
    train, test, labels, _ = digits
    model = RBFNetworkClassifier(strategy="store", scale="none", metric=metric).fit(train, labels)
    distances, indices = model.kneighbors(test, n_neighbors=k)
    reference = NearestNeighbors(n_neighbors=k + 1, metric=metric, algorithm="brute").fit(train)
    expected_distances, expected_indices = reference.kneighbors(test)
    # Distances are exact everywhere, ties or not.
    assert np.array_equal(distances, expected_distances[:, :k])
    clear = untied(expected_distances, k)
    assert clear.mean() > 0.1
    assert np.array_equal(np.sort(indices[clear], axis=1), np.sort(expected_indices[clear, :k], axis=1))
    assert np.array_equal(model.kneighbors(test, k, return_distance=False), indices)


def test_kneighbors_across_chips_and_past_five_matches(rng):
    train = rng.integers(0, 256, (5000, 16))
    views = rng.integers(0, 256, (200, 16))
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train, rng.integers(0, 3, 5000))
    assert model.chips_ == 3
    reference = NearestNeighbors(n_neighbors=8, metric="manhattan", algorithm="brute").fit(train)
    expected_distances, expected_indices = reference.kneighbors(views)
    for k in (5, 7):
        distances, indices = model.kneighbors(views, k)
        assert np.array_equal(distances, expected_distances[:, :k])
        clear = untied(expected_distances, k)
        assert np.array_equal(np.sort(indices[clear], axis=1), np.sort(expected_indices[clear, :k], axis=1))


@pytest.mark.parametrize("metric", METRICS)
@pytest.mark.parametrize("weights", ["uniform", "distance"])
@pytest.mark.parametrize("k", [3, 5, 7])
def test_voting_equals_k_nearest_neighbours_except_ties(digits, metric, weights, k):
    train, test, labels, test_labels = digits
    model = RBFNetworkClassifier(strategy="store", scale="none", metric=metric, n_neighbors=k,
                                 weights=weights).fit(train, labels)
    reference = KNeighborsClassifier(n_neighbors=k, metric=metric, weights=weights,
                                     algorithm="brute").fit(train, labels)
    distances = NearestNeighbors(n_neighbors=k + 1, metric=metric, algorithm="brute").fit(train) \
        .kneighbors(test)[0]
    clear = untied(distances, k)
    assert np.array_equal(model.predict(test)[clear], reference.predict(test)[clear])
    assert np.allclose(model.predict_proba(test)[clear], reference.predict_proba(test)[clear])
    assert model.score(test, test_labels) > 0.9


def test_more_neighbours_than_neurons_and_voting_in_rbf_mode_are_refused(digits):
    train, test, labels, _ = digits
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train[:4], labels[:4])
    with pytest.raises(ValueError, match="more than the 4 neurons"):
        model.kneighbors(test, n_neighbors=5)
    with pytest.raises(ValueError, match='mode="nearest"'):
        RBFNetworkClassifier(mode="rbf", unknown_label=-1, n_neighbors=3).fit(train, labels)
    with pytest.raises(ValueError, match="metric"):
        RBFNetworkClassifier(metric="euclidean").fit(train, labels)
