import numpy as np
import pytest

import oculon


def l1(a, b):
    return int(np.abs(a.astype(np.int64) - b.astype(np.int64)).sum())


def test_the_process_engine_is_one_object_of_one_chip():
    assert oculon.engine is oculon.engine
    assert (oculon.engine.chips, oculon.engine.capacity) == (1, 2048)
    assert "process engine" in repr(oculon.engine)


def test_recognise_answers_the_nearest_category_with_its_distance(engine, rng):
    prototypes = rng.integers(0, 256, (3, 256), dtype=np.uint16)
    for category, p in zip((7, 8, 9), prototypes):
        engine.learn(p, category)
    assert engine.committed == 3
    engine.nearest_neighbour = True
    for p, category in zip(prototypes, (7, 8, 9)):
        view = np.clip(p.astype(int) + 3, 0, 255).astype(np.uint16)
        assert engine.recognise(view) == category
        assert engine.last_distance == l1(view, p)


def test_largest_difference_norm_measures_the_largest_difference(engine):
    engine.norm = "max"
    assert engine.context & oculon.CONTEXT_MAX_NORM
    engine.learn(np.zeros(256, np.uint16), 1)
    view = np.zeros(256, np.uint16)
    view[[3, 90]] = (40, 25)
    engine.nearest_neighbour = True
    assert engine.recognise(view) == 1
    assert engine.last_distance == 40
    engine.norm = "l1"
    assert engine.recognise(view) == oculon.NONE  # the neuron belongs to the other norm


def test_settings_reach_the_registers(engine):
    engine.min_field, engine.max_field, engine.context = 5, 900, 7
    assert [engine.read(r) for r in (oculon.REG_MIN_INFLUENCE_FIELD, oculon.REG_MAX_INFLUENCE_FIELD,
                                     oculon.REG_GLOBAL_CONTEXT)] == [5, 900, 7]
    engine.nearest_neighbour = True
    assert engine.read(oculon.REG_STATUS) & oculon.STATUS_KNN
    engine.forget()
    assert (engine.min_field, engine.max_field, engine.context, engine.nearest_neighbour) == (2, 0x4000, 1, False)


def test_a_learnt_field_is_the_distance_to_the_nearest_neuron(engine):
    a = np.zeros(256, np.uint16)
    b = a.copy()
    b[:10] = 50
    engine.learn(a, 1)
    engine.learn(b, 2)
    neurons = engine.export_neurons()
    # The first field shrinks to the distance of the second view, of another category.
    assert list(neurons.fields) == [500, 500]
    assert list(neurons.categories) == [1, 2]


@pytest.mark.parametrize("value, error, words", [
    (np.full(256, 0.5), ValueError, "whole numbers 0 to 65535"),
    (np.full(256, np.nan), ValueError, "whole numbers 0 to 65535"),
    (np.full(256, 70000.0), ValueError, "0 to 65535"),
    (np.zeros(256, bool), TypeError, "uint16"),
    (np.zeros(257, np.uint16), ValueError, "256"),
    (np.zeros((2, 256), np.uint16), ValueError, "(k,)"),
    (np.zeros(0, np.uint16), ValueError, "(k,)"),
    (np.array([1, -1]), ValueError, "0 to 65535"),
    (np.array([70000]), ValueError, "0 to 65535"),
    ("text", TypeError, "uint16"),
])
def test_a_wrong_vector_is_refused_naming_what_was_expected(engine, value, error, words):
    with pytest.raises(error, match=None) as raised:
        engine.recognise(value)
    assert words in str(raised.value)


def test_integer_vectors_of_any_layout_are_taken(engine):
    vector = np.arange(0, 512, 2, dtype=np.int64)[::-1]  # reversed view, int64
    engine.learn(vector[::1], 4)
    engine.nearest_neighbour = True
    assert engine.recognise(list(range(510, -1, -2))) == 4
    assert engine.last_distance == 0


def test_float_vectors_of_whole_numbers_are_taken_as_the_estimator_takes_them(engine):
    vector = np.arange(0, 512, 2, dtype=np.float64)
    engine.learn(vector, 4)
    engine.nearest_neighbour = True
    assert engine.recognise(vector.astype(np.float32)) == 4
    assert engine.last_distance == 0
    assert engine.recognise_vectors(np.stack([vector, vector + 1])).distances[:, 0].tolist() == [0, 256]


