"""Engines made from a network, lent to one thread at a time, and the
process's cache of them by the network's token.

A fitted estimator and a ``Neurons`` carry a token that names their
network: made at ``fit`` (or with the ``Neurons``) and kept by pickling.  A
process that receives the same network again -- a Dask worker handed the
estimator with every task, or the same ``Neurons`` for every picture --
finds the engines it made for it under that token instead of making them
again.

What the cache keeps:

- the engines of every network that a live object holds (an estimator, a
  sharded store, a ``Neurons`` on a worker), found by the token for as long
  as that object lives, and freed with it when the network was made in
  this process;
- besides, the engines of networks that arrived by pickling, after their
  objects are gone, so that the next copy finds them: the least recently
  used are let go first once they take more than the limit
  (``OCULON_ENGINE_CACHE_MB``, 1024 MB unless set; read whenever the cache
  grows).  ``clear_engine_cache()`` lets them all go at once.
"""

import collections
import contextlib
import os
import threading
import weakref
from typing import Any, Callable, Dict, Iterator, List, NamedTuple, Optional, Protocol, TypeVar, cast

from . import _oculon

# What an engine takes a chip: "about 3 MB" (oculon.h).
ENGINE_BYTES_PER_CHIP = 3 << 20
LIMIT_VARIABLE = "OCULON_ENGINE_CACHE_MB"
DEFAULT_LIMIT_MB = 1024


class EngineCacheInfo(NamedTuple):
    """What the process's engine cache did and holds (``engine_cache_info()``).

    Attributes
    ----------
    builds : int
        Engines made from networks (estimators, ``Neurons``) in this process.
    reuses : int
        Networks met again whose engines were found by their token.
    received : int
        Networks that arrived by unpickling: estimators and ``Neurons``.
    received_bytes : int
        The bytes of their neurons.
    networks : int
        Networks whose engines the cache holds.
    engines : int
        Engines it holds.
    nbytes : int
        Their memory, estimated: 3 MB a chip and the neuron arrays.
    limit : int
        The bytes it keeps at most for networks no live object holds.
    """

    builds: int
    reuses: int
    received: int
    received_bytes: int
    networks: int
    engines: int
    nbytes: int
    limit: int


class Network(Protocol):
    """What the cache holds for a network: one pool of engines, or a
    sharded store's pools."""

    def pools(self) -> List["Engines"]: ...

    @property
    def engines(self) -> int: ...

    @property
    def nbytes(self) -> int: ...


N = TypeVar("N", bound=Network)


class Engines:
    """Engines holding one network, each lent to one thread at a time.

    A thread that finds every engine lent makes another from the network,
    up to one per processor (at least two); past that it waits for one to
    come back, without the interpreter lock.  So recognition from several
    threads runs at the same time, each thread in an engine of its own,
    and no more engines are made than the processors can use.
    """

    def __init__(self, make: Callable[[], _oculon.Engine], chips: int, neuron_bytes: int = 0,
                 first: Optional[_oculon.Engine] = None) -> None:
        self.make = make
        self.chips = chips
        self.neuron_bytes = neuron_bytes
        self._free: List[_oculon.Engine] = [first] if first is not None else []
        self._made = len(self._free)
        self._most = max(2, os.cpu_count() or 1)
        self._returned = threading.Condition()

    @property
    def engines(self) -> int:
        """The engines made so far."""
        return self._made

    def pools(self) -> List["Engines"]:
        return [self]

    @property
    def nbytes(self) -> int:
        """The memory the engines and the neurons they are made from take, estimated."""
        return self._made * self.chips * ENGINE_BYTES_PER_CHIP + self.neuron_bytes

    @contextlib.contextmanager
    def lend(self) -> Iterator[_oculon.Engine]:
        with self._returned:
            while not self._free and self._made >= self._most:
                self._returned.wait()
            engine = self._free.pop() if self._free else None
            if engine is None:
                self._made += 1
        if engine is None:
            try:
                engine = self.make()
            except BaseException:
                with self._returned:
                    self._made -= 1
                    self._returned.notify()
                raise
            _cache.engine_made()
        try:
            yield engine
        finally:
            with self._returned:
                self._free.append(engine)
                self._returned.notify()


def engine_maker(components: Any, categories: Any, fields: Any, contexts: Any,
                 chips: int) -> Callable[[], _oculon.Engine]:
    """A function that makes an engine holding these neurons.  It keeps the
    arrays, not the object they came from, so that the object and its
    engines are freed as soon as the object is."""
    def make() -> _oculon.Engine:
        engine = _oculon.Engine(chips=chips)
        engine.import_neurons(components, categories, fields, contexts)
        return engine
    return make


