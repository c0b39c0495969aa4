/*
 * Turns character outlines made of move, line and cubic operations into closed polygon loops, then
 * has them repaired and meshed. Each flattening builds up one shared working state: reset_state
 * empties it, the loop and vertex helpers fill it while curves are halved recursively, and
 * hand_over copies the result into the character or refuses and leaves it alone. Above that, adapt
 * makes a triangulated form at a requested tolerance and unadapt returns to a tmesh form. For a
 * font's characters both first look for a kept copy of the same work, and store one after a fully
 * successful run. Warped characters choose their splits by the bent shape but store unbent
 * positions, which adapt bends only for the repair and triangulation.
 */
#include "geometry/flatten.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/gl.h"
#include "geometry/mesher.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"

namespace orvane {

namespace {

// Splits beyond this depth would only chase float rounding: at coordinates of
// a few thousand units the midpoint deviation cannot fall below the smallest
// tolerances.
constexpr int max_curve_depth = 24;


// The flattener's working state, reset for every character.
struct flatten_state {
  std::vector<vector> vertices;
  std::vector<int32_t> loops;  // counts kept wide; checked on hand-over
  // Index in loops of the running loop's vertex count, -1 before the first loop. An index survives
  // growth of the vector where a pointer would not.
  int count_slot = -1;
  vector first{};
  bool loop_open = false;
  // Sticks until reset_state. Once set, the curve recursions stop early and hand_over refuses the
  // result.
  bool overflow = false;
  // The warped form's transform.
  const float* to_clip = nullptr;
  // Borrowed from the caller, like to_clip and rect, and cleared again after each use so that no
  // stale pointer outlives the call.
  const float* back = nullptr;
  const extent* rect = nullptr;
  font_warp_function warp = nullptr;
};

// The one instance behind all the helpers below. The recursions take only the curve, tolerance and
// depth as arguments, so one flattening has to finish before the next begins.
flatten_state fs;

// Clearing keeps the vectors' capacity, so later characters reuse the memory. The warp pointers
// are not touched here; flatten sets them after this call.
void reset_state(size_t capacity) {
  fs.vertices.clear();
  fs.vertices.reserve(capacity);
  fs.loops.clear();
  fs.loops.reserve(capacity);
  fs.count_slot = -1;
  fs.loop_open = false;
  fs.overflow = false;
}

// Exact comparison is enough for closing a loop: a curve's last piece ends on p[6], p[7] copied
// unchanged, not on a computed value.
bool same_xy(const vector& a, const vector& b) { return a.x == b.x && a.y == b.y; }

// Appends unless it repeats the last vertex; true when appended.
bool append_vertex(float x, float y) {
  vector v{x, y, 0.0f};
  // Tested before the cap, so a repeated vertex arriving at a full array is skipped without
  // counting as overflow.
  if (!fs.vertices.empty() && same_xy(fs.vertices.back(), v)) return false;
  if (int(fs.vertices.size()) >= flatten_vertex_cap) {
    fs.overflow = true;
    return false;
  }
  fs.vertices.push_back(v);
  // With no loop begun the vertex is stored but belongs to no count.
  if (fs.count_slot >= 0) ++fs.loops[fs.count_slot];
  return true;
}

int current_count() { return fs.count_slot >= 0 ? fs.loops[fs.count_slot] : 0; }

// A loop never repeats its first vertex at its end.
void drop_closing_vertex() {
  // Call this only after an append. On a loop that holds just its first vertex, back and first are
  // the same vertex, and the loop would be emptied.
  if (fs.count_slot < 0 || fs.vertices.empty()) return;
  if (same_xy(fs.vertices.back(), fs.first)) {
    fs.vertices.pop_back();
    --fs.loops[fs.count_slot];
  }
}

// Loops are encoded as loop_begin, a count, then loop_end, with loops_done after the last one: a
// single square gives loop_begin, 4, loop_end, loops_done. The count starts as 0 and is raised in
// place through count_slot.
void begin_loop(float x, float y) {
  if (fs.loop_open) fs.loops.push_back(loop_end);  // an unclosed path is closed here
  fs.loops.push_back(loop_begin);
  fs.loops.push_back(0);
  fs.count_slot = int(fs.loops.size()) - 1;
  fs.first = {x, y, 0.0f};
  if (int(fs.vertices.size()) >= flatten_vertex_cap) {
    fs.overflow = true;
  } else {
    // Pushed directly, not through append_vertex: a loop that starts where the previous one ended
    // must still own its first vertex.
    fs.vertices.push_back(fs.first);
    fs.loops[fs.count_slot] = 1;
  }
  fs.loop_open = true;
}

void end_loop() {
  // Makes a second close harmless, as when a closed path is followed by hand_over's own call.
  if (!fs.loop_open) return;
  fs.loops.push_back(loop_end);
  fs.loop_open = false;
}

// Zero and negative tolerances are raised as well. NaN would pass through the comparison, so
// callers test for finite values first.
float clamp_tolerance(double tolerance) {
  return float(tolerance < minimum_flatten_tolerance ? minimum_flatten_tolerance : tolerance);
}

// Measures how far the curve's point at parameter 1/2 lies from the middle of the chord. For (0,0)
// (0,4) (4,4) (4,0) the curve point is (2,3) and the chord's middle (2,0), a deviation of 3: at
// tolerance 10, 9 < 100 gives one piece ending at (4,0), while at tolerance 2 the curve is halved.
// The start point is never emitted; it must already be in the array.
void flatten_cubic(const float p[8], float t2, int depth) {
  // Without this a curve that has hit the vertex cap would still walk the rest of its subdivision
  // tree.
  if (fs.overflow) return;
  float mx = (p[0] + 3 * p[2] + 3 * p[4] + p[6]) / 8;
  float my = (p[1] + 3 * p[3] + 3 * p[5] + p[7]) / 8;
  float cx = (p[0] + p[6]) / 2;
  float cy = (p[1] + p[7]) / 2;
  float dx = mx - cx, dy = my - cy;
  if (dx * dx + dy * dy < t2 || depth >= max_curve_depth) {
    append_vertex(p[6], p[7]);
    return;
  }
  // De Casteljau's halving. Both halves hold the same mx, my, so the pieces join without a gap.
  float left[8] = {p[0], p[1], (p[0] + p[2]) / 2, (p[1] + p[3]) / 2,
                   (p[0] + 2 * p[2] + p[4]) / 4, (p[1] + 2 * p[3] + p[5]) / 4, mx, my};
  float right[8] = {mx, my, (p[2] + 2 * p[4] + p[6]) / 4, (p[3] + 2 * p[5] + p[7]) / 4,
                    (p[4] + p[6]) / 2, (p[5] + p[7]) / 2, p[6], p[7]};
  // The left half goes first, which keeps the vertices in order along the curve.
  flatten_cubic(left, t2, depth + 1);
  flatten_cubic(right, t2, depth + 1);
}

// Takes a point through to_clip, the warp and back, skipping each stage whose pointer is null.
// With all of them null the point comes out unchanged.
void warp_point(float x, float y, float out[2]) {
  vector v{x, y, 0.0f};
  if (fs.to_clip) matrix_multiply_vector(fs.to_clip, &v, &v);
  if (fs.warp && fs.rect) {
    // Position within the rectangle as a fraction: with min_x 10 and max_x 30, x = 15 gives u =
    // 0.25. The warp then overwrites x and y of v.
    float u = (v.x - fs.rect->min_x) / (fs.rect->max_x - fs.rect->min_x);
    float w = (v.y - fs.rect->min_y) / (fs.rect->max_y - fs.rect->min_y);
    fs.warp(u, w, &v);
  }
  if (fs.back) matrix_multiply_vector(fs.back, &v, &v);
  out[0] = v.x;
  out[1] = v.y;
}

// The flatness test looks at the warped control points; splits and vertices
// stay on the unwarped curve.
void flatten_warped_cubic(const float p[8], float t2, int depth) {
  // Vertices are stored unbent because adapt bends the finished array through warp_vertices;
  // bending them here too would apply the warp twice.
  if (fs.overflow) return;
  float w[8];
  // All four control points are warped afresh at each level, since the halves have new control
  // points whose warped places cannot be had by averaging the old ones.
  for (int i = 0; i < 4; ++i) warp_point(p[2 * i], p[2 * i + 1], &w[2 * i]);
  float wmx = (w[0] + 3 * w[2] + 3 * w[4] + w[6]) / 8, wmy = (w[1] + 3 * w[3] + 3 * w[5] + w[7]) / 8;
  float dx = wmx - (w[0] + w[6]) / 2, dy = wmy - (w[1] + w[7]) / 2;
  if (dx * dx + dy * dy < t2 || depth >= max_curve_depth) {
    append_vertex(p[6], p[7]);
    return;
  }
  float mx = (p[0] + 3 * p[2] + 3 * p[4] + p[6]) / 8;
  float my = (p[1] + 3 * p[3] + 3 * p[5] + p[7]) / 8;
  float left[8] = {p[0], p[1], (p[0] + p[2]) / 2, (p[1] + p[3]) / 2,
                   (p[0] + 2 * p[2] + p[4]) / 4, (p[1] + 2 * p[3] + p[5]) / 4, mx, my};
  float right[8] = {mx, my, (p[2] + 2 * p[4] + p[6]) / 4, (p[3] + 2 * p[5] + p[7]) / 4,
                    (p[4] + p[6]) / 2, (p[5] + p[7]) / 2, p[6], p[7]};
  flatten_warped_cubic(left, t2, depth + 1);
  flatten_warped_cubic(right, t2, depth + 1);
}

// A curve that ends on the loop's first vertex does not repeat it.
template <typename F>
void curve_step(F flatten) {
  // The append happens deep in the recursion, so the count tells whether anything was added. A
  // curve collapsed onto the current vertex adds nothing, and dropping then could remove the
  // loop's own first vertex.
  int before = current_count();
  flatten();
  if (current_count() > before) drop_closing_vertex();
}

// A straight edge may bend under the warp, so it is passed on as a cubic with control points at
// its thirds: from x = 0 to x = 9 they sit at 3 and 6. It can then be split like any curve.
void warped_edge(float x0, float y0, float x1, float y1, float t2) {
  float dx = (x1 - x0) / 3, dy = (y1 - y0) / 3;
  float p[8] = {x0, y0, x0 + dx, y0 + dy, x0 + 2 * dx, y0 + 2 * dy, x1, y1};
  curve_step([&] { flatten_warped_cubic(p, t2, 0); });
}

// Hands the working arrays to the character; false (character unchanged)
// when they do not fit its 16-bit counts.
bool hand_over(character* c) {
  // Ends a path that the operations left open, so that loops_done follows a complete loop.
  end_loop();
  fs.loops.push_back(loops_done);
  if (fs.overflow || fs.vertices.size() > size_t(flatten_vertex_cap) || fs.loops.size() > 32767) {
    std::fprintf(stderr, "flatten error [more than %d vertices]\n", flatten_vertex_cap);
    return false;
  }
  // Freeing starts only after the size test above, which is what lets a refused character keep its
  // old outline. The old tmesh goes too, as it was built for the replaced vertices.
  std::free(c->vertices);
  std::free(c->loops);
  std::free(c->tmesh);
  c->tmesh = nullptr;
  c->tmesh_length = 0;
  c->vertex_count = int16_t(fs.vertices.size());
  // At least one element is allocated, so a character flattened to no vertices has a non-null
  // array with a count of 0.
  c->vertices = static_cast<vector*>(std::malloc(sizeof(vector) * (fs.vertices.empty() ? 1 : fs.vertices.size())));
  if (!fs.vertices.empty()) std::memcpy(c->vertices, fs.vertices.data(), sizeof(vector) * fs.vertices.size());
  c->loop_length = int16_t(fs.loops.size());
  c->loops = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * fs.loops.size()));
  for (size_t i = 0; i < fs.loops.size(); ++i) c->loops[i] = int16_t(fs.loops[i]);
  // The triangle cache borrows the vertex array: keep it pointing at the live one.
  if (c->triangles) c->triangles->vertices = c->vertices;

