"""Oculon on a Dask cluster (Debian's ``python3-distributed``): networks
that travel once to each worker and stay there.

What travels, and how often:

- A fitted estimator: ``SharedEstimator(client, model)`` sends its neurons
  once to each worker, which keeps them (and the engine its first
  ``predict`` makes) until ``close()``; its ``predict`` of a Dask array
  sends each block a task carrying a few hundred bytes::

      with SharedEstimator(client, model) as shared:
          labels = shared.predict(blocks).compute()

  ``client.scatter(model, broadcast=True)`` with ``predict_block`` does
  the same while Dask keeps a copy on every worker; but Dask's active
  memory manager lets all but one go between computations, and a worker
  then fetches the whole estimator again (finding its engine by the
  token).
  An estimator handed to every task
  instead (``blocks.map_blocks(model.predict)``) travels with every task,
  but each worker still makes its engine once: the copies carry the token
  made at ``fit`` and find the engine the first one made.
- ``ClusterShards``: a sharded store's shards are sent once, each to one
  worker, which keeps its shards' engines; a query batch goes to every
  shard and the answers are merged, as one engine holding every neuron
  would give them.  Only the vectors and the answers travel.
- ``scan_pictures``: a network's neurons are sent once to each worker; the
  pictures are read and scanned where they lie, each worker in the
  engine it made for the network, and the scans and maps come back in the
  order of the pictures.

Every function here takes a ``distributed.Client``; this module imports
nothing of Dask itself, so ``scan_picture`` works without it.  A worker
that leaves the cluster takes the shards it held with it: make the
``ClusterShards`` again.
"""

import os
import threading
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _engines, _oculon, shards
from ._results import Firing, ShardRecognition

__all__ = ["ClusterShards", "SharedEstimator", "predict_block", "scan_picture", "scan_pictures"]

Picture = Union[str, "os.PathLike[str]", _oculon.Image]
Maps = Dict[str, _oculon.Image]


def predict_block(block: Any, model: Any) -> Any:
    """``model.predict(block)``: for ``map_blocks`` with the future of a
    scattered estimator as its argument, which Dask hands over as the
    estimator on the worker."""
    return model.predict(block)


# Estimators this process keeps for a SharedEstimator, by token.
_kept_estimators: Dict[str, Any] = {}
_kept_lock = threading.Lock()


def _keep_estimator(key: str, token: str, dask_worker: Any = None) -> bool:
    """On each worker: keeps the copy of the estimator that the scatter
    left in the worker's data, beyond Dask's own keeping of it."""
    data = getattr(dask_worker, "data", {})
    if key not in data:
        return False
    with _kept_lock:
        _kept_estimators[token] = data[key]
    return True


def _forget_estimator(token: str) -> None:
    with _kept_lock:
        _kept_estimators.pop(token, None)


def _fetch_estimator(key: str) -> Any:
    """On a worker that kept no copy (one that joined the cluster later, or
    was restarted): the copy Dask keeps somewhere in the cluster."""
    import distributed

    future: Any = distributed.Future  # Dask's types are incomplete
    with distributed.worker_client() as client:
        return client.gather(future(key, client))