@pytest.mark.parametrize("category", [-1, 32768, 40000, 65535, 70000])
def test_a_category_outside_1_to_32767_is_refused_not_stored_as_degenerate(engine, category):
    with pytest.raises(ValueError, match="1 to 32767") as raised:
        engine.learn(np.zeros(256, np.uint16), category)
    assert str(category) in str(raised.value)
    assert engine.committed == 0


@pytest.mark.parametrize("category", [1, 32767])
def test_the_ends_of_the_category_range_are_stored_as_they_are(engine, category):
    engine.learn(np.zeros(256, np.uint16), category)
    assert engine.export_neurons().categories.tolist() == [category]


def test_export_then_import_gives_the_same_store_and_keeps_the_registers(engine, rng):
    for i in range(20):
        engine.context = 1 + i % 3
        engine.learn(rng.integers(0, 256, 256, dtype=np.uint16), 1 + i % 4)
    engine.min_field, engine.max_field, engine.context = 9, 3000, 2
    engine.nearest_neighbour = True
    before = engine.export_neurons()
    assert before.components.shape == (20, 256) and before.components.dtype == np.uint16
    assert sorted(set(before.contexts)) == [1, 2, 3]
    engine.forget()
    engine.min_field, engine.max_field, engine.context = 9, 3000, 2
    engine.nearest_neighbour = True
    assert engine.import_neurons(before) == 20
    after = engine.export_neurons()
    for name in ("components", "categories", "fields", "contexts"):
        assert np.array_equal(getattr(before, name), getattr(after, name)), name
    assert (engine.min_field, engine.max_field, engine.context, engine.nearest_neighbour) == (9, 3000, 2, True)
    engine.nearest_neighbour = False
    # Identifiers follow the rows.
    engine.context = 0
    engine.recognise(before.components[13])
    assert engine.read(oculon.REG_NEURON_ID) == 14


def test_import_defaults_fields_and_contexts_to_the_registers(engine):
    engine.max_field, engine.context = 777, 5
    engine.import_neurons(np.ones((3, 10), np.uint16), np.array([1, 2, 3]))
    neurons = engine.export_neurons()
    assert list(neurons.fields) == [777] * 3 and list(neurons.contexts) == [5] * 3
    assert np.array_equal(neurons.components[:, :10], np.ones((3, 10)))
    assert not neurons.components[:, 10:].any()


@pytest.mark.parametrize("components, categories, error, words", [
    (np.zeros((2, 256), np.uint16), np.array([1, 0]), ValueError, "free neuron"),
    (np.zeros((2049, 256), np.uint16), np.ones(2049, np.uint16), ValueError, "2048"),
    (np.zeros((2, 256), np.uint16), np.ones(3, np.uint16), ValueError, "(2,)"),
    (np.zeros((2, 300), np.uint16), np.ones(2, np.uint16), ValueError, "256"),
    (np.full((2, 256), 0.5, np.float32), np.ones(2, np.uint16), ValueError, "whole numbers"),
])
def test_a_wrong_import_is_refused_and_changes_nothing(engine, components, categories, error, words):
    engine.learn(np.zeros(256, np.uint16), 3)
    with pytest.raises(error) as raised:
        engine.import_neurons(components, categories)
    assert words in str(raised.value)
    assert engine.committed == 1


def test_an_empty_store_exports_no_rows(engine):
    neurons = engine.export_neurons()
    assert neurons.components.shape == (0, 256) and len(neurons) == 0


def test_a_full_store_goes_out_and_back(engine, rng):
    components = rng.integers(0, 256, (2048, 256), dtype=np.uint16)
    categories = rng.integers(1, 0x8000, 2048, dtype=np.uint16)
    assert engine.import_neurons(components, categories) == 2048
    assert engine.committed == 2048
    neurons = engine.export_neurons()
    assert np.array_equal(neurons.components, components)
    assert np.array_equal(neurons.categories, categories)


REGION_REGISTERS = (oculon.REG_ROI_LEFT, oculon.REG_ROI_TOP, oculon.REG_ROI_WIDTH,
                    oculon.REG_ROI_HEIGHT, oculon.REG_BLOCK_WIDTH, oculon.REG_BLOCK_HEIGHT)
KEPT_REGISTERS = (oculon.REG_MIN_INFLUENCE_FIELD, oculon.REG_MAX_INFLUENCE_FIELD,
                  oculon.REG_GLOBAL_CONTEXT, oculon.REG_STATUS, oculon.REG_AUX_STATUS) + REGION_REGISTERS
PROJECT_BYTES = 5152  # the project record before its four register words


