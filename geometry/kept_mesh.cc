// Kept meshes: a key of every input a mesh reads, the render triangles the
// mesh added, and the mesher state it left, per owner and slot.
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
#include "scene/render_bag.h"

namespace orvane {

namespace {

struct kept {
  int slot = 0;
  std::vector<uint32_t> key;
  std::vector<float> floats;     // the vertices added, floats_per_vertex each
  std::vector<int32_t> corners;  // three a triangle, float offsets from the first vertex added
  int32_t vertex_count = 0;
  float tolerance_after = 0;
  int width_positive_after = 0;
  // A band sets the tolerance and width sign it leaves; a face leaves them
  // as it found them.
  bool leaves_state = false;
  uint64_t used = 0;
  int64_t bytes() const {
    return int64_t(sizeof(kept)) + int64_t(key.capacity() * sizeof(uint32_t)) +
           int64_t(floats.capacity() * sizeof(float)) + int64_t(corners.capacity() * sizeof(int32_t));
  }
};

// A mesh the look-ahead found missing: its key, copies of its inputs and
// of the object and mesher state it would be made under, and, once meshed,
// its result.
struct gathered {
  const void* owner = nullptr;
  int slot = 0;
  char kind = 0;
  std::vector<uint32_t> key;
  int precedence = 0;
  int floats_per_vertex = 0;
  std::vector<r_attrib> attributes;
  float tolerance = 0;
  int width_positive = 0;
  int bevelling = 0;
  // face
  std::vector<int16_t> indices;
  std::vector<vector> points;
  character_triangles triangles{};
  float matrix[16] = {};
  extent rect{};
  // band
  std::vector<int16_t> loops;
  std::vector<vector> offsets;
  std::vector<float> colours, normals;
  bool has_colours = false, has_normals = false;
  double width = 0, depth = 0;
  vector up{};
  std::unique_ptr<kept> result;
};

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
  void pointer(const void* p) {
    uint64_t w = uint64_t(reinterpret_cast<uintptr_t>(p));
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

// What the fans write depends on the object's floats per vertex and on
// which attribute functions sit where.
void write_layout(key_writer& k, const r_object* o) {
  k.word(uint32_t(o->floats_per_vertex));
  k.word(uint32_t(o->attribute_count));
  for (int i = 0; i < o->attribute_count; ++i) {
    const r_attrib& a = o->attributes[i];
    k.pointer(reinterpret_cast<const void*>(a.function));
    k.word(uint32_t(a.per_vertex));
    k.word(uint32_t(a.kind));
  }
}

// The tolerance the previous mesh left is an input only of a mesh that
// reads it before setting its own; keying every mesh on it would make the
// first letter of a render miss whatever the last one of the render before
// left.
void write_state(key_writer& k, bool reads_tolerance) {
  const mesher_pool_caps caps = get_mesher_pool_caps();
  k.word(uint32_t(caps.poly_blocks)), k.word(uint32_t(caps.vertex_blocks));
  k.word(uint32_t(caps.face_blocks)), k.word(uint32_t(caps.node_blocks));
  k.word(reads_tolerance ? 1 : 0);
  if (reads_tolerance) k.f(mesher_tolerance);
}

// Whether a face mesh clips: only clipping reads the tolerance. The points
// are placed as the mesh places them; a point not finite counts as clipping.
bool face_clips(const character_triangles* triangles, int used, const float* matrix, const extent* rect) {
  float box[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < used; ++i) {
    const vector p{triangles->vertices[i].x, triangles->vertices[i].y, 0.0f};
    // As lmatrix_multiply_vector places it; x and y only.
    const vector q{matrix[0] * p.x + matrix[4] * p.y + matrix[8] * p.z + matrix[12],
                   matrix[1] * p.x + matrix[5] * p.y + matrix[9] * p.z + matrix[13], 0.0f};
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return true;
    if (i == 0 || q.x < box[0]) box[0] = q.x;
    if (i == 0 || q.y < box[1]) box[1] = q.y;
    if (i == 0 || q.x > box[3]) box[3] = q.x;
    if (i == 0 || q.y > box[4]) box[4] = q.y;
  }
  return used > 0 && sticks_out(box, rect->min_x, rect->min_y, rect->max_x, rect->max_y);
}

// The state a band's walk reads: a band that reaches an edge sets its
// tolerance before any read (one with none reads the tolerance it finds),
// and the width sign the bevel walk reads is the one the band sets, or the
// one it finds should it set none.
struct band_reads {
  bool tolerance;
  int width_positive;
};
band_reads band_state_read(const vector* vertices, int vertex_count, const int16_t* loops, int loop_length,
                           const vector* offsets, const float* transform, const extent* rect, double width) {
  float tolerance = -1;
  int width_positive = outline_width_positive;
  outline_mesh_state_after(vertices, vertex_count, loops, loop_length, offsets, transform, rect, width, &tolerance,
                           &width_positive);
  return {tolerance < 0, width_positive};
}

void write_extent(key_writer& k, const extent* e) {
  const float six[6] = {e->min_x, e->min_y, e->min_z, e->max_x, e->max_y, e->max_z};
  k.floats(six, 6);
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

// A moving letter's meshes differ in every pass: four a slot let a render
// of two frames with fields, again, find all of its passes' meshes.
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

// Runs mesh() and returns what it added to the current object, or null
// when it was cut short or cannot be added again alone.
template <typename Mesh>
std::unique_ptr<kept> mesh_and_capture(int slot, char kind, Mesh mesh) {
  r_object* o = r_get_curr_object();
  const int32_t v0 = o->vertex_count, t0 = o->triangle_count;
  const int64_t refusals = mesher_refusal_count();
  watched_escape = get_mesher_escape_function();
  escape_seen = false;
  set_mesher_escape_function(watching_escape);
  mesh();
  set_mesher_escape_function(watched_escape);
  o = r_get_curr_object();
  if (escape_seen || mesher_refusal_count() != refusals || !o || o->vertex_count < v0 || o->triangle_count < t0)
    return nullptr;
  auto e = std::make_unique<kept>();
  e->slot = slot;
  const int32_t fpv = o->floats_per_vertex;
  e->vertex_count = o->vertex_count - v0;
  if (e->vertex_count > 0) {
    if (!o->vertices) return nullptr;
    const float* first = o->vertices + size_t(v0) * size_t(fpv);
    e->floats.assign(first, first + size_t(e->vertex_count) * size_t(fpv));
  }
  const int32_t base = v0 * fpv, end = o->vertex_count * fpv;
  e->corners.reserve(size_t(o->triangle_count - t0) * 3);
  for (int32_t t = t0; t < o->triangle_count; ++t)
    for (const r_corner& c : o->triangles[t].corners) {
      // A corner shared with an earlier mesh could not be added again alone.
      if (c.offset < base || c.offset >= end) return nullptr;
      e->corners.push_back(c.offset - base);
    }
  e->tolerance_after = mesher_tolerance;
  e->width_positive_after = outline_width_positive;
  e->leaves_state = kind == 'B';
  return e;
}

template <typename Mesh>
void mesh_and_keep(const void* owner, int slot, char kind, std::vector<uint32_t>& key, Mesh mesh) {
  ++the_store().misses;
  std::unique_ptr<kept> e = mesh_and_capture(slot, kind, mesh);
  if (!e) return;
  e->key.swap(key);
  keep(owner, std::move(e));
}

void add_again(kept* e) {
  store& s = the_store();
  ++s.hits;
  e->used = ++s.clock;
  r_object* o = r_get_curr_object();
  const int base = r_append_vertices(o, e->floats.data(), e->vertex_count);
  if (base >= 0)
    r_append_triangles(o, e->corners.data(), int(e->corners.size() / 3), base);
  if (e->leaves_state) {
    mesher_tolerance = e->tolerance_after;
    outline_width_positive = e->width_positive_after;
  }
  // The mesh ends by rewinding the pools; so does its replay.
  reuse_geometry_data();
}

bool can_keep() {
  const r_object* o = r_get_curr_object();
  return the_store().on && o && o->floats_per_vertex >= 2 && !get_font_warp_function() &&
         !mesher_pools_exhausted();
}

// The key of a mesh of this kind (its layout and the mesher state first,
// then what inputs() writes), and the kept mesh under it added again, or
// mesh() run and kept.
// While gathering, a kept mesh only leaves its mesher state, and a missing
// one is noted by note(job), which copies the inputs and leaves the state
// the mesh would leave.
template <typename Inputs, typename Mesh, typename Note>
void keyed_mesh(const void* owner, int slot, char kind, bool reads_tolerance, Inputs inputs, Mesh mesh, Note note) {
  store& s = the_store();
  std::vector<uint32_t>& key = s.scratch;
  key.clear();
  key_writer k{key};
  k.word(uint32_t(kind));
  write_layout(k, r_get_curr_object());
  write_state(k, reads_tolerance);
  inputs(k);
  kept* e = find(owner, slot, key);
  if (s.gathering) {
    if (e) {
      if (e->leaves_state) {
        mesher_tolerance = e->tolerance_after;
        outline_width_positive = e->width_positive_after;
      }
      return;
    }
    // Past a held refinement the letters' geometry is not what the frame
    // will mesh.
    if (flattening_refinement_held()) return;
    auto job = std::make_unique<gathered>();
    job->owner = owner, job->slot = slot, job->kind = kind;
    job->key = key;
    const r_object* o = r_get_curr_object();
    job->precedence = o->precedence;
    job->floats_per_vertex = o->floats_per_vertex;
    job->attributes.assign(o->attributes, o->attributes + o->attribute_count);
    job->tolerance = mesher_tolerance;
    job->width_positive = outline_width_positive;
    job->bevelling = get_bevelling();
    note(*job);
    s.jobs.push_back(std::move(job));
    return;
  }
  if (e) {
    add_again(e);
    return;
  }
  mesh_and_keep(owner, slot, kind, key, mesh);
}

// Meshes a gathered job in a bag of the calling thread's own, under the
// object and state it was gathered with; the thread's own state is put back
// (pieces also run on the render's thread).
void mesh_gathered(gathered& g, mesher_escape_function escape) {
  const float tolerance = mesher_tolerance;
  const int width_positive = outline_width_positive;
  const int16_t bevelling = get_bevelling();
  const mesher_escape_function own_escape = get_mesher_escape_function();
  struct put_back {
    float tolerance;
    int width_positive;
    int16_t bevelling;
    mesher_escape_function escape;
    ~put_back() {
      mesher_tolerance = tolerance;
      outline_width_positive = width_positive;
      set_bevelling(bevelling);
      set_mesher_escape_function(escape);
    }
  } restore{tolerance, width_positive, bevelling, own_escape};
  r_thread_bag bag;
  r_object* o = r_open_object(g.precedence, int(g.attributes.size()), g.floats_per_vertex);
  if (!o) return;
  for (const r_attrib& a : g.attributes) r_object_set_attrib(o, a.function, a.argument, a.value, a.per_vertex, a.kind);
  mesher_tolerance = g.tolerance;
  outline_width_positive = g.width_positive;
  set_bevelling(g.bevelling);
  set_mesher_escape_function(escape);
  if (g.kind == 'F') {
    g.result = mesh_and_capture(g.slot, g.kind, [&] { accumulate_clipped_triangle_mesh(&g.triangles, g.matrix, &g.rect); });
  } else {
    g.result = mesh_and_capture(g.slot, g.kind, [&] {
      accumulate_clipped_outline_triangle_mesh(g.points.data(), int(g.points.size()), g.loops.data(),
                                               int(g.loops.size()), g.offsets.data(),
                                               g.has_colours ? g.colours.data() : nullptr,
                                               g.has_normals ? g.normals.data() : nullptr, g.matrix, &g.rect,
                                               g.width, g.depth, &g.up);
    });
  }
}

std::atomic<bool> gathered_stop{false};
int gathered_escape() { return gathered_stop.load(std::memory_order_relaxed) ? 1 : 0; }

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
  keyed_mesh(owner, slot, 'F', face_clips(triangles, used, matrix, rect),
             [&](key_writer& k) {
               k.floats(matrix, 16);
               write_extent(k, rect);
               k.word(uint32_t(triangles->triangle_count));
               k.shorts(triangles->indices, index_count);
               k.xy(triangles->vertices, size_t(used));
             },
             [&] { accumulate_clipped_triangle_mesh(triangles, matrix, rect); },
             [&](gathered& g) {
               g.indices.assign(triangles->indices, triangles->indices + index_count);
               g.points.assign(triangles->vertices, triangles->vertices + used);
               g.triangles = *triangles;
               g.triangles.indices = g.indices.data();
               g.triangles.vertices = g.points.data();
               std::memcpy(g.matrix, matrix, sizeof g.matrix);
               g.rect = *rect;
             });
}

void kept_clipped_outline_triangle_mesh(const void* owner, int slot, const vector* vertices, int vertex_count,
                                        const int16_t* loops, int loop_length, const vector* offsets,
                                        const float* colours, const float* normals, const float* transform,
                                        const extent* rect, double width, double depth, const vector* up) {
  auto plain = [&] {
    accumulate_clipped_outline_triangle_mesh(vertices, vertex_count, loops, loop_length, offsets, colours, normals,
                                             transform, rect, width, depth, up);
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
  const band_reads reads =
      band_state_read(vertices, int(reached), loops, loop_length, offsets, transform, rect, width);
  keyed_mesh(owner, slot, 'B', reads.tolerance,
             [&](key_writer& k) {
               k.word(uint32_t(reads.width_positive));
               k.word(uint32_t(get_bevelling()));
               k.floats(transform, 16);
               write_extent(k, rect);
               k.d(width), k.d(depth);
               const vector u = up ? *up : vector{0.0f, 1.0f, 0.0f};
               k.f(u.x), k.f(u.y), k.f(u.z);
               k.word(uint32_t(loop_length));
               k.shorts(loops, size_t(loop_length));
               const size_t n = size_t(reached);
               k.floats(reinterpret_cast<const float*>(vertices), 3 * n);
               k.floats(reinterpret_cast<const float*>(offsets), 6 * n);
               k.word(colours ? 1 : 0);
               if (colours) k.floats(colours, 12 * n);
               k.word(normals ? 1 : 0);
               if (normals) k.floats(normals, 12 * n);
             },
             plain,
             [&](gathered& g) {
               const size_t n = size_t(reached);
               g.points.assign(vertices, vertices + n);
               g.loops.assign(loops, loops + loop_length);
               g.offsets.assign(offsets, offsets + 2 * n);
               g.has_colours = colours != nullptr, g.has_normals = normals != nullptr;
               if (colours) g.colours.assign(colours, colours + 12 * n);
               if (normals) g.normals.assign(normals, normals + 12 * n);
               std::memcpy(g.matrix, transform, sizeof g.matrix);
               g.rect = *rect;
               g.width = width, g.depth = depth;
               g.up = up ? *up : vector{0.0f, 1.0f, 0.0f};
               outline_mesh_state_after(vertices, int(reached), loops, loop_length, offsets, transform, rect, width,
                                        &mesher_tolerance, &outline_width_positive);
             });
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
