#!/usr/bin/env python3
"""An outside codec of title database files (.tle), built from their byte
layouts alone, to check the program's own writer and reader.

    decode(data, strict=False, clear=False) -> title description
    encode(title, version="2.3", clear=False) -> bytes

A title description is plain dicts and lists (see encode). The decoder
raises TleFormatError naming the section on anything that breaks the
layout; with strict=True it also lists non-zero bytes in places that carry
no meaning in result["notes"]. Command line:

    tle_format.py FILE [--strict] [--clear]
"""
import math
import struct
import sys

VERSIONS = ["1.0", "1.02", "1.3", "1.5", "2.0.1", "2.3"]
HEADER_SIZE = 256


def version_line(version):
    return "ORVANE DATABASE VERSION %s\n" % version


class TleFormatError(Exception):
    pass


_ALIGN = {"d": 8, "i": 4, "f": 4, "h": 2, "s": 1}


class Record:
    """A fixed record: fields (name, struct format) in file order. A field
    named None carries no meaning; a format may be another Record.
    `allowed` maps a field to the values it may hold, `defaults` gives the
    writer's value of a field left out where it is not zero."""

    def __init__(self, name, size, fields, allowed=None, defaults=None):
        self.name, self.size, self.fields = name, size, []
        self.allowed, self.defaults = allowed or {}, defaults or {}
        offset, align = 0, 1
        for field, fmt in fields:
            if isinstance(fmt, Record):
                width, falign = fmt.size, fmt.align
            else:
                code = fmt[-1]
                count = int(fmt[:-1] or 1)
                falign = 1 if field is None else _ALIGN[code]
                width = count * struct.calcsize(">" + code)
            if offset % falign:
                raise AssertionError("%s.%s misaligned at %d" % (name, field, offset))
            self.fields.append((field, fmt, offset))
            offset += width
            align = max(align, falign)
        self.align = align
        if offset != size or size % align:
            raise AssertionError("%s is %d bytes, expected %d" % (name, offset, size))


def _zeros(fmt):
    count = int(fmt[:-1] or 1)
    return 0.0 if count == 1 else [0.0] * count


# Records shared by every version ------------------------------------------

OBJECT3D = Record("3D object record", 232, [
    ("position", "3d"), ("scale", "3d"), ("forward", "3d"), ("up", "3d"),
    ("matrix", "16d"), ("attribute", "i"), (None, "4s")],
    defaults={"attribute": -1})

REFLECTANCE = Record("reflectance record", 72, [("values", "9d")])

COLOUR = Record("surface colour record", 2376, [
    ("mode", "i"), (None, "4s"), ("colours", "16d"),
    ("machine", "i"), ("format", "i"), (None, "4s"),
    ("first_frame", "i"), ("length", "i"), ("script", "128s"),
    ("image_path", "1024s"), ("pattern", "1024s"), ("recorder_host", "32s"),
    ("recorder_kind", "i"), ("extent", "i"), (None, "4s")],
    allowed={"mode": range(0, 4), "machine": range(0, 2), "extent": range(0, 3)})

OLD_COLOUR = Record("old surface colour record", 576, [
    ("mode", "i"), (None, "4s"), ("colours", "16d"),
    ("machine", "i"), ("format", "i"), (None, "4s"),
    ("first_frame", "i"), ("length", "i"), ("script", "128s"),
    ("image_path", "256s"), ("recorder_host", "32s"), (None, "4s")],
    allowed={"mode": range(0, 4), "machine": range(0, 2)})


def _surface(name, size, colour, bevel_angles, soft_shadow, key_alphas):
    fields = [("word_1", "h"), ("word_2", "h"), (None, "4s"),
              ("fill_colour", colour), ("fill_reflectance", REFLECTANCE),
              ("fill_transparency", "d"), ("fill_float_1", "d"), ("fill_float_2", "d")]
    if key_alphas:
        fields += [("fill_key_alpha", "h"), (None, "6s")]
    fields += [("outline_colour", colour), ("outline_reflectance", REFLECTANCE),
               ("outline_transparency", "d"), ("outline_float_1", "d"),
               ("outline_float_2", "d"), ("outline_thickness", "d"),
               ("bevel_switch", "h"), (None, "6s")]
    if bevel_angles:
        fields += [("bevel_angle_1", "d"), ("bevel_angle_2", "d")]
    if key_alphas:
        fields += [("outline_key_alpha", "h"), (None, "6s")]
    fields += [("shadow_colour", colour), ("shadow_reflectance", REFLECTANCE),
               ("shadow_transparency", "d"), ("shadow_float_1", "d"),
               ("shadow_float_2", "d"), ("shadow_offset", "3d")]
    if key_alphas:
        fields += [("soft_shadow", "h"), ("shadow_key_alpha", "h"), (None, "4s")]
    elif soft_shadow:
        fields += [("soft_shadow", "h"), (None, "6s")]
    return Record(name, size, fields)


SURFACE = _surface("surface record", 7504, COLOUR, True, True, True)
SURFACE_15 = _surface("1.5 surface record", 7488, COLOUR, True, True, False)
SURFACE_13 = _surface("1.3 surface record", 2080, OLD_COLOUR, True, False, False)
SURFACE_10 = _surface("1.0 surface record", 2064, OLD_COLOUR, False, False, False)


def _attribute(size, surface):
    return Record("attribute record", size, [
        ("point_size", "d"), ("font", "256s"), ("surface", surface)])


