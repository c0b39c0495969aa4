#pragma once
// Band inputs made the way the letters make them: two offset points a vertex
// and the tilted bevel normals. Shared by the mesher tests and the font
// pipeline fuzz entry.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/vector.h"
#include "geometry/font.h"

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

}  // namespace orvane::mesher_test
