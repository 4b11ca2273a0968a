import numpy as np
import pytest

import oculon


def l1(a, b):
    return int(np.abs(a.astype(np.int64) - b.astype(np.int64)).sum())


def test_there_is_one_engine_and_no_way_to_make_another():
    with pytest.raises(TypeError):
        type(oculon.engine)()
    assert oculon.engine is oculon.engine
    assert "one per process" in type(oculon.engine).__doc__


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
    (np.zeros(256, np.float64), TypeError, "uint16"),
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
    (np.zeros((2, 256), np.float32), np.ones(2, np.uint16), TypeError, "uint16"),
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