BLOCK = Record("block record", 336, [
    (None, "256s"), ("justification", "i"), (None, "4s"),
    ("left_margin", "d"), ("right_margin", "d"), ("origin", "3d"),
    ("line_count", "i"), ("motion_key_count", "i"),
    ("path_on", "i"), ("path_orientation", "i"), ("path_open", "i"),
    ("style_key_count", "i"), ("surface_mode", "i"), (None, "4s")],
    allowed={"justification": range(0, 3), "path_open": range(0, 2),
             "surface_mode": range(-1, 3)})

OLD_BLOCK = Record("old block record", 312, [
    (None, "256s"), ("justification", "i"), (None, "4s"),
    ("left_margin", "d"), ("right_margin", "d"), ("origin", "3d"),
    ("line_count", "i"), ("motion_key_count", "i")],
    allowed={"justification": range(0, 3)})

LINE = Record("line record", 16, [
    ("left_offset", "d"), ("letter_count", "i"), (None, "4s")])

# The rectangles are split so that their meaningless doubles 3 and 6 of an
# absent rectangle can be told apart.
LETTER = Record("letter record", 168, [
    ("code", "i"), ("external", "i"),
    ("fill_rect", "6d"), ("outline_rect", "6d"), ("shadow_rect", "6d"),
    ("advance_scale", "d"), ("next_offset", "d")],
    allowed={"code": range(0, 256)}, defaults={"external": -1})
RECTS = ("fill_rect", "outline_rect", "shadow_rect")
ABSENT_RECT = [0.0, 0.0, 0.0, 1.0, 1.0, 0.0]

MOTION_KEY = Record("motion key record", 352, [
    ("link_word", "i"), ("time", "i"), ("time_word", "i"), (None, "4s"),
    ("ease_out", "d"), ("ease_in", "d"), ("speed", "f"), ("auto_speed", "i"),
    ("position", "3d"), ("forward", "3d"), ("up", "3d"), ("angle", "d"),
    ("scale", "3d"), ("origin", "3d"),
    ("path_point", "3d"), ("path_forward", "3d"), ("path_up", "3d"),
    ("path_angle", "d"), ("path_scale", "3d"), ("path_origin", "3d"),
    ("in_tangent", "3d"), ("out_tangent", "3d"),
    ("auto_tangent_1", "i"), ("auto_tangent_2", "i")])

OLD_MOTION_KEY = Record("old motion key record", 152, [
    ("link_word", "i"), ("time", "i"), ("time_word", "i"), (None, "4s"),
    ("ease_out", "d"), ("ease_in", "d"), ("position", "3d"), ("forward", "3d"),
    ("up", "3d"), ("scale", "3d"), ("origin", "3d")])


def _style_key(name, size, surface):
    return Record(name, size, [
        ("fill_alone", "i"), ("outline_alone", "i"), ("shadow_alone", "i"),
        (None, "4s"), ("surface", surface), ("time", "i"), (None, "4s")])


STYLE_KEY = _style_key("style key record", 7528, SURFACE)
STYLE_KEY_15 = _style_key("1.5 style key record", 7512, SURFACE_15)

ANIMATION = Record("animation record", 24, [
    ("current", "i"), ("cell", "i"), ("key_count", "i"),
    ("info_1", "i"), ("info_2", "i"), ("info_3", "i")])

_MASTER_HEAD = [("index", "i"), ("cell", "i"), ("duration", "i"), (None, "4s"),
                ("position", "3d"), ("second_vector", "3d"), ("window", "6d"),
                ("second_window", "6d"), ("orientation", "6d")]
MASTER_KEY = Record("master key record", 216,
                    _MASTER_HEAD + [("speed", "f"), ("auto_speed", "i")])
OLD_MASTER_KEY = Record("old master key record", 208, _MASTER_HEAD)

CAMERA = Record("camera record", 576, [
    ("focal_length", "d"), ("window", "6d"), ("type", "i"), (None, "4s"),
    ("screen_to_view", "16d"), ("view_to_screen", "16d"),
    ("world_to_view", "16d"), ("view_to_world", "16d")],
    allowed={"type": range(-32768, 32768)})

CAMERA_KEY = Record("camera key record", 232, [
    ("word_1", "i"), ("frame", "i"), ("word_3", "i"), (None, "4s"),
    ("position_ease_in", "d"), ("position_ease_out", "d"), ("position", "3d"),
    (None, "104s"), ("window_ease_in", "d"), ("window_ease_out", "d"),
    ("window_floats", "3d"), ("window_width", "d"), ("window_height", "d"),
    ("window_after", "d"), ("speed", "f"), ("auto_speed", "i")])

_TARGET_HEAD = [("kind", "i"), ("field_rendering", "h"), ("matte_file", "h"),
                ("make_reel", "h"), ("full_size", "h")]
_TARGET_BODY = [
    ("reel_name", "1024s"), ("window_width", "i"), ("window_height", "i"),
    ("window_origin_1", "i"), ("window_origin_2", "i"), ("window_script", "128s"),
    ("disk_width", "i"), ("disk_height", "i"), ("same_as_input", "i"),
    ("start_number", "i"), ("output_directory", "1024s"), ("file_pattern", "256s"),
    ("disk_script", "1024s"), ("resolution_preset", "i"), ("print_units", "i"),
    ("print_width", "f"), ("print_height", "f"), ("print_resolution", "f"),
    ("print_resolution_int", "i"), (None, "8s"), ("naming_follows_format", "i"),
    ("padding_code", "i"), ("naming_start", "i"), ("file_prefix", "256s"),
    ("file_suffix", "256s"), ("file_format", "i"), ("recorder_offset", "i"),
    ("recorder_host", "128s"), ("recorder_model", "i"), ("framer_value", "i"),
    ("framer_script", "128s"), ("framer_width", "i"), ("framer_height", "i")]
