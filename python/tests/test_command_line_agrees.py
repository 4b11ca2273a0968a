"""The command line and the estimator learn the same network from the same
data and defaults: the same supervised passes, the same chain growth, the
same neurons.  (They learnt 18609 against 19294 neurons on Fashion-MNIST.)"""

import os
import subprocess
import warnings

import numpy as np
import pytest

import oculon
from oculon.sklearn import RBFNetworkClassifier

TOOL = os.environ.get("OCULON_TOOL")


def learn_with_the_tool(tmp_path, views, labels, *options):
    data, network = tmp_path / "rows.csv", tmp_path / "rows.brn"
    np.savetxt(data, np.column_stack([labels, views]), fmt="%d", delimiter=",")
    run = subprocess.run([TOOL, "learn", str(data), "-o", str(network), *options],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    engine = oculon.Engine(chips=oculon.MAX_CHIPS)
    engine.load(str(network))
    return engine.export_neurons()


@pytest.mark.skipif(TOOL is None, reason="OCULON_TOOL names the oculon tool (set by ctest)")
@pytest.mark.parametrize("rows, norm", [(1000, "l1"), (6000, "l1"), (5000, "max")])
def test_tool_and_estimator_learn_the_same_network_from_the_same_rows(tmp_path, rng, rows, norm):
    # Components 0 to 255 that scale="none" takes as they are; classes that
    # meet, so that the network needs more than one chip for 6000 rows.
    views = rng.integers(0, 256, (rows, 16))
    labels = (views[:, :4].sum(axis=1) + rng.integers(0, 200, rows) > 610).astype(int) + 1
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        model = RBFNetworkClassifier(scale="none", norm=norm).fit(views, labels)
    tool = learn_with_the_tool(tmp_path, views, labels, "--norm", "sum" if norm == "l1" else "largest")
    assert len(model.categories_) == len(tool)
    assert np.array_equal(model.components_[:, :16], tool.components[:, :16])
    assert np.array_equal(model.categories_, tool.categories)
    assert np.array_equal(model.fields_, tool.fields)
    if rows == 6000:
        assert model.chips_ == 2
