// Makes an outline font file (".kfnt") from a Type 1 or OpenType face:
//   orvane_font_builder <face file> <output path without suffix>
// Codes 0..255: printable ASCII at its own code, Latin-1 letters and signs at
// theirs, and the remaining glyphs of the keyboard composition table at
// 127..159. Outlines are cubic, in integer units on the 1000-unit em, outer
// loops counter-clockwise and holes clockwise.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/font.h"

namespace {

using orvane::font_point;

// Latin-1 names for 160..255, spelled as the composition table spells them.
const char* const latin1_names[96] = {
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "broken bar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters",
    "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// Composition-table glyphs outside ASCII and Latin-1, placed from code 127 on.
struct extra_glyph {
  // Stored in the font's name table and tried first when looking up the glyph.
  const char* name;
  // Used when the face does not know the name.
  unsigned unicode;
};
// The position decides the code: the first entry gets 127, and these 30 end at 156. Inserting one
// in the middle shifts the codes after it, and more than 33 would overwrite the Latin-1 slots from
// 160.
const extra_glyph extra_glyphs[] = {
    {"guilsinglright", 0x203A}, {"fraction", 0x2044},   {"florin", 0x0192},        {"quotedblleft", 0x201C},
    {"guilsinglleft", 0x2039},  {"fi", 0xFB01},         {"fl", 0xFB02},            {"endash", 0x2013},
    {"emdash", 0x2014},         {"dagger", 0x2020},     {"daggerdbl", 0x2021},     {"bullet", 0x2022},
    {"quotesinglbase", 0x201A}, {"quotedblbase", 0x201E}, {"quotedblright", 0x201D}, {"ellipsis", 0x2026},
    {"trademark", 0x2122},      {"dotlessi", 0x0131},   {"circumflex", 0x02C6},    {"tilde", 0x02DC},
    {"breve", 0x02D8},          {"dotaccent", 0x02D9},  {"perthousand", 0x2030},   {"ring", 0x02DA},
    {"hungarumlaut", 0x02DD},   {"ogonek", 0x02DB},     {"caron", 0x02C7},         {"Ydieresis", 0x0178},
    {"OE", 0x0152},             {"oe", 0x0153},
};

// A segment starts where the previous one ended. A line repeats its target in all three points,
// while a curve holds two control points and then its end.
struct segment {
  int16_t op;  // line or curve
  font_point p[3];
};

// The edge from the last point back to start is implied.
struct contour {
  font_point start;
  std::vector<segment> segments;
};

// Handed to the FreeType callbacks as their user pointer. FreeType passes them no current point,
// so last keeps it for on_conic.
struct decompose_state {
  std::vector<contour> contours;
  double scale;
  font_point last;
};

// Glyphs are loaded unscaled, so v is in the face's own units. With 2048 units to the em, 1024
// becomes 500.
font_point to_units(const FT_Vector* v, double scale) {
  return {int16_t(std::lround(v->x * scale)), int16_t(std::lround(v->y * scale))};
}

// FreeType begins each contour with a move, so the other callbacks can rely on contours.back().
// Returning 0 lets the decomposition go on; anything else stops it.
int on_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<decompose_state*>(user);
  s->contours.push_back({to_units(to, s->scale), {}});
  s->last = s->contours.back().start;
  return 0;
}

int on_line(const FT_Vector* to, void* user) {
  auto* s = static_cast<decompose_state*>(user);
  font_point p = to_units(to, s->scale);
  s->contours.back().segments.push_back({orvane::op_line_to, {p, p, p}});
  s->last = p;
  return 0;
}

int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<decompose_state*>(user);
  font_point e = to_units(to, s->scale);
  s->contours.back().segments.push_back({orvane::op_curve_to, {to_units(c1, s->scale), to_units(c2, s->scale), e}});
  s->last = e;
  return 0;
}

// Quadratic pieces (not in these faces, but possible in OpenType) are raised
// to cubics.
int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<decompose_state*>(user);
  font_point c = to_units(control, s->scale);
  font_point e = to_units(to, s->scale);
  font_point p0 = s->last;
  // Each cubic control point lies two thirds of the way from an end to the quadratic one. From
  // (0,0) through (30,60) to (60,0), they are (20,40) and (40,40). The curve keeps its shape apart
  // from rounding.
  font_point c1{int16_t(std::lround(p0.x + 2.0 * (c.x - p0.x) / 3)), int16_t(std::lround(p0.y + 2.0 * (c.y - p0.y) / 3))};
  font_point c2{int16_t(std::lround(e.x + 2.0 * (c.x - e.x) / 3)), int16_t(std::lround(e.y + 2.0 * (c.y - e.y) / 3))};
  s->contours.back().segments.push_back({orvane::op_curve_to, {c1, c2, e}});
  s->last = e;
  return 0;
}

