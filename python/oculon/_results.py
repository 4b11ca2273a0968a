"""What recognition over several engines gives back: plain tuples of numpy
arrays, which pickle and travel between processes as they are."""

from typing import NamedTuple

import numpy as np
import numpy.typing as npt


class Firing(NamedTuple):
    """The neurons that fired for one vector, as one engine gives them.

    The entries are in the order successive reads of the best match take
    them: nearest first, then by category word, then by neuron number.

    Attributes
    ----------
    status : int
        0 no neuron fired, 1 identified (every firing neuron has the same
        category word), 2 uncertain.
    distances : numpy.ndarray
        (m,) uint16.
    categories : numpy.ndarray
        (m,) uint16 category words; bit 15 marks a degenerate neuron.
    identifiers : numpy.ndarray
        (m,) int64 neuron identifiers (neuron number + 1, counted across
        the shards of a sharded store).
    """

    status: int
    distances: npt.NDArray[np.uint16]
    categories: npt.NDArray[np.uint16]
    identifiers: npt.NDArray[np.int64]


class ShardRecognition(NamedTuple):
    """What a batch of recognition in a sharded store found: the answers of
    one engine holding every neuron in shard order.

    Attributes
    ----------
    result : int
        The category (0 to 255) that was the best match of most vectors
        (between equal counts the one that reached the count first); 0
        when unmatched vectors were the most, or the store is empty.
    status : numpy.ndarray
        (n,) uint16: 0 no neuron fired, 1 identified, 2 uncertain.
    distances : numpy.ndarray
        (n, matches) uint16, nearest first; 0xFFFF past the firing neurons.
    categories : numpy.ndarray
        (n, matches) uint16 category words; 0xFFFF past the firing neurons.
    identifiers : numpy.ndarray
        (n, matches) int64 neuron identifiers counted across the shards
        (neuron number + 1).  Past the firing neurons, the first firing
        neuron's identifier, as an engine gives it; -1 where an engine
        gives 0xFFFF (no neuron fired).
    counters : numpy.ndarray
        (256,) int32: best matches counted per category; 0 counts no match.
    """

    result: int
    status: npt.NDArray[np.uint16]
    distances: npt.NDArray[np.uint16]
    categories: npt.NDArray[np.uint16]
    identifiers: npt.NDArray[np.int64]
    counters: npt.NDArray[np.int32]