  // Starts inverted, minimum above maximum, so the first vertex replaces the bounds. A character
  // without vertices keeps these values, and readers must check vertex_count before using the
  // extent.
  c->extent = {1.7e38f, 1.7e38f, 0.0f, -2.9e37f, -2.9e37f, 0.0f};
  for (const vector& v : fs.vertices) {
    if (v.x < c->extent.min_x) c->extent.min_x = v.x;
    if (v.y < c->extent.min_y) c->extent.min_y = v.y;
    if (v.x > c->extent.max_x) c->extent.max_x = v.x;
    if (v.y > c->extent.max_y) c->extent.max_y = v.y;
  }
  return true;
}

// The check of the operations matters because flatten indexes the points by its cursor with no
// bounds test of its own.
bool usable(const character* c, double tolerance) {
  if (!c || !std::isfinite(tolerance)) return false;
  if (!character_ops_valid(c)) {
    std::fprintf(stderr, "flatten error [operations use missing points]\n");
    return false;
  }
  return true;
}

// The core behind both vectorize functions. The cursor walks the points beside the operations: a
// move or a line consumes one point, a curve three, and pts[cursor - 1] is where the pen stands.
int flatten(character* c, double tolerance, bool warped, const float* to_clip, const float* back,
            const extent* rect) {
  if (!c) return -1;
  // Nothing to flatten counts as success and comes before the tolerance test; existing vertices
  // are left as they are.
  if (!c->points || !c->ops) return 0;
  if (!usable(c, tolerance)) return -1;
  float t = clamp_tolerance(tolerance);
  float t2 = t * t;
  reset_state(warped ? 1024 : 256);
  fs.to_clip = to_clip;
  fs.back = back;
  fs.rect = rect;
  fs.warp = warped ? get_font_warp_function() : nullptr;
  const font_point* pts = c->points;
  int cursor = 0;
  bool done = false;
  for (int i = 0; i < c->op_count && !done; ++i) {
    switch (c->ops[i]) {
      case op_move_to:
        begin_loop(pts[cursor].x, pts[cursor].y);
        ++cursor;
        break;
      case op_line_to:
        if (warped) {
          warped_edge(pts[cursor - 1].x, pts[cursor - 1].y, pts[cursor].x, pts[cursor].y, t2);
        } else if (append_vertex(pts[cursor].x, pts[cursor].y)) {
          drop_closing_vertex();
        }
        ++cursor;
        break;
      case op_curve_to: {
        float p[8] = {float(pts[cursor - 1].x), float(pts[cursor - 1].y), float(pts[cursor].x),
                      float(pts[cursor].y),     float(pts[cursor + 1].x), float(pts[cursor + 1].y),
                      float(pts[cursor + 2].x), float(pts[cursor + 2].y)};
        if (warped)
          curve_step([&] { flatten_warped_cubic(p, t2, 0); });
        else
          curve_step([&] { flatten_cubic(p, t2, 0); });
        cursor += 3;
        break;
      }
      case op_close_path:
      case op_close_path_and_character:
        // The closing edge is implicit in a loop, which suits a straight one. Under a warp it may
        // need intermediate vertices, so it is flattened explicitly; its end on the first vertex
        // is dropped by curve_step.
        if (warped && fs.loop_open && cursor > 0)
          warped_edge(pts[cursor - 1].x, pts[cursor - 1].y, fs.first.x, fs.first.y, t2);
        end_loop();
        done = c->ops[i] == op_close_path_and_character;
        break;
      case op_close_character:
        done = true;
        break;
      default:
        break;
    }
  }
  fs.warp = nullptr;
  fs.to_clip = fs.back = nullptr;
  fs.rect = nullptr;
  return hand_over(c) ? 0 : -1;
}

