// The render bag's share of a frame's preprocessing, each job done two ways
// in one run, interleaved:
// - a frame's kept meshes added to the bag again (264 objects of 300
//   vertices of 5 floats and 250 triangles, the size of the render loop
//   benchmark's title), vertex by vertex and triangle by triangle against
//   the bulk appends;
// - the frame's bag mapped onto pixels, the transform and then the clamp
//   over the whole bag against both in one walk.
// Prints each way's time a frame and the ratio; the bags built both ways are
// compared too, so a faster way that builds another bag is reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scene/render_bag.h"

namespace orvane {
namespace {

constexpr int kObjects = 264, kVertices = 300, kTriangles = 250, kFloats = 5;

struct mesh {
  std::vector<float> floats;
  std::vector<int32_t> corners;
};

mesh make_mesh() {
  mesh m;
  m.floats.resize(size_t(kVertices) * kFloats);
  for (size_t i = 0; i < m.floats.size(); ++i) m.floats[i] = float(i % 977) * 0.731f - 150.0f;
  m.corners.resize(size_t(kTriangles) * 3);
  for (size_t i = 0; i < m.corners.size(); ++i) m.corners[i] = int32_t((i * 37 + i / 3) % kVertices) * kFloats;
  return m;
}

void add_one_by_one(const mesh& m) {
  r_object* o = r_get_curr_object();
  int base = -1;
  for (int i = 0; i < kVertices; ++i) {
    const int at = r_create_vertex(o, nullptr);
    if (base < 0) base = at;
    std::memcpy(o->vertices + at, m.floats.data() + size_t(i) * kFloats, kFloats * sizeof(float));
  }
  for (int t = 0; t < kTriangles; ++t)
    r_create_triangle(o, nullptr, nullptr, nullptr, base + m.corners[3 * t], base + m.corners[3 * t + 1],
                      base + m.corners[3 * t + 2]);
}

void add_in_bulk(const mesh& m) {
  r_object* o = r_get_curr_object();
  const int base = r_append_vertices(o, m.floats.data(), kVertices);
  if (base >= 0) r_append_triangles(o, m.corners.data(), kTriangles, base);
}

void build_bag(const mesh& m, bool bulk) {
  r_destroy_object_bag();
  for (int i = 0; i < kObjects; ++i) {
    r_object* o = r_open_object(r_new_fore_precedence(), kFloats + 2, kFloats);
    (bulk ? add_in_bulk : add_one_by_one)(m);
    r_close_object(o);
  }
}

void map_bag(bool one_walk) {
  matrix m = {};
  m[0] = 1.37f, m[5] = -0.81f, m[1] = 0.02f, m[4] = -0.013f, m[10] = 1, m[15] = 1, m[12] = 300.5f, m[13] = 240.25f;
  if (one_walk) {
    r_xform_clip_part_object_bag(m, 0, 0, 719, 485, 0, kObjects);
  } else {
    r_xform_object_bag(m);
    r_clip_object_bag(0, 0, 719, 485);
  }
}

// Every float and triangle of the bag, for comparing the two ways' bags.
std::vector<char> bag_bytes() {
  std::vector<char> out;
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  for (int i = 0; i < count; ++i) {
    const r_object& o = objects[i];
    const char* v = reinterpret_cast<const char*>(o.vertices);
    const char* t = reinterpret_cast<const char*>(o.triangles);
    out.insert(out.end(), v, v + size_t(o.vertex_count) * size_t(o.floats_per_vertex) * sizeof(float));
    out.insert(out.end(), t, t + size_t(o.triangle_count) * sizeof(r_triangle));
  }
  return out;
}

double seconds_of(void (*job)(const mesh&, bool), const mesh& m, bool second_way, bool map_only) {
  if (map_only) build_bag(m, true);
  const auto t0 = std::chrono::steady_clock::now();
  job(m, second_way);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace orvane

int main() {
  using namespace orvane;
  const mesh m = make_mesh();
  build_bag(m, false);
  map_bag(false);
  const std::vector<char> single = bag_bytes();
  build_bag(m, true);
  map_bag(true);
  const bool same = bag_bytes() == single;
  constexpr int kRounds = 41;
  std::vector<double> add[2], map[2];
  auto build = [](const mesh& mm, bool bulk) { build_bag(mm, bulk); };
  auto mapped = [](const mesh&, bool one) { map_bag(one); };
  for (int r = 0; r < kRounds; ++r)
    for (int way = 0; way < 2; ++way) {
      const bool w = (r % 2 == 0) ? way == 1 : way == 0;  // alternate which way goes first
      add[w].push_back(seconds_of(build, m, w, false));
      map[w].push_back(seconds_of(mapped, m, w, true));
    }
  r_destroy_object_bag();
  const double a0 = median(add[0]), a1 = median(add[1]), m0 = median(map[0]), m1 = median(map[1]);
  std::printf("render bag, a frame of %d kept meshes (%d vertices of %d floats, %d triangles each), median of %d\n",
              kObjects, kVertices, kFloats, kTriangles, kRounds);
  std::printf("added again: one by one %.3f ms, in bulk %.3f ms, one by one / bulk %.2f\n", a0 * 1e3, a1 * 1e3,
              a0 / a1);
  std::printf("mapped onto pixels: transform then clamp %.3f ms, one walk %.3f ms, two walks / one %.2f\n", m0 * 1e3,
              m1 * 1e3, m0 / m1);
  std::printf("bags built and mapped both ways %s\n", same ? "are the same" : "DIFFER");
  return same ? 0 : 1;
}
