"""Long calls let other Python threads run, and calls from several threads
are taken one at a time."""

import sys
import threading
import time

import numpy as np
import pytest

import oculon


def runs_without_the_interpreter_lock(call):
    """True when `call`, run on another thread, lets this thread run while
    it is inside the library.

    With a switch interval of many seconds the interpreter never takes the
    lock from a running thread: this thread gets it back only when the other
    one gives it up.  The other thread repeats the call until this one has
    run, for at most two seconds; if the binding keeps the lock through the
    call, this thread runs only after the repeats are over.
    """
    state = {"seen": False, "repeating": False, "raised": None}

    def worker():
        deadline = time.monotonic() + 2
        state["repeating"] = True
        try:
            while not state["seen"] and time.monotonic() < deadline:
                call()
        except Exception as error:  # reported below: a call that fails proves nothing
            state["raised"] = error
        state["repeating"] = False

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        while not state["repeating"] and thread.is_alive():
            time.sleep(0)  # until the worker has begun
        inside = state["repeating"]
        state["seen"] = True
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    if state["raised"] is not None:
        raise state["raised"]
    return inside


@pytest.fixture
def picture():
    rng = np.random.default_rng(3)
    return oculon.Image(rng.integers(0, 256, (120, 160), dtype=np.uint8))


def long_calls(tmp_path, picture):
    views = np.random.default_rng(5).integers(0, 256, (2000, 256), dtype=np.uint16)
    region = oculon.Region(0, 0, 24, 24, 3, 3)
    return {
        "learn_vectors": lambda: oculon.engine.learn_vectors(views, np.ones(2000, np.uint16)),
        "recognise_vectors": lambda: oculon.engine.recognise_vectors(views),
        "learn_region": lambda: oculon.engine.learn_region(picture, region, (8, 8), a=1),
        "recognise_region": lambda: oculon.engine.recognise_region(picture, region, (8, 8)),
        "save": lambda: oculon.engine.save(tmp_path / "k.brn"),
        "load": lambda: oculon.engine.load(tmp_path / "k.brn"),
        "export_neurons": lambda: oculon.engine.export_neurons(),
        "import_neurons": lambda: oculon.engine.import_neurons(views[:100], np.ones(100, np.uint16)),
        "write_bmp": lambda: picture.write_bmp(tmp_path / "p.bmp"),
        "read_bmp": lambda: oculon.Image.read_bmp(tmp_path / "p.bmp"),
        "write_jpeg": lambda: picture.write_jpeg(tmp_path / "p.jpg"),
        "read_jpeg": lambda: oculon.Image.read_jpeg(tmp_path / "p.jpg"),
    }


def test_long_calls_release_the_interpreter_lock(engine, tmp_path, picture):
    engine.learn(np.zeros(256, np.uint16), 1)
    holding = []
    for name, call in long_calls(tmp_path, picture).items():
        if not runs_without_the_interpreter_lock(call):
            holding.append(name)
    assert holding == []


def test_calls_from_many_threads_are_taken_one_at_a_time(engine):
    rng = np.random.default_rng(8)
    prototypes = rng.integers(0, 256, (300, 256), dtype=np.uint16)
    engine.import_neurons(prototypes, np.arange(1, 301, dtype=np.uint16))
    engine.nearest_neighbour = True
    views = rng.integers(0, 256, (500, 256), dtype=np.uint16)
    expected = engine.recognise_vectors(views).identifiers
    failures = []

    def recognise():
        for _ in range(5):
            if not np.array_equal(engine.recognise_vectors(views).identifiers, expected):
                failures.append("recognise_vectors")

    def transfer():
        for _ in range(5):
            # Export and import go through save-and-restore mode and back.
            engine.import_neurons(engine.export_neurons())

    threads = [threading.Thread(target=recognise) for _ in range(3)] + [threading.Thread(target=transfer)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
