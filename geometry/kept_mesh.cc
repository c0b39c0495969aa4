// Kept meshes: a key of what gives a mesh its shape, the mesh made in the
// letter's own space, and its placing into the frame's bag.
#include "geometry/kept_mesh.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/work_pool.h"
#include "geometry/flatten.h"
#include "geometry/mesher_internal.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"

namespace orvane {

namespace {

// Floats a kept vertex holds: x and y, then, for a band, the colour and the
// normal as the shaded fan writes them (zero and (0, 0, 1) where none).
constexpr int face_floats = 2;
constexpr int band_floats = 8;

struct kept {
  int slot = 0;
  std::vector<uint32_t> key;
  int floats_per_vertex = face_floats;
  std::vector<float> floats;     // vertex after vertex, in the letter's own space
  std::vector<int32_t> corners;  // three a triangle, vertex numbers
  uint64_t used = 0;
  int64_t bytes() const {
    return int64_t(sizeof(kept)) + int64_t(key.capacity() * sizeof(uint32_t)) +
           int64_t(floats.capacity() * sizeof(float)) + int64_t(corners.capacity() * sizeof(int32_t));
  }
};

// A mesh the look-ahead found missing: its key, copies of its inputs and,
// once meshed, its result.
struct gathered {
  const void* owner = nullptr;
  int slot = 0;
  char kind = 0;
  std::vector<uint32_t> key;
  int bevelling = 0;
  // face
  std::vector<int16_t> indices;
  std::vector<vector> points;
  character_triangles triangles{};
  // band
  std::vector<int16_t> loops;
  std::vector<vector> offsets;
  std::vector<float> colours, normals;
  bool has_colours = false, has_normals = false;
  double width = 0;
  std::unique_ptr<kept> result;
};

// The program thread's (the render's) alone; workers only mesh gathered
// jobs into results of their own.
struct store {
  std::unordered_map<const void*, std::vector<std::unique_ptr<kept>>> owners;
  int64_t bytes = 0;
  int64_t limit = kept_mesh_default_limit;
  uint64_t clock = 0;
  int64_t hits = 0, misses = 0, looked_ahead = 0;
  int entries = 0;
  bool on = true;
  std::vector<uint32_t> scratch;
  bool gathering = false;
  std::vector<std::unique_ptr<struct gathered>> jobs;
};

store& the_store() {
  static store& s = *new store;
  return s;
}

// ---- the key ----

struct key_writer {
  std::vector<uint32_t>& out;
  void word(uint32_t w) { out.push_back(w); }
  void f(float v) {
    uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    out.push_back(w);
  }
  void d(double v) {
    uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    out.push_back(uint32_t(w)), out.push_back(uint32_t(w >> 32));
  }
  void floats(const float* p, size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n * sizeof(float));
  }
  void shorts(const int16_t* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    uint32_t* w = out.data() + at;
    for (size_t i = 0; i < n; ++i) w[i] = uint32_t(uint16_t(p[i]));
  }
  // x and y of each point.
  void xy(const vector* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + 2 * n);
    uint32_t* w = out.data() + at;
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(w + 2 * i, &p[i].x, sizeof(float));
      std::memcpy(w + 2 * i + 1, &p[i].y, sizeof(float));
    }
  }
};

// A cap cuts a mesh short where its pools run out: the caps are part of
// what the mesh is.
void write_caps(key_writer& k) {
  const mesher_pool_caps caps = get_mesher_pool_caps();
  k.word(uint32_t(caps.poly_blocks)), k.word(uint32_t(caps.vertex_blocks));
  k.word(uint32_t(caps.face_blocks)), k.word(uint32_t(caps.node_blocks));
}

// ---- looking up and keeping ----

kept* find(const void* owner, int slot, const std::vector<uint32_t>& key) {
  store& s = the_store();
  auto it = s.owners.find(owner);
  if (it == s.owners.end()) return nullptr;
  for (const std::unique_ptr<kept>& e : it->second)
    if (e->slot == slot && e->key.size() == key.size() &&
        std::memcmp(e->key.data(), key.data(), key.size() * sizeof(uint32_t)) == 0)
      return e.get();
  return nullptr;
}

void drop(std::vector<std::unique_ptr<kept>>& list, size_t i) {
  store& s = the_store();
  s.bytes -= list[i]->bytes();
  --s.entries;
  list.erase(list.begin() + std::ptrdiff_t(i));
}

