#!/usr/bin/env python3
"""Checks that the built reference pages cover the interfaces: every entry
point of oculon.h with the first words of the comment before it (which
only reach the pages through header_filter.py), and every public name of
the Python package.

    check_pages.py HTML_FOLDER HEADER README

and that the C main page asks CMake for the version the README asks for.

Prints what is missing and exits 1, else exits 0.
"""

import html
import os
import re
import sys


def text_of(path):
    with open(path, encoding="utf-8") as page:
        words = re.sub(r"<[^>]+>", " ", page.read())
    # Qualified names are set in two parts: "oculon." and the name.
    return re.sub(r"oculon\. ", "oculon.", re.sub(r"\s+", " ", html.unescape(words)))


def entry_points(header):
    """(name, first words of its comment) of every exported function."""
    source = open(header, encoding="utf-8").read()
    found = []
    for match in re.finditer(r"/\*((?:(?!\*/).)*)\*/\s*OCULON_EXPORT[^;(]*?\b(\w+)\s*\(",
                             source, re.S):
        comment = re.sub(r"\s*\n\s*\*?", " ", match.group(1)).strip()
        words = " ".join(comment.replace("`", "").split()[:6])
        found.append((match.group(2), words))
    return found


def main():
    folder, header, readme = sys.argv[1:4]
    missing = []
    wanted = re.search(r"find_package\(Oculon [\d.]+ REQUIRED\)", open(readme, encoding="utf-8").read())
    main_page = text_of(os.path.join(folder, "c", "index.html"))
    if wanted is None or wanted.group(0) not in main_page:
        missing.append("C main page: %s as in the README" % (wanted.group(0) if wanted else "find_package"))
    c_page = text_of(os.path.join(folder, "c", "oculon_8h.html"))
    squeezed = c_page.replace(" ", "")  # tags split words from punctuation
    points = entry_points(header)
    if len(points) < 40:
        missing.append("only %d entry points found in %s" % (len(points), header))
    for name, words in points:
        if name not in c_page:
            missing.append("C pages: %s" % name)
        elif words.replace(" ", "") not in squeezed:
            missing.append("C pages: the description of %s (%r)" % (name, words))

    sys.path.insert(0, os.environ.get("OCULON_PYTHON_PATH", ""))
    import oculon
    python_pages = " ".join(text_of(os.path.join(folder, "python", page))
                            for page in ("index.html", "engine.html", "images.html",
                                         "classifier.html"))
    for name in oculon.__all__:
        if not name.isupper() and "oculon.%s" % name not in python_pages:
            missing.append("Python pages: oculon.%s" % name)
    for name in ("RBFNetworkClassifier", "Choosing max_field", "ConvergenceWarning"):
        if name not in python_pages:
            missing.append("Python pages: %s" % name)

    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
