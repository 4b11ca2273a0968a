import gc
import subprocess

import numpy as np
import pytest

import oculon


def block_means(pixels, region):
    """Truncated means of the first sample over upright blocks of a region
    lying inside the picture: the feature vector, worked out by numpy."""
    left, top, width, height, bw, bh = region
    area = pixels[top:top + height, left:left + width].astype(np.int64)
    blocks = area.reshape(height // bh, bh, width // bw, bw).sum(axis=(1, 3)) // (bw * bh)
    vector = np.zeros(256, np.int64)
    vector[:blocks.size] = blocks.ravel()
    return vector


def test_an_image_reads_a_contiguous_array_in_place(rng):
    pixels = rng.integers(0, 256, (30, 41), dtype=np.uint8)
    image = oculon.Image(pixels)
    assert image.borrowed and (image.width, image.height, image.channels, image.stride) == (41, 30, 1, 41)
    assert np.shares_memory(image.pixels, pixels)
    region = oculon.Region(2, 3, 24, 18, 3, 3)
    before = image.grey_subsample(region)
    pixels[3:6, 2:5] = 255  # the first block changes in the caller's array
    after = image.grey_subsample(region)
    assert before[0] != after[0] == 255
    assert np.array_equal(after, block_means(pixels, region))


def test_rows_with_gaps_are_read_in_place_and_other_layouts_are_copied(rng):
    wide = rng.integers(0, 256, (20, 64, 3), dtype=np.uint8)
    in_place = oculon.Image(wide[:, 10:50])  # rows 192 bytes apart, 120 used
    assert in_place.borrowed and in_place.stride == 192
    assert np.array_equal(np.asarray(in_place), wide[:, 10:50])
    for layout in (wide[:, ::2], np.asfortranarray(wide[..., 0]), wide[..., ::-1]):
        image = oculon.Image(layout)
        assert not image.borrowed and image.stride % 4 == 0
        assert np.array_equal(image.pixels, layout)
    forced = oculon.Image(wide, copy=True)
    assert not forced.borrowed and not np.shares_memory(forced.pixels, wide)


def test_a_view_keeps_its_image_alive():
    view = oculon.Image.blank(9, 4, channels=3).pixels
    gc.collect()
    view[:] = 7
    assert view.shape == (4, 9, 3) and (view == 7).all()


def test_a_read_only_array_gives_read_only_views():
    pixels = np.zeros((4, 4), np.uint8)
    pixels.flags.writeable = False
    image = oculon.Image(pixels)
    assert not image.pixels.flags.writeable and not np.asarray(image).flags.writeable


@pytest.mark.parametrize("pixels, error, words", [
    (np.zeros((4, 4), np.float32), TypeError, "uint8"),
    (np.zeros((4, 4), np.uint16), TypeError, "uint8"),
    (np.zeros((4, 4, 4), np.uint8), ValueError, "(height, width, 3)"),
    (np.zeros(16, np.uint8), ValueError, "(height, width)"),
    (np.zeros((0, 4), np.uint8), ValueError, "(height, width)"),
    (np.zeros((2, 30000, 3), np.uint8), ValueError, "65532"),
])
def test_a_wrong_array_is_refused_naming_what_was_expected(pixels, error, words):
    with pytest.raises(error) as raised:
        oculon.Image(pixels)
    assert words in str(raised.value)


def test_colour_subsampling_takes_blue_then_green_then_red(rng):
    pixels = rng.integers(0, 256, (50, 50, 3), dtype=np.uint8)
    region = oculon.Region(0, 0, 45, 45, 5, 5)
    vector = oculon.Image(pixels).colour_subsample(region)
    for channel in range(3):
        expected = block_means(pixels[..., channel], region)[:81]
        assert np.array_equal(vector[81 * channel:81 * (channel + 1)], expected)
    assert not vector[243:].any()


def test_turned_subsampling_at_angle_0_straddles_the_region_corner():
    columns = np.tile(np.arange(200, dtype=np.uint8), (100, 1))  # pixel (x, y) holds x
    region = oculon.Region(60, 20, 48, 48, 3, 3)
    vector = oculon.Image(columns).turned_subsample(region, 0)
    cx = 60 + 24
    expected = [(cx - 25 + 3 * c + cx - 24 + 3 * c) // 2 for c in range(16)]
    assert np.array_equal(vector.reshape(16, 16), np.tile(expected, (16, 1)))


def test_turned_subsampling_takes_a_region_before_the_picture():
    image = oculon.Image(np.full((60, 60), 9, np.uint8))
    assert (oculon.Image.turned_subsample(image, oculon.Region(-20, -20, 48, 48, 3, 3), 30) == 9).all()


@pytest.mark.parametrize("size, colour, fitted", [
    ((48, 48), False, (48, 48, 3, 3)),
    ((48, 48), True, (45, 45, 5, 5)),
    ((100, 30), False, (100, 28, 4, 4)),
])
def test_block_fitting(size, colour, fitted):
    assert oculon.fit_blocks(*size, colour=colour) == fitted


def test_bmp_files_go_out_and_back(tmp_path, rng):
    for shape in ((13, 17), (13, 17, 3)):
        pixels = rng.integers(0, 256, shape, dtype=np.uint8)
        oculon.Image(pixels).write_bmp(tmp_path / "p.bmp")
        back = oculon.Image.read_bmp(str(tmp_path / "p.bmp"))
        assert np.array_equal(back.pixels, pixels)


def test_a_jpeg_file_decodes_as_djpeg_decodes_it(tmp_path, rng):
    smooth = np.add.outer(np.arange(40), np.arange(64)).astype(np.uint8) * 2
    path = tmp_path / "grey.jpg"
    oculon.Image(smooth).write_jpeg(path, quality=90)
    decoded = oculon.Image.read_jpeg(path)
    pgm = subprocess.run(["djpeg", "-pnm", str(path)], check=True, capture_output=True).stdout
    reference = np.frombuffer(pgm[-40 * 64:], np.uint8).reshape(40, 64)
    assert np.array_equal(decoded.pixels, reference)
    assert decoded.aux[:2] == (64, 40)


def test_a_file_that_cannot_be_used_raises_with_the_reason(tmp_path):
    missing = tmp_path / "missing.bmp"
    with pytest.raises(oculon.FileError, match="cannot open .*missing.bmp: No such file") as raised:
        oculon.Image.read_bmp(missing)
    assert isinstance(raised.value, OSError)
    not_jpeg = tmp_path / "text.jpg"
    not_jpeg.write_bytes(b"not a picture at all")
    with pytest.raises(oculon.FileError, match="text.jpg"):
        oculon.Image.read_jpeg(not_jpeg)
    with pytest.raises(oculon.FileError, match="cannot open .*nowhere"):
        oculon.Image.blank(4, 4).write_bmp(tmp_path / "nowhere" / "p.bmp")


def test_knowledge_files_go_out_and_back_and_failures_raise(engine, tmp_path):
    for category in (1, 2, 3):
        engine.learn(np.full(256, 50 * category, np.uint16), category)
    assert engine.save(tmp_path / "three.brn") == 3
    engine.init()
    assert engine.load(tmp_path / "three.brn") == 3
    assert list(engine.export_neurons().categories) == [1, 2, 3]
    with pytest.raises(oculon.FileError, match="cannot open .*absent.brn: No such file"):
        engine.load(tmp_path / "absent.brn")
    assert engine.committed == 3
    short = tmp_path / "short.brn"
    short.write_bytes(b"\0" * 100)
    with pytest.raises(oculon.FileError, match="not a knowledge file"):
        engine.load(short)


def test_a_turn_is_whole_degrees_as_the_library_takes_them():
    image = oculon.Image(np.zeros((60, 60), np.uint8))
    with pytest.raises(ValueError, match="angle"):
        image.turned_subsample(oculon.Region(6, 6, 48, 48, 3, 3), -30)


# Numpy gives an unpickled array a dtype object of its own, and the
# identity check of the dtype refused it: "pixels must have dtype uint8, not
# uint8".
def test_an_array_that_came_through_pickle_is_taken(rng):
    import pickle
    pixels = pickle.loads(pickle.dumps(rng.integers(0, 256, (8, 6), dtype=np.uint8)))
    assert np.array_equal(oculon.Image(pixels).pixels, pixels)
