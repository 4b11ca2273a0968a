"""BlockAverages: images of any size as the network's 256 components, by
the library's own grey subsampling, as a scikit-learn transformer that a
``Pipeline`` holds in front of ``RBFNetworkClassifier``."""

from typing import Any, Optional, Tuple

import numpy as np
import numpy.typing as npt
from sklearn.base import BaseEstimator, TransformerMixin  # type: ignore[import]
from sklearn.utils.validation import check_is_fitted  # type: ignore[import]

from . import _oculon

__all__ = ["BlockAverages"]

_GRID = 16  # blocks a side: 16 x 16 = 256 components


def _layout(height: int, width: int, layout: str) -> Tuple[int, int, int, int]:
    """(block height, block width, canvas height, canvas width) of a grid of
    16 x 16 blocks over an image of height x width."""
    if layout == "pad":
        block_h, block_w = -(-height // _GRID), -(-width // _GRID)
    else:
        block_h, block_w = max(1, height // _GRID), max(1, width // _GRID)
    return block_h, block_w, _GRID * block_h, _GRID * block_w


class BlockAverages(TransformerMixin, BaseEstimator):  # type: ignore[misc]
    """Images as 256 block averages: the library's grey subsampling over a
    fixed grid of 16 x 16 blocks.

    Each image is placed in the middle of a canvas of 16 blocks a side and
    the library's ``Image.grey_subsample`` averages each block (the
    truncated mean of its pixels), rows of blocks from the top, so every
    image gives 256 components of 0 to 255, whatever its size.

    Parameters
    ----------
    image_shape : (int, int), optional
        (height, width) of the images when they come as rows of
        height x width pixels (row by row); square images are recognised
        without it.  Images that come as an array of shape (n, height,
        width) need none.
    layout : {"pad", "crop"}
        "pad": blocks of ceil(height / 16) x ceil(width / 16) pixels and a
        canvas of 16 of them a side, the image in its middle (the extra
        pixel of an odd margin at the bottom and right) on `pad_value`.
        "crop": blocks of floor(size / 16) pixels (at least 1), and the
        middle of the image cut to the canvas (padded where an image is
        smaller than 16 pixels).  A 28 x 28 image pads to 32 x 32 in blocks
        of 2 x 2, as the README's Fashion-MNIST figures take it; it crops to
        16 x 16 in blocks of 1 x 1.
    value_range : (float, float), optional
        The pixel values that become 0 and 255, linearly, rounded to the
        nearest and clipped.  None: (0, 255) for uint8, integer and float
        pixels, (0, 65535) for uint16.
    pad_value : int
        The value (0 to 255, after `value_range`) of the canvas around an
        image.

    Attributes
    ----------
    image_shape_ : (int, int)
        The images' (height, width).
    blocks_ : (int, int)
        The block's (height, width) in pixels.
    n_features_in_ : int
        Pixels an image (when the images come as rows).
    """

    def __init__(self, image_shape: Optional[Tuple[int, int]] = None, layout: str = "pad",
                 value_range: Optional[Tuple[float, float]] = None, pad_value: int = 0) -> None:
        self.image_shape = image_shape
        self.layout = layout
        self.value_range = value_range
        self.pad_value = pad_value

    def _images(self, X: npt.ArrayLike, reset: bool) -> npt.NDArray[Any]:
        images = np.asarray(X)
        if images.dtype.kind not in "uif" and images.dtype != object:
            raise TypeError("images must hold numbers, not %s" % images.dtype)
        if images.dtype == object:
            images = images.astype(np.float64)
        if images.ndim == 3:
            shape = images.shape[1:]
        elif images.ndim == 2:
            pixels = images.shape[1]
            if self.image_shape is not None:
                shape = tuple(int(v) for v in self.image_shape)
            else:
                side = int(round(pixels ** 0.5))
                if side * side != pixels:
                    raise ValueError("rows of %d pixels are not square images; give image_shape="
                                     "(height, width)" % pixels)
                shape = (side, side)
            if shape[0] * shape[1] != pixels:
                raise ValueError("image_shape %r holds %d pixels, the rows %d"
                                 % (tuple(shape), shape[0] * shape[1], pixels))
            images = images.reshape(len(images), shape[0], shape[1])
        else:
            raise ValueError("images must come as (n, pixels) rows or an (n, height, width) array, "
                             "not of shape %r" % (images.shape,))
        if images.dtype.kind == "f" and not np.isfinite(images).all():
            raise ValueError("images must hold finite values")
        if reset:
            self.image_shape_ = (int(shape[0]), int(shape[1]))
            if np.asarray(X).ndim == 2:
                self.n_features_in_ = int(shape[0] * shape[1])
        elif tuple(shape) != self.image_shape_:
            raise ValueError("images of %d x %d pixels, not the %d x %d of fit"
                             % (shape[0], shape[1], self.image_shape_[0], self.image_shape_[1]))
        return images

    def _bytes(self, images: npt.NDArray[Any]) -> npt.NDArray[np.uint8]:
        """The pixels as 0 to 255."""
        if self.value_range is not None:
            low, high = (float(v) for v in self.value_range)
        elif images.dtype == np.uint16:
            low, high = 0.0, 65535.0
        else:
            low, high = 0.0, 255.0
        if images.dtype == np.uint8 and (low, high) == (0.0, 255.0):
            return images
        scaled = (images.astype(np.float64) - low) * (255.0 / (high - low))
        pixels: npt.NDArray[np.uint8] = np.clip(np.rint(scaled), 0, 255).astype(np.uint8)
        return pixels

    def fit(self, X: npt.ArrayLike, y: Any = None) -> "BlockAverages":
        """Takes the images' size from `X` and sets the block layout."""
        if self.layout not in ("pad", "crop"):
            raise ValueError("layout must be 'pad' or 'crop', not %r" % (self.layout,))
        if self.value_range is not None and not float(self.value_range[1]) > float(self.value_range[0]):
            raise ValueError("value_range must be (low, high) with high above low, not %r"
                             % (self.value_range,))
        if not 0 <= int(self.pad_value) <= 255:
            raise ValueError("pad_value must be 0 to 255, not %r" % (self.pad_value,))
        images = self._images(X, reset=True)
        block_h, block_w, _, _ = _layout(images.shape[1], images.shape[2], self.layout)
        self.blocks_ = (block_h, block_w)
        return self

    def transform(self, X: npt.ArrayLike) -> npt.NDArray[np.uint16]:
        """The 256 block averages of each image.

        Returns
        -------
        numpy.ndarray of shape (n, 256)
            uint16 components of 0 to 255.
        """
        check_is_fitted(self, "blocks_")
        images = self._bytes(self._images(X, reset=False))
        height, width = images.shape[1:]
        block_h, block_w, canvas_h, canvas_w = _layout(height, width, self.layout)
        canvas = np.full((canvas_h, canvas_w), int(self.pad_value), np.uint8)
        # The image's middle on the canvas's middle: a margin where it is
        # smaller, a cut where it is larger.
        top, left = (canvas_h - height) // 2, (canvas_w - width) // 2
        rows = slice(max(0, top), max(0, top) + min(height, canvas_h))
        columns = slice(max(0, left), max(0, left) + min(width, canvas_w))
        source_rows = slice(max(0, -top), max(0, -top) + min(height, canvas_h))
        source_columns = slice(max(0, -left), max(0, -left) + min(width, canvas_w))
        image = _oculon.Image(canvas)  # the canvas's memory, used in place
        region = (0, 0, canvas_w, canvas_h, block_w, block_h)
        views = np.empty((len(images), _oculon.COMPONENTS), np.uint16)
        for i, picture in enumerate(images):
            canvas[rows, columns] = picture[source_rows, source_columns]
            views[i] = image.grey_subsample(region)
        return views

    def _more_tags(self) -> dict:  # type: ignore[type-arg]
        return {"stateless": False, "preserves_dtype": []}