// A polygon through the contour's points, fine enough for area and nesting.
std::vector<std::pair<double, double>> sample(const contour& c) {
  // A line adds one point and a curve 16, so a contour made of a single curve gives 17 points.
  std::vector<std::pair<double, double>> poly{{double(c.start.x), double(c.start.y)}};
  font_point cur = c.start;
  for (const segment& s : c.segments) {
    if (s.op == orvane::op_line_to) {
      poly.push_back({double(s.p[0].x), double(s.p[0].y)});
      cur = s.p[0];
    } else {
      for (int k = 1; k <= 16; ++k) {
        double t = k / 16.0, u = 1 - t;
        double x = u * u * u * cur.x + 3 * u * u * t * s.p[0].x + 3 * u * t * t * s.p[1].x + t * t * t * s.p[2].x;
        double y = u * u * u * cur.y + 3 * u * u * t * s.p[0].y + 3 * u * t * t * s.p[1].y + t * t * t * s.p[2].y;
        poly.push_back({x, y});
      }
      cur = s.p[2];
    }
  }
  return poly;
}

// Positive for a counter-clockwise path: the square (0,0), (10,0), (10,10), (0,10) gives 100, and
// the reverse order -100. The modulo closes the polygon; a last point equal to the first adds
// nothing.
double signed_area(const std::vector<std::pair<double, double>>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& u = p[i];
    const auto& v = p[(i + 1) % p.size()];
    a += u.first * v.second - v.first * u.second;
  }
  return a / 2;
}

// Counts the edges crossed to the right of the point; an odd number means inside.
bool inside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    double xi = poly[i].first, yi = poly[i].second, xj = poly[j].first, yj = poly[j].second;
    // Comparing both ends with the same strict test counts a shared corner once and skips
    // horizontal edges, so the division never meets yj equal to yi.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// The same path run backwards.
contour reversed(const contour& c) {
  contour r;
  // ends[i] is the point where segment i starts, so it becomes that segment's target when run
  // backwards. Start A with lines to B and C turns into start C with lines to B and A.
  std::vector<font_point> ends{c.start};
  for (const segment& s : c.segments) ends.push_back(s.op == orvane::op_line_to ? s.p[0] : s.p[2]);
  r.start = ends.back();
  for (size_t i = c.segments.size(); i-- > 0;) {
    const segment& s = c.segments[i];
    font_point to = ends[i];
    if (s.op == orvane::op_line_to)
      r.segments.push_back({orvane::op_line_to, {to, to, to}});
    else
      r.segments.push_back({orvane::op_curve_to, {s.p[1], s.p[0], to}});
  }
  return r;
}

// Outer loops counter-clockwise, holes clockwise, by nesting depth.
int orient(std::vector<contour>& contours) {
  // Sampled once, before any reversal. Reversing changes direction but not shape, so these
  // polygons stay valid for the nesting tests of later contours.
  std::vector<std::vector<std::pair<double, double>>> polys;
  for (const contour& c : contours) polys.push_back(sample(c));
  int flipped = 0;
  for (size_t i = 0; i < contours.size(); ++i) {
    // Fewer than three points enclose no area, so the contour keeps its direction.
    if (polys[i].size() < 3) continue;
    // A point just inside the contour decides its nesting: the midpoint of
    // its first sample edge, moved a little to the interior side.
    double area = signed_area(polys[i]);
    auto [x0, y0] = polys[i][0];
    auto [x1, y1] = polys[i][1];
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // Avoids dividing by zero when the first two samples coincide.
    if (len == 0) len = 1;
    double nx = -dy / len, ny = dx / len;  // left normal
    // The interior lies left of a counter-clockwise path and right of a clockwise one. For the
    // edge (0,0) to (10,0) with positive area, the test point is (5, 0.01).
    if (area < 0) nx = -nx, ny = -ny;
    double px = (x0 + x1) / 2 + nx * 0.01, py = (y0 + y1) / 2 + ny * 0.01;
    int depth = 0;
    for (size_t j = 0; j < contours.size(); ++j)
      if (j != i && polys[j].size() >= 3 && inside(polys[j], px, py)) ++depth;
    // In a letter O the outer loop has depth 0 and runs counter-clockwise, and the inner one has
    // depth 1 and runs clockwise. A loop inside that hole would have depth 2 and be
    // counter-clockwise again.
    bool want_ccw = depth % 2 == 0;
    if ((area > 0) != want_ccw) {
      contours[i] = reversed(contours[i]);
      ++flipped;
    }
  }
  return flipped;
}

