#!/usr/bin/env python3
"""An independent reader and writer of the lights section of a title file.

  lights_section.py read VERSION FILE
      Reads the section and prints its values (see dump below), then
      "bytes N", the section's length; exits 1 when the file is longer or
      shorter than the counts say.
  lights_section.py write VERSION FILE
      Writes the example section below and prints its values.

VERSION is 1.02, 1.3, 1.5, 2.0.1 or 2.3. Numbers are big-endian; colours,
angles and shadow values are doubles, cells int32.
"""
import struct
import sys

OLD = ("1.02", "1.3")
KEYED = ("1.5", "2.0.1", "2.3")
# The five colour records of the old versions, in file order, are lights
# index 2, 3, 0, 1 and the ambient.
OLD_ORDER = (2, 3, 0, 1)


def g(x):
    return "%.9g" % x


def dump(s, length):
    out = []
    for i, light in enumerate(s["lights"]):
        out.append("light %d %s" % (i, " ".join(g(v) for v in light)))
    out.append("ambient " + " ".join(g(v) for v in s["ambient"]))
    if "shadow" in s:
        out.append("shadow %s %s" % (g(s["shadow"][0]), g(s["shadow"][1])))
        for name, keys in zip(("0", "1", "2", "3", "ambient"), s["keys"]):
            out.append("list %s %d" % (name, len(keys)))
            for r, gr, b, a, cell in keys:
                out.append("key %s %s %s %s %d" % (g(r), g(gr), g(b), g(a), cell))
        out.append("list shadow %d" % len(s["shadow_keys"]))
        for size, intensity, cell in s["shadow_keys"]:
            out.append("skey %s %s %d" % (g(size), g(intensity), cell))
    out.append("bytes %d" % length)
    return "\n".join(out) + "\n"


def read(version, data):
    at = 0

    def take(fmt):
        nonlocal at
        n = struct.calcsize(fmt)
        if at + n > len(data):
            raise EOFError("short at byte %d" % at)
        v = struct.unpack_from(fmt, data, at)
        at += n
        return v

    s = {}
    if version in OLD:
        records = [take(">3d") for _ in range(5)]
        lights = [None] * 4
        for rec, index in zip(records, OLD_ORDER):
            lights[index] = rec
        s["lights"] = lights
        s["ambient"] = records[4]
        return s, at
    s["lights"] = [take(">4d") for _ in range(4)]
    s["ambient"] = take(">3d")
    s["shadow"] = take(">2d")
    s["keys"] = []
    for _ in range(5):
        (n,) = take(">i")
        keys = []
        for _ in range(n):
            # 40 bytes: four doubles, the cell, four padding bytes.
            r, gr, b, a, cell, _pad = take(">4di4s")
            keys.append((r, gr, b, a, cell))
        s["keys"].append(keys)
    (n,) = take(">i")
    s["shadow_keys"] = []
    for _ in range(n):
        # 24 bytes: two doubles, the cell, four padding bytes.
        size, intensity, cell, _pad = take(">2di4s")
        s["shadow_keys"].append((size, intensity, cell))
    return s, at


# Values a float holds exactly, so that both sides print the same digits.
EXAMPLE = {
    "lights": [(0.125, 0.25, 0.375, 0.5), (0.5, 0.625, 0.75, 1.25), (0.875, 1.0, 0.0625, 2.5),
               (0.1875, 0.3125, 0.4375, -3.75)],
    "ambient": (0.0078125, 0.015625, 0.03125),
    "shadow": (5.5, 0.75),
    # A list in the file's order, not ascending; an empty list; a key at a
    # negative cell.
    "keys": [[(0.25, 0.5, 0.75, 1.5, 30), (0.5, 0.25, 0.125, 0.25, 10)], [],
             [(1.0, 1.0, 1.0, 3.0, -7)], [(0.0, 0.5, 1.0, 6.0, 40), (0.75, 0.75, 0.75, 0.5, 41)],
             [(0.0625, 0.125, 0.1875, 0.0, 12)]],
    "shadow_keys": [(2.0, 0.5, 0), (8.0, 2.25, 48)],
}


def write(version, s):
    out = b""
    if version in OLD:
        for index in OLD_ORDER:
            out += struct.pack(">3d", *s["lights"][index][:3])
        return out + struct.pack(">3d", *s["ambient"])
    for light in s["lights"]:
        out += struct.pack(">4d", *light)
    out += struct.pack(">3d", *s["ambient"]) + struct.pack(">2d", *s["shadow"])
    for keys in s["keys"]:
        out += struct.pack(">i", len(keys))
        for r, gr, b, a, cell in keys:
            out += struct.pack(">4di4s", r, gr, b, a, cell, b"\xab\xcd\xef\x01")
    out += struct.pack(">i", len(s["shadow_keys"]))
    for size, intensity, cell in s["shadow_keys"]:
        out += struct.pack(">2di4s", size, intensity, cell, b"\xab\xcd\xef\x01")
    return out


def main(argv):
    if len(argv) < 4 or argv[1] not in ("read", "write") or argv[2] not in OLD + KEYED:
        sys.stderr.write(__doc__)
        return 2
    version, path = argv[2], argv[3]
    if argv[1] == "read":
        with open(path, "rb") as f:
            data = f.read()
        try:
            s, length = read(version, data)
        except EOFError as e:
            sys.stderr.write("%s\n" % e)
            return 1
        sys.stdout.write(dump(s, length))
        return 0 if length == len(data) else 1
    example = EXAMPLE
    if version in OLD:
        example = {"lights": [light[:3] for light in EXAMPLE["lights"]], "ambient": EXAMPLE["ambient"]}
    data = write(version, EXAMPLE)
    with open(path, "wb") as f:
        f.write(data)
    sys.stdout.write(dump(example, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
