"""Fashion-MNIST (Debian's dataset-fashion-mnist) reduced to the library's
16 x 16 block averages as testing/real_data.h reduces it: each 28 x 28
picture centred in a 32 x 32 black picture, then the grey subsampling with
2 x 2 blocks over the region (0, 0, 32, 32): 256 components of 0 to 255.

Used by the peer test and by bench/fashion_mnist_bench.py."""

import gzip
import os
from typing import NamedTuple, Optional

import numpy as np

import oculon

FOLDER = "/usr/share/datasets/fashion-mnist"


def read_idx(path: str) -> np.ndarray:
    """The array of an idx file of unsigned bytes: (count,) or (count, rows, columns)."""
    with gzip.open(path, "rb") as stream:
        data = stream.read()
    if data[:3] != b"\0\0\x08":
        raise ValueError("%s is not an idx file of unsigned bytes" % path)
    dimensions = data[3]
    shape = tuple(int.from_bytes(data[4 + 4 * i:8 + 4 * i], "big") for i in range(dimensions))
    return np.frombuffer(data, np.uint8, offset=4 + 4 * dimensions).reshape(shape)


def block_averages(pictures: np.ndarray) -> np.ndarray:
    """(n, 28, 28) pictures as (n, 256) uint16 feature vectors."""
    canvas = np.zeros((32, 32), np.uint8)
    image = oculon.Image(canvas)  # the canvas's memory, used in place
    region = oculon.Region(0, 0, 32, 32, 2, 2)
    views = np.empty((len(pictures), 256), np.uint16)
    for i, picture in enumerate(pictures):
        canvas[2:30, 2:30] = picture
        views[i] = image.grey_subsample(region)
    return views


class FashionMnist(NamedTuple):
    train: np.ndarray         # (60000, 256) uint16
    train_labels: np.ndarray  # (60000,) uint8
    test: np.ndarray          # (10000, 256) uint16
    test_labels: np.ndarray   # (10000,) uint8


def load(folder: str = FOLDER) -> Optional[FashionMnist]:
    """The whole set, or None when the package is not installed."""
    names = ("train-images-idx3-ubyte.gz", "train-labels-idx1-ubyte.gz",
             "t10k-images-idx3-ubyte.gz", "t10k-labels-idx1-ubyte.gz")
    paths = [os.path.join(folder, name) for name in names]
    if not all(os.path.isfile(path) for path in paths):
        return None
    train, train_labels, test, test_labels = (read_idx(path) for path in paths)
    return FashionMnist(block_averages(train), train_labels, block_averages(test), test_labels)