void evict_oldest() {
  store& s = the_store();
  const void* owner = nullptr;
  size_t index = 0;
  uint64_t oldest = UINT64_MAX;
  for (auto& [o, list] : s.owners)
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->used < oldest) oldest = list[i]->used, owner = o, index = i;
  if (oldest == UINT64_MAX) return;
  auto it = s.owners.find(owner);
  drop(it->second, index);
  if (it->second.empty()) s.owners.erase(it);
}

// A slot's shape changes with a retype, a restyle or a tolerance step; a
// few a slot keep a letter that alternates (two tolerances of a scaling
// block, a style key going back and forth) from remeshing.
constexpr int per_slot = 4;

void keep(const void* owner, std::unique_ptr<kept> e) {
  store& s = the_store();
  const int64_t size = e->bytes();
  if (size > s.limit / 2) return;
  std::vector<std::unique_ptr<kept>>& list = s.owners[owner];
  int in_slot = 0;
  size_t oldest = list.size();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->slot == e->slot) {
      ++in_slot;
      if (oldest == list.size() || list[i]->used < list[oldest]->used) oldest = i;
    }
  if (in_slot >= per_slot) drop(list, oldest);
  e->used = ++s.clock;
  s.bytes += size;
  ++s.entries;
  list.push_back(std::move(e));
  while (s.bytes > s.limit && s.entries > 0) evict_oldest();
}

// The escape test as installed, watched for a stop.
thread_local mesher_escape_function watched_escape = nullptr;
thread_local bool escape_seen = false;
int watching_escape() {
  const int answer = watched_escape ? watched_escape() : 0;
  if (answer) escape_seen = true;
  return answer;
}

// No clip: the letter's own mesh is whole, the frame's rectangle cuts it
// as it is placed.
constexpr extent unclipped{-3.0e38f, -3.0e38f, 0.0f, 3.0e38f, 3.0e38f, 0.0f};
constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A band's normals are turned by the block's up vector; the kept band is
// made upright and its normals turned as it is placed, so that a block
// turning in its plane keeps its bands.
constexpr vector upright{0.0f, 1.0f, 0.0f};

// Runs mesh() in a bag of this thread's own, into an object that takes
// every float the fans write, and returns what it made; null when an
// escape or a pool refusal cut it short. The thread's mesher state is
// left as it was: what a mesh leaves is set where it is placed.
template <typename Mesh>
std::unique_ptr<kept> mesh_alone(int slot, char kind, int bevelling, Mesh mesh) {
  struct put_back {
    float tolerance = mesher_tolerance;
    int width_positive = outline_width_positive;
    int16_t bevelling = get_bevelling();
    mesher_escape_function escape = get_mesher_escape_function();
    ~put_back() {
      mesher_tolerance = tolerance;
      outline_width_positive = width_positive;
      set_bevelling(bevelling);
      set_mesher_escape_function(escape);
    }
  } restore;
  const int fpv = kind == 'F' ? face_floats : band_floats;
  r_thread_bag bag;
  r_object* o = r_open_object(1, fpv + 1, fpv);
  if (!o) return nullptr;
  // x, y, depth; then the colour (slot 3) and normal (slot 6) the fans
  // find by those entries.
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 0, 0);
  if (kind != 'F') {
    r_object_set_attrib(o, linear_RGB, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, linear_nxyz, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  }
  set_bevelling(bevelling);
  const int64_t refusals = mesher_refusal_count();
  watched_escape = restore.escape;
  escape_seen = false;
  set_mesher_escape_function(watching_escape);
  mesh();
  set_mesher_escape_function(restore.escape);
  o = r_get_curr_object();
  if (escape_seen || mesher_refusal_count() != refusals || !o) return nullptr;
  auto e = std::make_unique<kept>();
  e->slot = slot;
  e->floats_per_vertex = fpv;
  if (o->vertex_count > 0) {
    if (!o->vertices) return nullptr;
    e->floats.assign(o->vertices, o->vertices + size_t(o->vertex_count) * size_t(fpv));
  }
  e->corners.reserve(size_t(o->triangle_count) * 3);
  for (int32_t t = 0; t < o->triangle_count; ++t)
    for (const r_corner& c : o->triangles[t].corners) {
      if (c.offset < 0 || c.offset % fpv != 0 || c.offset / fpv >= o->vertex_count) return nullptr;
      e->corners.push_back(c.offset / fpv);
    }
  return e;
}

// ---- placing ----