def chips_for(neurons: int) -> int:
    """The fewest chips that hold `neurons` neurons (at least one)."""
    return max(1, -(-neurons // _oculon.NEURONS))


def limit_bytes() -> int:
    try:
        megabytes = int(os.environ.get(LIMIT_VARIABLE, DEFAULT_LIMIT_MB))
    except ValueError:
        megabytes = DEFAULT_LIMIT_MB
    return max(0, megabytes) << 20


class _Cache:
    def __init__(self) -> None:
        # Reentrant: making a sharded store asks for its shards' engines.
        self._lock = threading.RLock()
        # Engines of networks that live objects hold.
        self._live: "weakref.WeakValueDictionary[str, Network]" = weakref.WeakValueDictionary()
        # Engines of networks that arrived by pickling, least recently used first.
        self._kept: "collections.OrderedDict[str, Network]" = collections.OrderedDict()
        # A received Neurons holds its engines while it lives (a Neurons
        # takes no attributes of its own).
        self._holders: "weakref.WeakKeyDictionary[Any, Engines]" = weakref.WeakKeyDictionary()
        self._counts: Dict[str, int] = dict.fromkeys(("builds", "reuses", "received", "received_bytes"), 0)

    def adopt(self, token: str, engines: Network) -> None:
        """Engines of a network made in this process, found by its token
        while the object holding them lives."""
        with self._lock:
            self._live[token] = engines

    def engines(self, token: str, make: Callable[[], N], keep: bool) -> N:
        """The engines for the network named `token`: those made for it
        before, else new ones from `make` (which makes no engine yet).  With
        `keep`, the cache keeps them after the objects that hold them are
        gone, within its limit."""
        with self._lock:
            found = self._live.get(token)
            if found is None:
                found = self._kept.get(token)
            if found is not None:
                self._counts["reuses"] += 1
                if token in self._kept:
                    self._kept.move_to_end(token)
                elif keep:
                    self._kept[token] = found
                    self._trim(token)
                # A token names one network, made by one kind of maker.
                return cast(N, found)
            engines = make()
            self._live[token] = engines
            if keep:
                self._kept[token] = engines
                self._trim(token)
            return engines

    def engines_for_neurons(self, neurons: _oculon.Neurons, keep: bool) -> Engines:
        """The engines of a Neurons' network, held by the Neurons while it lives."""
        engines = self.engines(neurons.token, lambda: Engines(
            engine_maker(neurons.components, neurons.categories, neurons.fields, neurons.contexts,
                         chips_for(len(neurons))),
            chips_for(len(neurons)), neurons.nbytes), keep)
        with self._lock:
            self._holders[neurons] = engines
        return engines

    def received(self, nbytes: int) -> None:
        with self._lock:
            self._counts["received"] += 1
            self._counts["received_bytes"] += nbytes

    def engine_made(self) -> None:
        with self._lock:
            self._counts["builds"] += 1
            self._trim(None)

    def _trim(self, keep_token: Optional[str]) -> None:
        limit = limit_bytes()
        total = sum(engines.nbytes for engines in self._kept.values())
        for token in list(self._kept):
            if total <= limit:
                break
            if token != keep_token:
                total -= self._kept.pop(token).nbytes

    def info(self) -> EngineCacheInfo:
        with self._lock:
            held = {id(pool): pool for network in list(self._live.values()) + list(self._kept.values())
                    for pool in network.pools()}
            return EngineCacheInfo(networks=len(held), engines=sum(e.engines for e in held.values()),
                                   nbytes=sum(e.nbytes for e in held.values()), limit=limit_bytes(),
                                   **self._counts)

    def clear(self) -> None:
        with self._lock:
            self._kept.clear()


_cache = _Cache()


def engine_cache_info() -> EngineCacheInfo:
    """What this process's engine cache did and holds: the engines made
    from networks, the networks met again and found, the networks that
    arrived by unpickling with their bytes, and what the cache holds.

    On a Dask cluster ``client.run(oculon.engine_cache_info)`` gives each
    worker's.
    """
    return _cache.info()


def clear_engine_cache() -> None:
    """Lets go of the engines kept for networks that arrived by pickling.
    Engines that live objects hold stay with them."""
    _cache.clear()
