#!/usr/bin/env python3
"""The accuracy of RBFNetworkClassifier by max_field on scikit-learn's
digits and iris, in "nearest" and "rbf" modes: the table of the
estimator's docstring and the README.

    PYTHONPATH=build/python python3 bench/max_field_table.py

Each data set is split with train_test_split(test_size=0.25,
random_state=0, stratify=y); the estimator learns with the supervised
strategy and the default minmax scaling; in "rbf" mode views no neuron
holds count as errors.  Also printed: the median distance, after scaling,
from each training view to the nearest training view of another class.
"""

import warnings

import numpy as np
from sklearn.datasets import load_digits, load_iris
from sklearn.exceptions import ConvergenceWarning
from sklearn.model_selection import train_test_split

from oculon.sklearn import RBFNetworkClassifier

FIELDS = (50, 100, 200, 500, 1000, 1500, 2000, 3000, 4000, 8000, 16384)


def split(data):
    return train_test_split(data.data, data.target, test_size=0.25, random_state=0,
                            stratify=data.target)


def nearest_other_class(X, y):
    """Median L1 distance, on the 0..255 scale, to the nearest view of another class."""
    span = X.max(axis=0) - X.min(axis=0)
    scaled = np.rint((X - X.min(axis=0)) / np.where(span > 0, span, 1) * 255)
    distances = np.abs(scaled[:, None, :] - scaled[None, :, :]).sum(axis=2)
    distances[y[:, None] == y[None, :]] = np.inf
    return float(np.median(distances.min(axis=1)))


def main():
    sets = {"digits": split(load_digits()), "iris": split(load_iris())}
    print("median distance to the nearest training view of another class: %s"
          % ", ".join("%s %.0f" % (name, nearest_other_class(s[0], s[2]))
                      for name, s in sets.items()))
    print("%9s %8s %8s %8s %8s %8s %8s" % ("max_field", "digits", "nearest", "rbf",
                                            "iris", "nearest", "rbf"))
    print("%9s %8s %8s %8s %8s %8s %8s" % ("", "neurons", "", "", "neurons", "", ""))
    for field in FIELDS:
        row = []
        for name, (X_train, X_test, y_train, y_test) in sets.items():
            for mode in ("nearest", "rbf"):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", ConvergenceWarning)
                    model = RBFNetworkClassifier(max_field=field, mode=mode, unknown_label=-1)
                    model.fit(X_train, y_train)
                    if mode == "nearest":
                        row.append("%8d" % len(model.categories_))
                    row.append("%8.3f" % model.score(X_test, y_test))
        print("%9d %s" % (field, " ".join(row)))


if __name__ == "__main__":
    main()