class SharedEstimator:
    """A fitted estimator kept by every worker of a Dask cluster, in the
    manner of dask-ml's ``ParallelPostFit``: ``predict`` of a Dask array
    recognises each block on the workers.

    Parameters
    ----------
    client : distributed.Client
    estimator : oculon.sklearn.RBFNetworkClassifier
        Fitted.  It is shared as it is: share it again after ``fit`` or
        ``set_params``.

    The estimator is scattered once to every worker, which keeps its copy
    (and the engine its first ``predict`` makes) until ``close()``, or
    leaving a ``with`` block.  Tasks carry this small object, not the
    estimator.  A worker without a copy (one that joined later) fetches the
    one Dask keeps, once.

    Attributes
    ----------
    estimator : RBFNetworkClassifier
        The estimator, in the process that shared it (None elsewhere).
    classes_ : numpy.ndarray
        Its classes.
    """

    def __init__(self, client: Any, estimator: Any) -> None:
        token = getattr(estimator, "_token", None)
        if token is None:
            raise ValueError("SharedEstimator shares a fitted RBFNetworkClassifier")
        self.estimator: Any = estimator
        self.classes_: npt.NDArray[Any] = estimator.classes_
        self._token: str = token
        self._client: Any = client
        self._future: Any = client.scatter(estimator, broadcast=True, hash=False)
        self._key: str = self._future.key
        client.run(_keep_estimator, self._key, token)

    def __getstate__(self) -> Dict[str, Any]:
        return {"classes_": self.classes_, "_token": self._token, "_key": self._key}

    def __setstate__(self, state: Dict[str, Any]) -> None:
        self.__dict__.update(state)
        self.estimator = self._client = self._future = None

    def __dask_tokenize__(self) -> Tuple[str, str, str]:
        return ("oculon.cluster.SharedEstimator", self._token, self._key)

    def __enter__(self) -> "SharedEstimator":
        return self

    def __exit__(self, *exception: Any) -> None:
        self.close()

    def close(self) -> None:
        """Lets the workers forget the estimator and Dask its copies."""
        if self._client is not None and self._future is not None:
            self._client.run(_forget_estimator, self._token)
            self._client.cancel([self._future])
            self._future = None

    def _model(self) -> Any:
        if self.estimator is not None:
            return self.estimator
        with _kept_lock:
            model = _kept_estimators.get(self._token)
        if model is None:
            model = _fetch_estimator(self._key)
            with _kept_lock:
                _kept_estimators[self._token] = model
        return model

    def predict(self, X: Any) -> Any:
        """The class of each view: a Dask array of them, to compute, for a
        Dask array of views (one task a block of rows); else the
        estimator's ``predict`` here."""
        if hasattr(X, "__dask_graph__") and hasattr(X, "map_blocks"):
            if X.ndim == 2 and X.numblocks[1] > 1:
                X = X.rechunk({1: -1})
            return X.map_blocks(self._predict_block, dtype=self.classes_.dtype, drop_axis=1)
        return self._model().predict(X)

    def _predict_block(self, block: Any) -> Any:
        return self._model().predict(block)


def shard_answers(neurons: _oculon.Neurons, vectors: npt.NDArray[np.uint16], matches: int,
                  nearest_neighbour: bool, context: int) -> shards.ShardAnswers:
    """On a worker: one shard's answers to a batch, in the engine the
    worker keeps for the shard."""
    engines = _engines._cache.engines_for_neurons(neurons, keep=True)
    return shards.answers_in(engines, vectors, matches, nearest_neighbour, context)


def shard_firing(neurons: _oculon.Neurons, vector: npt.NDArray[np.uint16], matches: Optional[int],
                 nearest_neighbour: bool, context: int) -> Firing:
    """On a worker: one shard's firing neurons for one vector."""
    engines = _engines._cache.engines_for_neurons(neurons, keep=True)
    with engines.lend() as engine:
        engine.context = context
        engine.nearest_neighbour = nearest_neighbour
        return engine.firing(vector, matches)


def _engines_made(neurons: _oculon.Neurons) -> int:
    """On a worker: makes an engine for the shard now, so that the first
    query does not wait for it; the engines made for it so far."""
    engines = _engines._cache.engines_for_neurons(neurons, keep=True)
    with engines.lend():
        pass
    return engines.engines


