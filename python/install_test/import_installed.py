"""The installed package as a user gets it: imported from the prefix's
Python folder, away from the build tree, with the extension finding the
prefix's own library.

    python3 import_installed.py PREFIX PYTHONDIR
"""

import os
import sys

prefix, python_dir = (os.path.realpath(p) for p in sys.argv[1:3])
sys.path.insert(0, python_dir)

import numpy as np  # noqa: E402

import oculon  # noqa: E402
from oculon.sklearn import RBFNetworkClassifier  # noqa: E402


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


if not os.path.realpath(oculon.__file__).startswith(python_dir + os.sep):
    fail("oculon came from %s, not %s" % (oculon.__file__, python_dir))
with open("/proc/self/maps") as maps:
    libraries = {line.split()[-1] for line in maps if "liboculon.so" in line}
if len(libraries) != 1 or not next(iter(libraries)).startswith(prefix + os.sep):
    fail("the extension loaded %s, not the library under %s" % (sorted(libraries), prefix))

for typed in ("py.typed", "_oculon.pyi"):
    if not os.path.isfile(os.path.join(python_dir, "oculon", typed)):
        fail("the package was installed without %s" % typed)

oculon.engine.init()
oculon.engine.learn(np.full(256, 40, np.uint16), 7)
if oculon.engine.recognise(np.full(256, 41, np.uint16)) != 7:
    fail("the installed engine did not recognise what it learnt")
model = RBFNetworkClassifier(strategy="store").fit([[0, 0], [9, 9]], ["low", "high"])
if list(model.predict([[1, 2], [8, 7]])) != ["low", "high"]:
    fail("the installed classifier answered wrongly")
print("imported oculon %s from %s with %s" % (oculon.__version__, python_dir, next(iter(libraries))))
