#!/usr/bin/env python3
"""Reads a geometry object file from its byte layout alone and prints a summary.

Layout: big-endian 32-bit words; magic 21540, then per object its type (1
quads, 2 triangles, 3 mesh), its word count n and n words, then the value 4.
Prints one line per object: type, word count, then for quads and triangles
the vertex positions (words 6-8 of each 9-word vertex), for a mesh the
vertex count and each command with the vertex indices it names.
"""
import struct
import sys


def words(data, at, n):
    return struct.unpack_from(">%dI" % n, data, at)


def floats(data, at, n):
    return struct.unpack_from(">%df" % n, data, at)


def mesh_commands(w, vertlongs):
    out, at = [], 1 + vertlongs
    while True:
        op = w[at]
        at += 1
        if op == 4:
            out.append("4")
            return out
        count = w[at]
        at += 1
        refs = w[at:at + count]
        assert len(refs) == count
        assert all(r % 36 == 0 and r // 4 + 9 <= vertlongs for r in refs)
        out.append("%d:%s" % (op, ",".join(str(r // 36) for r in refs)))
        at += count


def main(path):
    data = open(path, "rb").read()
    (magic,) = words(data, 0, 1)
    assert magic == 21540, magic
    at = 4
    while True:
        (kind,) = words(data, at, 1)
        at += 4
        if kind == 4:
            break
        (n,) = words(data, at, 1)
        at += 4
        body = data[at:at + 4 * n]
        assert len(body) == 4 * n
        line = ["%d %d" % (kind, n)]
        if kind in (1, 2):
            values = floats(data, at, n)
            for v in range(n // 9):
                line.append("%g,%g,%g" % tuple(values[9 * v + 6:9 * v + 9]))
        else:
            w = words(data, at, n)
            line.append("v%d" % (w[0] // 9))
            line.extend(mesh_commands(w, w[0]))
        print(" ".join(line))
        at += 4 * n
    assert at == len(data), (at, len(data))


if __name__ == "__main__":
    main(sys.argv[1])