_TARGET_ALLOWED = {"kind": (0, 1, 2, 4), "recorder_model": range(0, 4),
                   "padding_code": range(0, 6)}
TARGET = Record("target record", 4352, _TARGET_HEAD + [
    (None, "4s"), ("feedback", "d")] + _TARGET_BODY + [(None, "4s")],
    allowed=_TARGET_ALLOWED)
TARGET_15 = Record("1.5 target record", 4336, _TARGET_HEAD + _TARGET_BODY,
                   allowed=_TARGET_ALLOWED)

OLD_TARGET = Record("old target record", 960, [
    ("kind", "i"), ("field_rendering", "h"), ("matte_file", "h"),
    ("window_width", "i"), ("window_height", "i"),
    ("window_origin_1", "i"), ("window_origin_2", "i"), ("window_script", "128s"),
    ("images_path", "128s"), ("disk_script", "128s"),
    ("images_width", "i"), ("images_height", "i"), ("images_format", "i"),
    ("recorder_offset", "i"), ("recorder_host", "128s"),
    ("image_path", "256s"), ("image_width", "i"), ("image_height", "i"),
    ("image_format", "i"), ("framer_value", "i"), ("framer_script", "128s"),
    ("framer_width", "i"), ("framer_height", "i")],
    allowed={"kind": range(0, 5)})

MOVES_BLOCK = Record("moves block record", 184, [
    ("present", "h"), (None, "6s"), ("pivot", "6d"), ("position", "3d"),
    ("orientation", "6d"), ("angle", "d"), ("scale", "3d"), ("after_scale", "3d")])

OLD_MOVES_BLOCK = Record("old moves block record", 176, [
    ("present", "h"), (None, "6s"), ("pivot", "6d"), ("position", "3d"),
    ("orientation", "6d"), ("scale", "3d"), ("after_scale", "3d")])

LIGHT_KEY = Record("light key record", 40, [
    ("colour", "3d"), ("angle", "d"), ("cell", "i"), (None, "4s")])

SHADOW_KEY = Record("shadow key record", 24, [
    ("size", "d"), ("intensity", "d"), ("cell", "i"), (None, "4s")])

MESH = Record("mesh record", 320, [("points", "32d"), ("weights", "8d")])

WARP_KEY = Record("warp key record", 328, [
    ("points", "32d"), ("weights", "8d"), ("cell", "i"), (None, "4s")])

ROLL_FLAGS = ["roll_on", "crawl_on", "roll_up", "crawl_right", "roll_starts_off",
              "roll_ends_off", "crawl_starts_off", "crawl_ends_off"]

PATH_OPERATIONS = range(-6, 0)

# Counts and copies the writer works out itself; the decoder checks and drops them.
DERIVED = {"line_count", "motion_key_count", "style_key_count", "letter_count",
           "key_count", "print_resolution_int"}

# What each version holds ---------------------------------------------------

_OLD = dict(attribute=_attribute(2328, SURFACE_10), block=OLD_BLOCK,
            motion_key=OLD_MOTION_KEY, style_key=None, master_key=OLD_MASTER_KEY,
            background=OLD_COLOUR, background_keys=False, camera_keys=False,
            target=None, moves_block=OLD_MOVES_BLOCK, old_lights=True)
_CURRENT = dict(attribute=_attribute(7768, SURFACE), block=BLOCK, motion_key=MOTION_KEY,
                style_key=STYLE_KEY, master_key=MASTER_KEY, background=COLOUR,
                background_keys=True, camera_keys=True, target=TARGET,
                moves_block=MOVES_BLOCK, old_lights=False)
LAYOUTS = {
    "1.0": dict(_OLD),
    "1.02": dict(_OLD, target=OLD_TARGET),
    "1.3": dict(_OLD, attribute=_attribute(2344, SURFACE_13), target=OLD_TARGET),
    "1.5": dict(_CURRENT, attribute=_attribute(7752, SURFACE_15), style_key=STYLE_KEY_15,
                background_keys=False, target=TARGET_15),
    "2.0.1": dict(_CURRENT),
    "2.3": dict(_CURRENT),
}
_EARLY = ["attributes", "text blocks", "time line", "background", "camera"]
_MIDDLE = ["target", "page mode", "moves-mode positions", "lights", "roll and crawl"]
_LATE = ["motion paths", "snap settings", "external characters"]
SECTIONS = {
    "1.0": _EARLY + ["output resolution"],
    "1.02": _EARLY + _MIDDLE,
    "1.3": _EARLY + _MIDDLE,
    "1.5": _EARLY + _MIDDLE + _LATE,
    "2.0.1": _EARLY + _MIDDLE + _LATE,
    "2.3": _EARLY + _MIDDLE + _LATE + ["warp mesh"],
}

# Decoder -------------------------------------------------------------------