// Each thread's own.
thread_local std::vector<float> placed_xy;
thread_local std::vector<float> rows;
thread_local std::vector<float> row_attributes;  // a band's colour and normal, six a made vertex
thread_local std::vector<int32_t> row_corners;
thread_local std::vector<int32_t> renumbered;

struct clip_vertex {
  float f[band_floats];
};

// Cuts the ring by x or y (axis) against the bound, keeping the side sign
// says; every float interpolated along the edge.
int cut_ring(const clip_vertex* in, int n, clip_vertex* out, int axis, float bound, float sign, int floats) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const clip_vertex& a = in[i];
    const clip_vertex& b = in[(i + 1) % n];
    const float da = sign * (a.f[axis] - bound), db = sign * (b.f[axis] - bound);
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0)) {
      const float t = da / (da - db);
      clip_vertex& c = out[m++];
      for (int k = 0; k < floats; ++k) c.f[k] = a.f[k] + (b.f[k] - a.f[k]) * t;
      c.f[axis] = bound;
    }
  }
  return m;
}

// Places a kept mesh by the letter's transform into the current object and
// cuts it by the rectangle: a triangle inside is added as it is, one that
// crosses an edge as the fan of what the rectangle keeps of it.
// Placing reads x and y as lmatrix_multiply_vector does at z = 0, so a
// face inside the view is the same floats the plain mesh adds.
void place(const kept& e, const float* m, const extent& rect, bool colours, bool normals, const vector* up) {
  r_object* o = r_get_curr_object();
  if (!o || o->floats_per_vertex < 2) return;
  const int fpv = o->floats_per_vertex;
  const int kf = e.floats_per_vertex;
  const bool attributes = kf > 2 && (colours || normals);
  const size_t n = e.floats.size() / size_t(kf);
  placed_xy.resize(2 * n);
  const float z = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const float x = e.floats[i * size_t(kf)], y = e.floats[i * size_t(kf) + 1];
    placed_xy[2 * i] = m[0] * x + m[4] * y + m[8] * z + m[12];
    placed_xy[2 * i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  }
  const float xmin = rect.min_x, ymin = rect.min_y, xmax = rect.max_x, ymax = rect.max_y;
  rows.clear();
  row_attributes.clear();
  row_corners.clear();
  renumbered.assign(n, -1);
  int32_t made = 0;
  auto row = [&](float x, float y, const float* rest) {
    const size_t at = rows.size();
    rows.resize(at + size_t(fpv), 0.0f);
    rows[at] = x, rows[at + 1] = y;
    if (attributes) row_attributes.insert(row_attributes.end(), rest, rest + 6);
    return made++;
  };
  const size_t triangles = e.corners.size() / 3;
  for (size_t t = 0; t < triangles; ++t) {
    const int32_t* c = &e.corners[3 * t];
    float box[6] = {0, 0, 0, 0, 0, 0};
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      const float x = placed_xy[2 * size_t(c[k])], y = placed_xy[2 * size_t(c[k]) + 1];
      if (!std::isfinite(x) || !std::isfinite(y)) finite = false;
      if (k == 0 || x < box[0]) box[0] = x;
      if (k == 0 || y < box[1]) box[1] = y;
      if (k == 0 || x > box[3]) box[3] = x;
      if (k == 0 || y > box[4]) box[4] = y;
    }
    if (!finite) continue;
    if (!sticks_out(box, xmin, ymin, xmax, ymax)) {
      for (int k = 0; k < 3; ++k) {
        int32_t& r = renumbered[size_t(c[k])];
        if (r < 0)
          r = row(placed_xy[2 * size_t(c[k])], placed_xy[2 * size_t(c[k]) + 1],
                  kf > 2 ? &e.floats[size_t(c[k]) * size_t(kf) + 2] : nullptr);
        row_corners.push_back(r);
      }
      continue;
    }
    if (box[3] < xmin || box[0] > xmax || box[4] < ymin || box[1] > ymax) continue;
    clip_vertex a[8], b[8];
    for (int k = 0; k < 3; ++k) {
      std::memcpy(a[k].f, &e.floats[size_t(c[k]) * size_t(kf)], sizeof(float) * size_t(kf));
      a[k].f[0] = placed_xy[2 * size_t(c[k])], a[k].f[1] = placed_xy[2 * size_t(c[k]) + 1];
    }
    int count = cut_ring(a, 3, b, 0, xmin, 1.0f, kf);
    count = cut_ring(b, count, a, 0, xmax, -1.0f, kf);
    count = cut_ring(a, count, b, 1, ymin, 1.0f, kf);
    count = cut_ring(b, count, a, 1, ymax, -1.0f, kf);
    if (count < 3) continue;
    const int32_t first = made;
    for (int k = 0; k < count; ++k) row(a[k].f[0], a[k].f[1], kf > 2 ? a[k].f + 2 : nullptr);
    for (int k = 1; k + 1 < count; ++k) {
      row_corners.push_back(first);
      row_corners.push_back(first + k);
      row_corners.push_back(first + k + 1);
    }
  }
  if (made == 0) return;
  const int base = r_append_vertices(o, rows.data(), made);
  if (base < 0) return;
  // The band turns its normals by the up vector (and normalizes them, which
  // the upright mesh did: a turn keeps their length).
  const float cs = up ? up->y : 1.0f, sn = up ? up->x : 0.0f;
  const bool turn = cs != 1.0f || sn != 0.0f;
  if (attributes)
    for (int32_t v = 0; v < made; ++v) {
      const float* f = &row_attributes[6 * size_t(v)];
      const int offset = base + v * fpv;
      if (colours) r_vertex_set_rgb(o, offset, f[0], f[1], f[2]);
      if (!normals) continue;
      vector n{f[3], f[4], f[5]};
      if (turn) n = {n.x * cs + n.y * sn, n.y * cs - n.x * sn, n.z};
      r_vertex_set_nxyz(o, offset, n.x, n.y, n.z);
    }
  for (int32_t& c : row_corners) c *= fpv;
  r_append_triangles(o, row_corners.data(), int(row_corners.size() / 3), base);
}