// The contours flattened into two lists: a move or line op uses one point, a curve three, and the
// close ops none. extent holds the minimum x and y at 0 and 1 and the maximum at 3 and 4; 2 and 5
// stay zero.
struct glyph_record {
  std::vector<int16_t> ops;
  std::vector<font_point> points;
  double extent[6] = {};
  double advance = 0;
};

// Fills out and adds the reversed loops to flipped. The advance is stored before the outline is
// checked, so a glyph that fails there still has its width.
bool load_glyph(FT_Face face, FT_UInt index, double scale, glyph_record& out, int& flipped) {
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  out.advance = std::lround(slot->metrics.horiAdvance * scale);
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  decompose_state s{{}, scale, {0, 0}};
  FT_Outline_Funcs funcs{};
  funcs.move_to = on_move;
  funcs.line_to = on_line;
  funcs.conic_to = on_conic;
  funcs.cubic_to = on_cubic;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &s) != 0) return false;
  flipped += orient(s.contours);
  double xmin = 1e30, ymin = 1e30, xmax = -1e30, ymax = -1e30;
  // Control points count too, so the box surely encloses each curve but can be larger than the
  // visible shape.
  auto widen = [&](font_point p) {
    xmin = std::min(xmin, double(p.x));
    ymin = std::min(ymin, double(p.y));
    xmax = std::max(xmax, double(p.x));
    ymax = std::max(ymax, double(p.y));
  };
  for (const contour& c : s.contours) {
    out.ops.push_back(orvane::op_move_to);
    out.points.push_back(c.start);
    widen(c.start);
    for (const segment& seg : c.segments) {
      out.ops.push_back(seg.op);
      int n = seg.op == orvane::op_line_to ? 1 : 3;
      for (int k = 0; k < n; ++k) {
        out.points.push_back(seg.p[k]);
        widen(seg.p[k]);
      }
    }
    out.ops.push_back(orvane::op_close_path);
  }
  // A blank glyph such as a space has no contours and keeps empty ops and a zero extent, with only
  // its advance.
  if (!s.contours.empty()) {
    out.ops.push_back(orvane::op_close_character);
    out.extent[0] = xmin;
    out.extent[1] = ymin;
    out.extent[3] = xmax;
    out.extent[4] = ymax;
  }
  return true;
}

// Tries the name, then the Unicode value. Index 0 is the face's missing-glyph entry, so it means
// not found.
FT_UInt find_glyph(FT_Face face, const char* name, unsigned unicode) {
  FT_UInt index = 0;
  if (name && FT_HAS_GLYPH_NAMES(face)) index = FT_Get_Name_Index(face, name);
  if (!index && unicode) index = FT_Get_Char_Index(face, unicode);
  return index;
}

}  // namespace