class _Reader:
    def __init__(self, data, strict):
        self.data, self.pos, self.strict = data, 0, strict
        self.section, self.notes = "header", []

    def fail(self, why):
        raise TleFormatError("%s: %s" % (self.section, why))

    def take(self, size, what):
        if self.pos + size > len(self.data):
            self.fail("file ends inside %s at offset %d (%d bytes needed, %d left)"
                      % (what, self.pos, size, len(self.data) - self.pos))
        chunk = self.data[self.pos:self.pos + size]
        self.pos += size
        return chunk

    def value(self, fmt, what):
        chunk = self.take(struct.calcsize(">" + fmt), what)
        values = struct.unpack(">" + fmt, chunk)
        return values[0] if len(values) == 1 else list(values)

    def count(self, what, least):
        start = self.pos
        n = self.value("i", what)
        left = len(self.data) - self.pos
        if n < 0 or n * least > left:
            self.fail("%s %d at offset %d does not fit the %d bytes left"
                      % (what, n, start, left))
        return n

    def unset(self, chunk, where):
        if self.strict and any(chunk):
            self.notes.append("%s: non-zero bytes that carry no meaning in %s"
                              % (self.section, where))

    def record(self, rec, what):
        chunk = self.take(rec.size, what)
        return self._unpack(rec, chunk, self.pos - rec.size, what)

    def _unpack(self, rec, chunk, base, what):
        out = {}
        for field, fmt, offset in rec.fields:
            where = "%s (%s at offset %d)" % (what, rec.name, base + offset)
            if isinstance(fmt, Record):
                out[field] = self._unpack(fmt, chunk[offset:offset + fmt.size],
                                          base + offset, what + " " + field)
                continue
            width = struct.calcsize(">" + fmt)
            raw = chunk[offset:offset + width]
            if field is None:
                self.unset(raw, where)
                continue
            if fmt.endswith("s"):
                end = raw.find(b"\0")
                if end < 0:
                    self.fail("%s: text field %s has no terminating NUL" % (where, field))
                self.unset(raw[end + 1:], where + " after the text of " + field)
                out[field] = raw[:end].decode("latin-1")
                continue
            values = struct.unpack(">" + fmt, raw)
            value = values[0] if len(values) == 1 else list(values)
            allowed = rec.allowed.get(field)
            if allowed is not None and value not in allowed:
                self.fail("%s: %s %r is out of range" % (where, field, value))
            out[field] = value
        return out


def _drop_derived(rec):
    for name in DERIVED:
        rec.pop(name, None)
    return rec


def decode(data, strict=False, clear=False):
    """Checks and decodes a whole title file. clear=True expects the clear
    database: a 2.3 file that ends after the external characters, whose
    background block has surface mode 0 and no keys."""
    r = _Reader(bytes(data), strict)
    header = r.take(HEADER_SIZE, "the 256-byte header")
    end = header.find(b"\0")
    if end < 0:
        r.fail("no NUL-terminated version line")
    line = header[:end].decode("latin-1")
    matches = [v for v in VERSIONS if version_line(v) == line]
    if not matches:
        r.fail("unknown version line %r" % line)
    version = matches[0]
    r.unset(header[end + 1:], "the header after the version line")
    if clear and version != "2.3":
        r.fail("the clear database must be version 2.3, not %s" % version)
    layout = LAYOUTS[version]
    sections = SECTIONS[version][:-1] if clear else SECTIONS[version]
    title = {"version": version}
    spans = [("header", 0, HEADER_SIZE)]
    ctx = {"attributes": 0, "blocks": 0, "letters": []}
    for section in sections:
        r.section = section
        start = r.pos
        _DECODERS[section](r, layout, title, ctx, clear)
        spans.append((section, start, r.pos))
    r.section = "end of file"
    if r.pos != len(r.data):
        r.fail("%d bytes after the last section (%s)" % (len(r.data) - r.pos, sections[-1]))
    title["sections"] = spans
    title["notes"] = r.notes
    return title


def _object(r, what, ctx):
    obj = r.record(OBJECT3D, what)
    if not -1 <= obj["attribute"] < ctx["attributes"]:
        r.fail("%s: attribute tag %d outside -1 .. %d"
               % (what, obj["attribute"], ctx["attributes"] - 1))
    return obj


def _dec_attributes(r, layout, title, ctx, clear):
    rec = layout["attribute"]
    n = r.count("attribute count", rec.size)
    ctx["attributes"] = n
    title["attributes"] = [r.record(rec, "attribute %d" % i) for i in range(n)]


def _dec_blocks(r, layout, title, ctx, clear):
    brec, mrec, srec = layout["block"], layout["motion_key"], layout["style_key"]
    n = r.count("block count", OBJECT3D.size + brec.size)
    ctx["blocks"] = n
    blocks = []
    for b in range(n):
        what = "block %d" % b
        block = {"object": _object(r, what, ctx), "block": r.record(brec, what)}
        lines = []
        for li in range(block["block"]["line_count"]):
            lwhat = "%s line %d" % (what, li)
            line = {"object": _object(r, lwhat, ctx), "line": r.record(LINE, lwhat)}
            letters = []
            for k in range(line["line"]["letter_count"]):
                kwhat = "%s letter %d" % (lwhat, k)
                letter = {"object": _object(r, kwhat, ctx), "letter": r.record(LETTER, kwhat)}
                _absent_rects(r, letter["letter"], kwhat)
                ctx["letters"].append((kwhat, letter["letter"]["external"]))
                letters.append(letter)
            _drop_derived(line["line"])
            line["letters"] = letters
            lines.append(line)
        block["lines"] = lines
        block["motion_keys"] = [r.record(mrec, "%s motion key %d" % (what, k))
                                for k in range(block["block"]["motion_key_count"])]
        if srec is not None:
            block["style_keys"] = [r.record(srec, "%s style key %d" % (what, k))
                                   for k in range(block["block"]["style_key_count"])]
        _drop_derived(block["block"])
        blocks.append(block)
    title["blocks"] = blocks


