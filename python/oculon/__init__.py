"""Oculon from Python: networks of radial-basis-function neurons with 256
components each, 2048 a chip on chains of up to 31 chips, and the image
toolkit around them, over numpy arrays.

``oculon.engine`` is the process engine, one chip, as in the C library;
nothing works on it before ``oculon.engine.init()``.  ``oculon.Engine(chips=k)``
makes an engine of its own, k chips that answer as one network of 2048 x k
neurons, ready to use and freed when collected::

    import numpy as np
    import oculon

    oculon.engine.init()
    oculon.engine.learn(np.full(256, 10, np.uint16), category=3)
    oculon.engine.recognise(np.full(256, 12, np.uint16))   # 3

    big = oculon.Engine(chips=4)                         # 8192 neurons
    big.import_neurons(np.ones((5000, 256), np.uint16), np.ones(5000, np.uint16))

Each engine takes one call at a time; two engines are used from two threads
at the same time.  Vectors are uint16 arrays of up to 256 components
(integer arrays with values 0 to 65535 are converted); images are uint8
arrays of shape (height, width) or (height, width, 3) in blue, green, red
order.

The engines
    ``engine`` and ``Engine``: registers, single vectors, batches
    (``Learning``, ``Recognition``), knowledge files and the whole store as
    arrays (``Neurons``).
Images
    ``Image`` (pixels over numpy arrays, BMP and JPEG files, feature
    vectors) and ``fit_blocks``.
Regions
    ``Region`` (a region of interest and its blocks), and the engines'
    region scans (``RegionScan``) with their maps.
Errors
    ``FileError``, an ``OSError``: a file that cannot be read or written, or
    is not what it should be, with the library's reason.  Wrong shapes and
    dtypes raise ``ValueError`` or ``TypeError`` naming what was expected.
Constants
    ``NEURONS`` (a chip's), ``MAX_CHIPS``, ``COMPONENTS``, ``NONE``, the
    register numbers ``REG_*`` and the bits ``STATUS_*``, ``CATEGORY_*`` and
    ``CONTEXT_*`` of oculon.h.

Stores larger than one engine
    ``ShardedStore``: neurons of any number in shards of at most one engine
    each, answering as one engine holding them all (``Firing``,
    ``ShardRecognition``); ``oculon.cluster.ClusterShards`` keeps the shards
    on the workers of a Dask cluster.

``oculon.sklearn.RBFNetworkClassifier`` is a scikit-learn classifier on
engines of its own.  ``Neurons``, ``Learning``, ``Recognition``,
``RegionScan``, ``Image`` and the estimator pickle, so they travel to other
processes (Dask's workers, for instance); an ``Engine`` does not: send its
neurons or a knowledge file.  A process that receives the same estimator or
``Neurons`` again finds the engines it made for them
(``engine_cache_info``, ``clear_engine_cache``); ``oculon.cluster`` has the
recipes for a Dask cluster.
"""

from typing import Any, NamedTuple, Tuple

from . import _oculon
from ._results import Firing, ShardRecognition
from ._oculon import (
    CATEGORY_DEGENERATE,
    CATEGORY_MASK,
    COMPONENTS,
    CONTEXT_MAX_NORM,
    MAX_CHIPS,
    NEURONS,
    NONE,
    REG_AUX_STATUS,
    REG_BLOCK_HEIGHT,
    REG_BLOCK_WIDTH,
    REG_CATEGORY,
    REG_COMMITTED,
    REG_COMPONENT,
    REG_DISTANCE,
    REG_FILL_CATEGORY,
    REG_FILL_COMPONENT,
    REG_GLOBAL_CONTEXT,
    REG_IDENTITY,
    REG_INFLUENCE_FIELD,
    REG_LAST_CATEGORY,
    REG_LAST_COMPONENT,
    REG_LAST_DISTANCE,
    REG_MAX_INFLUENCE_FIELD,
    REG_MIN_INFLUENCE_FIELD,
    REG_NEURON_CONTEXT,
    REG_NEURON_ID,
    REG_RESET_POINTER,
    REG_ROI_DEFAULTS,
    REG_ROI_HEIGHT,
    REG_ROI_LEFT,
    REG_ROI_TOP,
    REG_ROI_WIDTH,
    REG_STATUS,
    STATUS_IDENTIFIED,
    STATUS_KNN,
    STATUS_SAVE_RESTORE,
    STATUS_UNCERTAIN,
    Engine,
    FileError,
    Image,
    Learning,
    Neurons,
    Recognition,
    RegionScan,
    engine,
    fit_blocks,
    version,
)
from ._engines import EngineCacheInfo, clear_engine_cache, engine_cache_info, _cache
from .shards import ShardedStore


class Region(NamedTuple):
    """A region of interest and the blocks in which it becomes a feature
    vector (the library's VXRegion).

    Every call that takes a region takes a Region or any six integers in
    this order.  left and top may be negative for the turned subsampling,
    whose region may start before the picture.
    """

    left: int
    top: int
    width: int
    height: int
    block_width: int
    block_height: int


def _learning_from_state(state: Tuple[Any, ...]) -> Learning:
    """A pickled Learning again (pickle finds this function by its name)."""
    return _oculon._learning_from_state(state)


def _neurons_from_state(state: Tuple[Any, ...]) -> Neurons:
    """A pickled Neurons again, with its token; counted as a network received."""
    _cache.received(sum(int(getattr(array, "nbytes", 0)) for array in state[:4]))
    return _oculon._neurons_from_state(state)


__version__: str = "%d.%d.%d" % (version // 10000, version // 100 % 100, version % 100)

# The register numbers and the status, category and context bits of oculon.h
# with the sizes.
__all__ = [
    "engine", "Engine", "Learning", "Recognition", "Neurons",
    "Image", "fit_blocks",
    "Region", "RegionScan",
    "ShardedStore", "Firing", "ShardRecognition",
    "engine_cache_info", "clear_engine_cache", "EngineCacheInfo",
    "FileError",
    "version",
    "CATEGORY_DEGENERATE", "CATEGORY_MASK", "COMPONENTS", "CONTEXT_MAX_NORM", "MAX_CHIPS", "NEURONS",
    "NONE",
    "REG_AUX_STATUS", "REG_BLOCK_HEIGHT", "REG_BLOCK_WIDTH", "REG_CATEGORY", "REG_COMMITTED",
    "REG_COMPONENT", "REG_DISTANCE", "REG_FILL_CATEGORY", "REG_FILL_COMPONENT",
    "REG_GLOBAL_CONTEXT", "REG_IDENTITY", "REG_INFLUENCE_FIELD", "REG_LAST_CATEGORY",
    "REG_LAST_COMPONENT", "REG_LAST_DISTANCE", "REG_MAX_INFLUENCE_FIELD",
    "REG_MIN_INFLUENCE_FIELD", "REG_NEURON_CONTEXT", "REG_NEURON_ID", "REG_RESET_POINTER",
    "REG_ROI_DEFAULTS", "REG_ROI_HEIGHT", "REG_ROI_LEFT", "REG_ROI_TOP", "REG_ROI_WIDTH",
    "REG_STATUS", "STATUS_IDENTIFIED", "STATUS_KNN", "STATUS_SAVE_RESTORE", "STATUS_UNCERTAIN",
]
