#pragma once
// Small measures shared by the geometry tests.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/vector.h"
#include "geometry/font.h"
#include "support/temp_folder.h"

namespace orvane {

// Sum of the absolute areas of index triples.
inline double triangle_area(const std::vector<vector>& v, const std::vector<int16_t>& triples) {
  double sum = 0;
  for (size_t t = 0; t + 2 < triples.size(); t += 3) {
    const vector& a = v[triples[t]];
    const vector& b = v[triples[t + 1]];
    const vector& c = v[triples[t + 2]];
    sum += std::abs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2;
  }
  return sum;
}

// Signed area of one closed loop (positive counter-clockwise).
inline double loop_area(const std::vector<vector>& v, size_t begin = 0, size_t end = size_t(-1)) {
  if (end == size_t(-1)) end = v.size();
  double sum = 0;
  for (size_t i = begin; i < end; ++i) {
    const vector& a = v[i];
    const vector& b = v[i + 1 == end ? begin : i + 1];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum / 2;
}

}  // namespace orvane

namespace orvane {

// A stand-alone character whose outline is given as path operations.
inline character make_outline_character(const std::vector<int16_t>& ops, const std::vector<font_point>& points) {
  character c{};
  c.ops = static_cast<int16_t*>(std::calloc(ops.size() + 1, sizeof(int16_t)));
  std::memcpy(c.ops, ops.data(), ops.size() * sizeof(int16_t));
  c.op_count = int16_t(ops.size());
  c.points = static_cast<font_point*>(std::calloc(points.size() + 1, sizeof(font_point)));
  std::memcpy(c.points, points.data(), points.size() * sizeof(font_point));
  c.point_count = int16_t(points.size());
  return c;
}

// A stand-alone character whose flattened loops are given directly.
inline character make_loop_character(const std::vector<std::vector<std::pair<float, float>>>& loops) {
  character c{};
  std::vector<vector> v;
  std::vector<int16_t> l;
  for (const auto& loop : loops) {
    l.push_back(-1);
    l.push_back(int16_t(loop.size()));
    l.push_back(-3);
    for (auto [x, y] : loop) v.push_back({x, y, 0});
  }
  l.push_back(-4);
  c.vertices = static_cast<vector*>(std::calloc(v.size() + 1, sizeof(vector)));
  std::memcpy(c.vertices, v.data(), v.size() * sizeof(vector));
  c.vertex_count = int16_t(v.size());
  c.loops = static_cast<int16_t*>(std::calloc(l.size(), sizeof(int16_t)));
  std::memcpy(c.loops, l.data(), l.size() * sizeof(int16_t));
  c.loop_length = int16_t(l.size());
  return c;
}

inline std::vector<int16_t> loop_array(const character& c) { return {c.loops, c.loops + c.loop_length}; }
inline std::vector<vector> vertex_array(const character& c) { return {c.vertices, c.vertices + c.vertex_count}; }

// The loops of a character as (first vertex, count) runs.
inline std::vector<std::pair<int, int>> loop_runs_of(const character& c) {
  std::vector<std::pair<int, int>> runs;
  int index = 0;
  for (int i = 0; i < c.loop_length && c.loops[i] != -4; ++i)
    if (c.loops[i] == -1) {
      runs.push_back({index, c.loops[i + 1]});
      index += c.loops[i + 1];
      i += 2;
    }
  return runs;
}

// Even-odd area of a character's loops when they do not cross: the sum of the
// signed loop areas (outer counter-clockwise, holes clockwise).
inline double signed_outline_area(const character& c) {
  std::vector<vector> v = vertex_array(c);
  double sum = 0;
  for (auto [start, n] : loop_runs_of(c)) sum += loop_area(v, start, start + n);
  return sum;
}

inline bool equal_vectors(const vector& a, const vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A temporary directory for font files, removed with its contents.
struct temp_dir {
  std::string path;
  temp_dir() {
    path = orvane::support::make_temp_folder("orvane-geometry");
  }
  ~temp_dir() {
    // Remove files made by the tests; names are known to the tests only.
    for (const char* suffix : {".kfnt", ".qfnt"})
      for (const char* base : {"a", "b", "c", "d", "e", "f", "g", "h"})
        std::remove((path + "/" + base + suffix).c_str());
    rmdir(path.c_str());
  }
  std::string file(const char* base) const { return path + "/" + base; }
};

}  // namespace orvane
