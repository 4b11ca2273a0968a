"""Stores larger than one engine: shards.

An engine holds at most 31 chips of 2048 neurons (63488).  A
``ShardedStore`` holds any number of neurons in shards of at most one
engine each, and answers exactly as one engine holding all of them in
shard order would: each shard is recognised in an engine of its own, on
threads, and the shards' answers are merged.

- The best matches: smallest distance, then smallest category word, then
  lowest neuron number, counted across the shards in their order.  In
  nearest-neighbour mode that is the nearest neuron, ties going to the
  earliest.
- The firing neurons (``firing``): the union of the shards' lists, in the
  order one engine's read-out takes them.
- The status: identified when the neurons that fired, in every shard, all
  carry one category word; uncertain when they carry more than one; 0 when
  none fired.

An engine never chooses a neuron of category word 0xFFFF (a degenerate
neuron of category 32767) as a best match, and while one fires nearer than
the others it answers 0xFFFF: that answer depends on the whole firing list
at once, which shards do not see, so a sharded store refuses such neurons.

``oculon.cluster.ClusterShards`` keeps the shards of a store on the workers
of a Dask cluster and answers the same way.
"""

import concurrent.futures
import os
from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _engines, _oculon
from ._results import Firing, ShardRecognition

__all__ = ["ShardedStore", "ENGINE_NEURONS", "split", "shard_sizes"]

# The most neurons one engine holds: 31 chips.
ENGINE_NEURONS: int = _oculon.MAX_CHIPS * _oculon.NEURONS

# NX_RecoVectors takes at most 65535 vectors a call.
_BATCH = 65535
_NONE = 0xFFFF

# One shard's answers to a batch: status (n,), distances, categories and
# identifiers (n, matches), as its engine gives them.
ShardAnswers = Tuple[npt.NDArray[np.uint16], npt.NDArray[np.uint16], npt.NDArray[np.uint16],
                     npt.NDArray[np.uint16]]


