"""What a call gives back travels whole to other processes (Dask's
workers send results back pickled): Images, Recognitions, RegionScans."""

import pickle

import numpy as np
import pytest

import oculon


def same(a, b, names):
    return all(np.array_equal(np.asarray(getattr(a, n)), np.asarray(getattr(b, n))) for n in names)


@pytest.mark.parametrize("shape", [(30, 41), (17, 9, 3)])
def test_a_pickled_image_has_its_own_copy_of_the_pixels(rng, shape):
    pixels = rng.integers(0, 256, shape, dtype=np.uint8)
    image = oculon.Image(pixels)  # borrowed: the array's memory
    copy = pickle.loads(pickle.dumps(image))
    assert np.array_equal(copy.pixels, pixels) and not copy.borrowed
    pixels[0, 0] = 255 - pixels[0, 0]
    assert not np.array_equal(copy.pixels, pixels)
    assert (copy.width, copy.height, copy.channels) == (image.width, image.height, image.channels)


def test_a_scanned_image_keeps_its_grid_and_the_scan_its_counts(engine, rng):
    picture = oculon.Image(rng.integers(0, 256, (64, 64), dtype=np.uint8))
    region = oculon.Region(0, 0, 16, 16, 2, 2)
    engine.learn_region(picture, region, (8, 8), a=3)
    scan = engine.recognise_region(picture, region, (8, 8))
    copy = pickle.loads(pickle.dumps(scan))
    assert same(copy, scan, ("result", "columns", "rows", "counters"))
    assert pickle.loads(pickle.dumps(picture)).aux == picture.aux == (scan.columns, scan.rows, 0)
    grid = engine.result_map("category")
    assert np.array_equal(pickle.loads(pickle.dumps(grid)).pixels, grid.pixels)


def test_a_pickled_recognition_keeps_every_result(engine, rng):
    engine.import_neurons(rng.integers(0, 256, (40, 256), dtype=np.uint16), np.arange(1, 41))
    found = engine.recognise_vectors(rng.integers(0, 256, (12, 256), dtype=np.uint16), matches=3)
    copy = pickle.loads(pickle.dumps(found))
    assert same(copy, found, ("result", "status", "distances", "categories", "identifiers",
                              "counters"))