def _absent_rects(r, letter, what):
    for name in RECTS:
        rect = letter[name]
        if [rect[0], rect[1], rect[3], rect[4]] == [0.0, 0.0, 1.0, 1.0]:
            if rect[2] or rect[5]:
                r.unset(b"\1", "%s %s (absent rectangle)" % (what, name))
            letter[name] = None


def _dec_timeline(r, layout, title, ctx, clear):
    anim = r.record(ANIMATION, "animation record")
    n = anim["key_count"]
    rec = layout["master_key"]
    left = len(r.data) - r.pos
    if n < 0 or n * rec.size > left:
        r.fail("master key count %d does not fit the %d bytes left" % (n, left))
    if not -1 <= anim["current"] <= n:
        r.fail("current master keyframe %d outside -1 .. %d" % (anim["current"], n))
    keys = [r.record(rec, "master key %d" % k) for k in range(n)]
    for k, key in enumerate(keys):
        if not 1 <= key["index"] <= n:
            r.fail("master key %d: index %d outside 1 .. %d" % (k, key["index"], n))
    if keys and keys[-1]["duration"] != 1:
        r.notes.append("time line: last master key duration %d, not 1" % keys[-1]["duration"])
    title["timeline"] = {"animation": _drop_derived(anim), "keys": keys}


def _dec_background(r, layout, title, ctx, clear):
    bg = {"colour": r.record(layout["background"], "background colour")}
    if layout["background_keys"]:
        bg["surface_mode"] = r.value("i", "background surface mode")
        if not -1 <= bg["surface_mode"] <= 2:
            r.fail("background surface mode %d outside -1 .. 2" % bg["surface_mode"])
        n = r.count("background style key count", layout["style_key"].size)
        if clear and (bg["surface_mode"] or n):
            r.fail("clear database: surface mode %d and key count %d, both must be 0"
                   % (bg["surface_mode"], n))
        bg["keys"] = [r.record(layout["style_key"], "background style key %d" % k)
                      for k in range(n)]
    title["background"] = bg


def _dec_camera(r, layout, title, ctx, clear):
    cam = {"object": _object(r, "camera", ctx), "camera": r.record(CAMERA, "camera")}
    if layout["camera_keys"]:
        n = r.count("camera key count", CAMERA_KEY.size)
        cam["keys"] = [r.record(CAMERA_KEY, "camera key %d" % k) for k in range(n)]
    title["camera"] = cam


def _dec_resolution(r, layout, title, ctx, clear):
    w, h = r.value("2i", "output resolution")
    title["resolution"] = {"width": w, "height": h}


def _dec_target(r, layout, title, ctx, clear):
    target = r.record(layout["target"], "target")
    if "print_resolution" in target:
        if math.trunc(target["print_resolution"]) != target["print_resolution_int"]:
            r.fail("integer print resolution %d is not %r truncated"
                   % (target["print_resolution_int"], target["print_resolution"]))
    title["target"] = _drop_derived(target)


def _dec_page_mode(r, layout, title, ctx, clear):
    flag, fade = r.value("2i", "page mode")
    if (flag, fade) != (0, 15):
        r.notes.append("page mode: flag %d and fade time %d, not 0 and 15" % (flag, fade))
    title["page_mode"] = {"flag": flag, "fade_time": fade}


def _dec_moves(r, layout, title, ctx, clear):
    present = r.value("i", "moves present word")
    if present not in (0, 1):
        r.fail("present word %d is neither 0 nor 1" % present)
    if not present:
        title["moves"] = None
        return
    rec = layout["moves_block"]
    blocks = []
    for b in range(ctx["blocks"]):
        what = "moves block %d" % b
        chunk = r.take(rec.size, what)
        flag = struct.unpack(">h", chunk[:2])[0]
        if flag == 0:
            r.unset(chunk[2:], what + " without agent")
            blocks.append(None)
        elif flag == 255:
            moves = r._unpack(rec, chunk, r.pos - rec.size, what)
            del moves["present"]
            blocks.append(moves)
        else:
            r.fail("%s: agent word %d is neither 255 nor 0" % (what, flag))
    moves = {"blocks": blocks, "camera_buffer": None}
    if r.value("i", "camera buffer flag"):
        moves["camera_buffer"] = {"position": r.value("3d", "camera buffer position"),
                                  "camera": r.record(CAMERA, "camera buffer")}
    title["moves"] = moves


def _dec_lights(r, layout, title, ctx, clear):
    if layout["old_lights"]:
        colours = [r.value("3d", "light colour %d" % i) for i in range(5)]
        lights = [{"colour": colours[i]} for i in (2, 3, 0, 1)]
        title["lights"] = {"lights": lights, "ambient": {"colour": colours[4]}}
        return
    lights = []
    for i in range(4):
        lights.append({"colour": r.value("3d", "light %d colour" % (i + 1)),
                       "angle": r.value("d", "light %d angle" % (i + 1))})
    ambient = {"colour": r.value("3d", "ambient colour")}
    size, intensity = r.value("2d", "soft shadow")
    shadow = {"size": size, "intensity": intensity}
    for i, light in enumerate(lights):
        n = r.count("light %d key count" % (i + 1), LIGHT_KEY.size)
        light["keys"] = [r.record(LIGHT_KEY, "light %d key %d" % (i + 1, k)) for k in range(n)]
    n = r.count("ambient key count", LIGHT_KEY.size)
    ambient["keys"] = [r.record(LIGHT_KEY, "ambient key %d" % k) for k in range(n)]
    n = r.count("shadow key count", SHADOW_KEY.size)
    shadow["keys"] = [r.record(SHADOW_KEY, "shadow key %d" % k) for k in range(n)]
    title["lights"] = {"lights": lights, "ambient": ambient, "shadow": shadow}


