"""The README's Python examples, taken from the README itself so that it
cannot drift: they run as they stand, and Debian's mypy accepts them with
--strict.  The classifier example once failed with "Classification metrics
can't handle a mix of multiclass and unknown targets"."""

import os
import re
import subprocess
import sys

import pytest

import oculon

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def examples():
    """The README's ```python blocks, in order, as one program."""
    with open(README, encoding="utf-8") as readme:
        blocks = re.findall(r"^```python\n(.*?)^```", readme.read(), re.S | re.M)
    assert len(blocks) >= 3
    return "\n".join(blocks)


def test_the_readme_examples_run(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "readme"}
    exec(compile(examples(), README, "exec"), namespace)
    assert namespace["model"].predict(namespace["X_test"]).dtype == namespace["y_test"].dtype
    assert os.path.getsize("net.brn") > 0


def test_mypy_strict_accepts_the_readme_examples(tmp_path):
    program = tmp_path / "readme_examples.py"
    program.write_text(examples())
    # scikit-learn carries no types, and Dask's are incomplete (untyped
    # constructors, names it does not export): both are taken as Any.
    # Everything else is checked strictly.
    config = tmp_path / "mypy.ini"
    config.write_text("[mypy]\n[mypy-sklearn.*]\nignore_missing_imports = True\n"
                      "[mypy-dask.*]\nfollow_imports = skip\n"
                      "[mypy-distributed.*]\nfollow_imports = skip\n")
    package_folder = os.path.dirname(os.path.dirname(oculon.__file__))
    run = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--config-file", str(config),
         "--cache-dir", str(tmp_path / "cache"), str(program)],
        capture_output=True, text=True, env=dict(os.environ, MYPYPATH=package_folder))
    assert run.returncode == 0, run.stdout + run.stderr


@pytest.mark.parametrize("module", ["oculon/__init__.py", "oculon/sklearn.py", "oculon/transform.py", "oculon/shards.py",
                                    "oculon/cluster.py", "oculon/_engines.py"])
def test_mypy_strict_accepts_the_package_itself(tmp_path, module):
    package_folder = os.path.dirname(os.path.dirname(oculon.__file__))
    run = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--cache-dir", str(tmp_path / "cache"),
         os.path.join(package_folder, module)],
        capture_output=True, text=True, env=dict(os.environ, MYPYPATH=package_folder))
    assert run.returncode == 0, run.stdout + run.stderr
