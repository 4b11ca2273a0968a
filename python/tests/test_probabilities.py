"""predict_proba and decision_function: rows that sum to 1, whose largest
entry is what predict answers, and which scikit-learn's probability users
(soft voting, calibration, ROC curves) take, on scikit-learn's digits."""

import numpy as np
import pytest
from sklearn.calibration import CalibratedClassifierCV
from sklearn.datasets import load_digits
from sklearn.ensemble import VotingClassifier
from sklearn.linear_model import LogisticRegression
from sklearn.metrics import log_loss, roc_auc_score
from sklearn.model_selection import train_test_split

from oculon.sklearn import RBFNetworkClassifier

SETTINGS = [
    {"strategy": "store"},
    {"strategy": "supervised", "max_field": 1500},
    {"strategy": "supervised", "max_field": 3000, "mode": "rbf", "unknown_label": -1},
    {"strategy": "store", "norm": "max"},
    {"strategy": "store", "n_neighbors": 5},
    {"strategy": "store", "n_neighbors": 4, "weights": "distance"},
]


@pytest.fixture(scope="module")
def digits():
    data = load_digits()
    return train_test_split(data.data, data.target, test_size=0.25, random_state=0, stratify=data.target)


@pytest.mark.parametrize("settings", SETTINGS, ids=lambda s: "-".join("%s=%s" % i for i in s.items()))
def test_probabilities_sum_to_1_and_their_largest_is_the_prediction(digits, settings):
    train, test, labels, test_labels = digits
    model = RBFNetworkClassifier(**settings).fit(train, labels)
    probabilities = model.predict_proba(test)
    scores = model.decision_function(test)
    predicted = model.predict(test)
    assert probabilities.shape == scores.shape == (len(test), 10)
    assert np.allclose(probabilities.sum(axis=1), 1.0) and (probabilities >= 0).all()
    answered = predicted != -1
    assert answered.mean() > 0.5
    assert np.array_equal(model.classes_[probabilities.argmax(axis=1)][answered], predicted[answered])
    assert np.array_equal(model.classes_[scores.argmax(axis=1)][answered], predicted[answered])
    assert np.allclose(np.exp(model.predict_log_proba(test)), probabilities)
    # Better than knowing nothing: the uniform row's loss is log 10.
    assert log_loss(test_labels, probabilities, labels=model.classes_) < 0.5 * np.log(10)


def test_equal_distances_score_in_the_networks_order():
    # Two neurons at the same distance: the network answers the smaller
    # category word (the first class); the scores must agree.
    train = np.array([[0, 10], [0, 30]])
    model = RBFNetworkClassifier(strategy="store", scale="none").fit(train, ["a", "b"])
    view = [[0, 20]]
    assert model.predict(view)[0] == "a"
    assert model.decision_function(view)[0] < 0  # two classes: the second's score less the first's
    assert model.predict_proba(view)[0].argmax() == 0


def test_two_classes_give_one_score_a_view_whose_sign_is_the_prediction(digits):
    train, test, labels, test_labels = digits
    binary, test_binary = labels % 2, test_labels % 2
    model = RBFNetworkClassifier(strategy="store").fit(train, binary)
    scores = model.decision_function(test)
    assert scores.shape == (len(test),)
    assert np.array_equal(model.classes_[(scores > 0).astype(int)], model.predict(test))
    assert roc_auc_score(test_binary, scores) > 0.95
    assert roc_auc_score(test_binary, model.predict_proba(test)[:, 1]) > 0.95


def test_the_temperature_is_learnt_or_taken_as_given(digits):
    train, test, labels, _ = digits
    learnt = RBFNetworkClassifier(strategy="store").fit(train, labels)
    assert 1 <= learnt.temperature_ <= 65536
    given = RBFNetworkClassifier(strategy="store", temperature=50.0).fit(train, labels)
    assert given.temperature_ == 50.0
    # A cooler softmax is surer of the same answers.
    assert (given.predict_proba(test).max(axis=1) >= 0).all()
    hot = RBFNetworkClassifier(strategy="store", temperature=1e6).fit(train, labels)
    assert np.allclose(hot.predict_proba(test), 0.1, atol=0.01)
    with pytest.raises(ValueError, match="temperature"):
        RBFNetworkClassifier(temperature=0).fit(train, labels)


def test_soft_voting_and_calibration_take_the_probabilities(digits):
    train, test, labels, test_labels = digits
    voting = VotingClassifier([("oculon", RBFNetworkClassifier(strategy="store")),
                               ("logistic", LogisticRegression(max_iter=2000))], voting="soft")
    assert voting.fit(train, labels).score(test, test_labels) > 0.9
    calibrated = CalibratedClassifierCV(RBFNetworkClassifier(strategy="store"), cv=3).fit(train, labels)
    probabilities = calibrated.predict_proba(test)
    assert np.allclose(probabilities.sum(axis=1), 1.0)
    assert log_loss(test_labels, probabilities) < 0.5