bool can_keep() {
  const r_object* o = r_get_curr_object();
  return the_store().on && o && o->floats_per_vertex >= 2 && !get_font_warp_function() &&
         !mesher_pools_exhausted();
}

// The kept mesh under the key inputs() writes, placed; or, missing, made
// by mesh() and kept, then placed. While gathering, a missing one is noted
// by note(job), which copies the inputs, and nothing is placed.
template <typename Inputs, typename Mesh, typename Note, typename Place, typename Plain>
void keyed_mesh(const void* owner, int slot, char kind, Inputs inputs, Mesh mesh, Note note, Place placed,
                Plain plain) {
  store& s = the_store();
  std::vector<uint32_t>& key = s.scratch;
  key.clear();
  key_writer k{key};
  k.word(uint32_t(kind));
  write_caps(k);
  inputs(k);
  kept* e = find(owner, slot, key);
  if (s.gathering) {
    if (e) return;
    // Past a held refinement the letters' geometry is not what the frame
    // will mesh.
    if (flattening_refinement_held()) return;
    auto job = std::make_unique<gathered>();
    job->owner = owner, job->slot = slot, job->kind = kind;
    job->key = key;
    job->bevelling = get_bevelling();
    note(*job);
    s.jobs.push_back(std::move(job));
    return;
  }
  if (e) {
    ++s.hits;
    e->used = ++s.clock;
    placed(*e);
    return;
  }
  ++s.misses;
  std::unique_ptr<kept> made = mesh_alone(slot, kind, get_bevelling(), mesh);
  if (!made) {
    // Cut short by an escape or a cap: what the plain mesh builds, kept
    // nowhere.
    plain();
    return;
  }
  placed(*made);
  made->key.swap(key);
  keep(owner, std::move(made));
}

void mesh_gathered(gathered& g, mesher_escape_function escape) {
  const mesher_escape_function own = get_mesher_escape_function();
  set_mesher_escape_function(escape);
  if (g.kind == 'F') {
    g.result = mesh_alone(g.slot, g.kind, g.bevelling,
                          [&] { accumulate_clipped_triangle_mesh(&g.triangles, identity, &unclipped); });
  } else {
    g.result = mesh_alone(g.slot, g.kind, g.bevelling, [&] {
      accumulate_clipped_outline_triangle_mesh(g.points.data(), int(g.points.size()), g.loops.data(),
                                               int(g.loops.size()), g.offsets.data(),
                                               g.has_colours ? g.colours.data() : nullptr,
                                               g.has_normals ? g.normals.data() : nullptr, identity, &unclipped,
                                               g.width, 0.0, &upright);
    });
  }
  set_mesher_escape_function(own);
}