def _dec_roll_crawl(r, layout, title, ctx, clear):
    marker = r.value("i", "marker")
    if marker == 0:
        r.notes.append("roll and crawl: marker 0, the settings are absent")
        title["roll_crawl"] = None
        return
    if marker != 1:
        r.fail("marker %d is neither 1 nor 0" % marker)
    roll = dict(zip(ROLL_FLAGS, r.value("8h", "roll and crawl switches")))
    for name, value in roll.items():
        if value not in (0, 255):
            r.fail("%s %d is neither 255 nor 0" % (name, value))
    roll["roll_duration"], roll["crawl_duration"] = r.value("2f", "durations")
    title["roll_crawl"] = roll


def _dec_motion_paths(r, layout, title, ctx, clear):
    title["motion_paths"] = r.value("i", "motion path switch")


def _dec_snap(r, layout, title, ctx, clear):
    names = ["grid_snap", "grid_draw", "rotation_snap", "grid_size", "rotation_step"]
    title["snap"] = dict(zip(names, r.value("3hfi", "snap settings")))


def _dec_external(r, layout, title, ctx, clear):
    ext = {"count": r.count("character count", 0), "fonts": [], "characters": []}
    title["external_characters"] = ext
    n = ext["count"]
    if n:
        f = r.count("font count", 256)
        if f:
            if 8 * n + 6 * n > len(r.data) - r.pos:
                r.fail("character count %d does not fit the file" % n)
            fonts = []
            for i in range(f):
                raw = r.take(256, "font name %d" % i)
                end = raw.find(b"\0")
                if end < 0:
                    r.fail("font name %d has no terminating NUL" % i)
                r.unset(raw[end + 1:], "font name %d after the text" % i)
                fonts.append(raw[:end].decode("latin-1"))
            ext["fonts"] = fonts
            ids = [r.value("i", "character identifier %d" % i) for i in range(n)]
            indices = [r.value("i", "font index %d" % i) for i in range(n)]
            for i, index in enumerate(indices):
                if not 0 <= index < f:
                    r.fail("character %d: font index %d outside 0 .. %d" % (i, index, f - 1))
            for i in range(n):
                what = "character %d" % i
                p = r.value("h", what + " point count")
                if p < 0:
                    r.fail("%s: point count %d" % (what, p))
                flat = r.value("%dh" % (2 * p), what + " points") if p else []
                q = r.value("h", what + " path operation count")
                if q < 0:
                    r.fail("%s: path operation count %d" % (what, q))
                ops = r.value("%dh" % q, what + " path operations") if q else []
                ops = [ops] if q == 1 else ops
                for op in ops:
                    if op not in PATH_OPERATIONS:
                        r.fail("%s: path operation %d outside -6 .. -1" % (what, op))
                advance, metric = r.value("2h", what + " metrics")
                ext["characters"].append({
                    "id": ids[i], "font": indices[i],
                    "points": [list(flat[j:j + 2]) for j in range(0, len(flat), 2)],
                    "operations": ops, "advance": advance, "metric": metric})
    # Older versions have no such section and their readers ignore the index.
    for what, index in ctx["letters"]:
        if not -1 <= index < n:
            r.fail("%s: external character %d outside -1 .. %d" % (what, index, n - 1))


def _dec_warp(r, layout, title, ctx, clear):
    warp = {"on": r.value("i", "warp switch"), "mesh": r.record(MESH, "warp mesh")}
    n = r.count("warp key count", WARP_KEY.size)
    warp["keys"] = [r.record(WARP_KEY, "warp key %d" % k) for k in range(n)]
    title["warp"] = warp


_DECODERS = {
    "attributes": _dec_attributes, "text blocks": _dec_blocks, "time line": _dec_timeline,
    "background": _dec_background, "camera": _dec_camera,
    "output resolution": _dec_resolution, "target": _dec_target,
    "page mode": _dec_page_mode, "moves-mode positions": _dec_moves,
    "lights": _dec_lights, "roll and crawl": _dec_roll_crawl,
    "motion paths": _dec_motion_paths, "snap settings": _dec_snap,
    "external characters": _dec_external, "warp mesh": _dec_warp,
}

# Writer --------------------------------------------------------------------


def pack(rec, values, what=None):
    """Packs one record from a dict; missing fields are zero, text empty."""
    what = what or rec.name
    values = values or {}
    out = bytearray(rec.size)
    for field, fmt, offset in rec.fields:
        if field is None:
            continue
        if isinstance(fmt, Record):
            out[offset:offset + fmt.size] = pack(fmt, values.get(field), what + " " + field)
            continue
        value = values.get(field, rec.defaults.get(field))
        if fmt.endswith("s"):
            raw = (value or "").encode("latin-1")
            if len(raw) >= int(fmt[:-1]):
                raise TleFormatError("%s: %s is longer than its %s bytes" % (what, field, fmt[:-1]))
            out[offset:offset + len(raw)] = raw
            continue
        if value is None:
            value = _zeros(fmt)
        if fmt[-1] in "ih" and value == 0.0:
            value = 0
        args = value if isinstance(value, (list, tuple)) else [value]
        try:
            struct.pack_into(">" + fmt, out, offset, *args)
        except struct.error as err:
            raise TleFormatError("%s: %s: %s" % (what, field, err))
    return bytes(out)