// Plans a name and glyph for each code, loads the outlines, then builds the records and writes
// them. It exits with 2 for wrong arguments and 1 for a failure; missing glyphs are reported but
// still exit with 0.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <face file> <output path without .kfnt>\n", argv[0]);
    return 2;
  }
  const char* face_path = argv[1];
  std::string out_path = argv[2];
  if (out_path.size() >= 256) {
    std::fprintf(stderr, "font_builder: output path too long: %s\n", out_path.c_str());
    return 1;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "font_builder: cannot start FreeType\n");
    return 1;
  }
  FT_Face face;
  if (FT_New_Face(library, face_path, 0, &face) != 0) {
    std::fprintf(stderr, "font_builder: cannot read face %s\n", face_path);
    FT_Done_FreeType(library);
    return 1;
  }
  // The codes looked up below are Unicode values, so that character map has to be the active one.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // A face that gives no em size keeps its units unchanged instead of dividing by zero.
  double scale = face->units_per_EM ? 1000.0 / face->units_per_EM : 1.0;

  // Code -> (glyph name to store, glyph index).
  struct slot_plan {
    std::string name;
    FT_UInt glyph = 0;
  };
  std::vector<slot_plan> plan(256);
  for (unsigned code = 32; code < 127; ++code) {
    FT_UInt g = FT_Get_Char_Index(face, code);
    char glyph_name[64] = "";
    if (g && FT_HAS_GLYPH_NAMES(face)) FT_Get_Glyph_Name(face, g, glyph_name, sizeof(glyph_name));
    // ASCII names come from the face itself. A character the face lacks gets neither name nor
    // glyph and is skipped later without a message.
    plan[code] = {glyph_name[0] ? std::string("/") + glyph_name : std::string(), g};
  }
  for (unsigned code = 160; code < 256; ++code) {
    const char* name = latin1_names[code - 160];
    // The table's spelling with a space goes into the output, but the face is searched for the
    // usual spelling.
    const char* lookup = std::strcmp(name, "broken bar") == 0 ? "brokenbar" : name;
    // Code 160 is looked up by its code alone, since the name "space" would find the glyph of code
    // 32.
    plan[code] = {std::string("/") + name, find_glyph(face, code == 160 ? nullptr : lookup, code)};
  }
  unsigned next_code = 127;
  for (const extra_glyph& e : extra_glyphs) plan[next_code++] = {std::string("/") + e.name, find_glyph(face, e.name, e.unicode)};

  std::vector<glyph_record> glyphs(256);
  int flipped = 0, missing = 0;
  for (unsigned code = 0; code < 256; ++code) {
    // Passes over codes with nothing planned, such as 0 to 31 and 157 to 159. A planned name
    // without a glyph is counted as missing instead.
    if (plan[code].name.empty() && !plan[code].glyph) continue;
    if (!plan[code].glyph) {
      std::fprintf(stderr, "font_builder: %s has no glyph %s\n", face_path, plan[code].name.c_str());
      ++missing;
      continue;
    }
    if (!load_glyph(face, plan[code].glyph, scale, glyphs[code], flipped)) {
      std::fprintf(stderr, "font_builder: %s: glyph %s cannot be loaded\n", face_path, plan[code].name.c_str());
      ++missing;
    }
  }

  orvane::char_name_table names{};
  std::vector<orvane::vorn_font_character> records(256);
  double fx0 = 1e30, fy0 = 1e30, fx1 = -1e30, fy1 = -1e30;
  for (unsigned code = 0; code < 256; ++code) {
    // The name is written even for a missing glyph, whose record then has no outline.
    std::snprintf(names.entries[code], 64, "%s", plan[code].name.c_str());
    glyph_record& g = glyphs[code];
    orvane::vorn_font_character& r = records[code];
    r = {};
    if (!g.ops.empty()) {
      // The record borrows the vectors' storage, so glyphs must not be resized or destroyed before
      // the font is written.
      r.ops = g.ops.data();
      r.op_count = int16_t(g.ops.size());
      r.points = g.points.data();
      r.point_count = int16_t(g.points.size());
      // The font's box is the union of the glyph boxes; blank glyphs stay out, as their zero
      // extent would pull it to the origin.
      fx0 = std::min(fx0, g.extent[0]);
      fy0 = std::min(fy0, g.extent[1]);
      fx1 = std::max(fx1, g.extent[3]);
      fy1 = std::max(fy1, g.extent[4]);
    }
    for (int k = 0; k < 6; ++k) r.extent[k] = g.extent[k];
    r.advance[0] = g.advance;
  }

  orvane::vorn_font font{};
  std::snprintf(font.name, sizeof(font.name), "%s", out_path.c_str());
  font.reserved2 = 1;
  font.extent[0] = fx0;
  font.extent[1] = fy0;
  font.extent[3] = fx1;
  font.extent[4] = fy1;
  font.first_code = 0;
  font.last_code = 255;
  font.char_count = 256;
  font.chars = records.data();
  font.names = &names;
  // The result is checked after FreeType is shut down, so both outcomes release it.
  int result = orvane::write_vorn_font(&font);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (result != 0) {
    std::fprintf(stderr, "font_builder: cannot write %s.kfnt\n", out_path.c_str());
    return 1;
  }
  // A run with nothing reversed or missing prints nothing.
  if (flipped || missing)
    std::printf("font_builder: %s.kfnt (%d loops reversed, %d glyphs missing)\n", out_path.c_str(), flipped, missing);
  return 0;
}