std::atomic<bool> gathered_stop{false};
int gathered_escape() { return gathered_stop.load(std::memory_order_relaxed) ? 1 : 0; }

void band_mesh(const void* owner, int slot, const vector* vertices, int vertex_count, const int16_t* loops,
               int loop_length, const vector* offsets, const float* colours, const float* normals,
               const float* transform, const extent* rect, double width, double depth, const vector* up,
               bool write_attributes) {
  auto plain = [&] {
    accumulate_clipped_outline_triangle_mesh(vertices, vertex_count, loops, loop_length, offsets,
                                             write_attributes ? colours : nullptr,
                                             write_attributes ? normals : nullptr, transform, rect, width, depth, up);
  };
  if (!can_keep() || !vertices || !loops || !offsets || !transform || !rect || loop_length <= 0) {
    plain();
    return;
  }
  // The vertices the loop list reaches; a list that overruns the arrays is
  // refused by the mesh itself, with its message.
  int64_t reached = 0;
  for (int i = 0; i < loop_length && loops[i] != loops_done; ++i) {
    if (loops[i] != loop_begin) continue;
    if (i + 1 >= loop_length || loops[i + 1] < 0) {
      plain();
      return;
    }
    reached += loops[i + 1];
    ++i;
  }
  if (reached > vertex_count) {
    plain();
    return;
  }
  const size_t n = size_t(reached);
  // Placing maps x and y alone: a band off the letter's plane depends on
  // the turn, and is meshed where it lies.
  for (size_t i = 0; i < n; ++i)
    if (vertices[i].z != 0.0f || offsets[2 * i].z != 0.0f || offsets[2 * i + 1].z != 0.0f) {
      plain();
      return;
    }
  // What the plain band leaves: its width sign, and the tolerance its first
  // edge sets, placed.
  float tolerance = mesher_tolerance;
  int width_positive = outline_width_positive;
  outline_mesh_state_after(vertices, int(reached), loops, loop_length, offsets, transform, rect, width, &tolerance,
                           &width_positive);
  const vector u = up ? *up : vector{0.0f, 1.0f, 0.0f};
  keyed_mesh(
      owner, slot, 'B',
      [&](key_writer& k) {
        k.word(uint32_t(get_bevelling()));
        k.d(width);
        k.word(uint32_t(loop_length));
        k.shorts(loops, size_t(loop_length));
        k.floats(reinterpret_cast<const float*>(vertices), 3 * n);
        k.floats(reinterpret_cast<const float*>(offsets), 6 * n);
        k.word(colours ? 1 : 0);
        if (colours) k.floats(colours, 12 * n);
        k.word(normals ? 1 : 0);
        if (normals) k.floats(normals, 12 * n);
      },
      [&] {
        accumulate_clipped_outline_triangle_mesh(vertices, int(reached), loops, loop_length, offsets, colours,
                                                 normals, identity, &unclipped, width, 0.0, &upright);
      },
      [&](gathered& g) {
        g.points.assign(vertices, vertices + n);
        g.loops.assign(loops, loops + loop_length);
        g.offsets.assign(offsets, offsets + 2 * n);
        g.has_colours = colours != nullptr, g.has_normals = normals != nullptr;
        if (colours) g.colours.assign(colours, colours + 12 * n);
        if (normals) g.normals.assign(normals, normals + 12 * n);
        g.width = width;
      },
      [&](const kept& e) {
        place(e, transform, *rect, write_attributes && colours, write_attributes && normals, &u);
      },
      plain);
  mesher_tolerance = tolerance;
  outline_width_positive = width_positive;
  // The mesh ends by rewinding the pools; so does its placing.
  reuse_geometry_data();
}

}  // namespace

void kept_clipped_triangle_mesh(const void* owner, int slot, const character_triangles* triangles,
                                const float* matrix, const extent* rect) {
  if (!can_keep() || !triangles || !triangles->indices || !triangles->vertices || !matrix || !rect ||
      triangles->triangle_count < 0) {
    accumulate_clipped_triangle_mesh(triangles, matrix, rect);
    return;
  }
  const size_t index_count = size_t(triangles->triangle_count) * 3;
  int used = 0;
  for (size_t i = 0; i < index_count; ++i)
    if (triangles->indices[i] >= used) used = triangles->indices[i] + 1;
  keyed_mesh(
      owner, slot, 'F',
      [&](key_writer& k) {
        k.word(uint32_t(triangles->triangle_count));
        k.shorts(triangles->indices, index_count);
        k.xy(triangles->vertices, size_t(used));
      },
      [&] { accumulate_clipped_triangle_mesh(triangles, identity, &unclipped); },
      [&](gathered& g) {
        g.indices.assign(triangles->indices, triangles->indices + index_count);
        g.points.assign(triangles->vertices, triangles->vertices + used);
        g.triangles = *triangles;
        g.triangles.indices = g.indices.data();
        g.triangles.vertices = g.points.data();
      },
      [&](const kept& e) { place(e, matrix, *rect, false, false, nullptr); },
      [&] { accumulate_clipped_triangle_mesh(triangles, matrix, rect); });
  reuse_geometry_data();
}

