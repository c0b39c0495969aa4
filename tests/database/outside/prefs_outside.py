#!/usr/bin/env python3
"""An outside reader and writer of preference files, from their line formats.

read FILE      prints what the file holds, one fact a line:
               "color N R G B NAME", "video FIELD VALUE", "option KEY VALUE",
               "path P"; exits 1 naming the first line that breaks the format.
variants DIR   writes files that bend or break the format, for the program
               to load: crlf, novideo, hugecount, negcount, garbage, longline.
"""
import os
import re
import sys

HEADER = "----------------- VIDEO_SETUP_1.02 ---------------------"
VIDEO = ["Video Frame Rate", "Enumerated Video Frame Rate", "Abekas Mode", "Field Dominance"]
OPTIONS = ["snapshot bevelling", "renderer bevelling", "fast final rendering",
           "display home view", "check warp mesh"]
NAMES = ["area fill", "toggle indicator", "box outline", "box outline (hilit)", "box fill",
         "box fill (hilit)", "text", "text (hilit)", "left bevel", "left bevel (hilit)",
         "bottom bevel", "bottom bevel (hilit)", "right bevel", "right bevel (hilit)",
         "top bevel", "top bevel (hilit)", "timecode display", "neutral background",
         "view tool gadget", "view tool gadget (hilit)", "warp mesh draw", "warp mesh control",
         "motion path", "motion path (hilit)"]


def fail(number, why):
    print("line %d: %s" % (number, why))
    sys.exit(1)


def read(path):
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    if not data.endswith("\n"):
        fail(0, "the file does not end with a newline")
    lines = data[:-1].split("\n")
    n = 0
    out = []
    for i in range(24):
        m = re.fullmatch(r"(\d+): (\d+) (\d+) (\d+)\t// (.*)", lines[n])
        if not m or int(m.group(1)) != i or m.group(5) != NAMES[i]:
            fail(n + 1, "not colour line %d" % i)
        r, g, b = (int(m.group(k)) for k in (2, 3, 4))
        if max(r, g, b) > 255:
            fail(n + 1, "a component above 255")
        out.append("color %d %d %d %d %s" % (i, r, g, b, m.group(5)))
        n += 1
    if lines[n] != "end colors":
        fail(n + 1, "no end of the colours")
    n += 1
    if lines[n] != HEADER:
        fail(n + 1, "no video section")
    n += 1
    for field in VIDEO:
        m = re.fullmatch(r"(-?\d+) \t\t// " + re.escape(field), lines[n])
        if not m:
            fail(n + 1, "not the %s line" % field)
        out.append("video %s %s" % (field.replace(" ", "_"), m.group(1)))
        n += 1
    for key in OPTIONS:
        m = re.fullmatch(r"(\d+)\t\t// " + re.escape(key), lines[n])
        if not m or m.group(1) not in ("0", "1"):
            fail(n + 1, "not the %s line" % key)
        out.append("option %s %s" % (key.replace(" ", "_"), m.group(1)))
        n += 1
    m = re.fullmatch(r"(\d+)\t// File Tool Paths", lines[n])
    if not m:
        fail(n + 1, "no path count")
    n += 1
    count = int(m.group(1))
    if len(lines) - n != count:
        fail(n + 1, "%d paths counted, %d there" % (count, len(lines) - n))
    for p in lines[n:]:
        out.append("path " + p)
    print("\n".join(out))


def whole(colours=None, video=(30, 0, 0, 1), options=(0, 0, 0, 0, 1), paths=(), count=None):
    lines = []
    for i, name in enumerate(NAMES):
        r, g, b = colours[i] if colours else (i, i, i)
        lines.append("%d: %d %d %d\t// %s" % (i, r, g, b, name))
    lines.append("end colors")
    if video is not None:
        lines.append(HEADER)
        lines += ["%d \t\t// %s" % (v, f) for v, f in zip(video, VIDEO)]
    lines += ["%d\t\t// %s" % (v, k) for v, k in zip(options, OPTIONS)]
    lines.append("%d\t// File Tool Paths" % (len(paths) if count is None else count))
    lines += list(paths)
    return lines


def variants(folder):
    def put(name, lines, end="\n", raw=None):
        with open(os.path.join(folder, name + ".prefs"), "wb") as f:
            f.write(raw if raw is not None else (end.join(lines) + end).encode("latin-1"))

    put("crlf", whole(video=(25, 1, 1, 0), paths=["/crlf"]), end="\r\n")
    put("novideo", whole(video=None, options=(1, 1, 1, 1, 0), paths=["/old"]))
    put("hugecount", whole(paths=["/huge"], count=99999999999))
    put("negcount", whole(paths=["/neg"], count=-5))
    garbage = bytes((i * 37 + 11) % 256 for i in range(4000))
    put("garbage", [], raw=garbage + b"\nend colors\n" + garbage + b"\n")
    put("longline", whole(paths=["/" + "l" * 10240, "/fine"]))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        read(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "variants":
        variants(sys.argv[2])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
