"""RBFNetworkClassifier: the Oculon network as a scikit-learn classifier.

An estimator owns its engines: ``fit`` learns in an engine of its own
(``oculon.Engine``) with as many chips as the training views need, and
``predict`` recognises in it without loading anything.  ``oculon.engine``,
the process engine, is never touched, so any number of fitted estimators
answer side by side with whatever the caller keeps there.

An estimator pickles its neurons (the ``components_``, ``categories_``,
``fields_`` and ``contexts_`` arrays, serialised once and the bytes reused
by every later pickling) and a token made at ``fit`` that names them, not
its engines.  An unpickled copy, in this process or another (a Dask
worker), makes an engine from them at its first ``predict``, or finds the
one its process made for an earlier copy of the same fitted network
(``oculon.engine_cache_info``).
"""

import numbers
import uuid
import warnings
import weakref
from typing import Any, Callable, Dict, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt
from sklearn.base import BaseEstimator, ClassifierMixin  # type: ignore[import]
from sklearn.exceptions import ConvergenceWarning  # type: ignore[import]
from sklearn.utils.multiclass import check_classification_targets  # type: ignore[import]
from sklearn.utils.validation import check_is_fitted  # type: ignore[import]

from . import _engines, _oculon
from .shards import ShardedStore, shard_sizes
from .transform import BlockAverages

__all__ = ["RBFNetworkClassifier", "BlockAverages"]

# NX_RecoVectors and NX_LearnVectors take at most 65535 vectors a call.
_BATCH = 65535
# Supervised passes teach chunks of this many views, as oculon learn does.
_CHUNK = 2048
_MAX_CATEGORY = 0x7FFF
_NEURON_ARRAYS = ("components_", "categories_", "fields_", "contexts_")

# Each estimator's networks of one class's neurons each, by the token of the
# fitted network they were made from; kept beside the estimator (scoring
# does not change it) and freed with it.
_per_class_networks: "weakref.WeakKeyDictionary[Any, Tuple[str, List[Optional[ShardedStore]]]]" = \
    weakref.WeakKeyDictionary()


_chips_for = _engines.chips_for


def _learning_over(engine: _oculon.Engine, components: npt.NDArray[np.uint16],
                   categories: npt.NDArray[np.uint16], passes: int) -> _oculon.Learning:
    """What supervised learning left over all training views: the views no
    neuron fires for in radial-basis mode (unknown) or whose nearest firing
    neuron has another category (wrong), and identical views taught with
    different categories."""
    status = np.empty(len(components), np.uint16)
    best = np.empty(len(components), np.uint16)
    engine.nearest_neighbour = False
    for start in range(0, len(components), _BATCH):
        found = engine.recognise_vectors(components[start:start + _BATCH], matches=1)
        status[start:start + _BATCH] = found.status
        best[start:start + _BATCH] = found.categories[:, 0]
    unknown = np.flatnonzero(status == 0).astype(np.int64)
    wrong = np.flatnonzero((status != 0) & ((best & _MAX_CATEGORY) != (categories & _MAX_CATEGORY)))
    _, views = np.unique(components, axis=0, return_inverse=True)
    views = views.ravel()
    pairs = np.unique(np.stack([views, categories.astype(np.int64)], axis=1), axis=0)
    conflicted = np.bincount(pairs[:, 0], minlength=int(views.max()) + 1 if len(views) else 0) > 1
    neurons = engine.export_neurons()
    return _oculon._learning_from_state((
        engine.committed, 0, np.zeros(len(components), np.uint16), engine.capacity,
        int(np.count_nonzero(neurons.categories & _oculon.CATEGORY_DEGENERATE)), passes,
        unknown, wrong.astype(np.int64), int(conflicted.sum()), int(conflicted[views].sum())))


