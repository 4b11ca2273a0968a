"""The stored network in nearest-neighbour mode against scikit-learn's
1-nearest-neighbour classifier under the same (Manhattan) distance, on
scikit-learn's digits: the two must agree wherever the nearest training
view is not tied with one of another label."""

import numpy as np
from sklearn.datasets import load_digits
from sklearn.model_selection import train_test_split
from sklearn.neighbors import KNeighborsClassifier

from oculon.sklearn import RBFNetworkClassifier


def digits_split():
    digits = load_digits()
    return train_test_split(digits.data, digits.target, test_size=0.25, random_state=0,
                            stratify=digits.target)


def exact_ties(train, labels, views):
    """Views whose nearest training views are equally near and differ in label."""
    distances = np.abs(views[:, None, :] - train[None, :, :]).sum(axis=2)
    nearest = distances == distances.min(axis=1, keepdims=True)
    return np.array([len(set(labels[row])) > 1 for row in nearest])


def test_the_stored_network_answers_as_the_nearest_neighbour_on_digits():
    X_train, X_test, y_train, y_test = digits_split()
    network = RBFNetworkClassifier(strategy="store", scale="none", mode="nearest").fit(X_train, y_train)
    peer = KNeighborsClassifier(n_neighbors=1, metric="manhattan").fit(X_train, y_train)
    ours, theirs = network.predict(X_test), peer.predict(X_test)
    ties = exact_ties(X_train, y_train, X_test)
    disagree = ours != theirs
    print("\ndigits: %d training views, %d test views; network accuracy %.4f, "
          "KNeighborsClassifier accuracy %.4f; %d exact ties, %d disagreements"
          % (len(X_train), len(X_test), (ours == y_test).mean(), (theirs == y_test).mean(),
             ties.sum(), disagree.sum()))
    assert not (disagree & ~ties).any()
    assert (ours == y_test).mean() > 0.95