def state(engine, folder):
    """Everything a caller can see of the network: the registers that
    neither forgetting nor loading should touch, the neurons, and the
    project record (as a save writes it)."""
    registers = [engine.read(r) for r in KEPT_REGISTERS]
    neurons = engine.export_neurons()
    status = engine.read(oculon.REG_STATUS)
    engine.save(folder / "state.brn")
    engine.write(oculon.REG_STATUS, status)  # a save leaves status 0
    project = (folder / "state.brn").read_bytes()[:PROJECT_BYTES]
    return registers, [getattr(neurons, n).tolist() for n in ("components", "categories", "fields",
                                                                 "contexts")], project


@pytest.fixture
def settled(engine, rng, tmp_path):
    """A network of three neurons, settings away from their reset values and a
    project record with a name (taken from a knowledge file)."""
    for category in (1, 2, 3):
        engine.learn(rng.integers(0, 256, 256, dtype=np.uint16), category)
    engine.save(tmp_path / "named.brn")
    named = bytearray((tmp_path / "named.brn").read_bytes())
    named[:20] = b"Roads of the valley "
    (tmp_path / "named.brn").write_bytes(named)
    engine.load(tmp_path / "named.brn")
    engine.min_field, engine.max_field, engine.context = 9, 3000, 2
    engine.nearest_neighbour = True
    for register, value in zip(REGION_REGISTERS, (7, 8, 90, 60, 3, 4)):
        engine.write(register, value)
    engine.write(oculon.REG_AUX_STATUS, 0x0100)
    return engine


def knowledge_bytes(folder, engine):
    engine.save(folder / "good.brn")
    return bytearray((folder / "good.brn").read_bytes())


def with_stray_byte(data):
    data[-1] = 1  # after the end of the network
    return data


def with_wrong_number(data):
    data[5174 + 516] = 9  # neuron 0's identifier word reads 9
    return data


# engine.load raised FileError only after NX_LoadBRN had forgotten the network.
@pytest.mark.parametrize("make, words", [
    (lambda data: b"", "is not a knowledge file: it is empty"),
    (lambda data: bytes(100), "is not a knowledge file: it is 100 bytes long"),
    (lambda data: bytes(data) + b"\0", "is not a knowledge file"),
    (lambda data: b"category,c0,c1\n1,2,3\n", "is not a knowledge file"),
    (with_stray_byte, "lies after the end of the network but is not empty"),
    (with_wrong_number, "record 0 does not read as a neuron"),
    (None, "it is a folder"),
])
def test_a_refused_knowledge_file_changes_nothing(settled, tmp_path, make, words):
    engine = settled
    path = tmp_path / "refused.brn"
    if make is None:
        path.mkdir()
    else:
        path.write_bytes(make(knowledge_bytes(tmp_path, engine)))
    before = state(engine, tmp_path)
    with pytest.raises(oculon.FileError) as raised:
        engine.load(path)
    assert words in str(raised.value) and "refused.brn" in str(raised.value)
    assert state(engine, tmp_path) == before


def test_a_knowledge_file_that_passes_the_check_loads(settled, tmp_path):
    engine = settled
    engine.save(tmp_path / "whole.brn")
    engine.init()
    assert engine.load(tmp_path / "whole.brn") == 3
    assert engine.committed == 3


@pytest.mark.parametrize("count", [0, 1, 512, 2048])
def test_import_and_export_keep_the_registers_region_and_project_record(settled, tmp_path, rng,
                                                                        count):
    engine = settled
    registers, _, project = state(engine, tmp_path)
    components = rng.integers(0, 256, (count, 256), dtype=np.uint16)
    categories = rng.integers(1, 0x10000, count, dtype=np.uint16)  # bit 15 kept as given
    fields = rng.integers(2, 0x4000, count, dtype=np.uint16)
    contexts = rng.integers(0, 128, count, dtype=np.uint16)
    assert engine.import_neurons(components, categories, fields, contexts) == count
    assert engine.committed == count
    after_registers, neurons, after_project = state(engine, tmp_path)
    assert after_registers == registers and after_project == project
    assert neurons == [components.tolist(), categories.tolist(), fields.tolist(), contexts.tolist()]


# import_neurons and export_neurons went through a temporary knowledge file.
def test_store_transfers_write_no_file():
    program = """
import resource, signal
import numpy as np
import oculon
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))  # any byte written to a file fails
oculon.engine.init()
rows = np.random.default_rng(2).integers(0, 256, (2048, 256), dtype=np.uint16)
oculon.engine.import_neurons(rows, np.arange(1, 2049, dtype=np.uint16))
assert np.array_equal(oculon.engine.export_neurons().components, rows)
"""
    import subprocess
    import sys
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
