#pragma once
// The mesher's tests: band inputs made the way the letters make them (two
// offset points a vertex, bevel normals), render objects to mesh into, the
// triangles read back out of the bag, and Clipper measures.

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/vector.h"
#include "band_offsets.h"
#include "geometry/flatten.h"
#include "geometry/font.h"
#include "geometry/mesher.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"

namespace orvane::mesher_test {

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

// A bevelled band meshed into a shaded render object and read back bit for
// bit (every vertex float as its bits, every triangle's corners), with the
// edge BSP walked and the faces cut either way: the mesher tests and the
// geometry benchmark compare the two.
struct mesh_bits {
  std::vector<uint32_t> floats;
  std::vector<int32_t> corners;
  bool operator==(const mesh_bits&) const = default;
};

inline mesh_bits bevel_bits(const band_input& in, const float* matrix, const extent& rect, double width,
                            bool reference_walk) {
  set_bevelling(255);
  set_bsp_reference_walk(reference_walk);
  set_face_cut_reference(reference_walk);
  r_object* o = open_shaded_object();
  const vector up{0, 1, 0};
  accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                           int(in.loops.size()), in.offsets.data(), in.colours.data(),
                                           in.normals.data(), matrix, &rect, width, 0.0, &up);
  r_close_object(o);
  o = r_get_curr_object();
  mesh_bits out;
  const size_t n = size_t(o->vertex_count) * size_t(o->floats_per_vertex);
  out.floats.resize(n);
  if (n) std::memcpy(out.floats.data(), o->vertices, n * sizeof(float));
  for (int t = 0; t < o->triangle_count; ++t)
    for (const r_corner& c : o->triangles[t].corners) out.corners.push_back(c.offset);
  r_destroy_object_bag();
  set_bsp_reference_walk(false);
  set_face_cut_reference(false);
  set_bevelling(0);
  return out;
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