// Moves the vertices in place and leaves their number and order alone, so loops and triangle
// indices stay valid.
void warp_vertices(character* c, const float* to_clip, const float* back, const extent* rect,
                   font_warp_function warp) {
  fs.to_clip = to_clip;
  fs.back = back;
  fs.rect = rect;
  fs.warp = warp;
  for (int i = 0; i < c->vertex_count; ++i) {
    float out[2];
    warp_point(c->vertices[i].x, c->vertices[i].y, out);
    c->vertices[i] = {out[0], out[1], 0.0f};
  }
  fs.warp = nullptr;
  fs.to_clip = fs.back = nullptr;
  fs.rect = nullptr;
}

// The triangulator's output is chosen by global switches. Exactly one is set and the other
// cleared, and the choice stays in force after the call.
void triangles_only() {
  set_triangulate_function(append_triangle);
  set_tmesh_function(nullptr);
}

void tmesh_only() {
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(nullptr);
}

// Both flags belong to the calling thread, so a look-ahead on one thread does not stop adapt on
// another.
thread_local bool refinement_hold = false;
thread_local bool refinement_held = false;

// ---- kept flattenings ----

// What adapt or unadapt leaves a character with, under what it read.
struct kept_form {
  // the key
  bool render = false;  // adapt's form, with triangles; else unadapt's, with a tmesh
  // Stored after clamping, so requests below the minimum share one form.
  float tolerance = 0;
  int16_t flag = 0;
  bool all_pairs = false;
  std::vector<font_point> points;
  std::vector<int16_t> ops;
  // the form
  std::vector<vector> vertices;
  std::vector<int16_t> loops;
  std::vector<int16_t> tmesh;
  // Tell a null array from an empty one, which the vectors alone cannot; put_form restores the
  // same distinction.
  bool has_vertices = false, has_loops = false, has_tmesh = false;
  tmesh_draw_function draw_fn = nullptr;
  extent box{};
  bool has_triangles = false;
  float triangle_tolerance = 0;
  int32_t triangle_count = 0;
  std::vector<int16_t> indices;
  // The store's clock at the last keeping or reuse; the smallest value is evicted first.
  uint64_t used = 0;
  // Counts capacity, not size. The vectors must not change once the form is in the store, because
  // drop_form subtracts this figure again and the total would drift.
  int64_t bytes() const {
    return int64_t(sizeof(kept_form)) + int64_t(points.capacity() * sizeof(font_point)) +
           int64_t((ops.capacity() + loops.capacity() + tmesh.capacity() + indices.capacity()) * sizeof(int16_t)) +
           int64_t(vertices.capacity() * sizeof(vector));
  }
};

