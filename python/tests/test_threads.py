"""Long calls let other Python threads run; calls on one engine from
several threads are taken one at a time, calls on two engines at the same
time."""

import errno
import os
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
        "recognise on a chain of chips": lambda: CHAIN.recognise(views[0]),
        "learn on a chain of chips": lambda: CHAIN.learn(views[1], 2),
    }


CHAIN = oculon.Engine(chips=2)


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


class BlockedInLoad:
    """A thread inside `engine.load` of a named pipe: it holds the engine
    (with the interpreter lock given up) until the pipe is closed."""

    def __init__(self, engine, folder):
        self.pipe = folder / "slow.brn"
        os.mkfifo(self.pipe)
        self.failure = None
        self.thread = threading.Thread(target=self._load, args=(engine,))
        self.thread.start()
        # Opening the writing end succeeds once the loader has the pipe open
        # for reading; it then waits for bytes that never come.
        deadline = time.monotonic() + 60
        while True:
            try:
                self.writer = os.open(self.pipe, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if error.errno != errno.ENXIO or time.monotonic() > deadline:
                    raise
                time.sleep(0.001)

    def _load(self, engine):
        try:
            engine.load(self.pipe)
        except oculon.FileError as error:
            self.failure = str(error)

    def release(self):
        os.close(self.writer)
        self.thread.join()


def finished_within(call, seconds):
    """Runs `call` on a thread; its result, or "waiting" if it has not
    returned after `seconds`."""
    result = {}
    thread = threading.Thread(target=lambda: result.setdefault("value", call()), daemon=True)
    thread.start()
    thread.join(seconds)
    return result.get("value", "waiting"), thread


def test_an_engine_in_use_keeps_no_other_engine_waiting(tmp_path, rng):
    busy, free = oculon.Engine(), oculon.Engine(chips=2)
    free.import_neurons(rng.integers(0, 256, (3000, 256), dtype=np.uint16),
                        np.arange(1, 3001, dtype=np.uint16))
    views = rng.integers(0, 256, (100, 256), dtype=np.uint16)
    oculon.engine.init()
    blocked = BlockedInLoad(busy, tmp_path)
    try:
        # With one lock for every engine these would wait until the release.
        calls = {
            "recognise_vectors": lambda: len(free.recognise_vectors(views).status),
            "committed": lambda: free.committed,
            "process engine": lambda: oculon.engine.init(),
            "new engine": lambda: oculon.Engine(chips=3).capacity,
        }
        results = {name: finished_within(call, 60)[0] for name, call in calls.items()}
    finally:
        blocked.release()
    assert results == {"recognise_vectors": 100, "committed": 3000, "process engine": 2048,
                       "new engine": 6144}
    assert "is not a knowledge file" in blocked.failure


def test_one_engine_from_two_threads_waits_for_the_call_in_progress(tmp_path):
    engine = oculon.Engine()
    blocked = BlockedInLoad(engine, tmp_path)
    try:
        value, waiting = finished_within(lambda: engine.committed, 0.5)
        assert value == "waiting"
    finally:
        blocked.release()
    waiting.join()
    assert not waiting.is_alive()
