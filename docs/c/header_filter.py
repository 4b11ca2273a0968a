#!/usr/bin/env python3
"""Doxygen's input filter for oculon.h: the header documents everything in
plain C comments, which Doxygen would skip, so this turns them into
Doxygen's as it reads the file (the header itself stays plain C):

- the comment that opens the file documents the file;
- each section comment (between lines of dashes) opens a named group of
  the declarations up to the next section, its first sentence the name;
- a comment on its own lines documents the declaration after it;
- a comment after a declaration on the same line documents that
  declaration.

Every line stays on its line, so Doxygen's line numbers are the header's.

    header_filter.py oculon.h > filtered
"""

import re
import sys

SECTION_RULE = re.compile(r"^\s*/?\*?\s*-{20,}\s*(\*/)?\s*$")


def section_title(lines):
    """The group's name: the section's first sentence, or its first line."""
    text = " ".join(line.strip().lstrip("*").strip() for line in lines).strip()
    match = re.match(r"(.+?)(\.\s|:\s|$)", text)
    title = match.group(1) if match else text
    return title.rstrip(".")


def filtered(source):
    lines = source.split("\n")
    out = []
    i = 0
    first_comment = True
    in_group = False
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if stripped.startswith("/* ---") and SECTION_RULE.match(stripped):
            # A section, "/* ----", its text, " * ---- */", becomes as many
            # lines: the group's name, its description, the group's opening.
            end = i + 1
            while end < len(lines) and not SECTION_RULE.match(lines[end]):
                end += 1
            body = lines[i + 1:end]
            title = section_title(body[:1])
            first = body[0].strip().lstrip("*").strip() if body else ""
            rest = first[len(title):].lstrip(".:").strip()
            out.append(("/** @} */ " if in_group else "") + "/** @name " + title)
            out.append(" * " + rest if body else None)
            out.extend(body[1:])
            out.append(" */ /** @{ */")
            out = [o for o in out if o is not None]
            in_group = True
            i = end + 1
            continue
        if stripped.startswith("#endif") and "OCULON_H" in stripped:
            out.append(("/** @} */ " if in_group else "") + "#endif")
            in_group = False
        elif stripped.startswith("/*") and not stripped.startswith("/**"):
            out.append(line.replace("/*", "/** @file" if first_comment else "/**", 1))
            first_comment = False
        elif "/*" in line and not stripped.startswith(("*", "#")):
            code, comment = line.split("/*", 1)
            out.append(code + "/**<" + comment)
        else:
            out.append(line)
        i += 1
    return "\n".join(out)


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as header:
        sys.stdout.write(filtered(header.read()))