// bytes and forms are running totals over all lists. Add and remove forms through keep_form and
// drop_form, or reset both totals when clearing the map.
struct form_store {
  // Keyed by address, so a character's entry has to be forgotten when it is freed. The unique_ptr
  // keeps a form in place while its list grows or shrinks.
  std::unordered_map<const character*, std::vector<std::unique_ptr<kept_form>>> owners;
  int64_t bytes = 0;
  // 16 MiB, that is 16,777,216 bytes.
  int64_t limit = int64_t(16) << 20;
  uint64_t clock = 0;
  int64_t hits = 0, misses = 0;
  int forms = 0;
  bool on = true;
};

form_store& kept_forms() {
  // Allocated once and never destroyed, so it can still be used by code that runs while the
  // program's static objects are torn down.
  static form_store& s = *new form_store;
  return s;
}

// Forms a character keeps: its display form and render forms at a few
// tolerances (letters of one character at several sizes).
constexpr int forms_per_character = 4;

bool keyable(const character* c) {
  return kept_forms().on && c->points && c->ops && c->point_count > 0 && c->op_count > 0;
}

bool same_key(const kept_form& f, const character* c, bool render, float t) {
  // The sizes are compared before the contents, which keeps memcmp inside both arrays. Exact
  // comparison of the tolerance works because both sides went through clamp_tolerance.
  return f.render == render && f.tolerance == t && f.flag == c->self_intersecting &&
         f.all_pairs == repair_all_pairs() && f.points.size() == size_t(c->point_count) &&
         f.ops.size() == size_t(c->op_count) &&
         std::memcmp(f.points.data(), c->points, f.points.size() * sizeof(font_point)) == 0 &&
         std::memcmp(f.ops.data(), c->ops, f.ops.size() * sizeof(int16_t)) == 0;
}

// The result points into the store and is valid only until that form is dropped.
kept_form* find_form(const character* c, bool render, float t) {
  form_store& s = kept_forms();
  auto it = s.owners.find(c);
  if (it == s.owners.end()) return nullptr;
  for (const std::unique_ptr<kept_form>& f : it->second)
    if (same_key(*f, c, render, t)) return f.get();
  return nullptr;
}