class ClusterShards:
    """A sharded store whose shards stay on the workers of a Dask cluster,
    answering as one engine holding every neuron in shard order.

    Parameters
    ----------
    client : distributed.Client
    store : ShardedStore, Neurons or sequence of Neurons
        The shards (a Neurons of any size is split as ``ShardedStore``
        splits it).
    workers : sequence of str, optional
        The workers' addresses to place the shards on, in turn; every
        worker of the cluster when None.
    nearest_neighbour, context
        The defaults of the recognition calls, as for ``ShardedStore``.

    Each shard is sent once to its worker and kept there, with the engine
    the worker makes for it (made here, before the first query).  A query
    sends its vectors to the shards' workers and their answers back;
    neither the neurons nor an engine is sent again.  ``close()`` (or
    leaving a ``with`` block) lets the workers forget the shards.
    """

    def __init__(self, client: Any, store: Union[shards.ShardedStore, _oculon.Neurons,
                                                 Sequence[_oculon.Neurons]],
                 workers: Optional[Sequence[str]] = None, *, nearest_neighbour: bool = False,
                 context: int = 1) -> None:
        if isinstance(store, shards.ShardedStore):
            parts = list(store.shards)
        elif isinstance(store, _oculon.Neurons):
            parts = shards.split(store)
        else:
            parts = list(store)
        shards.check_shards(parts)
        places = list(workers) if workers is not None else sorted(client.scheduler_info()["workers"])
        if not places:
            raise ValueError("the cluster has no workers to keep the shards")
        self._client = client
        self._sizes = [len(part) for part in parts]
        self._workers = [places[i % len(places)] for i in range(len(parts))]
        self._shards = [client.scatter(part, workers=[worker], hash=False)
                        for part, worker in zip(parts, self._workers)]
        self.nearest_neighbour = nearest_neighbour
        self.context = context
        client.gather([client.submit(_engines_made, shard, workers=[worker], allow_other_workers=False,
                                     pure=False)
                       for shard, worker in zip(self._shards, self._workers)])

    @property
    def workers(self) -> List[str]:
        """The worker that keeps each shard."""
        return list(self._workers)

    def __len__(self) -> int:
        return sum(self._sizes)

    def __repr__(self) -> str:
        return "<ClusterShards: %d neurons in %d shards on %d workers>" % (
            len(self), len(self._sizes), len(set(self._workers)))

    def __enter__(self) -> "ClusterShards":
        return self

    def __exit__(self, *exception: Any) -> None:
        self.close()

    def close(self) -> None:
        """Lets the workers forget the shards (and, past the cache's limit,
        their engines)."""
        if self._shards:
            self._client.cancel(self._shards)
            self._shards = []

    def _on_shards(self, function: Any, data: Any, *arguments: Any) -> List[Any]:
        if not self._shards:
            raise ValueError("the shards were let go (close())")
        shared = self._client.scatter(data, workers=sorted(set(self._workers)), broadcast=True,
                                      hash=False)
        futures = [self._client.submit(function, shard, shared, *arguments, workers=[worker],
                                       allow_other_workers=False, pure=False)
                   for shard, worker in zip(self._shards, self._workers)]
        try:
            return list(self._client.gather(futures))
        finally:
            self._client.cancel([shared])

    def _settings(self, nearest_neighbour: Optional[bool], context: Optional[int]) -> Tuple[bool, int]:
        return shards.query_settings(self.nearest_neighbour if nearest_neighbour is None else nearest_neighbour,
                                     self.context if context is None else context)

    def recognise_vectors(self, vectors: npt.ArrayLike, matches: int = 5, *,
                          nearest_neighbour: Optional[bool] = None,
                          context: Optional[int] = None) -> ShardRecognition:
        """Recognises a batch on every shard's worker and merges the
        answers, as ``ShardedStore.recognise_vectors`` does in one process."""
        matches = shards.check_matches(matches)
        nearest, word = self._settings(nearest_neighbour, context)
        parts = self._on_shards(shard_answers, shards.batch_vectors(vectors), matches, nearest, word)
        return shards.merge_answers(parts, self._sizes, matches)

    def firing(self, vector: npt.ArrayLike, matches: Optional[int] = None, *,
               nearest_neighbour: Optional[bool] = None, context: Optional[int] = None) -> Firing:
        """One vector's firing neurons in every shard, merged as
        ``ShardedStore.firing`` merges them."""
        nearest, word = self._settings(nearest_neighbour, context)
        one = shards.batch_vectors(np.asarray(vector)[None, :])[0]
        parts = self._on_shards(shard_firing, one, matches, nearest, word)
        return shards.merge_firing(parts, self._sizes, matches)