void kept_clipped_outline_triangle_mesh(const void* owner, int slot, const vector* vertices, int vertex_count,
                                        const int16_t* loops, int loop_length, const vector* offsets,
                                        const float* colours, const float* normals, const float* transform,
                                        const extent* rect, double width, double depth, const vector* up) {
  band_mesh(owner, slot, vertices, vertex_count, loops, loop_length, offsets, colours, normals, transform, rect,
            width, depth, up, true);
}

void kept_clipped_outline_shape_mesh(const void* owner, int slot, const vector* vertices, int vertex_count,
                                     const int16_t* loops, int loop_length, const vector* offsets,
                                     const float* colours, const float* normals, const float* transform,
                                     const extent* rect, double width, double depth, const vector* up) {
  band_mesh(owner, slot, vertices, vertex_count, loops, loop_length, offsets, colours, normals, transform, rect,
            width, depth, up, false);
}

void begin_kept_mesh_gathering() {
  store& s = the_store();
  s.jobs.clear();
  s.gathering = s.on;
}

int mesh_gathered_on_pool() {
  store& s = the_store();
  s.gathering = false;
  std::vector<std::unique_ptr<gathered>> jobs;
  jobs.swap(s.jobs);
  if (jobs.empty()) return 0;
  // One job a key: the shadow and its letter note the same mesh.
  {
    std::vector<std::unique_ptr<gathered>> unique;
    for (std::unique_ptr<gathered>& g : jobs) {
      bool seen = false;
      for (const std::unique_ptr<gathered>& u : unique)
        if (u->owner == g->owner && u->slot == g->slot && u->key == g->key) seen = true;
      if (!seen) unique.push_back(std::move(g));
    }
    jobs.swap(unique);
  }
  const mesher_escape_function escape = get_mesher_escape_function();
  gathered_stop.store(false);
  const int64_t refusals = mesher_refusal_count();
  const bool all = work_pool_run(
      int(jobs.size()), [&](int i) { mesh_gathered(*jobs[size_t(i)], gathered_escape); },
      [&] {
        if (escape && escape()) gathered_stop.store(true);
        return gathered_stop.load();
      });
  // In the order gathered, as the frame's own pass would have kept them;
  // none when an escape or a pool cap stopped any.
  const bool whole = all && !gathered_stop.load() && mesher_refusal_count() == refusals;
  int added = 0;
  for (std::unique_ptr<gathered>& g : jobs) {
    ++s.misses;
    if (!whole || !g->result) continue;
    g->result->key.swap(g->key);
    keep(g->owner, std::move(g->result));
    ++added;
    ++s.looked_ahead;
  }
  return added;
}

void drop_gathered_meshes() {
  store& s = the_store();
  s.gathering = false;
  s.jobs.clear();
}

void forget_kept_meshes(const void* owner) {
  store& s = the_store();
  auto it = s.owners.find(owner);
  if (it == s.owners.end()) return;
  while (!it->second.empty()) drop(it->second, it->second.size() - 1);
  s.owners.erase(it);
}

void forget_all_kept_meshes() {
  store& s = the_store();
  s.owners.clear();
  s.bytes = 0;
  s.entries = 0;
}

void set_kept_meshes_on(bool on) {
  the_store().on = on;
  if (!on) forget_all_kept_meshes();
}
bool kept_meshes_on() { return the_store().on; }

void set_kept_mesh_limit(int64_t bytes) {
  store& s = the_store();
  s.limit = bytes > 0 ? bytes : kept_mesh_default_limit;
  while (s.bytes > s.limit && s.entries > 0) evict_oldest();
}

kept_mesh_stats get_kept_mesh_stats() {
  const store& s = the_store();
  return {s.hits, s.misses, s.bytes, s.entries, s.looked_ahead};
}

}  // namespace orvane