// The size is subtracted before the erase, which destroys the form. The list may be left empty;
// removing its map entry is the caller's part.
void drop_form(std::vector<std::unique_ptr<kept_form>>& list, size_t i) {
  form_store& s = kept_forms();
  s.bytes -= list[i]->bytes();
  --s.forms;
  list.erase(list.begin() + std::ptrdiff_t(i));
}

// Searches every list for the lowest stamp, and removes the owner's entry once its last form is
// gone.
void drop_oldest_form() {
  form_store& s = kept_forms();
  auto owner = s.owners.end();
  size_t index = 0;
  uint64_t oldest = UINT64_MAX;
  for (auto it = s.owners.begin(); it != s.owners.end(); ++it)
    for (size_t i = 0; i < it->second.size(); ++i)
      if (it->second[i]->used < oldest) oldest = it->second[i]->used, owner = it, index = i;
  if (owner == s.owners.end()) return;
  drop_form(owner->second, index);
  if (owner->second.empty()) s.owners.erase(owner);
}

template <typename T>
T* heap_array(const std::vector<T>& v) {
  // Plain malloc, because the character's arrays are released with free. An empty vector still
  // gives a non-null block.
  T* p = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
  if (p && !v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
  return p;
}

// The key of a form about to be made: read before the making changes the
// flag or frees anything.
std::unique_ptr<kept_form> form_key(const character* c, bool render, float t) {
  auto f = std::make_unique<kept_form>();
  f->render = render, f->tolerance = t, f->flag = c->self_intersecting, f->all_pairs = repair_all_pairs();
  f->points.assign(c->points, c->points + c->point_count);
  f->ops.assign(c->ops, c->ops + c->op_count);
  return f;
}

// Completes a key from form_key with copies of the character's present arrays and stores it. Call
// it only after a making that succeeded, since put_form treats each kept form as a good one.
void keep_form(const character* c, std::unique_ptr<kept_form> f) {
  f->has_vertices = c->vertices != nullptr, f->has_loops = c->loops != nullptr, f->has_tmesh = c->tmesh != nullptr;
  if (c->vertices && c->vertex_count > 0) f->vertices.assign(c->vertices, c->vertices + c->vertex_count);
  if (c->loops && c->loop_length > 0) f->loops.assign(c->loops, c->loops + c->loop_length);
  if (c->tmesh && c->tmesh_length > 0) f->tmesh.assign(c->tmesh, c->tmesh + c->tmesh_length);
  f->draw_fn = c->draw_fn;
  f->box = c->extent;
  f->has_triangles = c->triangles != nullptr;
  if (c->triangles) {
    f->triangle_tolerance = c->triangles->tolerance;
    f->triangle_count = c->triangles->triangle_count;
    if (c->triangles->indices && f->triangle_count > 0)
      f->indices.assign(c->triangles->indices, c->triangles->indices + 3 * size_t(f->triangle_count));
  }
  form_store& s = kept_forms();
  const int64_t size = f->bytes();
  // A form over a quarter of the limit, 4 MiB by default, is not kept. This also protects the
  // newest form below: it has the highest stamp and fits the limit alone, so eviction stops before
  // reaching it.
  if (size > s.limit / 4) return;
  std::vector<std::unique_ptr<kept_form>>& list = s.owners[c];
  if (list.size() >= size_t(forms_per_character)) {
    size_t oldest = 0;
    // A full list gives up its own least recently used form, so one character at many sizes does
    // not push out the forms of others.
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i]->used < list[oldest]->used) oldest = i;
    drop_form(list, oldest);
  }
  f->used = ++s.clock;
  s.bytes += size;
  ++s.forms;
  list.push_back(std::move(f));
  while (s.bytes > s.limit && s.forms > 0) drop_oldest_form();
}

// Leaves c, and the triangulator's output switch and failure flag, as the
// making of f left them: the arrays it freed freed, copies of the kept ones
// in their place; the flag and, for a render form, the draw function stay
// as they are, as the making leaves them.
void put_form(character* c, kept_form* f) {
  form_store& s = kept_forms();
  ++s.hits;
  f->used = ++s.clock;
  if (f->render)
    triangles_only();
  else
    tmesh_only();
  // Only a making that did not fail is kept.
  mesh_reset_failure();
  std::free(c->vertices);
  std::free(c->loops);
  std::free(c->tmesh);
  if (c->triangles) {
    // The indices and the struct are all that is freed here; its vertices pointer only borrowed
    // the array released above.
    std::free(c->triangles->indices);
    std::free(c->triangles);
    c->triangles = nullptr;
  }
  c->vertices = f->has_vertices ? heap_array(f->vertices) : nullptr;
  c->vertex_count = int16_t(f->vertices.size());
  c->loops = f->has_loops ? heap_array(f->loops) : nullptr;
  c->loop_length = int16_t(f->loops.size());
  c->tmesh = f->has_tmesh ? heap_array(f->tmesh) : nullptr;
  c->tmesh_length = f->has_tmesh ? int16_t(f->tmesh.size()) : 0;
  if (!f->render) c->draw_fn = f->draw_fn;
  c->extent = f->box;
  if (f->has_triangles) {
    // Zeroed, so fields not set below start as zero.
    c->triangles = static_cast<character_triangles*>(std::calloc(1, sizeof(character_triangles)));
    c->triangles->tolerance = f->triangle_tolerance;
    c->triangles->triangle_count = f->triangle_count;
    c->triangles->indices = f->indices.empty() ? nullptr : heap_array(f->indices);
    c->triangles->vertices = c->vertices;
  }
}

