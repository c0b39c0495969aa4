#!/usr/bin/env python3
# Cuts ".kfnt" fonts into small one- and two-character fonts, so that the
# pipeline fuzzer starts from inputs it can run many times a second.
#   geometry_font_seeds.py OUT_DIR FONT...
import struct
import sys

HEADER, CHAR = 344, 152


def characters(data):
    first, last, count = struct.unpack_from(">hhh", data, 312)
    at, out = HEADER, []
    for i in range(count):
        rec = data[at:at + CHAR]
        if len(rec) < CHAR:
            break
        has_v, nv, has_l, nl, has_p, np_, has_o, no = struct.unpack_from(">IhxxIhxxIhxxIhxx", rec, 4)
        size = (2 * nl if has_l else 0) + (12 * nv if has_v else 0) + (2 * no if has_o else 0) + (4 * np_ if has_p else 0)
        out.append((first + i, data[at:at + CHAR + size]))
        at += CHAR + size
    return out


def font(header, code, chars):
    h = bytearray(header)
    struct.pack_into(">hhh", h, 312, code, code + len(chars) - 1, len(chars))
    struct.pack_into(">I", h, 332, 0)  # no name table
    return bytes(h) + b"".join(chars)


def main():
    out = sys.argv[1]
    n = 0
    for path in sys.argv[2:]:
        data = open(path, "rb").read()
        chars = characters(data)
        for k in range(0, len(chars) - 1, 23):
            code, one = chars[k]
            open(f"{out}/small-{n}.kfnt", "wb").write(font(data[:HEADER], code, [one, chars[k + 1][1]]))
            n += 1


main()
