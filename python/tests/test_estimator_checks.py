"""scikit-learn's own checks of an estimator, run on the classifier."""

from sklearn.utils.estimator_checks import parametrize_with_checks

from oculon.sklearn import RBFNetworkClassifier


@parametrize_with_checks([RBFNetworkClassifier(), RBFNetworkClassifier(strategy="store"),
                          RBFNetworkClassifier(strategy="store", n_neighbors=3, weights="distance",
                                               metric="chebyshev")])
def test_scikit_learn_checks(estimator, check):
    check(estimator)
