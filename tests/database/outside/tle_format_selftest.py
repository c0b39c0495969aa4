#!/usr/bin/env python3
"""Checks the outside title file codec against itself: every version
round-trips, and broken files are refused naming their section."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tle_format as tle  # noqa: E402

FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)


def surface(seed):
    colour = {"mode": 2, "colours": [seed + i / 16 for i in range(16)], "machine": 0,
              "format": 5, "first_frame": 3, "length": 10, "script": "pre",
              "image_path": "/img/a.tif", "pattern": "%0.3d.tif", "recorder_host": "host",
              "recorder_kind": 1, "extent": 1}
    return {"word_1": 1, "word_2": 2,
            "fill_colour": colour, "fill_reflectance": {"values": [0.1 * i for i in range(9)]},
            "fill_transparency": 0.25, "fill_float_1": 1.5, "fill_float_2": 2.5,
            "fill_key_alpha": 7, "outline_colour": dict(colour, mode=0),
            "outline_thickness": 0.125, "bevel_switch": 255, "bevel_angle_1": 0.75,
            "bevel_angle_2": 0.5, "outline_key_alpha": 8, "shadow_colour": dict(colour, mode=3),
            "shadow_offset": [0.1, -0.1, 0.0], "soft_shadow": 1, "shadow_key_alpha": 9}


def letter(code, external):
    return {"object": {"position": [code, 0.0, 0.0], "scale": [1.0] * 3, "attribute": 0},
            "letter": {"code": code, "external": external,
                       "fill_rect": [0.1, 0.2, 0.0, 0.8, 0.9, 0.0],
                       "advance_scale": 1.0, "next_offset": 0.5}}


def camera(focal):
    return {"focal_length": focal, "window": [-1.0, -0.75, -focal, 2.0, 1.5, 0.0], "type": -2,
            "screen_to_view": [float(i) for i in range(16)], "view_to_world": [1.0] * 16}


def full_title():
    motion = {"link_word": 1, "time": 10, "time_word": 2, "ease_out": 0.5, "speed": 0.5,
              "auto_speed": 1, "position": [1.0, 2.0, 3.0], "forward": [0.0, 0.0, 1.0],
              "up": [0.0, 1.0, 0.0], "angle": 0.25, "scale": [1.0] * 3,
              "path_point": [4.0, 5.0, 6.0], "in_tangent": [1.0, 0.0, 0.0],
              "auto_tangent_1": 1, "auto_tangent_2": 1}
    style = {"fill_alone": 0, "outline_alone": 1, "shadow_alone": 1,
             "surface": surface(2.0), "time": 20}
    master = {"index": 1, "cell": 0, "duration": 1, "position": [0.0, 0.0, 10.0],
              "window": [1.0] * 6, "orientation": [0.0, 0.0, 1.0, 0.0, 1.0, 0.0],
              "speed": 0.5, "auto_speed": 1}
    return {
        "attributes": [{"point_size": 36.0, "font": "/fonts/serif.pfb", "surface": surface(0.0)}],
        "blocks": [{
            "object": {"position": [0.0, 1.0, 0.0], "attribute": 0},
            "block": {"justification": 2, "left_margin": -5.0, "right_margin": 5.0,
                      "origin": [0.5, 0.5, 0.0], "path_on": 1, "path_orientation": 2,
                      "path_open": 1, "surface_mode": 1},
            "lines": [{"object": {"attribute": -1}, "line": {"left_offset": 0.25},
                       "letters": [letter(65, -1), letter(66, 0)]}],
            "motion_keys": [motion, dict(motion, time=30)],
            "style_keys": [style]}],
        "timeline": {"animation": {"current": 1, "cell": 4, "info_1": 1, "info_2": 2,
                                   "info_3": 3}, "keys": [master]},
        "background": {"colour": surface(3.0)["fill_colour"], "surface_mode": 1,
                       "keys": [dict(style, time=5)]},
        "camera": {"object": {"position": [0.0, 0.0, 20.0]}, "camera": camera(3.0),
                   "keys": [{"word_1": 1, "frame": 12, "position": [1.0, 2.0, 3.0],
                             "window_width": 4.0, "window_height": 3.0, "speed": 0.5,
                             "auto_speed": 1}]},
        "resolution": {"width": 720, "height": 486},
        "target": {"kind": 1, "field_rendering": 255, "feedback": 0.5, "reel_name": "/r/test.reel",
                   "window_width": 640, "output_directory": "/out", "file_pattern": "%0.3d.tif",
                   "print_resolution": 72.5, "padding_code": 2, "recorder_model": 3,
                   "images_path": "/old/frame", "framer_width": 720, "framer_height": 486},
        "moves": {"blocks": [{"pivot": [0.5] * 6, "position": [1.0, 2.0, 3.0],
                              "orientation": [0.0, 0.0, 1.0, 0.0, 1.0, 0.0], "angle": 0.5,
                              "scale": [2.0] * 3}],
                  "camera_buffer": {"position": [0.0, 0.0, 9.0], "camera": camera(2.0)}},
        "lights": {"lights": [{"colour": [0.1 * i, 0.2, 0.3], "angle": float(i),
                               "keys": [{"colour": [1.0, 0.0, 0.0], "angle": 1.0, "cell": i}]}
                              for i in range(4)],
                   "ambient": {"colour": [0.2] * 3, "keys": [{"colour": [0.5] * 3, "cell": 7}]},
                   "shadow": {"size": 3.0, "intensity": 0.5,
                              "keys": [{"size": 4.0, "intensity": 0.25, "cell": 8}]}},
        "roll_crawl": {"roll_on": 255, "roll_up": 255, "roll_duration": 90.0,
                       "crawl_duration": 60.0},
        "motion_paths": 1,
        "snap": {"grid_snap": 1, "grid_draw": 0, "rotation_snap": 1, "grid_size": 0.25,
                 "rotation_step": 15},
        "external_characters": {"fonts": ["/fonts/kanji.pfb"], "characters": [
            {"id": 9001, "font": 0, "points": [[0, 0], [10, 20]], "operations": [-1, -2, -5],
             "advance": 12, "metric": 3}]},
        "warp": {"on": 1, "mesh": {"points": [0.5] * 32, "weights": [1.0] * 8},
                 "keys": [{"points": [0.25] * 32, "weights": [1.0] * 8, "cell": 6}]},
    }


SMALL = {"attributes": [{"point_size": 12.0, "font": "sans"}],
         "blocks": [{"object": {"attribute": 0}, "block": {},
                     "lines": [{"line": {}, "letters": [letter(72, -1), letter(105, -1)]}]}]}


def refuses(data, section, why, **options):
    try:
        tle.decode(data, **options)
    except tle.TleFormatError as err:
        check(str(err).startswith(section + ":"), "%s: message %r should name %s"
              % (why, str(err), section))
        return
    FAILURES.append("%s: accepted" % why)


def patched(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(">" + fmt, out, offset, value)
    return bytes(out)


def round_trips():
    for version in tle.VERSIONS:
        for name, title in (("empty", {}), ("small", SMALL), ("full", full_title())):
            what = "%s %s" % (version, name)
            data = tle.encode(title, version)
            got = tle.decode(data, strict=True)
            check(got["version"] == version, what + ": version")
            check(got["notes"] == [], what + ": notes %r" % got["notes"])
            check(tle.encode(got, version) == data, what + ": decoded title writes other bytes")
            if name == "empty":
                check(got["blocks"] == [] and got["attributes"] == [], what + ": not empty")
                continue
            block = got["blocks"][0]
            letters = block["lines"][0]["letters"]
            check([k["letter"]["code"] for k in letters] == [t["letter"]["code"] for t in
                  title["blocks"][0]["lines"][0]["letters"]], what + ": letter codes")
            check(got["attributes"][0]["font"] == title["attributes"][0]["font"], what + ": font")
            check(letters[0]["letter"]["outline_rect"] is None, what + ": absent rectangle")
            if name == "small":
                continue
            old = version in ("1.0", "1.02", "1.3")
            check(("style_keys" in block) != old, what + ": style keys")
            check([k["time"] for k in block["motion_keys"]] == [10, 30], what + ": motion keys")
            check(got["timeline"]["keys"][0]["orientation"][2] == 1.0, what + ": master key")
            check(letters[0]["letter"]["fill_rect"] == [0.1, 0.2, 0.0, 0.8, 0.9, 0.0],
                  what + ": rectangle")
            surf = got["attributes"][0]["surface"]
            check(("bevel_angle_1" in surf) == (version not in ("1.0", "1.02")),
                  what + ": bevel angles")
            check(surf["fill_colour"]["image_path"] == "/img/a.tif", what + ": image path")
            lights = got.get("lights")
            if version == "1.0":
                check(got["resolution"] == {"width": 720, "height": 486}, what + ": resolution")
            elif old:
                check(lights["lights"][2]["colour"] == [0.2, 0.2, 0.3], what + ": old lights")
                check(got["target"]["images_path"] == "/old/frame", what + ": old target")
            else:
                check(got["external_characters"]["characters"][0]["operations"] == [-1, -2, -5],
                      what + ": external characters")
                check(got["camera"]["keys"][0]["frame"] == 12, what + ": camera keys")
                check([len(x["keys"]) for x in lights["lights"]] == [1] * 4
                      and lights["shadow"]["keys"][0]["cell"] == 8, what + ": light keys")
                check(got["target"]["print_resolution"] == 72.5, what + ": target")
                check(("keys" in got["background"]) == (version != "1.5"),
                      what + ": background keys")
            if version == "2.3":
                check(got["warp"]["keys"][0]["cell"] == 6, what + ": warp keys")
                check(got["moves"]["camera_buffer"]["camera"]["type"] == -2, what + ": moves")


def offsets():
    # Field offsets fixed by the file layout, against slips in the record tables.
    table = [(tle.COLOUR, "extent", 2368), (tle.OLD_COLOUR, "recorder_host", 540),
             (tle.SURFACE, "outline_key_alpha", 4992), (tle.SURFACE, "soft_shadow", 7496),
             (tle.SURFACE_15, "soft_shadow", 7480), (tle.SURFACE_15, "shadow_colour", 4984),
             (tle.SURFACE_13, "shadow_colour", 1384), (tle.SURFACE_10, "shadow_colour", 1368),
             (tle.LETTER, "next_offset", 160), (tle.MOTION_KEY, "in_tangent", 296),
             (tle.BLOCK, "surface_mode", 328), (tle.CAMERA_KEY, "window_ease_in", 160),
             (tle.MASTER_KEY, "speed", 208), (tle.TARGET, "print_resolution_int", 3532),
             (tle.TARGET, "framer_height", 4344), (tle.TARGET_15, "reel_name", 12),
             (tle.TARGET_15, "framer_width", 4328), (tle.OLD_TARGET, "framer_width", 952),
             (tle.OLD_MOVES_BLOCK, "scale", 128), (tle.STYLE_KEY_15, "time", 7504)]
    for rec, field, offset in table:
        found = [o for f, _, o in rec.fields if f == field]
        check(found == [offset], "%s %s at %r, not %d" % (rec.name, field, found, offset))


def broken_files():
    for version in tle.VERSIONS:
        data = tle.encode(full_title(), version)
        for section, start, end in tle.decode(data)["sections"]:
            for cut in sorted({start, start + 1, (start + end) // 2, end - 1}):
                if start <= cut < end:
                    refuses(data[:cut], section, "%s cut at %d" % (version, cut))
        refuses(data + b"\0", "end of file", version + " trailing byte")

    data = tle.encode(full_title())
    spans = {name: start for name, start, _ in tle.decode(data)["sections"]}
    blocks = spans["text blocks"]
    line = blocks + 4 + 232 + 336
    cases = [(256, "i", 5, "attributes"), (256, "i", -1, "attributes"),
             (blocks, "i", 100000, "text blocks"), (blocks + 4 + 232 + 304, "i", 7, "text blocks"),
             (line + 232 + 8, "i", 9, "text blocks"), (blocks + 4 + 224, "i", 1, "text blocks"),
             (line + 232 + 16 + 232 + 168 + 232 + 4, "i", 1, "external characters"),
             (spans["time line"] + 8, "i", 50, "time line"),
             (spans["background"] + 2376 + 4, "i", -3, "background"),
             (spans["camera"] + 232 + 576, "i", 1000, "camera"),
             (spans["lights"] + 4 * 32 + 24 + 16, "i", 99, "lights"),
             (spans["external characters"] + 8 + 256 + 4, "i", 1, "external characters"),
             (spans["warp mesh"] + 4 + 320, "i", 2, "warp mesh"),
             (spans["moves-mode positions"], "i", 2, "moves-mode positions"),
             (spans["roll and crawl"] + 4, "h", 1, "roll and crawl"),
             (spans["target"], "i", 3, "target"),
             (spans["attributes"] + 4 + 264 + 8, "i", 4, "attributes")]
    for offset, fmt, value, section in cases:
        refuses(patched(data, offset, fmt, value), section, "%s %d at %d" % (section, value, offset))

    header = bytearray(data)
    header[27] = 0  # the version line loses its newline
    refuses(bytes(header), "header", "version line without newline")
    refuses(b"ORVANE DATABASE VERSION 2.4\n" + data[28:], "header", "unknown version line")

    loose = bytearray(data)
    loose[100] = 1
    loose[blocks + 4 + 232 + 10] = 1
    for strict, notes in ((False, 0), (True, 2)):
        got = tle.decode(bytes(loose), strict=strict)["notes"]
        check(len(got) == notes, "strict=%s: notes %r" % (strict, got))
    check(any(n.startswith("text blocks:") for n in tle.decode(bytes(loose), strict=True)["notes"]),
          "padding note names its section")

    clear = tle.encode(full_title(), clear=True)
    got = tle.decode(clear, clear=True, strict=True)
    check(got["background"]["keys"] == [] and "warp" not in got, "clear database content")
    refuses(clear, "warp mesh", "clear database read as a title")
    refuses(data, "background", "title read as the clear database", clear=True)
    bg = tle.decode(clear, clear=True)["sections"][4][1]
    refuses(patched(clear, bg + 2376, "i", 1), "background", "clear database surface mode",
            clear=True)


def main():
    offsets()
    round_trips()
    broken_files()
    for failure in FAILURES:
        print("FAIL", failure)
    print("%d failures" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
