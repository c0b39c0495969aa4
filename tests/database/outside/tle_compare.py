#!/usr/bin/env python3
"""Compares two title files field by field through the outside codec.

    tle_compare.py FIRST SECOND [--allow REGEX]...

Object records name their attribute by its place in the attribute section;
the comparison replaces each tag by the attribute record it names, so two
files whose attribute sections list the same attributes in another order
compare equal. The second file may hold attributes the first lacks (a save
always writes the current attribute). Paths matching an --allow pattern are
not compared. Prints each difference; exit status 1 when there is one.
"""
import re
import sys

import tle_format


IMAGE_FIELDS = ("machine", "format", "first_frame", "length", "script", "image_path",
                "pattern", "recorder_host", "recorder_kind")


def resolve(title):
    """Tags become the attribute records they name; colours that show no
    image lose their image fields, which readers do not take."""
    attributes = title["attributes"]

    def walk(x):
        if isinstance(x, dict):
            if "image_path" in x and x.get("mode") != 2:
                for name in IMAGE_FIELDS:
                    x.pop(name, None)
            for key, value in x.items():
                if key == "attribute" and isinstance(value, int):
                    x[key] = attributes[value] if value >= 0 else None
                else:
                    walk(value)
        elif isinstance(x, list):
            for value in x:
                walk(value)

    walk(attributes)
    for key, value in title.items():
        if key not in ("attributes", "sections", "notes"):
            walk(value)
    return title


def differences(a, b, path, allowed, out):
    if any(p.search(path) for p in allowed):
        return
    if isinstance(a, dict) and isinstance(b, dict):
        for key in sorted(set(a) | set(b), key=str):
            if key not in a or key not in b:
                out.append("%s.%s: present in one file only" % (path, key))
            else:
                differences(a[key], b[key], "%s.%s" % (path, key), allowed, out)
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            out.append("%s: %d entries against %d" % (path, len(a), len(b)))
        for i, (x, y) in enumerate(zip(a, b)):
            differences(x, y, "%s[%d]" % (path, i), allowed, out)
    elif a != b:
        out.append("%s: %r against %r" % (path, a, b))


def main(argv):
    allowed, files, i = [], [], 0
    while i < len(argv):
        if argv[i] == "--allow":
            allowed.append(re.compile(argv[i + 1]))
            i += 2
        else:
            files.append(argv[i])
            i += 1
    titles = []
    for name in files:
        with open(name, "rb") as f:
            titles.append(tle_format.decode(f.read(), strict=True))
    first, second = titles
    out = []
    for note in first["notes"] + second["notes"]:
        out.append("note: " + note)
    a, b = resolve(first), resolve(second)
    extra = list(second["attributes"])
    for attribute in first["attributes"]:
        if attribute in extra:
            extra.remove(attribute)
        else:
            out.append("attributes: one of the first file's is missing from the second")
    if len(extra) > 1:
        out.append("attributes: %d more in the second file" % len(extra))
    for key in a:
        if key not in ("attributes", "sections", "notes"):
            differences(a.get(key), b.get(key), key, allowed, out)
    for line in out:
        print(line)
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
