#pragma once
// The mesher's tests: band inputs made the way the letters make them (two
// offset points a vertex, bevel normals), render objects to mesh into, the
// triangles read back out of the bag, and Clipper measures.

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "core/vector.h"
#include "geometry/flatten.h"
#include "geometry/font.h"
#include "geometry/mesher.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"

namespace orvane::mesher_test {

inline vector unit(vector v) {
  double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (l == 0) return v;
  return {float(v.x / l), float(v.y / l), float(v.z / l)};
}

// The letters' band points of vertex cur for a band distance d (left of the
// edges for positive d): a mitre, or the two edges' own offsets where the
// band lies on the inner side of a bend sharper than 90 degrees.
inline void offset_points(const vector& prev, const vector& cur, const vector& next, double d, vector* p1,
                          vector* p2) {
  vector a = unit({cur.x - prev.x, cur.y - prev.y, 0});
  vector b = unit({next.x - cur.x, next.y - cur.y, 0});
  float cz = a.x * b.y - a.y * b.x;
  if (d > 0) cz = -cz;
  float ab = a.x * b.x + a.y * b.y;
  if (cz > 0 || ab >= 0) {
    vector h = unit({a.x + b.x, a.y + b.y, 0});
    float s = float(d / (a.x * h.x + a.y * h.y));
    *p1 = *p2 = {cur.x - h.y * s, cur.y + h.x * s, 0};
  } else {
    *p1 = {float(cur.x - d * a.y), float(cur.y + d * a.x), 0};
    *p2 = {float(cur.x - d * b.y), float(cur.y + d * b.x), 0};
  }
}

// The two bevel normals at cur, tilted from +z by the angle.
inline void bevel_normals(const vector& prev, const vector& cur, const vector& next, double angle, double threshold,
                          vector out[2]) {
  vector a = unit({cur.x - prev.x, cur.y - prev.y, 0});
  vector b = unit({next.x - cur.x, next.y - cur.y, 0});
  if (a.x * b.x + a.y * b.y > threshold) {
    out[0] = out[1] = {a.x + b.x, a.y + b.y, 0};
  } else {
    out[0] = b;
    out[1] = a;
  }
  for (int k = 0; k < 2; ++k) {
    vector p = unit({out[k].y, -out[k].x, 0});
    out[k] = unit({float(p.x * std::sin(angle)), float(p.y * std::sin(angle)), float(std::cos(angle))});
  }
}

// A character's outline with what the band needs.
struct band_input {
  std::vector<vector> vertices;
  std::vector<int16_t> loops;
  std::vector<vector> offsets;  // 2 a vertex
  std::vector<float> colours;   // 12 a vertex: edge numbers, see number_edges
  std::vector<float> normals;   // 12 a vertex
  std::vector<std::pair<int, int>> runs;
};

inline std::vector<std::pair<int, int>> runs_of(const int16_t* loops, int length) {
  std::vector<std::pair<int, int>> runs;
  int index = 0;
  for (int i = 0; i + 1 < length && loops[i] != -4; ++i)
    if (loops[i] == -1) {
      runs.push_back({index, loops[i + 1]});
      index += loops[i + 1];
      ++i;
    }
  return runs;
}

// Colours carry the number of the edge a quad belongs to: the vertex's
// outgoing edge in slots 0 and 2, its incoming edge in slots 1 and 3.
inline band_input make_band_input(const std::vector<vector>& vertices, const std::vector<int16_t>& loops, double d) {
  band_input in;
  in.vertices = vertices;
  in.loops = loops;
  in.runs = runs_of(loops.data(), int(loops.size()));
  size_t n = vertices.size();
  in.offsets.resize(2 * n);
  in.colours.resize(12 * n);
  in.normals.resize(12 * n);
  for (auto [start, count] : in.runs) {
    for (int j = 0; j < count; ++j) {
      int i = start + j;
      int prev = start + (j + count - 1) % count, next = start + (j + 1) % count;
      offset_points(vertices[prev], vertices[i], vertices[next], d, &in.offsets[2 * i], &in.offsets[2 * i + 1]);
      vector nm[2];
      bevel_normals(vertices[prev], vertices[i], vertices[next], 0.6, 0.9, nm);
      float out_edge = float(i), in_edge = float(prev);
      for (int k = 0; k < 4; ++k) {
        float e = (k == 0 || k == 2) ? out_edge : in_edge;
        in.colours[12 * i + 3 * k] = e;
        in.colours[12 * i + 3 * k + 1] = 0.5f;
        in.colours[12 * i + 3 * k + 2] = 0.25f;
        const vector& v = (k == 0 || k == 2) ? nm[0] : nm[1];
        in.normals[12 * i + 3 * k] = v.x;
        in.normals[12 * i + 3 * k + 1] = v.y;
        in.normals[12 * i + 3 * k + 2] = v.z;
      }
    }
  }
  return in;
}

inline band_input band_of(const character& c, double d) {
  return make_band_input({c.vertices, c.vertices + c.vertex_count}, {c.loops, c.loops + c.loop_length}, d);
}

// A render object with per-vertex colour and normal: x, y, const_Z,
// linear_RGB (3), linear_nxyz (3).
inline r_object* open_shaded_object() {
  r_object* o = r_open_object(1, 9, 8);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
  r_object_set_attrib(o, linear_RGB, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, linear_nxyz, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  return o;
}

// x, y, const_Z, const_RGB (3): positions only.
inline r_object* open_flat_object(double r = 1, double g = 1, double b = 1) {
  r_object* o = r_open_object(1, 6, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
  r_object_set_attrib(o, const_RGB, nullptr, r, 0);
  r_object_set_attrib(o, null_attribute, nullptr, g, 0);
  r_object_set_attrib(o, null_attribute, nullptr, b, 0);
  return o;
}

struct corner {
  double x, y;
  float rgb[3];
  float n[3];
};
struct triangle {
  corner c[3];
  double signed_area() const {
    return ((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y)) / 2;
  }
};

// The triangles of one object of the bag.
inline std::vector<triangle> triangles_of(const r_object* o) {
  std::vector<triangle> out;
  for (int t = 0; t < o->triangle_count; ++t) {
    triangle tri{};
    for (int k = 0; k < 3; ++k) {
      const float* v = o->vertices + o->triangles[t].corners[k].offset;
      tri.c[k].x = v[0], tri.c[k].y = v[1];
      if (o->floats_per_vertex >= 8) {
        for (int j = 0; j < 3; ++j) tri.c[k].rgb[j] = v[2 + j], tri.c[k].n[j] = v[5 + j];
      }
    }
    out.push_back(tri);
  }
  return out;
}

// ---- Clipper measures -------------------------------------------------------

inline constexpr double clip_scale = 4096.0;
using ClipperLib::Path;
using ClipperLib::Paths;

inline ClipperLib::IntPoint to_int(double x, double y) {
  return {ClipperLib::cInt(std::llround(x * clip_scale)), ClipperLib::cInt(std::llround(y * clip_scale))};
}

inline Paths loops_to_paths(const std::vector<vector>& v, const std::vector<std::pair<int, int>>& runs) {
  Paths out;
  for (auto [start, n] : runs) {
    Path p;
    for (int i = 0; i < n; ++i) p.push_back(to_int(v[start + i].x, v[start + i].y));
    out.push_back(p);
  }
  return out;
}

inline Paths triangles_to_paths(const std::vector<triangle>& tris) {
  Paths out;
  for (const triangle& t : tris) {
    Path p;
    for (const corner& c : t.c) p.push_back(to_int(c.x, c.y));
    if (!ClipperLib::Orientation(p)) ClipperLib::ReversePath(p);
    out.push_back(p);
  }
  return out;
}

inline double area_of(const Paths& paths) {
  double a = 0;
  for (const Path& p : paths) a += ClipperLib::Area(p);
  return a / (clip_scale * clip_scale);
}

inline Paths boolean(ClipperLib::ClipType op, const Paths& a, ClipperLib::PolyFillType fa, const Paths& b,
                     ClipperLib::PolyFillType fb) {
  ClipperLib::Clipper c;
  c.AddPaths(a, ClipperLib::ptSubject, true);
  c.AddPaths(b, ClipperLib::ptClip, true);
  Paths out;
  c.Execute(op, out, fa, fb);
  return out;
}

inline Paths union_of(const Paths& a, ClipperLib::PolyFillType f = ClipperLib::pftNonZero) {
  ClipperLib::Clipper c;
  c.AddPaths(a, ClipperLib::ptSubject, true);
  Paths out;
  c.Execute(ClipperLib::ctUnion, out, f, f);
  return out;
}

inline Paths rect_path(double xmin, double ymin, double xmax, double ymax) {
  return {{to_int(xmin, ymin), to_int(xmax, ymin), to_int(xmax, ymax), to_int(xmin, ymax)}};
}

// Mitred offset of a (simple, repaired) outline by delta, corners never squared.
inline Paths offset_of(const Paths& glyph, double delta) {
  ClipperLib::ClipperOffset o(1e6, 0.25);
  o.AddPaths(glyph, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
  Paths out;
  o.Execute(out, delta * clip_scale);
  return out;
}

// The band the mesher should cover: inside the glyph for a positive width.
inline Paths reference_band(const Paths& glyph, double width) {
  Paths g = union_of(glyph, ClipperLib::pftEvenOdd);
  if (width > 0)
    return boolean(ClipperLib::ctDifference, g, ClipperLib::pftNonZero, offset_of(g, -width), ClipperLib::pftNonZero);
  return boolean(ClipperLib::ctDifference, offset_of(g, -width), ClipperLib::pftNonZero, g, ClipperLib::pftNonZero);
}

inline double xor_area(const Paths& a, const Paths& b) {
  return area_of(boolean(ClipperLib::ctXor, a, ClipperLib::pftNonZero, b, ClipperLib::pftNonZero));
}

inline double perimeter_of(const Paths& paths) {
  double p = 0;
  for (const Path& path : paths)
    for (size_t i = 0; i < path.size(); ++i) {
      const auto& a = path[i];
      const auto& b = path[(i + 1) % path.size()];
      p += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
    }
  return p / clip_scale;
}

}  // namespace orvane::mesher_test