int adapt(character* c, float tolerance, const float* to_clip, const float* back, const extent* rect,
          bool standalone, bool clip) {
  // Order of work: reuse, flatten, clip and warp, repair, triangulate, unwarp. The result is 0
  // when the present triangles serve, 1 when the character was redone or restored, and -1 on
  // failure.
  if (!c || !std::isfinite(tolerance)) return -1;
  float t = clamp_tolerance(tolerance);
  // Triangles as fine as asked for or finer are good enough: those made at tolerance 2 satisfy a
  // request for 5, but not one for 1.
  if (c->triangles && c->triangles->tolerance <= t) return 0;
  // A hold stops only the refinement of existing triangles; a character without any is still
  // flattened.
  if (c->triangles && refinement_hold) {
    refinement_held = true;
    return 0;
  }
  // A font's character alone is kept: a stand-alone one is the letter's own
  // and may be bent by the warp.
  std::unique_ptr<kept_form> key;
  if (!standalone && keyable(c)) {
    if (kept_form* f = find_form(c, true, t)) {
      put_form(c, f);
      return 1;
    }
    ++kept_forms().misses;
    key = form_key(c, true, t);
  }
  font_warp_function warp = standalone ? get_font_warp_function() : nullptr;
  int result = warp ? vectorize_warped_character(c, t, to_clip, back, rect) : vectorize_character(c, t);
  // The key is discarded with the return, so a failed flattening is never kept.
  if (result != 0) return -1;
  std::vector<vector> unwarped;
  if (warp) {
    if (clip) clip_warped_character(c, to_clip, back, rect);
    // Copied after the clip, which may change the vertices, and before the warp, so that it
    // matches the array being bent entry for entry.
    unwarped.assign(c->vertices, c->vertices + c->vertex_count);
    warp_vertices(c, to_clip, back, rect, warp);
  }
  int16_t flag = c->self_intersecting;
  // Remembered only to see whether the repair replaced the array; it must not be dereferenced
  // afterwards.
  const vector* before_repair = c->vertices;
  self_intersect_character(c, 1);
  // The flag is part of the key. If a change made by the repair stayed, the next request for the
  // same form would not match it.
  c->self_intersecting = flag;
  triangles_only();
  if (triangulate_character(c) < 0) result = -1;
  if (warp) {
    // The triangles refer to the unwarped positions; a repair that rebuilt the
    // loops leaves vertices that have no unwarped twin, so they stay warped.
    if (c->vertices == before_repair && size_t(c->vertex_count) == unwarped.size()) {
      std::copy(unwarped.begin(), unwarped.end(), c->vertices);
    } else {
      std::fprintf(stderr, "flatten error [repaired warped outline kept warped]\n");
    }
  }
  // This is the value that the early return at the top compares on the next request.
  if (c->triangles) c->triangles->tolerance = t;
  if (key && result >= 0) keep_form(c, std::move(key));
  return result < 0 ? -1 : 1;
}

// Repairs and meshes even when the flattening fails, working then on the old outline. The keep
// argument is false for characters outside a font, which are never stored.
void unadapt(character* c, double tolerance, bool keep) {
  std::unique_ptr<kept_form> key;
  if (keep && keyable(c) && std::isfinite(tolerance)) {
    const float t = clamp_tolerance(tolerance);
    if (kept_form* f = find_form(c, false, t)) {
      put_form(c, f);
      return;
    }
    ++kept_forms().misses;
    key = form_key(c, false, t);
  }
  // A flattening that fails leaves the outline before it: that form is not
  // one of the tolerance's.
  const bool flattened = vectorize_character(c, tolerance) == 0;
  self_intersect_character(c, 0);
  tmesh_only();
  const bool meshed = triangulate_character(c) == 0;
  if (key && flattened && meshed) keep_form(c, std::move(key));
}

}  // namespace


// The straight path: without a warp, line ends become vertices directly and only curves are
// subdivided.
int vectorize_character(character* c, double tolerance) {
  return flatten(c, tolerance, false, nullptr, nullptr, nullptr);
}

int vectorize_warped_character(character* c, double tolerance, const float* to_clip, const float* back,
                               const extent* rect) {
  return flatten(c, tolerance, true, to_clip, back, rect);
}

// Appends to whatever loop is in progress and neither resets nor hands over. The vertex for p0
// must already be there, and an end on the loop's first vertex is not dropped here.
void new_curve_points(const font_point* p0, const font_point* p1, const font_point* p2,
                      const font_point* p3, double tolerance) {
  if (!std::isfinite(tolerance)) return;
  float t = clamp_tolerance(tolerance);
  float p[8] = {float(p0->x), float(p0->y), float(p1->x), float(p1->y),
                float(p2->x), float(p2->y), float(p3->x), float(p3->y)};
  flatten_cubic(p, t * t, 0);
}

