import numpy as np
import pytest

import oculon


@pytest.fixture
def engine():
    """The process's engine, freshly initialised."""
    oculon.engine.init()
    return oculon.engine


@pytest.fixture
def rng():
    return np.random.default_rng(1234)
