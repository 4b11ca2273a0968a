"""Oculon from Python: a network of 2048 radial-basis-function neurons with
256 components each, and the image toolkit around it, over numpy arrays.

There is one network per process, as in the C library: ``oculon.engine``.
Nothing works on it before ``oculon.engine.init()``.

    import numpy as np
    import oculon

    oculon.engine.init()
    oculon.engine.learn(np.full(256, 10, np.uint16), category=3)
    oculon.engine.recognise(np.full(256, 12, np.uint16))   # 3

Vectors are uint16 arrays of up to 256 components (integer arrays with
values 0 to 65535 are converted); images are uint8 arrays of shape (height,
width) or (height, width, 3) in blue, green, red order.  A file that cannot
be read or written raises FileError with the library's reason.

``oculon.sklearn.RBFNetworkClassifier`` is a scikit-learn classifier on the
network.
"""

from typing import NamedTuple

from ._oculon import (  # noqa: F401
    COMPONENTS,
    NEURONS,
    NONE,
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
from . import _oculon

# The register numbers and status, category and context bits of oculon.h.
globals().update({name: getattr(_oculon, name) for name in dir(_oculon)
                  if name.startswith(("REG_", "STATUS_", "CATEGORY_", "CONTEXT_"))})


class Region(NamedTuple):
    """A region of interest and the blocks in which it becomes a feature
    vector (VXRegion).  left and top may be negative for the turned
    subsampling, whose region may start before the picture."""

    left: int
    top: int
    width: int
    height: int
    block_width: int
    block_height: int


__version__ = "%d.%d.%d" % (version // 10000, version // 100 % 100, version % 100)