class RBFNetworkClassifier(ClassifierMixin, BaseEstimator):  # type: ignore[misc]
    """A network of radial-basis-function neurons of 256 components, 2048
    a chip on a chain of up to 31 chips, as a scikit-learn classifier.

    Each neuron holds a prototype view, a class and an influence field: in
    radial-basis mode a neuron answers a view that lies within its field of
    its prototype (Manhattan distance under ``norm="l1"``).

    Parameters
    ----------
    strategy : {"supervised", "store"}
        "supervised" teaches the training views in passes until one commits
        no neuron: a view that no neuron of its class holds becomes a new
        neuron, and fields shrink where classes meet.  It starts on one
        chip; when the network fills while training views are still
        unknown, learning goes on in a longer chain (the neurons moved
        over), up to `max_chips`.  "store" writes every training view as a
        neuron, on as many chips as they need (2048 views a chip), which in
        nearest-neighbour mode is the 1-nearest-neighbour rule; more views
        than `max_chips` chips hold go to a sharded store
        (``oculon.ShardedStore``), which answers as one engine holding them
        all would.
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
    max_chips : int, 1 to 31
        The longest chain an engine may take (2048 neurons a chip, about
        3 MB of memory a chip and engine): "store" splits more training
        views than it holds into shards of at most this many chips,
        "supervised" stops growing there.
    n_neighbors : int, at least 1
        1: ``predict`` answers the nearest neuron's class (in "rbf" mode the
        nearest firing neuron's).  More (``mode="nearest"`` only): the
        classes of the n nearest neurons vote, as in
        ``KNeighborsClassifier``; the default of ``kneighbors``.
    weights : {"uniform", "distance"}
        The votes: one each, or the inverse distance (neurons at distance 0
        take all the weight), as ``KNeighborsClassifier`` weighs them.
    metric : {None, "manhattan", "chebyshev"}
        scikit-learn's name of the norm; when given it takes the place of
        `norm` ("manhattan" the sum of differences, "chebyshev" the largest
        difference).
    temperature : float, optional
        Divides the scores of ``decision_function`` before the softmax of
        ``predict_proba`` (``n_neighbors=1``); learnt at ``fit`` when None.
    warm_start : bool
        ``fit`` on a fitted network teaches the views as further lessons to
        the network it has (its classes and scaling kept; "store" adds
        them) instead of starting anew.

    Attributes
    ----------
    classes_ : numpy.ndarray
        The class labels; category i + 1 of the network is class i.
    components_, categories_, fields_, contexts_ : numpy.ndarray
        The neurons: (n, 256) prototypes and (n,) category words (bit 15
        marks a degenerate neuron), influence fields and contexts.
    chips_ : int
        The chips of the fitted network: the fewest that hold its neurons
        (of every shard together).
    shards_ : int
        The shards of a "store" larger than one engine of `max_chips`
        chips; 1 otherwise.
    temperature_ : float
        The temperature of ``predict_proba``: `temperature`, or the one of
        65 values from 1 to 65536 (evenly spaced logarithmically) that gives
        the least log loss on up to 500 training views, each scored without
        the neurons at distance 0 from it, up to four of each class (so that
        a stored view does not find itself).
    learning_ : oculon.Learning or None
        What "supervised" learning left (None for "store"): passes (over
        every chain it went through), committed neurons against the
        capacity of the chain it learnt in, degenerate neurons, the training
        views still unknown or wrong in radial-basis mode, and identical
        views taught with different categories.

    Warns
    -----
    sklearn.exceptions.ConvergenceWarning
        From ``fit`` with "supervised", naming the counts: when training
        views are still unknown or recognised as another class in
        radial-basis mode afterwards (with why the chain stopped growing
        when it is full); or, when none is, that learning stopped because
        the network is full rather than on a pass that committed nothing.

    Notes
    -----
    At most 256 features (they become the components, zeros after the
    last), 32767 classes, for "store" any number of training views (2048
    a chip, 63488 on 31 chips, shards of up to `max_chips` chips beyond)
    and for "supervised" any number (taught in chunks of 2048, as
    ``oculon learn`` teaches them: the same rows and defaults give the same
    network, with ``scale="none"`` or features that span 0 to 255).

    **Scores and probabilities.**  ``decision_function`` is minus the
    distance to each class's nearest neuron (read out by a network of that
    class's neurons), ``predict_proba`` its softmax at ``temperature_``;
    with ``n_neighbors > 1`` both are the classes' shares of the votes.
    Rows sum to 1 and their largest entry is what ``predict`` answers
    wherever it answers a class.  On Fashion-MNIST's block averages (the
    60000-view store, ``bench/fashion_mnist_bench.py``) see the README for
    the log loss, with and without ``CalibratedClassifierCV``.

    **Engines and threads.**  ``fit`` leaves the estimator with the engine
    it made; ``predict`` lends it to the calling thread for the call.  A
    thread that finds it lent makes another engine from the neurons (up to
    one per processor, at least two; further threads wait for one), so
    predictions from several threads run at the same time, each with the
    interpreter lock released while the network recognises.  A sharded
    store recognises its shards on threads, an engine each.

    **Pickling and Dask.**  The neurons are serialised at the first
    pickling and the bytes reused by every later one, with a token made at
    ``fit``.  A process that unpickles the same fitted network again finds
    the engines it made for it (``oculon.engine_cache_info()`` counts them),
    so a Dask worker handed the estimator with every task makes its engine
    once; ``client.scatter(model, broadcast=True)`` sends the neurons once
    to each worker instead of with every task (``oculon.cluster``).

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
                 unknown_label: Any = None, max_chips: int = _oculon.MAX_CHIPS,
                 n_neighbors: int = 1, weights: str = "uniform", metric: Optional[str] = None,
                 temperature: Optional[float] = None, warm_start: bool = False) -> None:
        self.strategy = strategy
        self.max_field = max_field
        self.min_field = min_field
        self.norm = norm
        self.scale = scale
        self.mode = mode
        self.unknown_label = unknown_label
        self.max_chips = max_chips
        self.n_neighbors = n_neighbors
        self.weights = weights
        self.metric = metric
        self.temperature = temperature
        self.warm_start = warm_start

    def _more_tags(self) -> Dict[str, Any]:
        if self.strategy != "supervised":
            return {}
        return {"_xfail_checks": {
            "check_sample_weights_invariance":
                "supervised learning depends on the order of the views, which the check shuffles"}}

    def _norm(self) -> str:
        """The network's norm: `metric` when given, else `norm`."""
        if self.metric is not None:
            return "max" if self.metric == "chebyshev" else "l1"
        return str(self.norm)

    def _check_parameters(self) -> None:
        choices = {"strategy": ("supervised", "store"), "norm": ("l1", "max"),
                   "scale": ("minmax", "none"), "mode": ("nearest", "rbf")}
        for name, allowed in choices.items():
            if getattr(self, name) not in allowed:
                raise ValueError("%s must be one of %s, not %r"
                                 % (name, ", ".join(map(repr, allowed)), getattr(self, name)))
        for name, most in (("max_field", 0xFFFF), ("min_field", 0xFFFF),
                           ("max_chips", _oculon.MAX_CHIPS)):
            value = getattr(self, name)
            if (isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer))
                    or not 1 <= value <= most):
                raise ValueError("%s must be an integer from 1 to %d, not %r" % (name, most, value))
        if self.metric not in (None, "manhattan", "chebyshev"):
            raise ValueError("metric must be None, 'manhattan' or 'chebyshev', not %r" % (self.metric,))
        if self.weights not in ("uniform", "distance"):
            raise ValueError("weights must be 'uniform' or 'distance', not %r" % (self.weights,))
        if (isinstance(self.n_neighbors, (bool, np.bool_)) or not isinstance(self.n_neighbors, (int, np.integer))
                or self.n_neighbors < 1):
            raise ValueError("n_neighbors must be an integer of at least 1, not %r" % (self.n_neighbors,))
        if self.n_neighbors > 1 and self.mode != "nearest":
            raise ValueError('n_neighbors > 1 votes among the nearest neurons, which needs mode="nearest"')
        if self.temperature is not None and (
                isinstance(self.temperature, (bool, np.bool_)) or not isinstance(self.temperature, numbers.Real)
                or not np.isfinite(self.temperature) or self.temperature <= 0):
            raise ValueError("temperature must be a positive number or None, not %r" % (self.temperature,))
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

    def fit(self, X: npt.ArrayLike, y: npt.ArrayLike,
            sample_weight: Optional[npt.ArrayLike] = None) -> "RBFNetworkClassifier":
        """Learns the training views and their labels.

        Parameters
        ----------
        X : array_like of shape (n_samples, n_features)
            At most 256 features.
        y : array_like of shape (n_samples,)
            The labels, at most 32767 classes.
        sample_weight : array_like of shape (n_samples,), optional
            0 leaves a view out (of the scaling too); any positive weight
            teaches it, once, as every view is taught: the network has no
            notion of a view that counts more.  Negative weights are refused.

        Returns
        -------
        RBFNetworkClassifier
            The estimator, fitted.  With `warm_start` and a fitted network,
            the views are taught as further lessons to the network it has
            (with its classes and scaling; "store" adds them), passes until
            one commits nothing.

        Raises
        ------
        ValueError
            Parameters, features or labels the network cannot take, among
            them an `unknown_label` of another kind than the classes or one
            of them.
        """
        if self.warm_start and hasattr(self, "components_"):
            return self._teach_more(X, y, sample_weight, until_settled=True)
        self._check_parameters()
        views: npt.NDArray[np.float64]
        views, y = self._validate_data(X, y, dtype=np.float64)
        check_classification_targets(y)
        self._check_width(views)
        classes, labels = np.unique(y, return_inverse=True)
        self._take_classes(classes)
        views, labels = self._weighted(views, labels, sample_weight)
        self._take_scaling(views)
        components = self._components(views)
        categories = (labels + 1).astype(np.uint16)
        if self.strategy == "store":
            self._store(components, categories, None)
            self.temperature_ = self._learnt_temperature(components, labels)
            return self
        engine, learnt, why_full = self._learn(components, categories)
        self._take_network(engine, learnt)
        self.temperature_ = self._learnt_temperature(components, labels)
        self._warn_unlearnt(learnt, why_full)
        return self

    def partial_fit(self, X: npt.ArrayLike, y: npt.ArrayLike, classes: Optional[npt.ArrayLike] = None,
                    sample_weight: Optional[npt.ArrayLike] = None) -> "RBFNetworkClassifier":
        """Teaches the views as further lessons: one pass over them, the
        fields of other classes' neurons shrinking where the views fall
        inside them and a view that no neuron of its class holds becoming a
        new neuron, as a pass of ``fit`` teaches; the chain grows as the
        network fills, as in ``fit``.  "store" adds the views as neurons.

        Parameters
        ----------
        X : array_like of shape (n_samples, n_features)
        y : array_like of shape (n_samples,)
            Labels among `classes`.
        classes : array_like, optional
            Every class the network will be taught; required at the first
            call (ignored afterwards).  With ``scale="minmax"`` the first
            call's views set the scaling; later views beyond their range
            are clipped to it.
        sample_weight : array_like of shape (n_samples,), optional
            As for ``fit``.

        Returns
        -------
        RBFNetworkClassifier
        """
        if not hasattr(self, "components_"):
            if classes is None:
                raise ValueError("classes must be given at the first call of partial_fit: every "
                                 "class the network will be taught")
            self._check_parameters()
            views: npt.NDArray[np.float64]
            views, y = self._validate_data(X, y, dtype=np.float64)
            check_classification_targets(y)
            self._check_width(views)
            known = np.unique(np.asarray(classes))
            self._take_classes(known)
            views, labels = self._weighted(views, self._labels_of(y), sample_weight)
            self._take_scaling(views)
            components = self._components(views)
            categories = (labels + 1).astype(np.uint16)
            if self.strategy == "store":
                self._store(components, categories, None)
            else:
                engine = _oculon.Engine(chips=1)
                engine, _, _ = self._teach(engine, components, categories, one_pass=True)
                self._take_network(engine, _learning_over(engine, components, categories, 1))
            self.temperature_ = self._learnt_temperature(components, labels)
            return self
        return self._teach_more(X, y, sample_weight, until_settled=False)

    def _teach_more(self, X: npt.ArrayLike, y: npt.ArrayLike, sample_weight: Optional[npt.ArrayLike],
                    until_settled: bool) -> "RBFNetworkClassifier":
        """Further lessons for a fitted network: one pass, or passes until
        one commits nothing."""
        self._check_parameters()
        views: npt.NDArray[np.float64]
        views, y = self._validate_data(X, y, dtype=np.float64, reset=False)
        check_classification_targets(y)
        views, labels = self._weighted(views, self._labels_of(y), sample_weight)
        components = self._components(views)
        categories = (labels + 1).astype(np.uint16)
        if self.strategy == "store":
            self._store(components, categories, self._neurons())
        else:
            engine = self._learning_engine()
            engine, passes, why_full = self._teach(engine, components, categories,
                                                   one_pass=not until_settled)
            previous: Optional[_oculon.Learning] = getattr(self, "learning_", None)
            before = previous.passes if previous is not None else None
            learnt = _learning_over(engine, components, categories, passes + (before or 0))
            self._take_network(engine, learnt)
            if until_settled:
                self._warn_unlearnt(learnt, why_full)
        self.temperature_ = self._learnt_temperature(components, labels)
        return self

    # -- Pieces of fit and partial_fit -----------------------------------

    @staticmethod
    def _check_width(views: npt.NDArray[np.float64]) -> None:
        if views.shape[1] > _oculon.COMPONENTS:
            raise ValueError("the network takes at most 256 features, not %d; "
                             "oculon.sklearn.BlockAverages turns images into 256 block averages"
                             % views.shape[1])

    def _take_classes(self, classes: npt.NDArray[Any]) -> None:
        if len(classes) > _MAX_CATEGORY:
            raise ValueError("the network tells at most 32767 classes apart, not %d"
                             % len(classes))
        self.classes_ = classes
        if self.mode == "rbf":
            self._prediction_dtype()
        self.context_ = 1 | (_oculon.CONTEXT_MAX_NORM if self._norm() == "max" else 0)

    def _labels_of(self, y: npt.ArrayLike) -> npt.NDArray[np.intp]:
        """Indices in classes_ of labels that must be among them."""
        found = np.isin(y, self.classes_)
        if not found.all():
            raise ValueError("labels %s are not among the classes %s the network was given"
                             % (np.unique(np.asarray(y)[~found]).tolist()[:5], self.classes_.tolist()[:10]))
        return np.searchsorted(self.classes_, y).astype(np.intp)

    @staticmethod
    def _weighted(views: npt.NDArray[np.float64], labels: npt.NDArray[np.intp],
                  sample_weight: Optional[npt.ArrayLike]) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.intp]]:
        """The views and labels of weight above 0."""
        if sample_weight is None:
            return views, labels
        from sklearn.utils.validation import _check_sample_weight
        weights = _check_sample_weight(sample_weight, views)
        if np.any(weights < 0):
            raise ValueError("sample_weight must be 0 (to leave a view out) or positive (to teach "
                             "it), not negative")
        taught = weights > 0
        if not taught.any():
            raise ValueError("every sample_weight is 0: no view to teach")
        return views[taught], labels[taught]

    def _take_scaling(self, views: npt.NDArray[np.float64]) -> None:
        if self.scale == "minmax":
            self.data_min_ = views.min(axis=0)
            span = views.max(axis=0) - self.data_min_
            self.data_range_ = np.where(span > 0, span, 1.0)

    def _neurons(self) -> _oculon.Neurons:
        return _oculon.Neurons(self.components_, self.categories_, self.fields_, self.contexts_)

    def _learning_engine(self) -> _oculon.Engine:
        """An engine holding the fitted network, to teach further."""
        engine = _oculon.Engine(chips=self.chips_)
        if len(self.categories_):
            engine.import_neurons(self._neurons())
        return engine

    def _store(self, components: npt.NDArray[np.uint16], categories: npt.NDArray[np.uint16],
               before: Optional[_oculon.Neurons]) -> None:
        """Every view a neuron of its class with the maximum field, after
        the neurons `before`."""
        fields = np.full(len(categories), self.max_field, np.uint16)
        contexts = np.full(len(categories), self.context_, np.uint16)
        if before is not None:
            components = np.vstack([before.components[:, :components.shape[1]], components])
            categories = np.concatenate([before.categories, categories])
            fields = np.concatenate([before.fields, fields])
            contexts = np.concatenate([before.contexts, contexts])
        self.components_, self.categories_, self.fields_, self.contexts_ = (
            components, categories, fields, contexts)
        self._shard_sizes = shard_sizes(len(categories), self.max_chips * _oculon.NEURONS)
        self.shards_ = len(self._shard_sizes)
        self.chips_ = sum(_chips_for(size) for size in self._shard_sizes)
        self.learning_: Optional[_oculon.Learning] = None
        self._fitted(None)

    def _take_network(self, engine: _oculon.Engine, learnt: _oculon.Learning) -> None:
        neurons = engine.export_neurons()
        self.components_ = neurons.components
        self.categories_ = neurons.categories
        self.fields_ = neurons.fields
        self.contexts_ = neurons.contexts
        self.chips_ = _chips_for(len(neurons))
        self._shard_sizes = [len(neurons)]
        self.shards_ = 1
        self.learning_ = learnt
        # The network moves to the fewest chips that hold it.
        self._fitted(engine if engine.chips == self.chips_ else None)

    @staticmethod
    def _warn_unlearnt(learnt: _oculon.Learning, why_full: str) -> None:
        """A ConvergenceWarning saying what is true: training views left
        unknown or wrong in radial-basis mode; or, with none left, that
        learning stopped because the network is full, not because a pass
        committed nothing."""
        unknown = len(learnt.unknown) if learnt.unknown is not None else 0
        wrong = len(learnt.wrong) if learnt.wrong is not None else 0
        if unknown or wrong:
            left = " and ".join(text for count, text in (
                (unknown, "%d training views unknown" % unknown),
                (wrong, "%d recognised as another class" % wrong)) if count)
            message = ("the network did not learn every training view: %s in radial-basis mode "
                       "(%s)%s" % (left, learnt, "; " + why_full if learnt.full and why_full else ""))
        elif learnt.full:
            message = ("learning stopped because the network is full, not because a pass committed "
                       "nothing (%s); every training view is recognised as taught, so a longer "
                       "chain was not tried" % learnt)
            why_full = ""
        else:
            return
        warnings.warn(message, ConvergenceWarning, stacklevel=3)

    def _learn(self, components: npt.NDArray[np.uint16],
               categories: npt.NDArray[np.uint16]) -> Tuple[_oculon.Engine, _oculon.Learning, str]:
        """Supervised learning as ``oculon learn`` does it, so that the
        command line and the estimator make the same network from the same
        components and defaults (``_teach`` from one chip), with what the
        learning left over all views."""
        engine, passes, why = self._teach(_oculon.Engine(chips=1), components, categories, one_pass=False)
        return engine, _learning_over(engine, components, categories, passes), why

    def _teach(self, engine: _oculon.Engine, components: npt.NDArray[np.uint16],
               categories: npt.NDArray[np.uint16], one_pass: bool) -> Tuple[_oculon.Engine, int, str]:
        """Passes over the views in chunks of 2048 (each chunk one pass of
        the network's batch learning) until a pass commits nothing, or one
        pass.  While the chain may grow, a chunk teaches no more views than
        there are free neurons, and when the network fills it moves to a
        chain one chip longer -- unless the pass committed only degenerate
        neurons (views that keep displacing each other would fill any
        chain), or the chain has `max_chips` chips.  Returns the engine, the
        passes and why the chain stopped growing if it is full."""
        count, passes, stopped = len(components), 0, False
        settings: Dict[str, Any] = dict(strategy="supervised", norm=self._norm(), min_field=self.min_field,
                                        max_field=self.max_field, b=1)
        while count:
            pass_start = engine.committed
            first = 0
            while first < count:
                growing = not stopped and engine.chips < self.max_chips
                lessons = min(_CHUNK, count - first)
                if growing:
                    lessons = min(lessons, engine.capacity - engine.committed)
                engine.learn_vectors(components[first:first + lessons], categories[first:first + lessons],
                                     **settings)
                first += lessons
                if growing and engine.committed >= engine.capacity:
                    fresh = engine.export_neurons().categories[pass_start:]
                    stopped = not np.any((fresh & _oculon.CATEGORY_DEGENERATE) == 0)
                    if not stopped:
                        longer = _oculon.Engine(chips=engine.chips + 1)
                        longer.import_neurons(engine.export_neurons())
                        engine = longer
            passes += 1
            if one_pass or engine.committed == pass_start:
                break
        why = ""
        if engine.committed >= engine.capacity:
            why = ("it is full at max_chips=%d chips" % self.max_chips if not stopped else
                   "the passes that filled it committed only degenerate neurons (views that keep "
                   "displacing each other), so a longer chain would only fill too")
        return engine, passes, why

    def _fitted(self, engine: Optional[_oculon.Engine]) -> None:
        """The fitted network's token and engines (`engine`, when given,
        holds it already); an unpickled copy in this process finds them."""
        self._token = uuid.uuid4().hex
        self._network_bytes: Optional[bytes] = None
        make = self._network_maker()
        network = make()
        if isinstance(network, _engines.Engines):
            # "store" holds every training view: its engine is made now, as
            # the supervised strategy's is.
            network = _engines.Engines(network.make, network.chips, network.neuron_bytes,
                                       first=engine if engine is not None else network.make())
        self._engines: Union[_engines.Engines, ShardedStore] = network
        _engines._cache.adopt(self._token, network)

    def _network_maker(self) -> Callable[[], Union[_engines.Engines, ShardedStore]]:
        """A function that makes the fitted network's engines, one or a
        sharded store's (none made yet); it keeps the arrays, not the
        estimator, so that the estimator and its engines are freed as soon
        as the estimator is."""
        components, categories, fields, contexts = (
            self.components_, self.categories_, self.fields_, self.contexts_)
        sizes = list(self._shard_sizes)

        def make() -> Union[_engines.Engines, ShardedStore]:
            if len(sizes) == 1:
                chips = _chips_for(len(categories))
                return _engines.Engines(_engines.engine_maker(components, categories, fields, contexts, chips),
                                        chips, sum(a.nbytes for a in (components, categories, fields, contexts)))
            bounds = np.concatenate([[0], np.cumsum(sizes)]).tolist()
            return ShardedStore([_oculon.Neurons(components[a:b], categories[a:b], fields[a:b], contexts[a:b])
                                 for a, b in zip(bounds, bounds[1:])])
        return make

    def __getstate__(self) -> Dict[str, Any]:
        # The neurons as bytes, made once and reused by every pickling, and
        # the token; not the engines: an unpickled copy makes its own or
        # finds those its process made for the same network.
        state: Dict[str, Any] = dict(super().__getstate__())
        state.pop("_engines", None)
        if "components_" in state:
            if getattr(self, "_network_bytes", None) is None:
                self._network_bytes = b"".join(
                    np.ascontiguousarray(a, dtype="<u2").tobytes()
                    for a in (self.components_, self.categories_, self.fields_, self.contexts_))
            for name in _NEURON_ARRAYS:
                del state[name]
            state["_network_bytes"] = self._network_bytes
            state["_network_shape"] = tuple(self.components_.shape)
        return state

    def __setstate__(self, state: Dict[str, Any]) -> None:
        super().__setstate__(state)
        network_bytes = state.get("_network_bytes")
        if network_bytes is not None:
            count, width = state["_network_shape"]
            words = np.frombuffer(network_bytes, "<u2").astype(np.uint16, copy=False)
            ends = np.cumsum([count * width, count, count, count]).tolist()
            self.components_ = words[:ends[0]].reshape(count, width)
            self.categories_, self.fields_, self.contexts_ = (
                words[a:b] for a, b in zip(ends, ends[1:]))
            del self._network_shape
            _engines._cache.received(len(network_bytes))
        # Pickled before these parameters: the defaults, which answer as
        # the estimator did then.
        for name, default in (("n_neighbors", 1), ("weights", "uniform"), ("metric", None),
                              ("temperature", None), ("warm_start", False)):
            if not hasattr(self, name):
                setattr(self, name, default)
        if hasattr(self, "components_") and not hasattr(self, "temperature_"):
            self.temperature_ = float(self.temperature) if self.temperature is not None else 1.0
        if hasattr(self, "components_"):
            # Pickled before estimators had chains of chips, shards, tokens.
            if not hasattr(self, "chips_"):
                self.chips_ = _chips_for(len(self.categories_))
            if not hasattr(self, "_shard_sizes"):
                self._shard_sizes = [len(self.categories_)]
                self.shards_ = 1
            if not hasattr(self, "_token"):
                self._token = uuid.uuid4().hex
            self._engines = _engines._cache.engines(self._token, self._network_maker(), keep=True)

    def __dask_tokenize__(self) -> Tuple[str, Optional[str], str]:
        """Dask's name for the estimator: the fitted network's token and
        the parameters, without hashing the neurons."""
        return ("oculon.sklearn.RBFNetworkClassifier", getattr(self, "_token", None),
                repr(sorted(self.get_params().items())))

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
        components = self._checked_components(X)
        if self.n_neighbors > 1:
            votes = self._votes(components)
            chosen: npt.NDArray[Any] = self.classes_.take(np.argmax(votes, axis=1))
            return chosen
        words = np.empty(len(components), np.uint16)
        network = self._engines
        if isinstance(network, ShardedStore):
            words[:] = network.recognise_vectors(components, matches=1,
                                                 nearest_neighbour=self.mode == "nearest",
                                                 context=self.context_).categories[:, 0]
        else:
            with network.lend() as engine:
                engine.context = self.context_
                engine.nearest_neighbour = self.mode == "nearest"
                for start in range(0, len(components), _BATCH):
                    found = engine.recognise_vectors(components[start:start + _BATCH], matches=1)
                    words[start:start + _BATCH] = found.categories[:, 0]
        known = words != _oculon.NONE
        # Degenerate neurons carry bit 15 over their category.
        indices = (words & _MAX_CATEGORY).astype(np.intp) - 1
        predicted: npt.NDArray[Any] = self.classes_.take(np.where(known, indices, 0))
        if self.mode == "rbf":
            predicted = predicted.astype(self._prediction_dtype())
            predicted[~known] = self.unknown_label
        return predicted

    def _checked_components(self, X: npt.ArrayLike) -> npt.NDArray[np.uint16]:
        check_is_fitted(self)
        views: npt.NDArray[np.float64] = self._validate_data(X, dtype=np.float64, reset=False)
        return self._components(views)

    # -- Neighbours -------------------------------------------------------

    def _exact_distances(self, components: npt.NDArray[np.uint16],
                         neurons: npt.NDArray[np.uint16]) -> npt.NDArray[np.float64]:
        """The network's distances from each view to each neuron, as the
        chip computes them over the view's components: the sum of absolute
        differences modulo 65536, or the largest difference."""
        from scipy.spatial.distance import cdist  # type: ignore[import]
        width = components.shape[1]
        l1 = self._norm() == "l1"
        found: npt.NDArray[np.float64] = cdist(components.astype(np.float64),
                                               neurons[:, :width].astype(np.float64),
                                               "cityblock" if l1 else "chebyshev")
        return np.mod(found, 65536.0) if l1 else found

    def _chunks(self, count: int) -> List[slice]:
        """Row slices of at most about 4 million distances each."""
        rows = max(1, (1 << 22) // max(1, len(self.categories_)))
        return [slice(start, start + rows) for start in range(0, count, rows)]

    def _nearest_neurons(self, components: npt.NDArray[np.uint16],
                         k: int) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.intp]]:
        """Distances and row numbers (in ``components_``) of each view's k
        nearest neurons, nearest first.  Up to five come from the network's
        own read-out of its best matches (equal distances in the order of
        category word, then neuron number); more are computed exactly from
        the neurons (equal distances by row number)."""
        count = len(self.categories_)
        if k > count:
            raise ValueError("n_neighbors is %d, more than the %d neurons of the network" % (k, count))
        if k <= 5:
            network = self._engines
            if isinstance(network, ShardedStore):
                found = network.recognise_vectors(components, matches=k, nearest_neighbour=True,
                                                  context=self.context_)
                distances, identifiers = found.distances, found.identifiers
            else:
                distances = np.empty((len(components), k), np.uint16)
                identifiers = np.empty((len(components), k), np.int64)
                with network.lend() as engine:
                    engine.context = self.context_
                    engine.nearest_neighbour = True
                    for start in range(0, len(components), _BATCH):
                        batch = engine.recognise_vectors(components[start:start + _BATCH], matches=k)
                        distances[start:start + _BATCH] = batch.distances
                        identifiers[start:start + _BATCH] = batch.identifiers
            return distances.astype(np.float64), (identifiers - 1).astype(np.intp)
        distances_out = np.empty((len(components), k), np.float64)
        indices_out = np.empty((len(components), k), np.intp)
        for rows in self._chunks(len(components)):
            d = self._exact_distances(components[rows], self.components_)
            part = np.argpartition(d, k - 1, axis=1)[:, :k]
            # Nearest first; equal distances by row number.
            order = np.lexsort((part, np.take_along_axis(d, part, axis=1)), axis=1)
            chosen = np.take_along_axis(part, order, axis=1)
            indices_out[rows] = chosen
            distances_out[rows] = np.take_along_axis(d, chosen, axis=1)
        return distances_out, indices_out

    def kneighbors(self, X: npt.ArrayLike, n_neighbors: Optional[int] = None,
                   return_distance: bool = True) -> Any:
        """The nearest neurons of each view, as
        ``NearestNeighbors.kneighbors`` gives them.

        With ``strategy="store"`` the neurons are the training views in
        order, so the indices are rows of the training data, and the answer
        is that of ``NearestNeighbors(algorithm="brute")`` with
        ``metric="manhattan"`` (``norm="l1"``) or ``"chebyshev"``
        (``norm="max"``) on the network's components, except in the order
        of equally distant neurons.  With "supervised" they are rows of
        ``components_``.

        Parameters
        ----------
        X : array_like of shape (n_queries, n_features)
        n_neighbors : int, optional
            `n_neighbors` of the estimator when not given.  Up to five come
            from the network's read-out of its best matches (equal distances
            ordered by category word, then neuron number), more are computed
            exactly from ``components_`` (equal distances by row).
        return_distance : bool

        Returns
        -------
        distances : numpy.ndarray of shape (n_queries, n_neighbors)
            float64, the network's distances (on its components, after
            `scale`), nearest first; only with `return_distance`.
        indices : numpy.ndarray of shape (n_queries, n_neighbors)
            Rows of ``components_``.
        """
        components = self._checked_components(X)
        k = self.n_neighbors if n_neighbors is None else n_neighbors
        if isinstance(k, (bool, np.bool_)) or not isinstance(k, (int, np.integer)) or k < 1:
            raise ValueError("n_neighbors must be an integer of at least 1, not %r" % (k,))
        distances, indices = self._nearest_neurons(components, int(k))
        return (distances, indices) if return_distance else indices

    def _votes(self, components: npt.NDArray[np.uint16]) -> npt.NDArray[np.float64]:
        """Each class's votes among the `n_neighbors` nearest neurons, as
        ``KNeighborsClassifier`` counts them: one each ("uniform"), or the
        inverse distance ("distance", where neurons at distance 0 take all
        the weight)."""
        distances, indices = self._nearest_neurons(components, self.n_neighbors)
        classes = (self.categories_[indices] & _MAX_CATEGORY).astype(np.intp) - 1
        if self.weights == "uniform":
            weights = np.ones_like(distances)
        else:
            with np.errstate(divide="ignore"):
                weights = 1.0 / distances
            exact = distances == 0
            weights = np.where(exact.any(axis=1, keepdims=True), exact.astype(np.float64), weights)
        votes = np.zeros((len(components), len(self.classes_)), np.float64)
        np.add.at(votes, (np.arange(len(components))[:, None], classes), weights)
        return votes

    # -- Scores and probabilities ----------------------------------------

    def _class_networks(self) -> List[Optional[ShardedStore]]:
        """A network of each class's neurons (None for a class without
        any), made at the first call after ``fit`` and kept with the
        estimator (not pickled)."""
        kept = _per_class_networks.get(self)
        if kept is not None and kept[0] == self._token:
            return kept[1]
        owners = (self.categories_ & _MAX_CATEGORY).astype(np.intp) - 1
        networks: List[Optional[ShardedStore]] = []
        for index in range(len(self.classes_)):
            rows = np.flatnonzero(owners == index)
            networks.append(ShardedStore(_oculon.Neurons(
                self.components_[rows], self.categories_[rows], self.fields_[rows], self.contexts_[rows]))
                if len(rows) else None)
        _per_class_networks[self] = (self._token, networks)
        return networks

    def _class_distances(self, components: npt.NDArray[np.uint16],
                         leave_out_exact: bool = False) -> npt.NDArray[np.float64]:
        """Each view's distance to the nearest neuron of each class, plus a
        fraction below 0.5 (the neuron's category word / 131072) that orders
        equal distances as the network's read-out does; the network of each
        class's neurons reads them out.  In "rbf" mode a class none of whose
        neurons fires for the view (distance not below the field) is 65536
        farther.  A class without neurons is 196608 away.  With
        `leave_out_exact`, neurons at distance 0 are passed over (up to
        four), so that a training view stored as a neuron does not find
        itself."""
        far = 3 * 65536.0
        found = np.full((len(components), len(self.classes_)), far)
        matches = 5 if leave_out_exact else 1

        def nearest(network: ShardedStore, firing: bool) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.bool_]]:
            answer = network.recognise_vectors(components, matches=matches, nearest_neighbour=not firing,
                                               context=self.context_)
            distances = answer.distances.astype(np.float64)
            words = answer.categories
            usable = words != _oculon.NONE
            if leave_out_exact:
                usable &= distances > 0
            column = np.argmax(usable, axis=1)
            rows = np.arange(len(components))
            chosen = usable[rows, column]
            scores = distances[rows, column] + words[rows, column].astype(np.float64) / 131072.0
            return np.where(chosen, scores, far), chosen

        for index, network in enumerate(self._class_networks()):
            if network is None:
                continue
            scores, _ = nearest(network, firing=False)
            if self.mode == "rbf":
                firing_scores, fired = nearest(network, firing=True)
                scores = np.where(fired, firing_scores, np.minimum(scores + 65536.0, far))
            found[:, index] = scores
        return found

    def _learnt_temperature(self, components: npt.NDArray[np.uint16],
                            labels: npt.NDArray[np.intp]) -> float:
        """`temperature` when given; else the one of a grid from 1 to 65536
        that gives the least log loss on up to 500 training views, each
        measured without neurons at distance 0 from it."""
        if self.temperature is not None:
            return float(self.temperature)
        if len(self.classes_) < 2:
            return 1.0
        picked = np.random.RandomState(0).permutation(len(components))[:500]
        scores = -self._class_distances(components[picked], leave_out_exact=True)
        # The class networks are made again when scores are asked for: a
        # fitted estimator holds no engines beyond its network's.
        _per_class_networks.pop(self, None)
        taught = labels[picked]
        best, best_loss = 1.0, np.inf
        for temperature in np.geomspace(1.0, 65536.0, 65):
            z = scores / temperature
            z -= z.max(axis=1, keepdims=True)
            log_p = z - np.log(np.exp(z).sum(axis=1, keepdims=True))
            loss = -log_p[np.arange(len(taught)), taught].mean()
            if loss < best_loss:
                best, best_loss = float(temperature), loss
        return best

    def _scores(self, components: npt.NDArray[np.uint16]) -> npt.NDArray[np.float64]:
        if self.n_neighbors > 1:
            votes = self._votes(components)
            shares: npt.NDArray[np.float64] = votes / votes.sum(axis=1, keepdims=True)
            return shares
        return -self._class_distances(components)

    def decision_function(self, X: npt.ArrayLike) -> npt.NDArray[np.float64]:
        """How strongly each view belongs to each class.

        With ``n_neighbors=1``: minus the distance from the view to the
        class's nearest neuron (on the network's components), with a
        fraction below 0.5 that orders equal distances as the network does
        (by category word); in "rbf" mode a class with no neuron firing for
        the view is 65536 farther.  With ``n_neighbors > 1``: the share of
        the class's votes among the nearest neurons.  The largest score is
        the class ``predict`` answers (wherever it answers a class).

        Parameters
        ----------
        X : array_like of shape (n_samples, n_features)

        Returns
        -------
        numpy.ndarray
            (n_samples, n_classes); for two classes (n_samples,), the
            second class's score less the first's.
        """
        scores = self._scores(self._checked_components(X))
        if len(self.classes_) == 2:
            return scores[:, 1] - scores[:, 0]
        return scores

    def predict_proba(self, X: npt.ArrayLike) -> npt.NDArray[np.float64]:
        """The probability of each class for each view, in the order of
        ``classes_``.

        With ``n_neighbors=1``: a softmax of the scores of
        ``decision_function`` divided by the temperature (``temperature_``:
        `temperature`, or learnt at ``fit`` as the one that gives the least
        log loss on up to 500 training views, measured without neurons at
        distance 0 from them).  In "rbf" mode a view no neuron knows (which
        ``predict`` answers with `unknown_label`) gets the softmax of its
        distances to the classes' nearest neurons.  With
        ``n_neighbors > 1``: the share of the class's votes among the nearest
        neurons, as ``KNeighborsClassifier`` gives it.  Rows sum to 1 and
        their largest entry is the class ``predict`` answers, wherever it
        answers a class.

        Parameters
        ----------
        X : array_like of shape (n_samples, n_features)

        Returns
        -------
        numpy.ndarray of shape (n_samples, n_classes)
        """
        scores = self._scores(self._checked_components(X))
        if self.n_neighbors > 1:
            return scores
        z = scores / self.temperature_
        z -= z.max(axis=1, keepdims=True)
        p: npt.NDArray[np.float64] = np.exp(z)
        rows: npt.NDArray[np.float64] = p / p.sum(axis=1, keepdims=True)
        return rows

    def predict_log_proba(self, X: npt.ArrayLike) -> npt.NDArray[np.float64]:
        """The logarithm of ``predict_proba``."""
        with np.errstate(divide="ignore"):
            return np.log(self.predict_proba(X))