void new_warped_curve_points(const vector2d* p0, const vector2d* p1, const vector2d* p2, const vector2d* p3,
                             double tolerance, const float* to_clip, const float* back, const extent* rect) {
  if (!std::isfinite(tolerance)) return;
  float t = clamp_tolerance(tolerance);
  fs.to_clip = to_clip;
  fs.back = back;
  fs.rect = rect;
  // Set only for this one curve and cleared below, so a later flattening does not inherit this
  // warp.
  fs.warp = get_font_warp_function();
  float p[8] = {p0->x, p0->y, p1->x, p1->y, p2->x, p2->y, p3->x, p3->y};
  flatten_warped_cubic(p, t * t, 0);
  fs.warp = nullptr;
  fs.to_clip = fs.back = nullptr;
  fs.rect = nullptr;
}

void vectorize_font(qel_font* font, double tolerance) {
  // Too small a tolerance is refused here, not raised. The comparison is made in float, so exactly
  // 1e-4 is accepted.
  if (!font || !std::isfinite(tolerance) || float(tolerance) < 1e-4f) return;
  font->extent = {1.7e38f, 1.7e38f, 0.0f, -2.9e37f, -2.9e37f, 0.0f};
  for (int i = 0; font->chars && i < font->char_count; ++i) {
    character* c = &font->chars[i];
    // The result is not needed: a character that fails keeps its former outline, and that still
    // counts towards the font's extent.
    vectorize_character(c, tolerance);
    if (c->vertices && c->vertex_count > 0) {
      if (c->extent.min_x < font->extent.min_x) font->extent.min_x = c->extent.min_x;
      if (c->extent.min_y < font->extent.min_y) font->extent.min_y = c->extent.min_y;
      if (c->extent.max_x > font->extent.max_x) font->extent.max_x = c->extent.max_x;
      if (c->extent.max_y > font->extent.max_y) font->extent.max_y = c->extent.max_y;
    }
  }
}

// The order matters: flattening frees each character's tmesh as it replaces the outline, so the
// meshing has to come last, after the repair.
qel_font* load_vorn_font(const char* path, qel_font* font) {
  qel_font* loaded = read_vorn_font(path, font);
  if (!loaded) return nullptr;
  vectorize_font(loaded, display_tolerance);
  self_intersect_font(loaded, 1);
  retmesh_font(loaded);
  return loaded;
}

void set_kept_flattenings_on(bool on) {
  form_store& s = kept_forms();
  s.on = on;
  if (on) return;
  // Clearing the map bypasses drop_form, hence the totals are reset by hand. The hit and miss
  // counts and the clock carry on.
  s.owners.clear();
  s.bytes = 0;
  s.forms = 0;
}
bool kept_flattenings_on() { return kept_forms().on; }

// The pointer serves only as a key and is never followed, so the character's arrays may already be
// gone.
void forget_kept_flattenings(const character* c) {
  form_store& s = kept_forms();
  if (s.owners.empty()) return;
  auto it = s.owners.find(c);
  if (it == s.owners.end()) return;
  while (!it->second.empty()) drop_form(it->second, it->second.size() - 1);
  s.owners.erase(it);
}

kept_flattening_stats get_kept_flattening_stats() {
  const form_store& s = kept_forms();
  return {s.hits, s.misses, s.bytes, s.forms};
}

// Both taking and releasing a hold clear the raised flag, so read flattening_refinement_held
// before releasing.
void hold_flattening_refinement(bool hold) {
  refinement_hold = hold;
  refinement_held = false;
}
bool flattening_refinement_held() { return refinement_held; }

int adapt_character(qel_font* font, int code, float tolerance) {
  // Both ends of the range are included, and chars is indexed from first_code: with first_code 32,
  // code 65 is entry 33.
  if (!font || !font->chars || code < font->first_code || code > font->last_code) return 0;
  return adapt(&font->chars[code - font->first_code], tolerance, nullptr, nullptr, nullptr, false, false);
}

int unadapt_character(qel_font* font, int code, double tolerance) {
  if (!font || !font->chars || code < font->first_code || code > font->last_code) return 0;
  character* c = &font->chars[code - font->first_code];
  // Without triangles the character was not adapted, so there is nothing to undo.
  if (!c->triangles) return 0;
  unadapt(c, tolerance, true);
  return 1;
}

int adapt_unloaded_character(character* c, float tolerance, const float* to_clip, const float* back,
                             const extent* rect) {
  return adapt(c, tolerance, to_clip, back, rect, true, true);
}

// As the function above but without the clip to the warp's rectangle: the whole outline is bent.
int adapt_outline_unloaded_character(character* c, float tolerance, const float* to_clip, const float* back,
                                     const extent* rect) {
  return adapt(c, tolerance, to_clip, back, rect, true, false);
}

void unadapt_unloaded_character(character* c, float tolerance) {
  if (!c || !c->triangles) return;
  unadapt(c, tolerance, false);
}

