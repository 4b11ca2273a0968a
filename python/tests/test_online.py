"""partial_fit, warm_start and sample weights: further lessons for a
fitted network, as the network's own learning takes them."""

import numpy as np
import pytest
from sklearn.datasets import load_digits
from sklearn.model_selection import train_test_split

from oculon.sklearn import RBFNetworkClassifier


@pytest.fixture(scope="module")
def digits():
    data = load_digits()
    return train_test_split(data.data, data.target, test_size=0.25, random_state=0, stratify=data.target)


@pytest.mark.parametrize("settings", [{"max_field": 1500},
                                      {"max_field": 3000, "mode": "rbf", "unknown_label": -1}])
def test_partial_fit_in_ten_chunks_for_fits_passes_scores_as_fit(digits, settings):
    train, test, labels, test_labels = digits
    whole = RBFNetworkClassifier(**settings).fit(train, labels)
    online = RBFNetworkClassifier(**settings)
    # The scaling comes from the first call: give it the whole range.
    order = np.argsort(np.random.RandomState(1).rand(len(train)))
    chunks = np.array_split(order, 10)
    for _ in range(whole.learning_.passes):
        for chunk in chunks:
            online.partial_fit(train[chunk], labels[chunk], classes=np.arange(10))
    assert online.chips_ >= 1 and len(online.categories_) > 10
    assert abs(online.score(test, test_labels) - whole.score(test, test_labels)) <= 0.02


def test_one_partial_fit_is_one_pass_and_later_ones_keep_the_neurons(digits):
    train, _, labels, _ = digits
    model = RBFNetworkClassifier(max_field=1500).partial_fit(train[:600], labels[:600], classes=range(10))
    assert model.learning_.passes == 1
    first = model.components_.copy()
    model.partial_fit(train[600:], labels[600:])
    assert model.learning_.passes == 2 and len(model.categories_) > len(first)
    # The first call's neurons stay, the new ones come after them.
    assert np.array_equal(model.components_[:len(first)], first)


def test_partial_fit_needs_the_classes_first_and_labels_among_them(digits):
    train, _, labels, _ = digits
    with pytest.raises(ValueError, match="classes must be given"):
        RBFNetworkClassifier().partial_fit(train, labels)
    model = RBFNetworkClassifier().partial_fit(train[labels < 5], labels[labels < 5], classes=range(5))
    with pytest.raises(ValueError, match="not among the classes"):
        model.partial_fit(train, labels)
    with pytest.raises(ValueError, match="features"):
        model.partial_fit(train[:10, :10], labels[:10] % 5)


def test_a_store_grows_by_partial_fit_to_what_fit_stores(digits):
    train, test, labels, _ = digits
    whole = RBFNetworkClassifier(strategy="store", scale="none").fit(train, labels)
    online = RBFNetworkClassifier(strategy="store", scale="none")
    for chunk in np.array_split(np.arange(len(train)), 4):
        online.partial_fit(train[chunk], labels[chunk], classes=np.arange(10))
    assert np.array_equal(online.components_, whole.components_)
    assert np.array_equal(online.categories_, whole.categories_)
    assert np.array_equal(online.predict(test), whole.predict(test))


def test_warm_start_teaches_further_lessons_instead_of_starting_anew(digits):
    train, test, labels, test_labels = digits
    half = len(train) // 2
    cold = RBFNetworkClassifier(max_field=1500).fit(train[:half], labels[:half])
    warm = RBFNetworkClassifier(max_field=1500, warm_start=True).fit(train[:half], labels[:half])
    first = warm.categories_.copy()
    warm.fit(train[half:], labels[half:])
    assert len(warm.categories_) > len(first)
    assert np.array_equal(warm.categories_[:len(first)] & 0x7FFF, first & 0x7FFF)
    assert warm.score(test, test_labels) >= cold.score(test, test_labels) - 0.01
    assert warm.learning_.passes > 1
    with pytest.raises(ValueError, match="not among the classes"):
        RBFNetworkClassifier(warm_start=True).fit(train[labels < 5], labels[labels < 5]).fit(train, labels + 10)


@pytest.mark.parametrize("strategy", ["supervised", "store"])
def test_a_weight_of_0_leaves_the_view_out(digits, strategy):
    train, _, labels, _ = digits
    weights = (np.arange(len(train)) % 3 != 0).astype(float) * 2.5
    weighted = RBFNetworkClassifier(strategy=strategy).fit(train, labels, sample_weight=weights)
    kept = RBFNetworkClassifier(strategy=strategy).fit(train[weights > 0], labels[weights > 0])
    for name in ("components_", "categories_", "fields_", "data_min_", "data_range_"):
        assert np.array_equal(getattr(weighted, name), getattr(kept, name)), name


@pytest.mark.parametrize("weights, words", [(-1.0, "negative"), (0.0, "every sample_weight is 0")])
def test_weights_without_a_meaning_are_refused(digits, weights, words):
    train, _, labels, _ = digits
    with pytest.raises(ValueError, match=words):
        RBFNetworkClassifier().fit(train, labels, sample_weight=np.full(len(train), weights))
