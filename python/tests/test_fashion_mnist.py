"""A real data set held whole: all 60000 Fashion-MNIST training views (16 x
16 block averages, as testing/real_data.h makes them) stored in a cascade
of chips answer in nearest-neighbour mode as scikit-learn's
1-nearest-neighbour classifier under the Manhattan distance, except where
the nearest training views are tied between labels.  A subset of the test
views keeps the test to seconds; bench/fashion_mnist_bench.py takes all
10000."""

import numpy as np
import pytest
from scipy.spatial.distance import cdist
from sklearn.neighbors import KNeighborsClassifier

import fashion_mnist
from oculon.sklearn import RBFNetworkClassifier


@pytest.fixture(scope="module")
def data():
    found = fashion_mnist.load()
    if found is None:
        pytest.skip("dataset-fashion-mnist is not installed (scripts/packages.txt)")
    return found


def exact_ties(train, labels, views):
    """Views whose nearest training views are equally near and differ in label."""
    distances = cdist(views.astype(np.float64), train.astype(np.float64), "cityblock")
    nearest = distances == distances.min(axis=1, keepdims=True)
    return np.array([len(set(labels[row])) > 1 for row in nearest])


def test_all_60000_training_views_in_a_cascade_answer_as_the_nearest_neighbour(data):
    views, truth = data.test[::250], data.test_labels[::250]  # 40 of the 10000
    network = RBFNetworkClassifier(strategy="store", scale="none", mode="nearest")
    network.fit(data.train, data.train_labels)
    assert network.chips_ == 30 and len(network.categories_) == 60000
    peer = KNeighborsClassifier(n_neighbors=1, metric="manhattan")
    peer.fit(data.train, data.train_labels)
    ours, theirs = network.predict(views), peer.predict(views)
    ties = exact_ties(data.train, data.train_labels, views)
    disagree = ours != theirs
    print("\nFashion-MNIST: 60000 training views on %d chips, %d test views; network accuracy "
          "%.4f, KNeighborsClassifier accuracy %.4f; %d exact ties, %d disagreements"
          % (network.chips_, len(views), (ours == truth).mean(), (theirs == truth).mean(),
             ties.sum(), disagree.sum()))
    assert not (disagree & ~ties).any()
    assert (ours == truth).mean() > 0.7