def _letter_record(letter):
    letter = dict(letter or {})
    for name in RECTS:
        if letter.get(name) is None:
            letter[name] = ABSENT_RECT
    return letter


def _f32(value):
    return struct.unpack(">f", struct.pack(">f", value))[0]


def encode(title, version="2.3", clear=False):
    """Builds a title file of the version from a description:

    attributes: [{point_size, font, surface: {word_1, fill_colour: {mode,
        colours, ...}, fill_reflectance: {values}, ...}}]
    blocks: [{object: {position, ..., attribute}, block: {justification, ...},
        lines: [{object, line: {left_offset}, letters: [{object, letter:
        {code, external, fill_rect (None: absent), ...}}]}],
        motion_keys: [{...}], style_keys: [{fill_alone, ..., surface, time}]}]
    timeline: {animation: {current, cell, info_1..3}, keys: [{index, ...}]}
    background: {colour: {...}, surface_mode, keys: [style keys]}
    camera: {object, camera: {focal_length, ...}, keys: [{frame, ...}]}
    resolution: {width, height}                        (1.0 only)
    target: {kind, ...}                 (old target fields for 1.02 and 1.3)
    page_mode: {flag, fade_time}       (0 and 15 when missing)
    moves: None | {blocks: [None | {pivot, ...}], camera_buffer: None |
        {position, camera}}
    lights: {lights: [{colour, angle, keys: [{colour, angle, cell}]} x4],
        ambient: {colour, keys}, shadow: {size, intensity, keys}}
    roll_crawl: {roll_on, ..., roll_duration, crawl_duration}
    motion_paths: int
    snap: {grid_snap, grid_draw, rotation_snap, grid_size, rotation_step}
    external_characters: {fonts: [names], characters: [{id, font, points:
        [[x, y]], operations, advance, metric}]}
    warp: {on, mesh: {points, weights}, keys: [{points, weights, cell}]}

    Every part may be left out; counts come from the lists. A record field
    of the description that the version lacks is ignored. clear=True writes
    the clear database: no background keys and no warp section."""
    if version not in VERSIONS:
        raise TleFormatError("header: unknown version %r" % version)
    if clear and version != "2.3":
        raise TleFormatError("header: the clear database is version 2.3")
    layout = LAYOUTS[version]
    header = bytearray(HEADER_SIZE)
    line = version_line(version).encode("latin-1")
    header[:len(line)] = line
    out = [bytes(header)]
    sections = SECTIONS[version][:-1] if clear else SECTIONS[version]
    for section in sections:
        _ENCODERS[section](out, layout, title, clear)
    return b"".join(out)


def _i32(*values):
    return struct.pack(">%di" % len(values), *values)


def _enc_attributes(out, layout, title, clear):
    attributes = title.get("attributes") or []
    out.append(_i32(len(attributes)))
    out += [pack(layout["attribute"], a, "attribute %d" % i) for i, a in enumerate(attributes)]


def _enc_blocks(out, layout, title, clear):
    blocks = title.get("blocks") or []
    out.append(_i32(len(blocks)))
    for block in blocks:
        lines = block.get("lines") or []
        motion = block.get("motion_keys") or []
        style = block.get("style_keys") or []
        rec = dict(block.get("block") or {}, line_count=len(lines),
                   motion_key_count=len(motion), style_key_count=len(style))
        out += [pack(OBJECT3D, block.get("object")), pack(layout["block"], rec)]
        for line in lines:
            letters = line.get("letters") or []
            out += [pack(OBJECT3D, line.get("object")),
                    pack(LINE, dict(line.get("line") or {}, letter_count=len(letters)))]
            for letter in letters:
                out += [pack(OBJECT3D, letter.get("object")),
                        pack(LETTER, _letter_record(letter.get("letter")))]
        out += [pack(layout["motion_key"], key) for key in motion]
        if layout["style_key"] is not None:
            out += [pack(layout["style_key"], key) for key in style]


def _enc_timeline(out, layout, title, clear):
    timeline = title.get("timeline") or {}
    keys = timeline.get("keys") or []
    anim = timeline.get("animation") or {"current": -1}
    out.append(pack(ANIMATION, dict(anim, key_count=len(keys))))
    out += [pack(layout["master_key"], key) for key in keys]


def _enc_background(out, layout, title, clear):
    bg = title.get("background") or {}
    out.append(pack(layout["background"], bg.get("colour")))
    if layout["background_keys"]:
        keys = [] if clear else bg.get("keys") or []
        out.append(_i32(0 if clear else bg.get("surface_mode", 0), len(keys)))
        out += [pack(layout["style_key"], key) for key in keys]


def _enc_camera(out, layout, title, clear):
    cam = title.get("camera") or {}
    out += [pack(OBJECT3D, cam.get("object")),
            pack(CAMERA, cam.get("camera"))]
    if layout["camera_keys"]:
        keys = cam.get("keys") or []
        out.append(_i32(len(keys)))
        out += [pack(CAMERA_KEY, key) for key in keys]


def _enc_resolution(out, layout, title, clear):
    res = title.get("resolution") or {}
    out.append(_i32(res.get("width", 0), res.get("height", 0)))


