# Sphinx pages of the Python package oculon, from its docstrings (numpydoc
# style, read by sphinx.ext.napoleon).  The docs target runs Sphinx with the
# built package on the path and every warning an error.
import os
import re

project = "Oculon for Python"
author = "The Oculon developers"
copyright = "2026, " + author
release = os.environ.get("OCULON_VERSION", "")
version = release

extensions = ["sphinx.ext.autodoc", "sphinx.ext.napoleon"]
napoleon_google_docstring = False
napoleon_numpy_docstring = True
napoleon_use_rtype = False
# Attributes sections as fields of their class: the properties have entries
# of their own.
napoleon_use_ivar = True
autodoc_member_order = "bysource"
# Python signatures without their annotations (numpy.typing spells them out
# in full); the parameters sections give the types.
autodoc_typehints = "none"
html_theme = "alabaster"
html_static_path = []
html_show_sourcelink = False
html_copy_source = False
templates_path = []
exclude_patterns = []

# pybind11 writes each method's signature with `self` and the extension's
# module name: shown as the package's names, without `self`.
_SELF = re.compile(r"^\(self(: [\w.]+)?(, )?")


def _signature(app, what, name, obj, options, signature, return_annotation):
    if signature is None:
        return None
    if what == "class" and "*args" in signature:
        return "", None  # a type only the library makes
    signature = _SELF.sub("(", signature).replace("oculon._oculon.", "oculon.")
    if return_annotation:
        return_annotation = return_annotation.replace("oculon._oculon.", "oculon.")
    return signature, return_annotation


def setup(app):
    app.connect("autodoc-process-signature", _signature)
