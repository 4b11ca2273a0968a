"""What help(), signatures and type checkers show of the package: once only
Region was listed, signatures showed "handle" and there were no stubs."""

import ast
import inspect
import os
import pydoc
import re
import subprocess
import sys

import pytest

import oculon
import oculon._oculon

PACKAGE = os.path.dirname(oculon.__file__)
STUBS = os.path.join(PACKAGE, "_oculon.pyi")


def test_help_lists_the_engine_images_regions_and_errors():
    text = pydoc.render_doc(oculon, renderer=pydoc.plaintext)
    classes = text[text.index("\nCLASSES"):]
    for name in ("Engine", "Image", "Region", "RegionScan", "FileError", "Learning",
                 "Recognition", "Neurons"):
        assert re.search(r"\n    class %s\b" % name, classes), name
        assert name in oculon.__doc__, name
    assert "fit_blocks(width: int, height: int, colour: bool = False)" in text
    assert "recognise(self: oculon._oculon.Engine, vector: numpy.typing.ArrayLike) -> int" in text
    for name in oculon.__all__:
        assert hasattr(oculon, name), name


def public_routines():
    """Every function and method the extension offers, by qualified name."""
    found = {}
    for name, value in vars(oculon._oculon).items():
        if name.startswith("_"):
            continue
        if inspect.isbuiltin(value):
            found[name] = value
        elif inspect.isclass(value) and not issubclass(value, BaseException):
            for member, routine in vars(value).items():
                if member.startswith("__") and member != "__init__":
                    continue
                routine = getattr(routine, "__func__", routine)
                if member == "__init__" and not (routine.__doc__ or "").startswith("__init__("):
                    continue  # a type that only the library makes: no constructor
                if callable(routine) and not isinstance(routine, property):
                    found["%s.%s" % (name, member)] = routine
    return found


def signature_parameters(docstring):
    """Parameter names of pybind11's signature line: "f(self: T, a: int = 1, *, b: str) -> R"."""
    line = docstring.splitlines()[0]
    inside = line[line.index("(") + 1:line.rindex(") ->")]
    names, depth, current = [], 0, ""
    for character in inside + ",":
        if character in "([":
            depth += 1
        elif character in ")]":
            depth -= 1
        if character == "," and depth == 0:
            if current.strip():
                names.append(current.strip().split(":")[0].split("=")[0].strip())
            current = ""
        else:
            current += character
    return names


def test_every_signature_names_its_parameters_and_has_a_docstring():
    nameless = {}
    for name, routine in public_routines().items():
        doc = routine.__doc__ or ""
        parameters = signature_parameters(doc)
        bad = [p for p in parameters if re.fullmatch(r"arg\d+", p)]
        # A constructor is documented by its class, as numpydoc has it.
        undocumented = len(doc.splitlines()) < 3 and not name.endswith(".__init__")
        if bad or ": handle" in doc.splitlines()[0] or undocumented:
            nameless[name] = doc.splitlines()[0]
    assert nameless == {}


def stub_parameters():
    """Parameter names of every function and method of the stubs."""
    tree = ast.parse(open(STUBS).read())
    found = {}

    def names(function):
        arguments = function.args
        listed = [a.arg for a in arguments.posonlyargs + arguments.args]
        if arguments.kwonlyargs:
            listed += ["*"] + [a.arg for a in arguments.kwonlyargs]
        return listed

    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found[node.name] = names(node)
        elif isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and not any(
                        isinstance(d, ast.Name) and d.id == "property"
                        or isinstance(d, ast.Attribute) and d.attr == "setter"
                        for d in item.decorator_list):
                    found["%s.%s" % (node.name, item.name)] = names(item)
    return found


def test_the_stubs_have_every_routine_with_its_parameter_names():
    stubs = stub_parameters()
    differences = {}
    for name, routine in public_routines().items():
        runtime = [p for p in signature_parameters(routine.__doc__) if p != "self"]
        stub = [p for p in stubs.get(name, ["missing"]) if p != "self"]
        if runtime != stub:
            differences[name] = (runtime, stub)
    assert differences == {}


def test_stubtest_finds_the_stubs_consistent_with_the_extension():
    folder = os.path.dirname(PACKAGE)
    allowlist = os.path.join(os.path.dirname(__file__), "stubtest_allowlist.txt")
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "--concise", "--allowlist",
                          allowlist, "oculon._oculon"], capture_output=True, text=True,
                         cwd=folder, env=dict(os.environ, MYPYPATH=folder))
    assert run.returncode == 0, run.stdout + run.stderr


@pytest.mark.parametrize("name", ["py.typed", "_oculon.pyi"])
def test_the_package_carries_its_types(name):
    assert os.path.isfile(os.path.join(PACKAGE, name))


def test_the_engines_property_accessors_name_their_parameters():
    accessors = [(name, accessor.__doc__) for name, value in vars(oculon.Engine).items()
                 if isinstance(value, property)
                 for accessor in (value.fget, value.fset) if accessor is not None]
    assert len(accessors) >= 13
    assert [name for name, doc in accessors if re.search(r"\barg\d", doc)] == []