def _read_picture(picture: Picture) -> _oculon.Image:
    if isinstance(picture, _oculon.Image):
        return picture
    with open(picture, "rb") as stream:
        start = stream.read(2)
    return _oculon.Image.read_bmp(picture) if start == b"BM" else _oculon.Image.read_jpeg(picture)


def scan_picture(picture: Picture, neurons: _oculon.Neurons, region: Sequence[int], step: Tuple[int, int],
                 area: Optional[Tuple[int, int, int, int]] = None, *, maps: Sequence[str] = ("category",),
                 matches: int = 5, nearest_neighbour: bool = False,
                 context: int = 1) -> Tuple[_oculon.RegionScan, Maps]:
    """Scans one picture with a network: its region scan and result maps.

    The engine is the one this process keeps for the network (made at the
    first picture, found by the ``Neurons``' token for every later one), so
    a worker scanning many pictures makes it once.

    Parameters
    ----------
    picture : str, os.PathLike or Image
        A JPEG or BMP file (told apart by its first bytes), or an Image.
    neurons : Neurons
        The network, of at most one engine (63488 neurons).
    region, step, area, matches
        As for ``Engine.recognise_region``.
    maps : sequence of str
        The result maps to draw, as ``Engine.result_map`` names them.
    nearest_neighbour, context
        The mode and global context of the scan (1: as an initialised engine).

    Returns
    -------
    tuple of (RegionScan, dict)
        The scan, and each map by its name.
    """
    if len(neurons) > shards.ENGINE_NEURONS:
        raise ValueError("a scan takes a network of at most %d neurons (one engine), not %d"
                         % (shards.ENGINE_NEURONS, len(neurons)))
    image = _read_picture(picture)
    engines = _engines._cache.engines_for_neurons(neurons, keep=True)
    with engines.lend() as engine:
        engine.context = context
        engine.nearest_neighbour = nearest_neighbour
        scan = engine.recognise_region(image, region, step, area, matches=matches)
        drawn = {kind: engine.result_map(kind) for kind in maps}
        engine.release_scan()
    return scan, drawn


def scan_pictures(client: Any, neurons: Any, pictures: Sequence[Picture], region: Sequence[int],
                  step: Tuple[int, int], area: Optional[Tuple[int, int, int, int]] = None, *,
                  maps: Sequence[str] = ("category",), matches: int = 5, nearest_neighbour: bool = False,
                  context: int = 1) -> List[Tuple[_oculon.RegionScan, Maps]]:
    """Scans pictures on the workers of a Dask cluster, one task a picture.

    The network is sent once to each worker (``client.scatter(neurons,
    broadcast=True)``; a future of a scattered ``Neurons`` is taken as it
    is, so that several calls send it once), and each worker scans in the
    engine it keeps for the network.  The pictures' paths must name the
    same files on every worker.

    Returns
    -------
    list of (RegionScan, dict)
        For each picture in order, its scan and maps, as ``scan_picture``
        gives them.
    """
    shared = neurons
    if isinstance(neurons, _oculon.Neurons):
        shared = client.scatter(neurons, broadcast=True, hash=False)
    futures = client.map(scan_picture, list(pictures), neurons=shared, region=tuple(region),
                         step=tuple(step), area=area, maps=tuple(maps), matches=matches,
                         nearest_neighbour=nearest_neighbour, context=context, pure=False)
    try:
        return list(client.gather(futures))
    finally:
        if shared is not neurons:
            client.cancel([shared])
