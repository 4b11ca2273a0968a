"""RBFNetworkClassifier: the Oculon network as a scikit-learn classifier.

The network is one per process, so an estimator keeps its own neurons (the
``components_``, ``categories_``, ``fields_`` and ``contexts_`` arrays) and
loads them into ``oculon.engine`` each time it predicts: any number of
fitted estimators answer correctly side by side.  Fitting and predicting
take the engine over (it is reset), so whatever the caller had taught it
directly is gone afterwards.
"""

import numbers
import threading
import warnings
from typing import Any, Optional

import numpy as np
import numpy.typing as npt
from sklearn.base import BaseEstimator, ClassifierMixin  # type: ignore[import]
from sklearn.exceptions import ConvergenceWarning  # type: ignore[import]
from sklearn.utils.multiclass import check_classification_targets  # type: ignore[import]
from sklearn.utils.validation import check_is_fitted  # type: ignore[import]

from . import _oculon

__all__ = ["RBFNetworkClassifier"]

_engine = _oculon.engine
# Loading an estimator's neurons and recognising with them is one step for
# every other thread of the process.
_turn = threading.Lock()
# NX_RecoVectors takes at most 65535 vectors a call.
_BATCH = 65535
_MAX_CATEGORY = 0x7FFF


class RBFNetworkClassifier(ClassifierMixin, BaseEstimator):  # type: ignore[misc]
    """A network of up to 2048 radial-basis-function neurons of 256
    components, as a scikit-learn classifier.

    Each neuron holds a prototype view, a class and an influence field: in
    radial-basis mode a neuron answers a view that lies within its field of
    its prototype (Manhattan distance under ``norm="l1"``).

    Parameters
    ----------
    strategy : {"supervised", "store"}
        "supervised" teaches the training views in passes until one commits
        no neuron: a view that no neuron of its class holds becomes a new
        neuron, and fields shrink where classes meet.  "store" writes every
        training view as a neuron (at most 2048), which in nearest-neighbour
        mode is the 1-nearest-neighbour rule.
    max_field : int, 1 to 65535
        The largest influence field of a new neuron: its field is the
        distance to the nearest neuron of another class, at most this
        ("store" gives every neuron this field).  See the notes on choosing
        it.
    min_field : int, 1 to 65535
        The smallest field: a neuron whose field would shrink below it is
        cut to it and marked degenerate.
    norm : {"l1", "max"}
        Sum of absolute differences, or the largest difference.
    scale : {"minmax", "none"}
        "minmax" maps each feature's training range to 0..255; "none" takes
        non-negative integer features up to 65535 as they are.
    mode : {"nearest", "rbf"}
        "nearest": the nearest neuron's class always answers.  "rbf": only
        neurons whose field holds the view answer, and a view that none
        holds is `unknown_label`.
    unknown_label : int or str, optional
        The answer of "rbf" mode for views no neuron knows (required there):
        an integer when the classes are numbers, a string when they are
        strings, and never one of the classes.  ``predict`` then returns an
        array of one dtype, the result type of the classes and
        `unknown_label` (``-1`` with integer classes keeps an integer array).

    Attributes
    ----------
    classes_ : numpy.ndarray
        The class labels; category i + 1 of the network is class i.
    components_, categories_, fields_, contexts_ : numpy.ndarray
        The neurons: (n, 256) prototypes and (n,) category words (bit 15
        marks a degenerate neuron), influence fields and contexts.
    learning_ : oculon.Learning or None
        What "supervised" learning left (None for "store"): passes,
        committed and degenerate neurons, the training views still unknown
        or wrong in radial-basis mode, and identical views taught with
        different categories.

    Warns
    -----
    sklearn.exceptions.ConvergenceWarning
        From ``fit`` with "supervised", naming the counts, when the network
        is full or training views are still unknown or wrong afterwards.

    Notes
    -----
    At most 256 features (they become the components, zeros after the
    last), 32767 classes and, for "supervised", 65535 training views (one
    batch of the network).

    **Choosing max_field.**  A new neuron's field is the distance to the
    nearest neuron of another class, at most `max_field`, so `max_field`
    matters against the distances between classes: the median distance
    from a training view to the nearest training view of another class is
    2146 on scikit-learn's digits and 128 on iris (after the default
    minmax scaling; the largest possible distance is 255 times the number
    of features).  Well below it, every field is capped: the network keeps
    nearly every training view as a neuron, "nearest" becomes the
    1-nearest-neighbour rule and "rbf" leaves the views between prototypes
    unknown.  Of its order or above, fields reach the other classes: few
    neurons cover every view, "rbf" recognises nearly all of them and
    "nearest" answers from fewer prototypes.  So for "nearest" take a
    `max_field` well below the class distances (if the neurons fit the
    network), for "rbf" one of their order or above.  Measured with
    ``bench/max_field_table.py`` (``train_test_split(test_size=0.25,
    random_state=0, stratify=y)``, strategy "supervised"; accuracy on the
    test views, unknown views counting as errors)::

        max_field    digits  nearest     rbf     iris  nearest     rbf
                    neurons                   neurons
               50      1347    0.982   0.000       52    0.947   0.763
              200      1347    0.982   0.000       18    0.895   0.921
              500      1344    0.982   0.007       16    0.868   0.947
             1000      1156    0.982   0.209       16    0.868   0.947
             1500       557    0.982   0.711       16    0.868   0.947
             2000       260    0.949   0.871       16    0.868   0.947
             3000       191    0.931   0.896       16    0.868   0.947
            16384       193    0.933   0.896       16    0.868   0.947

    The default, 16384, is the network's reset value.  ``GridSearchCV``
    over a few values of `max_field` finds the best for other data.
    """

    def __init__(self, strategy: str = "supervised", max_field: int = 0x4000, min_field: int = 2,
                 norm: str = "l1", scale: str = "minmax", mode: str = "nearest",
                 unknown_label: Any = None) -> None:
        self.strategy = strategy
        self.max_field = max_field
        self.min_field = min_field
        self.norm = norm
        self.scale = scale
        self.mode = mode
        self.unknown_label = unknown_label

    def _check_parameters(self) -> None:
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
            raise ValueError('mode="rbf" needs unknown_label, the answer for views no neuron '
                             'knows: an integer that is not a class, such as -1, for classes '
                             'that are numbers; a string such as "unknown" for classes that '
                             'are strings')

    def _prediction_dtype(self) -> np.dtype[Any]:
        """The dtype of "rbf" predictions: the result type of the classes
        and unknown_label, which must be of the classes' kind and not one
        of them (scikit-learn's metrics refuse a mix of kinds)."""
        label, classes = self.unknown_label, self.classes_
        textual = classes.dtype.kind in "US" or (
            classes.dtype.kind == "O" and all(isinstance(c, (str, bytes)) for c in classes))
        if textual:
            kind = bytes if classes.dtype.kind == "S" or (
                classes.dtype.kind == "O" and isinstance(classes[0], bytes)) else str
            if not isinstance(label, kind):
                raise ValueError("the classes are %s, so unknown_label must be a %s that is not "
                                 "a class, such as %r; not %r"
                                 % ("strings" if kind is str else "bytes",
                                    "string" if kind is str else "bytes object",
                                    "unknown" if kind is str else b"unknown", label))
        elif (isinstance(label, (bool, np.bool_)) or not isinstance(label, numbers.Real)
              or not np.isfinite(float(label)) or float(label) != int(float(label))):
            raise ValueError("the classes are numbers, so unknown_label must be an integer that "
                             "is not a class, such as -1; not %r" % (label,))
        if any(c == label for c in classes):
            raise ValueError("unknown_label %r is one of the classes; pass a value that no class "
                             "has, such as %r" % (label, "unknown" if textual else -1))
        if classes.dtype.kind == "O":
            return np.dtype(object)
        # A string would be read as the name of a dtype.
        return np.result_type(classes, np.array(label) if textual else label)

    def _components(self, X: npt.NDArray[np.float64]) -> npt.NDArray[np.uint16]:
        """The features as network components (uint16, one row a view)."""
        if self.scale == "minmax":
            scaled: npt.NDArray[np.float64] = (X - self.data_min_) / self.data_range_ * 255.0
            return np.clip(np.rint(scaled), 0, 255).astype(np.uint16)
        if not (np.all(X >= 0) and np.all(X <= 0xFFFF) and np.all(X == np.floor(X))):
            raise ValueError('scale="none" needs integer features from 0 to 65535')
        return X.astype(np.uint16)

    def fit(self, X: npt.ArrayLike, y: npt.ArrayLike) -> "RBFNetworkClassifier":
        """Learns the training views and their labels.

        Parameters
        ----------
        X : array_like of shape (n_samples, n_features)
            At most 256 features.
        y : array_like of shape (n_samples,)
            The labels, at most 32767 classes.

        Returns
        -------
        RBFNetworkClassifier
            The estimator, fitted.

        Raises
        ------
        ValueError
            Parameters, features or labels the network cannot take, among
            them an `unknown_label` of another kind than the classes or one
            of them.
        """
        self._check_parameters()
        views: npt.NDArray[np.float64]
        views, y = self._validate_data(X, y, dtype=np.float64)
        check_classification_targets(y)
        if views.shape[1] > _oculon.COMPONENTS:
            raise ValueError("the network takes at most 256 features, not %d" % views.shape[1])
        classes, labels = np.unique(y, return_inverse=True)
        if len(classes) > _MAX_CATEGORY:
            raise ValueError("the network tells at most 32767 classes apart, not %d"
                             % len(classes))
        self.classes_ = classes
        if self.mode == "rbf":
            self._prediction_dtype()
        if self.strategy == "store" and views.shape[0] > _oculon.NEURONS:
            raise ValueError('strategy="store" keeps at most 2048 training views, not %d'
                             % views.shape[0])
        if self.scale == "minmax":
            self.data_min_ = views.min(axis=0)
            span = views.max(axis=0) - self.data_min_
            self.data_range_ = np.where(span > 0, span, 1.0)
        components = self._components(views)
        categories = (labels + 1).astype(np.uint16)
        self.context_ = 1 | (_oculon.CONTEXT_MAX_NORM if self.norm == "max" else 0)

        if self.strategy == "store":
            count = len(categories)
            self.components_ = components
            self.categories_ = categories
            self.fields_ = np.full(count, self.max_field, np.uint16)
            self.contexts_ = np.full(count, self.context_, np.uint16)
            self.learning_: Optional[_oculon.Learning] = None
            return self

        with _turn:
            _engine.init()
            learnt = _engine.learn_vectors(components, categories, strategy="supervised",
                                           norm=self.norm, min_field=self.min_field,
                                           max_field=self.max_field)
            neurons = _engine.export_neurons()
        self.components_ = neurons.components
        self.categories_ = neurons.categories
        self.fields_ = neurons.fields
        self.contexts_ = neurons.contexts
        self.learning_ = learnt
        unknown, wrong = learnt.unknown, learnt.wrong
        if learnt.full or (unknown is not None and len(unknown)) or (wrong is not None and len(wrong)):
            warnings.warn("the network did not learn every training view: %s" % learnt,
                          ConvergenceWarning, stacklevel=2)
        return self

    def predict(self, X: npt.ArrayLike) -> npt.NDArray[Any]:
        """The class of each view.

        Parameters
        ----------
        X : array_like of shape (n_samples, n_features)

        Returns
        -------
        numpy.ndarray of shape (n_samples,)
            "nearest": the class of the nearest neuron.  "rbf": the class of
            the nearest neuron whose field holds the view, else
            `unknown_label`; one dtype, the result type of the classes and
            `unknown_label`.
        """
        check_is_fitted(self)
        views: npt.NDArray[np.float64] = self._validate_data(X, dtype=np.float64, reset=False)
        components = self._components(views)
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
        predicted: npt.NDArray[Any] = self.classes_.take(np.where(known, indices, 0))
        if self.mode == "rbf":
            predicted = predicted.astype(self._prediction_dtype())
            predicted[~known] = self.unknown_label
        return predicted
