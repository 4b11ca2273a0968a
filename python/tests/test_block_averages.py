"""BlockAverages: raw images of any size as the network's 256 components,
checked against block means computed here with numpy, against the
Fashion-MNIST reduction the C++ tests use, and in a Pipeline.  (Raw
28 x 28 views were refused: "the network takes at most 256 features, not
784".)"""

import numpy as np
import pytest
from sklearn.datasets import load_digits
from sklearn.model_selection import train_test_split
from sklearn.pipeline import make_pipeline

import fashion_mnist
from oculon.sklearn import BlockAverages, RBFNetworkClassifier


def numpy_block_means(images, layout):
    """Each image in the middle of a canvas of 16 x 16 blocks, each block's
    truncated mean."""
    count, height, width = images.shape
    if layout == "pad":
        bh, bw = -(-height // 16), -(-width // 16)
    else:
        bh, bw = max(1, height // 16), max(1, width // 16)
    canvas = np.stack([_middle(image, 16 * bh, 16 * bw) for image in images.astype(np.int64)])
    sums = canvas.reshape(count, 16, bh, 16, bw).sum(axis=(2, 4))
    return (sums // (bh * bw)).reshape(count, 256)


def _middle(image, canvas_h, canvas_w):
    height, width = image.shape
    out = np.zeros((canvas_h, canvas_w), np.int64)
    top, left = (canvas_h - height) // 2, (canvas_w - width) // 2
    for y in range(canvas_h):
        for x in range(canvas_w):
            sy, sx = y - top, x - left
            if 0 <= sy < height and 0 <= sx < width:
                out[y, x] = image[sy, sx]
    return out


@pytest.mark.parametrize("shape", [(28, 28), (8, 8), (40, 33), (17, 50), (100, 64)])
@pytest.mark.parametrize("layout", ["pad", "crop"])
def test_block_averages_are_the_truncated_block_means_of_the_middle(rng, shape, layout):
    images = rng.integers(0, 256, (5,) + shape).astype(np.uint8)
    found = BlockAverages(layout=layout).fit_transform(images)
    assert found.shape == (5, 256) and found.dtype == np.uint16
    assert np.array_equal(found, numpy_block_means(images, layout))


def test_28_by_28_views_pad_as_the_fashion_mnist_reduction_does(rng):
    images = rng.integers(0, 256, (20, 28, 28)).astype(np.uint8)
    expected = fashion_mnist.block_averages(images)
    rows = images.reshape(20, 784)
    assert np.array_equal(BlockAverages().fit_transform(rows), expected)
    assert BlockAverages().fit(rows).blocks_ == (2, 2)
    # uint16 and float pixels, mapped to 0 to 255 first.
    assert np.array_equal(BlockAverages().fit_transform(rows.astype(np.uint16) * 257), expected)
    assert np.array_equal(BlockAverages().fit_transform(rows.astype(np.float64)), expected)
    assert np.array_equal(BlockAverages(value_range=(0.0, 1.0)).fit_transform(rows / 255.0), expected)


@pytest.mark.parametrize("X, words", [
    (np.zeros((3, 30)), "image_shape"),
    (np.zeros((3, 2, 2, 2)), "(n, pixels)"),
    (np.full((3, 16), np.nan), "finite"),
])
def test_images_it_cannot_read_are_refused(X, words):
    with pytest.raises(ValueError, match=None) as raised:
        BlockAverages().fit(X)
    assert words in str(raised.value)


def test_images_of_another_size_than_fit_are_refused(rng):
    transformer = BlockAverages().fit(rng.integers(0, 256, (2, 28, 28)))
    with pytest.raises(ValueError, match="28 x 28"):
        transformer.transform(rng.integers(0, 256, (2, 30, 30)))


def test_a_pipeline_from_raw_digits_classifies_them(rng):
    data = load_digits()
    train, test, labels, test_labels = train_test_split(data.images, data.target, test_size=0.25,
                                                        random_state=0, stratify=data.target)
    pipeline = make_pipeline(BlockAverages(value_range=(0, 16)),
                             RBFNetworkClassifier(strategy="store", scale="none"))
    pipeline.fit(train.reshape(len(train), 64), labels)
    assert pipeline.score(test.reshape(len(test), 64), test_labels) > 0.95
    assert np.allclose(pipeline.predict_proba(test.reshape(len(test), 64)).sum(axis=1), 1.0)


def test_raw_fashion_mnist_views_in_a_pipeline_answer_as_the_reduced_views():
    found = fashion_mnist.load()
    if found is None:
        pytest.skip("dataset-fashion-mnist is not installed (scripts/packages.txt)")
    import os
    raw_test = fashion_mnist.read_idx(os.path.join(fashion_mnist.FOLDER, "t10k-images-idx3-ubyte.gz"))
    raw_train = fashion_mnist.read_idx(os.path.join(fashion_mnist.FOLDER, "train-images-idx3-ubyte.gz"))
    pipeline = make_pipeline(BlockAverages(), RBFNetworkClassifier(strategy="store", scale="none"))
    pipeline.fit(raw_train.reshape(60000, 784), found.train_labels)
    reduced = RBFNetworkClassifier(strategy="store", scale="none").fit(found.train, found.train_labels)
    views = slice(0, 10000, 100)
    assert np.array_equal(pipeline.predict(raw_test[views].reshape(-1, 784)), reduced.predict(found.test[views]))
