#!/usr/bin/env python3
"""Writes hand-built title files of the older versions into DIR with the
outside codec, for the program's readers to be checked against:

    title-VERSION.tle   one per version, 1.0 to 2.3, every section the
                        version has filled with values of its own (a base
                        number per version, see base())
    images-1.0.tle      image paths and machines of the old colour record
    image-1.5.tle       the same kind of image in a layout that keeps it whole
    formats-1.3.tle     every old image format code
    disk-1.02.tle       an old target of numbered image files
    single-1.02.tle     an old target of one image file
    tdi-1.3.tle         an old numbered-files target in the dropped format
    framer-1.3.tle      an old video framer target
    keys-1.02.tle       a block's motion key, a moves-mode record and a
                        master key of the old layouts

Command line: tle_fixtures.py DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tle_format as tle  # noqa: E402

OLD = ("1.0", "1.02", "1.3")


def base(version):
    return 10 * (tle.VERSIONS.index(version) + 1)


def surface(b):
    return {
        "word_1": b + 1, "word_2": b + 2,
        "fill_colour": {"mode": 0, "colours": [b + 0.25 * i for i in range(16)], "extent": 1},
        "fill_reflectance": {"values": [b + 0.125 * i for i in range(9)]},
        "fill_transparency": 0.25, "fill_float_1": b + 0.75, "fill_float_2": b + 1.25,
        "fill_key_alpha": 7,
        "outline_colour": {"mode": 1, "colours": [-b - 0.5 * i for i in range(16)], "extent": 2},
        "outline_reflectance": {"values": [0.5 * i for i in range(9)]},
        "outline_transparency": 0.375, "outline_float_1": 3.5, "outline_float_2": 4.5,
        "outline_thickness": b / 8, "bevel_switch": 255, "bevel_angle_1": 0.75,
        "bevel_angle_2": 0.5, "outline_key_alpha": 8,
        "shadow_colour": {"mode": 3, "colours": [0.0625 * i for i in range(16)]},
        "shadow_reflectance": {"values": [1.0] * 9},
        "shadow_transparency": 0.625, "shadow_float_1": 5.5, "shadow_float_2": 6.5,
        "shadow_offset": [0.5, -0.5, 0.25], "soft_shadow": 1, "shadow_key_alpha": 9,
    }


def camera(focal):
    return {"focal_length": focal, "window": [-2.0, -1.5, -focal, 4.0, 3.0, 0.0], "type": -2,
            "screen_to_view": [float(i) for i in range(16)],
            "view_to_screen": [float(-i) for i in range(16)],
            "world_to_view": [0.5] * 16, "view_to_world": [2.0] * 16}


def title(version):
    b = base(version)
    k = tle.VERSIONS.index(version)
    old = version in OLD
    letters = [
        {"object": {"position": [0.0, 0.0, 0.0], "attribute": 0},
         "letter": {"code": 65 + k, "external": 3 if old else -1,
                    "fill_rect": [0.125, 0.25, 0.0, 0.75, 0.875, 0.0],
                    "advance_scale": 1.25, "next_offset": 0.5}},
        {"object": {"position": [1.0, 0.0, 0.0], "attribute": 0},
         "letter": {"code": 97 + k, "external": 4 if old else 0, "advance_scale": 1.0}},
    ]
    motion = {"link_word": 11, "time": b + 3, "time_word": 12, "ease_out": 0.25, "ease_in": 0.75,
              "position": [1.0, 2.0, 3.0], "forward": [0.0, 0.0, 1.0], "up": [0.0, 1.0, 0.0],
              "scale": [2.0] * 3, "origin": [0.5, 0.0, 0.0],
              "speed": 0.5, "auto_speed": 0, "angle": 0.25,
              "path_point": [4.0, 5.0, 6.0], "path_forward": [0.0, 0.0, 1.0],
              "path_up": [0.0, 1.0, 0.0], "path_scale": [1.0] * 3,
              "in_tangent": [1.0, 0.0, 0.0], "out_tangent": [0.0, 1.0, 0.0],
              "auto_tangent_1": 0, "auto_tangent_2": 1}

    def style(s):
        return {"fill_alone": 0, "outline_alone": 1, "shadow_alone": 1,
                "surface": surface(s), "time": s + 4}

    def master(i, cell):
        return {"index": i, "cell": cell, "duration": b if i == 1 else 1,
                "position": [0.0, 0.0, b + i], "second_vector": [float(i)] * 3,
                "window": [-2.0, -1.5, -b, 4.0, 3.0, 0.5 * i],
                "second_window": [0.25 * i] * 6,
                "orientation": [1.0, 0.0, 0.0, 0.0, 0.0, 1.0], "speed": 0.5, "auto_speed": 0}

    if old:
        target = {"kind": 0, "field_rendering": 255, "window_width": 700 + k, "window_height": 500,
                  "window_origin_1": 10, "window_origin_2": 20, "window_script": "win%d" % b,
                  "images_path": "/p/img", "disk_script": "disk%d" % b, "images_width": 320,
                  "images_height": 240, "images_format": 2, "recorder_offset": b + 9,
                  "recorder_host": "host%d" % b, "image_path": "/q/one", "image_width": 100,
                  "image_height": 50, "image_format": 1, "framer_value": 77,
                  "framer_script": "vf%d" % b, "framer_width": 720, "framer_height": 486}
    else:
        target = {"kind": 1, "field_rendering": 255, "matte_file": 255, "make_reel": 255,
                  "feedback": 0.5, "reel_name": "/r/%d.reel" % b, "window_width": 640,
                  "window_height": 480, "window_origin_1": 5, "window_origin_2": 6,
                  "window_script": "ws%d" % b, "disk_width": 320 + k, "disk_height": 240,
                  "start_number": 3, "output_directory": "/out%d" % b,
                  "file_pattern": "f%0.3d.tif", "disk_script": "ds%d" % b,
                  "resolution_preset": 4, "print_units": 1, "print_width": 8.5,
                  "print_height": 11.0, "print_resolution": 72.0, "naming_follows_format": 1,
                  "padding_code": 2, "naming_start": 7, "file_prefix": "pre",
                  "file_suffix": ".tif", "file_format": 5, "recorder_offset": 9,
                  "recorder_host": "rh%d" % b, "recorder_model": 2, "framer_value": 4,
                  "framer_script": "fs%d" % b, "framer_width": 720, "framer_height": 576}

    return {
        "attributes": [{"point_size": b + 0.5, "font": "/fonts/f%d.pfb" % b,
                        "surface": surface(b)}],
        "blocks": [{
            "object": {"position": [float(b), 1.0, 0.0], "scale": [1.0] * 3, "attribute": 0},
            "block": {"justification": 2, "left_margin": -b, "right_margin": b,
                      "origin": [0.5, 0.25, 0.0], "path_on": 1, "path_orientation": 2,
                      "path_open": 0, "surface_mode": 1},
            "lines": [{"object": {"position": [0.0, -1.0, 0.0], "attribute": 0},
                       "line": {"left_offset": 0.75}, "letters": letters}],
            "motion_keys": [motion],
            "style_keys": [style(b + 5)]}],
        "timeline": {"animation": {"current": 0, "cell": b + 1, "info_1": 1, "info_2": 2,
                                   "info_3": 3},
                     "keys": [master(1, 0), master(2, b)]},
        "background": {"colour": {"mode": 1, "colours": [b / 2 + i / 8 for i in range(16)],
                                  "extent": 2},
                       "surface_mode": 1, "keys": [style(b + 7)]},
        "camera": {"object": {"position": [0.0, 0.0, b + 20.0]}, "camera": camera(b + 1.0),
                   "keys": [{"word_1": 1, "frame": b + 6, "word_3": 3,
                             "position_ease_in": 0.25, "position_ease_out": 0.5,
                             "position": [1.0, 2.0, 3.0], "window_ease_in": 0.125,
                             "window_ease_out": 0.375, "window_floats": [1.0, 2.0, 3.0],
                             "window_width": 4.0, "window_height": 3.0, "window_after": 0.5,
                             "speed": 0.75, "auto_speed": 0}]},
        "resolution": {"width": 768, "height": 576},
        "target": target,
        "page_mode": {"flag": 0, "fade_time": 15 + k},
        "moves": {"blocks": [{"pivot": [0.5, 0.25, 0.0, 1.0, 2.0, 3.0],
                              "position": [1.0, 2.0, 3.0],
                              "orientation": [0.0, 0.0, 1.0, 0.5, 0.75, 0.0], "angle": 0.25,
                              "scale": [2.0] * 3, "after_scale": [0.5] * 3}],
                  "camera_buffer": {"position": [0.0, 0.0, 9.0], "camera": camera(2.0)}},
        "lights": {"lights": [{"colour": [(i + 1) / 8, (i + 1) / 16, (i + 1) / 32],
                               "angle": i + 0.5,
                               "keys": [{"colour": [1.0, 0.0, 0.0], "angle": 1.0, "cell": 5}]
                               if i == 0 else []} for i in range(4)],
                   "ambient": {"colour": [0.75, 0.625, 0.5],
                               "keys": [{"colour": [0.5] * 3, "cell": 7}]},
                   "shadow": {"size": 3.0, "intensity": 0.5,
                              "keys": [{"size": 4.0, "intensity": 0.25, "cell": 8}]}},
        "roll_crawl": {"roll_on": 255, "roll_up": 255, "crawl_right": 255, "roll_ends_off": 255,
                       "crawl_starts_off": 255, "roll_duration": 90.0 + k,
                       "crawl_duration": 60.0},
        "motion_paths": 1,
        "snap": {"grid_snap": 1, "grid_draw": 0, "rotation_snap": 1, "grid_size": 0.25,
                 "rotation_step": 15},
        "external_characters": {"fonts": ["/fonts/ext.pfb"], "characters": [
            {"id": 9001, "font": 0, "points": [[0, 0], [10, 20]], "operations": [-1, -2, -5],
             "advance": 12, "metric": 3}]},
        "warp": {"on": 1, "mesh": {"points": [0.5] * 32, "weights": [1.0] * 8},
                 "keys": [{"points": [0.25] * 32, "weights": [1.0] * 8, "cell": 6}]},
    }


def image(path, machine=0, fmt=0, **more):
    return dict({"mode": 2, "colours": [0.5] * 16, "machine": machine, "format": fmt,
                 "first_frame": 3, "length": 10, "script": "pre", "image_path": path,
                 "recorder_host": "rh"}, **more)


def images_surface(fill, outline, shadow):
    return {"fill_colour": fill, "outline_colour": outline, "shadow_colour": shadow}


def old_target(**fields):
    return {"target": dict({"images_width": 320, "images_height": 240, "disk_script": "ds",
                            "image_width": 100, "image_height": 50}, **fields)}


CONVERSIONS = {
    "images-1.0.tle": ("1.0", {
        "attributes": [{"point_size": 12.0, "font": "f", "surface": images_surface(
            image("/a/b/001foo.sgi"), image("foo.sgi", fmt=1),
            image("/v/12a.sgi", machine=1, fmt=3, script="vf"))}],
        "background": {"colour": image("/bg/123", fmt=4)}}),
    "image-1.5.tle": ("1.5", {
        "attributes": [{"point_size": 12.0, "font": "f", "surface": images_surface(
            image("/a/b/001foo.sgi", machine=1, fmt=4, pattern="p%0.3d.sgi", extent=2,
                  recorder_kind=3),
            {"mode": 0}, {"mode": 0})}]}),
    "formats-1.3.tle": ("1.3", {
        "attributes": [{"point_size": 12.0, "font": "f", "surface": images_surface(
            *[image("/f/%d.img" % code, fmt=code) for code in codes])}
            for codes in ((3, 4, 5), (6, 7, 8), (1, 2, 9))]}),
    "disk-1.02.tle": ("1.02", old_target(kind=1, images_path="/a/b/frame", images_format=0,
                                         image_format=7)),
    "single-1.02.tle": ("1.02", old_target(kind=3, image_path="/x/y/still", image_format=4,
                                           images_format=2)),
    "tdi-1.3.tle": ("1.3", old_target(kind=1, images_path="frame", images_format=3)),
    "framer-1.3.tle": ("1.3", old_target(kind=4, framer_width=768, framer_height=576)),
    "keys-1.02.tle": ("1.02", {
        "blocks": [{"object": {"attribute": -1}, "block": {},
                    "motion_keys": [{"time": 9, "position": [1.0, 2.0, 3.0],
                                     "forward": [3.0, 4.0, 7.0], "up": [1.0, 1.0, 9.0],
                                     "scale": [2.0, 3.0, 4.0], "origin": [0.5, 0.25, 0.0]}]}],
        "timeline": {"animation": {"current": 0, "cell": 0},
                     "keys": [{"index": 1, "cell": 4, "duration": 1,
                               "orientation": [1.0, 0.0, 0.0, 0.0, 0.0, 1.0]}]},
        "moves": {"blocks": [{"pivot": [0.5] * 6, "position": [1.0, 2.0, 3.0],
                              "orientation": [0.0, 0.0, 1.0, 0.5, -0.75, 0.0],
                              "scale": [2.0] * 3, "after_scale": [0.25] * 3}],
                  "camera_buffer": None}}),
}


def main(argv):
    if len(argv) != 1:
        print("usage: tle_fixtures.py DIR")
        return 2
    folder = argv[0]
    files = {"title-%s.tle" % v: (v, title(v)) for v in tle.VERSIONS}
    # A camera without a window is refused: each conversion file has one.
    files.update({name: (version, dict({"camera": {"camera": camera(1.0)}}, **description))
                  for name, (version, description) in CONVERSIONS.items()})
    for name, (version, description) in files.items():
        try:
            data = tle.encode(description, version)
            tle.decode(data)  # the codec must read back what it wrote
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        except (tle.TleFormatError, OSError) as err:
            print("%s: %s" % (name, err))  # the test shows what it printed
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
