#!/usr/bin/env python3
"""Prints the outside codec's record layouts one field a line, for the
program's own layout table to be compared with:

    RECORD|SIZE                       a record and its size
    RECORD|FIELD|OFFSET|TYPE|COUNT    a field (padding left out); TYPE is
                                      d double, f float32, i int32, h int16,
                                      s characters, r the record named COUNT

Command line: tle_layout_table.py [--cxx]   (--cxx: as C++ table rows)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tle_format as tle  # noqa: E402


def records():
    seen = []
    for value in vars(tle).values():
        if isinstance(value, tle.Record) and value not in seen:
            seen.append(value)
    for layout in tle.LAYOUTS.values():
        for value in layout.values():
            if isinstance(value, tle.Record) and value not in seen:
                seen.append(value)
    return seen


def names():
    # Records of one name (the attributes of each layout) by their sizes.
    recs = records()
    taken = [r.name for r in recs]
    return {id(r): r.name if taken.count(r.name) == 1 else "%s (%d)" % (r.name, r.size) for r in recs}


def rows():
    out = []
    name = names()
    for rec in records():
        out.append((name[id(rec)], None, rec.size, None, None))
        for field, fmt, offset in rec.fields:
            if field is None:
                continue
            if isinstance(fmt, tle.Record):
                out.append((name[id(rec)], field, offset, "r", name[id(fmt)]))
            else:
                out.append((name[id(rec)], field, offset, fmt[-1], int(fmt[:-1] or 1)))
    return out


def main(argv):
    for name, field, offset, kind, count in rows():
        if "--cxx" in argv:
            if field is None:
                print('    {"%s", nullptr, %d, 0, 0, nullptr},' % (name, offset))
            elif kind == "r":
                print('    {"%s", "%s", %d, \'r\', 1, "%s"},' % (name, field, offset, count))
            else:
                print('    {"%s", "%s", %d, \'%s\', %d, nullptr},' % (name, field, offset, kind, count))
        elif field is None:
            print("%s|%d" % (name, offset))
        else:
            print("%s|%s|%d|%s|%s" % (name, field, offset, kind, count))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