def _enc_target(out, layout, title, clear):
    target = dict(title.get("target") or {})
    target["print_resolution_int"] = math.trunc(_f32(target.get("print_resolution", 0.0)))
    out.append(pack(layout["target"], target))


def _enc_page_mode(out, layout, title, clear):
    page = title.get("page_mode") or {}
    out.append(_i32(page.get("flag", 0), page.get("fade_time", 15)))


def _enc_moves(out, layout, title, clear):
    moves = title.get("moves")
    if moves is None:
        out.append(_i32(0))
        return
    blocks = moves.get("blocks") or []
    count = len(title.get("blocks") or [])
    if len(blocks) != count:
        raise TleFormatError("moves-mode positions: %d records for %d blocks"
                             % (len(blocks), count))
    out.append(_i32(1))
    for agent in blocks:
        present = {"present": 0} if agent is None else dict(agent, present=255)
        out.append(pack(layout["moves_block"], present))
    buffer = moves.get("camera_buffer")
    if buffer is None:
        out.append(_i32(0))
    else:
        out += [_i32(1), struct.pack(">3d", *buffer.get("position", [0.0] * 3)),
                pack(CAMERA, buffer.get("camera"))]


def _enc_lights(out, layout, title, clear):
    lights = title.get("lights") or {}
    each = (list(lights.get("lights") or []) + [{}] * 4)[:4]
    ambient = lights.get("ambient") or {}
    shadow = lights.get("shadow") or {}
    if layout["old_lights"]:
        for light in (each[2], each[3], each[0], each[1], ambient):
            out.append(struct.pack(">3d", *light.get("colour", [0.0] * 3)))
        return
    for light in each:
        out.append(struct.pack(">4d", *(light.get("colour", [0.0] * 3) + [light.get("angle", 0.0)])))
    out.append(struct.pack(">5d", *(ambient.get("colour", [0.0] * 3)
                                    + [shadow.get("size", 0.0), shadow.get("intensity", 0.0)])))
    for part in each + [ambient]:
        keys = part.get("keys") or []
        out.append(_i32(len(keys)))
        out += [pack(LIGHT_KEY, key) for key in keys]
    keys = shadow.get("keys") or []
    out.append(_i32(len(keys)))
    out += [pack(SHADOW_KEY, key) for key in keys]


def _enc_roll_crawl(out, layout, title, clear):
    roll = title.get("roll_crawl") or {}
    out.append(_i32(1) + struct.pack(">8h2f", *([roll.get(n, 0) for n in ROLL_FLAGS]
                                                + [roll.get("roll_duration", 0.0),
                                                   roll.get("crawl_duration", 0.0)])))


def _enc_motion_paths(out, layout, title, clear):
    out.append(_i32(title.get("motion_paths", 0)))


def _enc_snap(out, layout, title, clear):
    snap = title.get("snap") or {}
    out.append(struct.pack(">3hfi", snap.get("grid_snap", 0), snap.get("grid_draw", 0),
                           snap.get("rotation_snap", 0), snap.get("grid_size", 0.0),
                           snap.get("rotation_step", 0)))


def _enc_external(out, layout, title, clear):
    ext = title.get("external_characters") or {}
    chars = ext.get("characters") or []
    fonts = ext.get("fonts") or []
    n = len(chars) or ext.get("count", 0)
    out.append(_i32(n))
    if not n:
        return
    out.append(_i32(len(fonts)))
    if not fonts:
        return
    for i, name in enumerate(fonts):
        raw = name.encode("latin-1")
        if len(raw) >= 256:
            raise TleFormatError("external characters: font name %d is too long" % i)
        out.append(raw + bytes(256 - len(raw)))
    out.append(_i32(*[c.get("id", 0) for c in chars]))
    out.append(_i32(*[c.get("font", 0) for c in chars]))
    for c in chars:
        points = c.get("points") or []
        ops = c.get("operations") or []
        flat = [v for point in points for v in point]
        out.append(struct.pack(">h%dhh%dh2h" % (len(flat), len(ops)), len(points), *flat,
                               len(ops), *ops, c.get("advance", 0), c.get("metric", 0)))


def _enc_warp(out, layout, title, clear):
    warp = title.get("warp") or {}
    keys = warp.get("keys") or []
    out += [_i32(warp.get("on", 0)), pack(MESH, warp.get("mesh")), _i32(len(keys))]
    out += [pack(WARP_KEY, key) for key in keys]


_ENCODERS = {
    "attributes": _enc_attributes, "text blocks": _enc_blocks, "time line": _enc_timeline,
    "background": _enc_background, "camera": _enc_camera,
    "output resolution": _enc_resolution, "target": _enc_target,
    "page mode": _enc_page_mode, "moves-mode positions": _enc_moves,
    "lights": _enc_lights, "roll and crawl": _enc_roll_crawl,
    "motion paths": _enc_motion_paths, "snap settings": _enc_snap,
    "external characters": _enc_external, "warp mesh": _enc_warp,
}


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if len(args) != 1:
        print("usage: tle_format.py FILE [--strict] [--clear]")
        return 2
    with open(args[0], "rb") as f:
        data = f.read()
    try:
        title = decode(data, strict="--strict" in argv, clear="--clear" in argv)
    except TleFormatError as err:
        print(err)
        return 1
    print("version %s" % title["version"])
    for name, start, end in title["sections"]:
        print("section %s %d %d" % (name, start, end))
    for note in title["notes"]:
        print("note %s" % note)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