// Meshes the loops as they stand, with no flattening or repair, and leaves the triangulator
// switched to tmesh output.
void tmesh_unloaded_character(character* c) {
  if (!c) return;
  tmesh_only();
  triangulate_character(c);
}

// Evaluates the cubic's derivative at t, writes its direction to out and returns its length before
// scaling. For x controls 0, 1, 2, 3 with y all 0, t = 0.5 gives direction (1,0) and length 3.
float get_tangent_bez2d(const float p[8], float t, float out[2]) {
  float x = 3 * (p[2] - p[0]) + 6 * t * (p[4] - 2 * p[2] + p[0]) + 3 * t * t * (p[6] - 3 * p[4] + 3 * p[2] - p[0]);
  float y = 3 * (p[3] - p[1]) + 6 * t * (p[5] - 2 * p[3] + p[1]) + 3 * t * t * (p[7] - 3 * p[5] + 3 * p[3] - p[1]);
  float length = float(std::sqrt(double(x * x + y * y)));
  // Where the derivative vanishes, as with coinciding control points, out stays (0,0) and the
  // result is 0, so callers can test for it.
  if (length > 0) {
    x /= length;
    y /= length;
  }
  out[0] = x;
  out[1] = y;
  return length;
}

float get_normal_bez2d(const float p[8], float t, float out[2]) {
  float tangent[2];
  float length = get_tangent_bez2d(p, t, tangent);
  // The tangent turned a quarter counter-clockwise with y up: (1,0) becomes (0,1). The returned
  // length is still the tangent's.
  out[0] = -tangent[1];
  out[1] = tangent[0];
  return length;
}

namespace {

// The subdivision of the flattener over float pairs, calling `piece` with the
// end point of every flat piece in order.
template <typename F>
void subdivide2d(const float p[8], float t2, int depth, bool force_split, F& piece) {
  float mx = (p[0] + 3 * p[2] + 3 * p[4] + p[6]) / 8;
  float my = (p[1] + 3 * p[3] + 3 * p[5] + p[7]) / 8;
  float dx = mx - (p[0] + p[6]) / 2, dy = my - (p[1] + p[7]) / 2;
  // force_split overrides even a flat curve, but only at the top level, since both recursive calls
  // pass false.
  if (!force_split && (dx * dx + dy * dy < t2 || depth >= max_curve_depth)) {
    piece(p[6], p[7]);
    return;
  }
  float left[8] = {p[0], p[1], (p[0] + p[2]) / 2, (p[1] + p[3]) / 2,
                   (p[0] + 2 * p[2] + p[4]) / 4, (p[1] + 2 * p[3] + p[5]) / 4, mx, my};
  float right[8] = {mx, my, (p[2] + 2 * p[4] + p[6]) / 4, (p[3] + 2 * p[5] + p[7]) / 4,
                    (p[4] + p[6]) / 2, (p[5] + p[7]) / 2, p[6], p[7]};
  subdivide2d(left, t2, depth + 1, false, piece);
  subdivide2d(right, t2, depth + 1, false, piece);
}

}  // namespace

// Returns the number of pieces plus 2. The forced first split yields at least two pieces, so a
// straight line gives 4; a non-finite tolerance gives 2 without subdividing.
int bez_count2d(const vector2d* p0, const vector2d* p1, const vector2d* p2, const vector2d* p3,
                float tolerance) {
  if (!std::isfinite(tolerance)) return 2;
  float t = clamp_tolerance(tolerance);
  float p[8] = {p0->x, p0->y, p1->x, p1->y, p2->x, p2->y, p3->x, p3->y};
  int counter = 2;  // the first call always splits
  auto piece = [&](float, float) { ++counter; };
  subdivide2d(p, t * t, 0, true, piece);
  return counter;
}

void bez_draw2d(const vector2d* p0, const vector2d* p1, const vector2d* p2, const vector2d* p3,
                const float* tolerance, int n) {
  gl_move_2d(&p0->x);
  if (tolerance) {
    // The pen has already moved to p0, so a non-finite tolerance leaves the move without any
    // drawing, as a negative n does below.
    if (!std::isfinite(*tolerance)) return;
    float t = clamp_tolerance(*tolerance);
    float p[8] = {p0->x, p0->y, p1->x, p1->y, p2->x, p2->y, p3->x, p3->y};
    auto piece = [&](float x, float y) {
      vector2d q{x, y};
      gl_draw_2d(&q.x);
    };
    subdivide2d(p, t * t, 0, false, piece);
    return;
  }
  if (n < 0) return;
  // n counts the interior points: n = 3 gives steps of 0.25 and draws to u = 0.25, 0.5, 0.75 and
  // 1.
  float s = 1.0f / float(n + 1);
  float u = s;
  for (int i = 0; i <= n; ++i, u += s) {
    // Repeated addition can round u to slightly more than 1, which would carry the last point past
    // the end of the curve.
    if (u > 1.0f) u = 1.0f;
    float a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u), c = 3 * u * u * (1 - u), d = u * u * u;
    vector2d q{a * p0->x + b * p1->x + c * p2->x + d * p3->x, a * p0->y + b * p1->y + c * p2->y + d * p3->y};
    gl_draw_2d(&q.x);
  }
}

}  // namespace orvane
