import numpy as np
import pytest

import oculon


@pytest.fixture
def tiles(rng):
    """A 100 x 100 picture of 25 flat 20 x 20 tiles."""
    levels = rng.integers(0, 256, (5, 5), dtype=np.uint8)
    return oculon.Image(np.kron(levels, np.ones((20, 20), np.uint8))), levels


REGION = oculon.Region(0, 0, 20, 20, 4, 4)


def test_a_scan_learns_and_recognises_every_position(engine, tiles):
    image, levels = tiles
    # Every view lies inside the first neuron's field, so one neuron answers for all.
    assert engine.learn_region(image, REGION, (20, 20), a=5) == 1
    assert image.aux[:2] == (4, 4)  # positions 0, 20, 40, 60 each way
    engine.nearest_neighbour = True
    scan = engine.recognise_region(image, REGION, (20, 20))
    assert (scan.columns, scan.rows, scan.result) == (4, 4, 5)
    assert scan.counters[5] == 16 and scan.counters.sum() == 16


def test_maps_show_the_last_scan_position_by_position(engine, tiles):
    image, levels = tiles
    categories = np.arange(1, 26, dtype=np.uint16).reshape(5, 5)
    vectors = [np.full(25, levels[r, c], np.uint16) for r in range(5) for c in range(5)]
    engine.import_neurons(np.array(vectors), categories.ravel(), np.full(25, 1))
    scan = engine.recognise_region(image, REGION, (20, 20), area=(0, 0, 100, 100))
    # Tiles of equal level make a view uncertain; each view is at distance 0 of its own tile.
    status = engine.result_map("status").pixels
    assert status.shape == (4, 4)
    assert np.array_equal(status > 0, np.ones((4, 4), bool))
    category = engine.result_map("category").pixels
    first_of_level = {level: categories.ravel()[np.flatnonzero(levels.ravel() == level)[0]]
                      for level in np.unique(levels)}
    assert np.array_equal(category, np.vectorize(first_of_level.get)(levels[:4, :4]))
    assert (engine.result_map("distance", scale=100).pixels == 0).all()
    code = engine.code_map(5, 5).pixels
    assert code.shape == (20, 20)
    assert np.array_equal(code, np.kron(levels[:4, :4], np.ones((5, 5), np.uint8)))
    assert scan.rows == 4


def test_unmatched_positions_are_white_on_a_distance_map(engine, tiles):
    image, _ = tiles
    engine.import_neurons(np.full((1, 256), 300, np.uint16), np.array([1]), np.array([2]))
    engine.recognise_region(image, REGION, (20, 20))
    assert (engine.result_map("distance", scale=1000).pixels == 255).all()
    assert (engine.result_map("status", width=3, height=2).pixels == 0).all()


@pytest.mark.parametrize("call, error, words", [
    (lambda e, i: e.recognise_region(i, REGION, (0, 4)), ValueError, "steps"),
    (lambda e, i: e.recognise_region(i, (0, 0, 20), (4, 4)), ValueError, "block_height"),
    (lambda e, i: e.recognise_region(i, REGION, (4, 4), area=(0, 0)), ValueError, "area"),
    (lambda e, i: e.result_map("colour"), ValueError, '"status"'),
    (lambda e, i: e.code_map(0, 4), ValueError, "blocks"),
])
def test_wrong_scan_arguments_are_refused(engine, tiles, call, error, words):
    with pytest.raises(error) as raised:
        call(engine, tiles[0])
    assert words in str(raised.value)