def shard_sizes(count: int, most: int = ENGINE_NEURONS) -> List[int]:
    """The sizes of the fewest shards of at most `most` neurons that hold
    `count`, as even as can be (the earlier ones one larger)."""
    if not 1 <= most <= ENGINE_NEURONS:
        raise ValueError("a shard holds 1 to %d neurons, not %d" % (ENGINE_NEURONS, most))
    shards = max(1, -(-count // most))
    return [count // shards + (i < count % shards) for i in range(shards)]


def split(neurons: _oculon.Neurons, most: int = ENGINE_NEURONS) -> List[_oculon.Neurons]:
    """`neurons` in order as the fewest shards of at most `most` neurons,
    of sizes as even as can be (the earlier ones one larger)."""
    bounds = np.concatenate([[0], np.cumsum(shard_sizes(len(neurons), most))]).tolist()
    return [_oculon.Neurons(neurons.components[a:b], neurons.categories[a:b], neurons.fields[a:b],
                            neurons.contexts[a:b])
            for a, b in zip(bounds, bounds[1:])]


def check_shards(shards: Sequence[_oculon.Neurons]) -> None:
    """ValueError for a shard larger than one engine, or a neuron of
    category word 0xFFFF, naming the shard."""
    if not shards:
        raise ValueError("a sharded store needs at least one shard")
    for number, shard in enumerate(shards):
        if not isinstance(shard, _oculon.Neurons):
            raise TypeError("shard %d is a %s, not a Neurons" % (number, type(shard).__name__))
        if len(shard) > ENGINE_NEURONS:
            raise ValueError("shard %d holds %d neurons; one engine holds at most %d (split() makes "
                             "shards of a larger store)" % (number, len(shard), ENGINE_NEURONS))
        blocking = np.flatnonzero(shard.categories == _NONE)
        if len(blocking):
            raise ValueError(
                "shard %d, neuron %d has category word 0xFFFF (a degenerate neuron of category "
                "32767): an engine never answers with it, and while it fires nearest it hides the "
                "others, which shards recognised apart cannot reproduce" % (number, blocking[0]))


def check_matches(matches: int, most: int = 5) -> int:
    if isinstance(matches, bool) or not isinstance(matches, (int, np.integer)) \
            or not 1 <= matches <= most:
        raise ValueError("matches must be 1 to %d, not %r" % (most, matches))
    return int(matches)


def query_settings(nearest_neighbour: Any, context: Any) -> Tuple[bool, int]:
    """The mode and global context a query runs under; a context outside 0
    to 65535 (or not a whole number) is refused."""
    if isinstance(context, bool) or not isinstance(context, (int, np.integer)) or not 0 <= context <= 0xFFFF:
        raise ValueError("context must be 0 to 65535, not %r" % (context,))
    return bool(nearest_neighbour), int(context)


def batch_vectors(vectors: npt.ArrayLike) -> npt.NDArray[np.uint16]:
    """The vectors as one C-ordered uint16 array (n, k), checked once for
    every shard, with the engine's own messages."""
    array = np.asarray(vectors)
    if array.dtype != np.uint16 or not array.flags.c_contiguous:
        if array.dtype.kind not in "ui":
            raise TypeError("vectors must hold integers 0 to 65535 (dtype uint16), not %s"
                            % array.dtype)
        if array.size and (array.min() < 0 or array.max() > 0xFFFF):
            raise ValueError("vectors must hold values 0 to 65535, found %d to %d"
                             % (array.min(), array.max()))
        array = np.ascontiguousarray(array, dtype=np.uint16)
    if array.ndim != 2 or not 1 <= array.shape[1] <= _oculon.COMPONENTS:
        raise ValueError("vectors must have shape (n, k) with 1 <= k <= 256, not %s"
                         % (array.shape,))
    return array


def answers_in(engines: _engines.Engines, vectors: npt.NDArray[np.uint16], matches: int,
               nearest_neighbour: bool, context: int) -> ShardAnswers:
    """One shard's answers to a batch, recognised in one of its engines."""
    count = len(vectors)
    status = np.zeros(count, np.uint16)
    found = [np.full((count, matches), _NONE, np.uint16) for _ in range(3)]
    with engines.lend() as engine:
        engine.context = context
        engine.nearest_neighbour = nearest_neighbour
        for start in range(0, count, _BATCH):
            part = engine.recognise_vectors(vectors[start:start + _BATCH], matches=matches)
            status[start:start + _BATCH] = part.status
            for whole, piece in zip(found, (part.distances, part.categories, part.identifiers)):
                whole[start:start + _BATCH] = piece
    return status, found[0], found[1], found[2]


def merged_status(statuses: Sequence[Any], words: Sequence[Any]) -> Any:
    """One engine's status from the shards' statuses and the category word
    each identified shard's neurons carry: uncertain when a shard is, or
    two identified shards' words differ."""
    status = np.stack([np.asarray(s, np.int64) for s in statuses])
    word = np.stack([np.asarray(w, np.int64) for w in words])
    identified = status == 1
    lowest = np.where(identified, word, 0x10000).min(axis=0)
    highest = np.where(identified, word, -1).max(axis=0)
    uncertain = (status == 2).any(axis=0) | (identified.any(axis=0) & (lowest != highest))
    return np.where(uncertain, 2, np.where(identified.any(axis=0), 1, 0))


def tally(best: npt.NDArray[np.uint16]) -> Tuple[int, npt.NDArray[np.int32]]:
    """NX_RecoVectors' counters and result from the best category words in
    record order: bit 15 cleared, 0x7FFF (no match) counted as 0,
    categories above 255 not counted; the result is the category counted
    most, between equal counts the first to reach the count."""
    categories = best.astype(np.int64) & 0x7FFF
    categories[categories == 0x7FFF] = 0
    counted = categories[categories <= 255]
    counters = np.bincount(counted, minlength=256).astype(np.int32)
    most = int(counters.max()) if len(counted) else 0
    if most == 0:
        return 0, counters
    reached = {int(c): int(np.flatnonzero(counted == c)[most - 1]) for c in np.flatnonzero(counters == most)}
    return min(reached, key=reached.__getitem__), counters


def merge_answers(parts: Sequence[ShardAnswers], sizes: Sequence[int], matches: int) -> ShardRecognition:
    """The answers of one engine holding the shards' neurons in order, from
    each shard's answers (`sizes`: the shards' neuron counts)."""
    offsets = np.concatenate([[0], np.cumsum(sizes)[:-1]]).astype(np.int64)
    count = len(parts[0][0])
    distances = np.concatenate([p[1] for p in parts], axis=1).astype(np.int64)
    categories = np.concatenate([p[2] for p in parts], axis=1).astype(np.int64)
    identifiers = np.concatenate([p[3].astype(np.int64) + offset for p, offset in zip(parts, offsets)],
                                 axis=1)
    # Entries past a shard's firing neurons sort after every neuron.
    taken = categories != _NONE
    distances[~taken] = 0x10000
    order = np.lexsort((identifiers, categories, distances), axis=1)[:, :matches]
    distances, categories, identifiers = (np.take_along_axis(a, order, axis=1)
                                          for a in (distances, categories, identifiers))
    past = distances == 0x10000
    # Past the firing neurons an engine gives the first firing neuron's
    # identifier; every shard then shows its own past its firing neurons.
    first = np.full(count, -1, np.int64)
    for part, offset in reversed(list(zip(parts, offsets))):
        fired = (part[2][:, -1] == _NONE) & (part[3][:, -1] != _NONE)
        first = np.where(fired, part[3][:, -1].astype(np.int64) + offset, first)
    distances[past] = _NONE
    categories[past] = _NONE
    identifiers = np.where(past, first[:, None], identifiers)
    status = merged_status([p[0] for p in parts], [p[2][:, 0] for p in parts]).astype(np.uint16)
    best = categories[:, 0].astype(np.uint16)
    if sum(sizes) == 0:  # an empty store counts nothing
        result, counters = 0, np.zeros(256, np.int32)
    else:
        result, counters = tally(best)
    return ShardRecognition(result, status, distances.astype(np.uint16), categories.astype(np.uint16),
                            identifiers, counters)


def merge_firing(parts: Sequence[Firing], sizes: Sequence[int], matches: Optional[int]) -> Firing:
    """One engine's firing list from the shards' lists (each in read-out
    order, its identifiers counted within the shard)."""
    offsets = np.concatenate([[0], np.cumsum(sizes)[:-1]]).astype(np.int64)
    distances = np.concatenate([p.distances for p in parts]).astype(np.uint16)
    categories = np.concatenate([p.categories for p in parts]).astype(np.uint16)
    identifiers = np.concatenate([p.identifiers.astype(np.int64) + o for p, o in zip(parts, offsets)])
    order = np.lexsort((identifiers, categories, distances))[:matches]
    words = [p.categories[0] if len(p.categories) else _NONE for p in parts]
    status = int(merged_status([p.status for p in parts], words))
    return Firing(status, distances[order], categories[order], identifiers[order])


class ShardedStore:
    """Neurons of any number in shards of at most one engine each, answering
    as one engine holding them all in shard order.

    Parameters
    ----------
    shards : Neurons or sequence of Neurons
        The shards in order, each of at most 63488 neurons (31 chips); or
        one Neurons of any size, split into the fewest shards of at most
        `most` neurons, of sizes as even as can be.
    most : int, optional
        The most neurons of a shard when `shards` is split (63488).
    nearest_neighbour : bool
        Nearest-neighbour mode: every neuron in context fires, whatever its
        field.  The default for the recognition calls.
    context : int
        The global context word: only neurons of this context take part (0:
        all of them); bit 7 selects the largest-difference norm.  The
        default for the recognition calls; 1, as an initialised engine.

    Each shard is recognised in an engine of its own, made when first
    needed from the shard's ``Neurons``; a batch goes to the shards on
    threads, one per processor at most.  Any number of threads may call at
    once: each is lent engines of its own (up to one per processor a shard).

    Raises
    ------
    ValueError
        A shard larger than one engine, or a neuron of category word 0xFFFF.
    """

    def __init__(self, shards: Union[_oculon.Neurons, Sequence[_oculon.Neurons]], most: Optional[int] = None,
                 *, nearest_neighbour: bool = False, context: int = 1) -> None:
        if isinstance(shards, _oculon.Neurons):
            shards = split(shards, ENGINE_NEURONS if most is None else most)
        elif most is not None:
            raise ValueError("most splits one Neurons; shards given as a sequence are kept as they are")
        shards = list(shards)
        check_shards(shards)
        self._shards = tuple(shards)
        self._sizes = [len(shard) for shard in shards]
        self._engines = [_engines._cache.engines_for_neurons(shard, keep=False) for shard in shards]
        self.nearest_neighbour = nearest_neighbour
        self.context = context

    @property
    def shards(self) -> Tuple[_oculon.Neurons, ...]:
        """The shards' neurons, in order."""
        return self._shards

    @property
    def chips(self) -> int:
        """The chips of the shards' engines together."""
        return sum(_engines.chips_for(size) for size in self._sizes)

    @property
    def engines(self) -> int:
        """The engines made for the shards so far."""
        return sum(e.engines for e in self._engines)

    def pools(self) -> List[_engines.Engines]:
        """The shards' engines, one pool a shard."""
        return list(self._engines)

    @property
    def nbytes(self) -> int:
        """The memory of the shards' engines and neurons, estimated."""
        return sum(e.nbytes for e in self._engines)

    def __len__(self) -> int:
        return sum(self._sizes)

    def __repr__(self) -> str:
        return "<ShardedStore: %d neurons in %d shard%s>" % (len(self), len(self._shards),
                                                           "s"[:len(self._shards) - 1])

    def _settings(self, nearest_neighbour: Optional[bool], context: Optional[int]) -> Tuple[bool, int]:
        return query_settings(self.nearest_neighbour if nearest_neighbour is None else nearest_neighbour,
                              self.context if context is None else context)

    def recognise_vectors(self, vectors: npt.ArrayLike, matches: int = 5, *,
                          nearest_neighbour: Optional[bool] = None,
                          context: Optional[int] = None) -> ShardRecognition:
        """Recognises a batch of vectors as one engine holding every shard's
        neurons would (its ``recognise_vectors``).

        Parameters
        ----------
        vectors : array_like
            (n, k) vectors, k <= 256, any n.
        matches : int
            Best matches kept for each vector, 1 to 5.
        nearest_neighbour, context : optional
            For this call instead of the store's.

        Returns
        -------
        ShardRecognition
            Status, distances, category words and identifiers (counted
            across the shards) of each vector's best matches, the counters
            per category and the most frequent best category.
        """
        matches = check_matches(matches)
        nearest, word = self._settings(nearest_neighbour, context)
        views = batch_vectors(vectors)

        def answers(shard: int) -> ShardAnswers:
            return answers_in(self._engines[shard], views, matches, nearest, word)

        threads = min(len(self._shards), os.cpu_count() or 1)
        if threads == 1:
            parts = [answers(i) for i in range(len(self._shards))]
        else:
            with concurrent.futures.ThreadPoolExecutor(threads) as pool:
                parts = list(pool.map(answers, range(len(self._shards))))
        return merge_answers(parts, self._sizes, matches)

    def firing(self, vector: npt.ArrayLike, matches: Optional[int] = None, *,
               nearest_neighbour: Optional[bool] = None, context: Optional[int] = None) -> Firing:
        """Recognises one vector and lists the neurons that fired in every
        shard, as one engine would (its ``firing``): nearest first, then by
        category word, then by neuron number across the shards.

        Parameters
        ----------
        vector : array_like
            1 to 256 components.
        matches : int, optional
            At most this many; all of them when None (in nearest-neighbour
            mode every neuron in context).
        nearest_neighbour, context : optional
            For this call instead of the store's.

        Returns
        -------
        Firing
        """
        nearest, word = self._settings(nearest_neighbour, context)
        parts = []
        for engines in self._engines:
            with engines.lend() as engine:
                engine.context = word
                engine.nearest_neighbour = nearest
                parts.append(engine.firing(vector, matches))
        return merge_firing(parts, self._sizes, matches)
