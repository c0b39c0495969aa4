#!/usr/bin/env python3
"""A stand-in for the external character input program, for the tests.

    external_input_peer.py <titler pid>
    external_input_peer.py --section <out file> <json file>

With a pid it reports its own pid with code 4, then plays the sends of a
script (JSON; the file named by ORVANE_PEER_SCRIPT, else
external_input_peer.json beside this file), each written to
"$ORVANE_TEMP_DIR/vey.signal.<titler pid>" and announced with SIGUSR1.
After each send it waits for SIGUSR1 from the test (the titler took the
file), and after a code 1 with "expect" for SIGUSR2 and the code 2 answer,
whose ids it checks. The verdict ("ok", or one failure a line) goes to the
file named by ORVANE_PEER_REPORT; then it waits to be killed.

With --section it writes a title-file external-character section from a
JSON record {"fonts": [...], "characters": [{"id", "font", "points", "ops",
"advance"}]}.

Steps: {"code": 0 or 3, "font": name, "characters": [{"id", "points":
[[x, y]...], "ops": [...], "advance": [x, y]}]}, {"code": 1, "font": name,
"expect": [ids]}, {"code": n} for a bare code.

Written from the byte layout alone: big-endian, no padding.
"""
import json
import os
import signal
import struct
import sys
import time

WAIT_SECONDS = 20


def name_field(name):
    raw = name.encode("latin-1")[:255]
    return raw + b"\0" * (256 - len(raw))


def character_body(ch):
    points = ch.get("points", [])
    ops = ch.get("ops", [])
    ax, ay = ch.get("advance", [0, 0])
    out = struct.pack(">h", len(points))
    for x, y in points:
        out += struct.pack(">hh", x, y)
    out += struct.pack(">h", len(ops))
    for op in ops:
        out += struct.pack(">h", op)
    return out + struct.pack(">hh", ax, ay)


def character_block(font, characters):
    out = name_field(font) + struct.pack(">i", len(characters))
    for ch in characters:
        out += struct.pack(">i", ch["id"])
    for ch in characters:
        out += character_body(ch)
    return out


def encode_step(step):
    code = step["code"]
    out = struct.pack(">i", code)
    if code in (0, 3):
        out += character_block(step["font"], step.get("characters", []))
    elif code == 1:
        out += name_field(step["font"])
    elif code == 4:
        out += struct.pack(">i", os.getpid())
    return out


def encode_section(record):
    chars = record.get("characters", [])
    fonts = record.get("fonts", [])
    out = struct.pack(">i", len(chars))
    if not chars:
        return out
    out += struct.pack(">i", len(fonts))
    if not fonts:
        return out
    for f in fonts:
        out += name_field(f)
    for ch in chars:
        out += struct.pack(">i", ch["id"])
    for ch in chars:
        out += struct.pack(">i", ch["font"])
    for ch in chars:
        out += character_body(ch)
    return out


def wait_for(sig, seconds=WAIT_SECONDS):
    return signal.sigtimedwait([sig], seconds) is not None


def check_answer(path, font, expect, failures):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        failures.append("no answer file: %s" % e)
        return
    if len(data) < 264:
        failures.append("answer of %d bytes" % len(data))
        return
    code, = struct.unpack(">i", data[:4])
    n, = struct.unpack(">i", data[260:264])
    if code != 2 or data[4:260] != name_field(font) or len(data) != 264 + 4 * n:
        failures.append("answer code %d, %d ids in %d bytes" % (code, n, len(data)))
        return
    ids = list(struct.unpack(">%di" % n, data[264:]))
    if ids != expect:
        failures.append("answer ids %s, expected %s" % (ids, expect))


def play(titler_pid):
    here = os.path.dirname(os.path.abspath(__file__))
    script = os.environ.get("ORVANE_PEER_SCRIPT") or os.path.join(here, "external_input_peer.json")
    with open(script) as f:
        steps = json.load(f)
    temp = os.environ.get("ORVANE_TEMP_DIR") or "/tmp"
    mine = os.path.join(temp, "vey.signal.%d" % titler_pid)
    theirs = os.path.join(temp, "kesmar.signal.%d" % titler_pid)
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1, signal.SIGUSR2])
    failures = []
    for i, step in enumerate([{"code": 4}] + steps):
        with open(mine, "wb") as f:
            f.write(encode_step(step))
        os.kill(titler_pid, signal.SIGUSR1)
        if "expect" in step:
            if wait_for(signal.SIGUSR2):
                check_answer(theirs, step["font"], step["expect"], failures)
            else:
                failures.append("step %d: no answer" % i)
        if not wait_for(signal.SIGUSR1):
            failures.append("step %d: the file was not taken" % i)
    report = os.environ.get("ORVANE_PEER_REPORT")
    if report:
        with open(report + ".new", "w") as f:
            f.write("\n".join(failures) if failures else "ok")
        os.rename(report + ".new", report)
    while True:
        time.sleep(3600)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--section":
        with open(sys.argv[3]) as f:
            record = json.load(f)
        with open(sys.argv[2], "wb") as f:
            f.write(encode_section(record))
        return 0
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    play(int(sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
