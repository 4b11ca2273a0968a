"""RBFNetworkClassifier: the Oculon network as a scikit-learn classifier.

The network is one per process, so an estimator keeps its own neurons (the
``components_``, ``categories_``, ``fields_`` and ``contexts_`` arrays) and
loads them into ``oculon.engine`` each time it predicts: any number of
fitted estimators answer correctly side by side.  Fitting and predicting
take the engine over (it is reset), so whatever the caller had taught it
directly is gone afterwards.
"""

import threading

import numpy as np
from sklearn.base import BaseEstimator, ClassifierMixin
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_is_fitted

from . import _oculon

_engine = _oculon.engine
# Loading an estimator's neurons and recognising with them is one step for
# every other thread of the process.
_turn = threading.Lock()
# NX_RecoVectors takes at most 65535 vectors a call.
_BATCH = 65535
_MAX_CATEGORY = 0x7FFF


class RBFNetworkClassifier(ClassifierMixin, BaseEstimator):
    """A network of up to 2048 radial-basis-function neurons of 256
    components.

    Parameters
    ----------
    strategy : "supervised" or "store"
        "supervised" teaches the training vectors in passes until one
        commits no neuron (influence fields shrink where categories meet);
        "store" writes every training vector as a neuron (at most 2048),
        which in nearest-neighbour mode is the 1-nearest-neighbour rule.
    max_field, min_field : int, 1 to 65535
        Influence-field limits: a new neuron's field is the distance to its
        nearest neighbour, bounded by them ("store" gives every neuron
        max_field).
    norm : "l1" or "max"
        Sum of absolute differences, or the largest difference.
    scale : "minmax" or "none"
        "minmax" maps each feature's training range to 0..255; "none" takes
        non-negative integer features up to 65535 as they are.
    mode : "nearest" or "rbf"
        "nearest": the nearest neuron's class always answers.  "rbf": only
        neurons whose field holds the view answer, and a view that none
        holds is ``unknown_label``.
    unknown_label : object
        The answer of "rbf" mode for views no neuron knows (required there).

    At most 256 features (they become the components, zeros after the
    last), 32767 classes and, for "supervised", 65535 training views (one
    batch of the network).
    """

    def __init__(self, strategy="supervised", max_field=0x4000, min_field=2, norm="l1",
                 scale="minmax", mode="nearest", unknown_label=None):
        self.strategy = strategy
        self.max_field = max_field
        self.min_field = min_field
        self.norm = norm
        self.scale = scale
        self.mode = mode
        self.unknown_label = unknown_label

    def _check_parameters(self):
        choices = {"strategy": ("supervised", "store"), "norm": ("l1", "max"),
                   "scale": ("minmax", "none"), "mode": ("nearest", "rbf")}
        for name, allowed in choices.items():
            if getattr(self, name) not in allowed:
                raise ValueError("%s must be one of %s, not %r"
                                 % (name, ", ".join(map(repr, allowed)), getattr(self, name)))
        for name in ("max_field", "min_field"):
            value = getattr(self, name)
            if not isinstance(value, (int, np.integer)) or not 1 <= value <= 0xFFFF:
                raise ValueError("%s must be an integer from 1 to 65535, not %r" % (name, value))
        if self.mode == "rbf" and self.unknown_label is None:
            raise ValueError('mode="rbf" needs unknown_label, the answer for views no neuron knows')

    def _components(self, X):
        """The features as network components (uint16, one row a view)."""
        if self.scale == "minmax":
            scaled = (X - self.data_min_) / self.data_range_ * 255.0
            return np.clip(np.rint(scaled), 0, 255).astype(np.uint16)
        if not (np.all(X >= 0) and np.all(X <= 0xFFFF) and np.all(X == np.floor(X))):
            raise ValueError('scale="none" needs integer features from 0 to 65535')
        return X.astype(np.uint16)

    def fit(self, X, y):
        """Learns the training views (n_samples, n_features <= 256) and
        their labels."""
        self._check_parameters()
        X, y = self._validate_data(X, y, dtype=np.float64)
        check_classification_targets(y)
        if X.shape[1] > _oculon.COMPONENTS:
            raise ValueError("the network takes at most 256 features, not %d" % X.shape[1])
        self.classes_, labels = np.unique(y, return_inverse=True)
        if len(self.classes_) > _MAX_CATEGORY:
            raise ValueError("the network tells at most 32767 classes apart, not %d"
                             % len(self.classes_))
        if self.strategy == "store" and X.shape[0] > _oculon.NEURONS:
            raise ValueError('strategy="store" keeps at most 2048 training views, not %d'
                             % X.shape[0])
        if self.scale == "minmax":
            self.data_min_ = X.min(axis=0)
            span = X.max(axis=0) - self.data_min_
            self.data_range_ = np.where(span > 0, span, 1.0)
        components = self._components(X)
        categories = (labels + 1).astype(np.uint16)
        self.context_ = 1 | (_oculon.CONTEXT_MAX_NORM if self.norm == "max" else 0)

        if self.strategy == "store":
            count = len(categories)
            self.components_ = components
            self.categories_ = categories
            self.fields_ = np.full(count, self.max_field, np.uint16)
            self.contexts_ = np.full(count, self.context_, np.uint16)
            return self

        with _turn:
            _engine.init()
            _engine.learn_vectors(components, categories, strategy="supervised", norm=self.norm,
                                  min_field=self.min_field, max_field=self.max_field)
            neurons = _engine.export_neurons()
        self.components_ = neurons.components
        self.categories_ = neurons.categories
        self.fields_ = neurons.fields
        self.contexts_ = neurons.contexts
        return self

    def predict(self, X):
        """The class of each view: its nearest neuron's ("nearest"), or in
        "rbf" mode that of the nearest neuron whose field holds it, else
        unknown_label."""
        check_is_fitted(self)
        X = self._validate_data(X, dtype=np.float64, reset=False)
        components = self._components(X)
        words = np.empty(len(components), np.uint16)
        with _turn:
            _engine.init()
            _engine.import_neurons(self.components_, self.categories_, self.fields_,
                                   self.contexts_)
            _engine.context = self.context_
            _engine.nearest_neighbour = self.mode == "nearest"
            for start in range(0, len(components), _BATCH):
                found = _engine.recognise_vectors(components[start:start + _BATCH], matches=1)
                words[start:start + _BATCH] = found.categories[:, 0]
        known = words != _oculon.NONE
        # Degenerate neurons carry bit 15 over their category.
        indices = (words & _MAX_CATEGORY).astype(np.intp) - 1
        predicted = self.classes_.take(np.where(known, indices, 0))
        if not known.all():
            predicted = predicted.astype(object)
            predicted[~known] = self.unknown_label
        return predicted
