// The scanline renderer's frame loop: triangle set-up and bucketing by start
// line, spans with their attribute planes, and the edge walkers that step
// each edge one line at a time in 16.16 fixed point and hand coverage
// fragments to the pixel stage (fragments.cc).
//
// Sections: module state / pools / set-up of a triangle / edges / walkers /
// spans / frame loop.
#include "scene/scanline_renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "core/work_pool.h"
#include "image/channel.h"
#include "image/channel_views.h"
#include "image/image.h"
#include "scene/attributes.h"
#include "scene/maps.h"
#include "scene/scanline_internal.h"

namespace orvane {

// ---- module state ----

constinit thread_local span* Span_List = nullptr;

const edge_walker left_walkers[4] = {step_left_horizontal, step_left_vertical, step_left_rightward,
                                     step_left_leftward};
const edge_walker right_walkers[4] = {step_right_horizontal, step_right_vertical,
                                      step_right_rightward, step_right_leftward};

namespace {

// Extra zeroed records after a span's own, so that a multi-record attribute
// function at the end of a malformed object reads zeros, not past the block.
constexpr int kSpanRecordPadding = 4;
// Coordinates beyond this cannot be stepped in 16.16.
constexpr double kCoordinateLimit = 32000.0;

struct frame_state {
  // The object whose triangles create_span made last, and whether its
  // records all shade alike at every point; forgotten at each band's start,
  // as objects change between frames.
  const r_object* shading_object = nullptr;
  int shading_object_constant = 0;
  edge* edge_pool = nullptr;
  span* span_pools[kMaxSpanRecords + 1] = {};
  int varied_depth_spans = 0;
  // The frame's objects and what this band learnt of each (see
  // object_entry_of); null outside a frame.
  const r_object* objects = nullptr;
  int object_count = 0;
  struct object_entry* entries = nullptr;
  uint64_t band = 0;  // entries of earlier bands are stale
};

// What a band knows of one object of the frame.
struct object_entry {
  uint64_t band;           // the band it was made for
  int32_t shade_constant;  // every record from the first on reads no position
  int32_t shared;          // ... and none is per vertex: spans share shading
  shading_memo shading;
  // When no record is per vertex, every span's records are these (else
  // empty); kept between frames for their storage.
  std::vector<span_attribute> records;
};

// Each thread that renders a band has its own spans, edges and pools.
constinit thread_local frame_state frame;

// The context a scanline_context_scope bound to this thread, if any.
constinit thread_local scanline_context* bound_context = nullptr;
thread_local scanline_context own_context;

}  // namespace

scanline_context::~scanline_context() {
  std::free(stage_rows);
  delete outlines;
}

scanline_context& current_scanline_context() { return bound_context ? *bound_context : own_context; }

scanline_context_scope::scanline_context_scope(scanline_context* context) : saved_(bound_context) {
  bound_context = context;
}
scanline_context_scope::~scanline_context_scope() { bound_context = saved_; }

void set_render_escape_function(int (*fn)(void)) { current_scanline_context().escape = fn; }

namespace {
std::atomic<long> allocation_limit{-1};

bool allocation_allowed() {
  long n = allocation_limit.load(std::memory_order_relaxed);
  while (n >= 0) {
    if (n == 0) return false;
    if (allocation_limit.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}
}  // namespace

void* render_malloc(size_t bytes) { return allocation_allowed() ? std::malloc(bytes) : nullptr; }
void* render_calloc(size_t count, size_t size) {
  return allocation_allowed() ? std::calloc(count, size) : nullptr;
}
void set_render_allocation_limit(long n) { allocation_limit = n; }

// ---- pools ----

edge* free_edge(edge* e) {
  edge* next = e->next;
  e->next = frame.edge_pool;
  frame.edge_pool = e;
  return next;
}

void free_all_edges() {
  while (frame.edge_pool) {
    edge* e = frame.edge_pool;
    frame.edge_pool = e->next;
    std::free(e);
  }
}

namespace {

[[gnu::always_inline]] inline edge* alloc_edge() {
  edge* e = frame.edge_pool;
  if (e) {
    frame.edge_pool = e->next;
  } else {
    e = static_cast<edge*>(render_malloc(sizeof(edge)));
    if (!e) return nullptr;
  }
  // Every field, one store each (a block clear is slow to start).
  e->next = nullptr;
  e->owner = nullptr;
  e->end_x = e->end_y = 0;
  e->dxdy = e->dydx = 0;
  e->boundary_x = e->boundary_y = 0;
  e->x = e->y = 0;
  e->step = nullptr;
  return e;
}

span* alloc_span(int record_count) {
  span* s = frame.span_pools[record_count];
  if (s) {
    frame.span_pools[record_count] = s->next;
  } else {
    size_t bytes = sizeof(span) +
                   static_cast<size_t>(record_count + kSpanRecordPadding) * sizeof(span_attribute);
    s = static_cast<span*>(render_malloc(bytes));
    if (!s) return nullptr;
    s->records = reinterpret_cast<span_attribute*>(s + 1);
    std::memset(s->records + record_count, 0, kSpanRecordPadding * sizeof(span_attribute));
  }
  s->next = nullptr;
  s->triangle = nullptr;
  s->object = nullptr;
  s->left = s->right = nullptr;
  s->start = -1;
  s->end = 32000;
  s->record_count = record_count;
  s->shade_constant = 0;
  s->memo.valid = 0;
  s->solid_bytes_composite = -1;
  s->varied_depth = 0;
  s->shared_shading = nullptr;
  return s;
}

void free_chain(edge* e) {
  while (e) e = free_edge(e);
}

}  // namespace

span* free_span(span* s) {
  span* next = s->next;
  if (s->varied_depth) {
    frame.varied_depth_spans--;
    s->varied_depth = 0;
  }
  free_chain(s->left);
  free_chain(s->right);
  s->left = s->right = nullptr;
  s->next = frame.span_pools[s->record_count];
  frame.span_pools[s->record_count] = s;
  return next;
}

void free_all_spans() {
  free_all_edges();
  for (span*& pool : frame.span_pools) {
    while (pool) {
      span* s = pool;
      pool = s->next;
      std::free(s);
    }
  }
}

void clear_spans() {
  span* s = Span_List;
  while (s) s = free_span(s);
  Span_List = nullptr;
}

// ---- set-up of a triangle ----

void fit_attribute_plane(const float* A, const float* B, const float* C, double wA, double wB,
                         double wC, span_attribute* out) {
  double dxB = static_cast<double>(B[0]) - A[0], dyB = static_cast<double>(B[1]) - A[1];
  double dxC = static_cast<double>(C[0]) - A[0], dyC = static_cast<double>(C[1]) - A[1];
  double m = dxB * dyC - dyB * dxC;
  double a = 0, d = 0;
  if (m != 0) {
    a = ((wB - wA) * dyC - (wC - wA) * dyB) / m;
    d = (dxB * (wC - wA) - dxC * (wB - wA)) / m;
  }
  double hi = std::fmax(wA, std::fmax(wB, wC)), lo = std::fmin(wA, std::fmin(wB, wC));
  double range = hi - lo;
  double c;
  // Gradients steeper than three times the value range per pixel only come
  // from slivers; their mean is a better value than the extrapolation.
  if (std::fabs(a) / range > 3 || std::fabs(d) / range > 3) {
    a = 0;
    d = 0;
    c = (wA + wB + wC) / 3;
  } else {
    c = wB - a * B[0] - d * B[1];
  }
  out->c = static_cast<float>(c);
  out->a = static_cast<float>(a);
  out->d = static_cast<float>(d);
}

// ---- edges ----

void set_start(span* s, fixed16 x16) {
  int32_t c = fixed_col(x16);
  if (c > s->start) s->start = c;
}

void set_end(span* s, fixed16 x16) {
  int32_t c = fixed_col(x16);
  if (c < s->end) s->end = c;
}

namespace {

// The conversions of make_edge. Corners within the coordinate range (all a
// frame steps) give finite values throughout, for which the checks of
// to_fixed and fast_floor can be left out without changing a result.
struct checked_conversions {
  static fixed16 corner(double v) { return to_fixed(v); }
  static fixed16 fixed(double v) { return to_fixed(v); }
  static double floor(double v) { return fast_floor(v); }
};
struct in_range_conversions {
  // A corner coordinate, far inside the saturation bound.
  static fixed16 corner(double v) { return static_cast<fixed16>(v * 65536.0); }
  static fixed16 fixed(double v) {
    double s = v * 65536.0;
    s = s > kFixedLimit ? kFixedLimit : s;
    s = s < -kFixedLimit ? -kFixedLimit : s;
    return static_cast<fixed16>(s);
  }
  static double floor(double v) {
    double t = static_cast<double>(static_cast<int64_t>(v));
    return t > v ? t - 1 : t;
  }
};

// An end of an edge: its coordinates and their 16.16 values.
struct edge_corner {
  double x, y;
  fixed16 x16, y16;
};

template <typename K>
edge_corner corner_of(const float* v) {
  edge_corner c;
  c.x = v[0];
  c.y = v[1];
  c.x16 = K::corner(c.x);
  c.y16 = K::corner(c.y);
  return c;
}

template <typename K>
[[gnu::always_inline]] inline void set_up_edge(edge* e, const edge_walker* walkers,
                                               const edge_corner& p, const edge_corner& q) {
  const double px = p.x, py = p.y, qx = q.x, qy = q.y;
  e->end_x = q.x16;
  e->end_y = q.y16;
  const fixed16 py16 = p.y16, px16 = p.x16;
  if ((py16 & kFixedEighthMask) == (e->end_y & kFixedEighthMask)) {
    e->step = walkers[0];
    e->boundary_y = py16;
    e->x = static_cast<fixed16>(K::floor(px)) * kFixedOne;
  } else if ((px16 & kFixedEighthMask) == (e->end_x & kFixedEighthMask)) {
    e->step = walkers[1];
    e->y = static_cast<fixed16>(K::floor(py)) * kFixedOne;
    e->x = px16;
  } else {
    double b = (qx - px) / (qy - py);
    double fy = K::floor(py), fx = K::floor(px);
    e->dxdy = K::fixed(b);
    e->dydx = K::fixed(1.0 / b);
    e->y = static_cast<fixed16>(fy) * kFixedOne;
    e->x = K::fixed(px - (py - fy) * b);
    if (b < 0) {
      e->step = walkers[3];
      e->boundary_x = static_cast<fixed16>(fx) * kFixedOne + kFixedOne;
      e->boundary_y = K::fixed(py - (px - (fx + 1)) / b);
    } else {
      e->step = walkers[2];
      e->boundary_x = static_cast<fixed16>(fx) * kFixedOne;
      e->boundary_y = K::fixed(py - (px - fx) / b);
    }
  }
}

// init_triangle's ordering, with K's conversion of y to 16.16 for the row
// steps; the corners are written back once.
template <typename K>
void order_corners(r_triangle* triangle) {
  r_corner* const corners = triangle->corners;
  float* a = corners[0].vertex;
  float* b = corners[1].vertex;
  float* c = corners[2].vertex;
  if (b[1] < a[1]) std::swap(a, b);
  if (c[1] < a[1]) {
    float* old_c = c;
    c = b;
    b = a;
    a = old_c;
  }
  if (c[1] < b[1]) std::swap(b, c);
  auto row_step = [](float y) { return K::corner(y) & kFixedEighthMask; };
  if (row_step(a[1]) == row_step(b[1]) && b[0] < a[0])
    std::swap(a, b);
  else if (row_step(b[1]) == row_step(c[1]) && c[0] < b[0])
    std::swap(b, c);
  corners[0].vertex = a;
  corners[1].vertex = b;
  corners[2].vertex = c;
}

inline bool in_coordinate_range(const float* v) {
  return std::fabs(static_cast<double>(v[0])) <= kCoordinateLimit &&
         std::fabs(static_cast<double>(v[1])) <= kCoordinateLimit;
}

// make_edge for corners within the coordinate range, converted beforehand.
[[gnu::always_inline]] inline edge* edge_between(const edge_walker* walkers, const edge_corner& p,
                                                 const edge_corner& q, span* owner) {
  edge* e = alloc_edge();
  if (!e) return nullptr;
  e->owner = owner;
  set_up_edge<in_range_conversions>(e, walkers, p, q);
  return e;
}

}  // namespace

void init_triangle(r_triangle* triangle, ImageBounds*) { order_corners<checked_conversions>(triangle); }

edge* make_edge(int side, float* from, float* to, span* owner) {
  const edge_walker* walkers;
  if (side == kEdgeLeft)
    walkers = left_walkers;
  else if (side == kEdgeRight)
    walkers = right_walkers;
  else
    return nullptr;
  edge* e = alloc_edge();
  if (!e) return nullptr;
  e->owner = owner;
  if (in_coordinate_range(from) && in_coordinate_range(to))
    set_up_edge<in_range_conversions>(e, walkers, corner_of<in_range_conversions>(from),
                                      corner_of<in_range_conversions>(to));
  else
    set_up_edge<checked_conversions>(e, walkers, corner_of<checked_conversions>(from),
                                     corner_of<checked_conversions>(to));
  return e;
}

// ---- walkers ----
// Entry i + 8 j of a table: the edge enters at eighth i, leaves at eighth j.

namespace {

inline int eighth(fixed16 v) { return fixed_eighth(v); }
inline int32_t col(fixed16 v) { return fixed_col(v); }

// The eighth of a boundary crossing, counted within the line being stepped
// (e->y is already its bottom). An edge through a pixel corner crosses at
// exactly the line's bottom, whose eighth would wrap to 0, the top; the
// truncated steps can also drift a crossing just past the line. Both are
// clamped to the line, so the entry keeps the side the edge really leaves by.
inline int row_eighth(const edge* e, fixed16 v) {
  if (v < e->y - kFixedOne) return 0;
  if (v >= e->y) return 7;
  return eighth(v);
}

inline void emit(int32_t column, const coverage_entry* table, int entry, span* s) {
  if (Outline_Capture) [[unlikely]] {
    outline_capture(column, &table[entry]);
    return;
  }
  put_entry(column, &table[entry], s);
}

// An edge that ends releases itself and steps its successor on the same line.
edge* next_edge_step(edge* e) {
  edge* next = free_edge(e);
  return next ? next->step(next) : nullptr;
}

// A horizontal edge emits one table entry in every column from its x to its
// end; columns outside [0, width) are skipped without changing the result.
template <bool kLeft>
fixed16 emit_horizontal(edge* e) {
  const coverage_entry* t = kLeft ? Left_Left_Right : Right_Left_Right;
  int entry = 9 * eighth(e->boundary_y);
  fixed16 x = e->x;
  if (e->end_x < x) return x + kFixedOne;  // a single column
  // Columns x, x + 1, ... while x <= end x: n of them.
  int64_t n = (e->end_x - x) / kFixedOne + 1;
  int64_t first = col(x);
  int64_t last = first + n - 1;
  int64_t lo = first < 0 ? 0 : first;
  int64_t hi = last < fragment_width() ? last : fragment_width() - 1;
  for (int64_t c = lo; c <= hi; c++) emit(static_cast<int32_t>(c), t, entry, e->owner);
  return x + n * kFixedOne;
}

}  // namespace

edge* step_left_vertical(edge* e) {
  emit(col(e->x), Left_Top_Bottom, 9 * eighth(e->x), e->owner);
  e->y += kFixedOne;
  set_start(e->owner, e->x);
  if (e->end_y < e->y) return next_edge_step(e);
  return e;
}

edge* step_left_horizontal(edge* e) {
  if (e->end_x < e->x) {
    // The loop body runs once even then.
    emit(col(e->x), Left_Left_Right, 9 * eighth(e->boundary_y), e->owner);
    e->x += kFixedOne;
  } else {
    e->x = emit_horizontal<true>(e);
  }
  set_start(e->owner, e->x);
  return next_edge_step(e);
}

edge* step_left_rightward(edge* e) {
  span* s = e->owner;
  fixed16 a = e->x;
  e->y += kFixedOne;
  e->x = a + e->dxdy;
  if (col(a) == col(e->x)) {
    emit(col(a), Left_Top_Bottom, eighth(a) + 8 * eighth(e->x), s);
    set_start(s, a);
  } else {
    if (a >= e->boundary_x) {
      e->boundary_x += kFixedOne;
      e->boundary_y += e->dydx;
      emit(col(a), Left_Top_Right, eighth(a) + 8 * row_eighth(e, e->boundary_y), s);
    }
    while (col(e->boundary_x) < col(e->x)) {
      if (e->end_x < e->boundary_x) {
        set_start(s, e->boundary_x);
        return next_edge_step(e);
      }
      fixed16 y0 = e->boundary_y;
      e->boundary_x += kFixedOne;
      e->boundary_y += e->dydx;
      emit(col(e->boundary_x) - 1, Left_Left_Right,
           row_eighth(e, y0) + 8 * row_eighth(e, e->boundary_y), s);
    }
    if (e->end_x < e->boundary_x) return next_edge_step(e);
    emit(col(e->boundary_x), Left_Left_Bottom, row_eighth(e, e->boundary_y) + 8 * eighth(e->x), s);
  }
  set_start(s, e->boundary_x);
  if (e->end_y < e->y) return next_edge_step(e);
  return e;
}

edge* step_left_leftward(edge* e) {
  span* s = e->owner;
  fixed16 a = e->x;
  set_start(s, a);
  e->y += kFixedOne;
  e->x = a + e->dxdy;
  if (col(a) == col(e->x)) {
    emit(col(a), Left_Top_Bottom, eighth(a) + 8 * eighth(e->x), s);
  } else {
    if (a < e->boundary_x) {
      e->boundary_x -= kFixedOne;
      e->boundary_y -= e->dydx;
      emit(col(a), Left_Top_Left, eighth(a) + 8 * row_eighth(e, e->boundary_y), s);
    }
    fixed16 f;
    for (;;) {
      f = e->boundary_x;
      if (col(e->x) >= col(f) - 1) break;
      if (e->end_x >= f) return next_edge_step(e);
      fixed16 y0 = e->boundary_y;
      e->boundary_x = f - kFixedOne;
      e->boundary_y = y0 - e->dydx;
      emit(col(f - kFixedOne), Left_Right_Left,
           row_eighth(e, y0) + 8 * row_eighth(e, e->boundary_y), s);
    }
    if (e->end_x >= f) return next_edge_step(e);
    emit(col(f) - 1, Left_Right_Bottom, row_eighth(e, e->boundary_y) + 8 * eighth(e->x), s);
  }
  if (e->end_y < e->y) return next_edge_step(e);
  return e;
}

edge* step_right_vertical(edge* e) {
  emit(col(e->x), Right_Top_Bottom, 9 * eighth(e->x), e->owner);
  e->y += kFixedOne;
  set_end(e->owner, e->x);
  if (e->end_y < e->y) return next_edge_step(e);
  return e;
}

edge* step_right_horizontal(edge* e) {
  set_end(e->owner, e->x);
  if (e->end_x < e->x) {
    emit(col(e->x), Right_Left_Right, 9 * eighth(e->boundary_y), e->owner);
    e->x += kFixedOne;
  } else {
    e->x = emit_horizontal<false>(e);
  }
  return next_edge_step(e);
}

edge* step_right_rightward(edge* e) {
  span* s = e->owner;
  fixed16 a = e->x;
  set_end(s, a);
  e->y += kFixedOne;
  e->x = a + e->dxdy;
  if (col(a) == col(e->x)) {
    emit(col(a), Right_Top_Bottom, eighth(a) + 8 * eighth(e->x), s);
  } else {
    if (a >= e->boundary_x) {
      e->boundary_x += kFixedOne;
      e->boundary_y += e->dydx;
      emit(col(a), Right_Top_Right, eighth(a) + 8 * row_eighth(e, e->boundary_y), s);
    }
    while (col(e->boundary_x) < col(e->x)) {
      if (e->end_x < e->boundary_x) return next_edge_step(e);
      fixed16 y0 = e->boundary_y;
      e->boundary_x += kFixedOne;
      e->boundary_y += e->dydx;
      emit(col(e->boundary_x) - 1, Right_Left_Right,
           row_eighth(e, y0) + 8 * row_eighth(e, e->boundary_y), s);
    }
    if (e->end_x < e->boundary_x) return next_edge_step(e);
    emit(col(e->boundary_x), Right_Left_Bottom, row_eighth(e, e->boundary_y) + 8 * eighth(e->x), s);
  }
  if (e->end_y < e->y) return next_edge_step(e);
  return e;
}

edge* step_right_leftward(edge* e) {
  span* s = e->owner;
  fixed16 a = e->x;
  e->y += kFixedOne;
  e->x = a + e->dxdy;
  if (col(a) == col(e->x)) {
    emit(col(a), Right_Top_Bottom, eighth(a) + 8 * eighth(e->x), s);
    set_end(s, a);
  } else {
    if (a < e->boundary_x) {
      e->boundary_x -= kFixedOne;
      e->boundary_y -= e->dydx;
      emit(col(a), Right_Top_Left, eighth(a) + 8 * row_eighth(e, e->boundary_y), s);
    }
    fixed16 f;
    for (;;) {
      f = e->boundary_x;
      if (col(e->x) >= col(f) - 1) break;
      if (e->end_x >= f) {
        set_end(s, f);
        return next_edge_step(e);
      }
      fixed16 y0 = e->boundary_y;
      e->boundary_x = f - kFixedOne;
      e->boundary_y = y0 - e->dydx;
      emit(col(f - kFixedOne), Right_Right_Left,
           row_eighth(e, y0) + 8 * row_eighth(e, e->boundary_y), s);
    }
    if (e->end_x >= f) return next_edge_step(e);
    emit(col(f) - 1, Right_Right_Bottom, row_eighth(e, e->boundary_y) + 8 * eighth(e->x), s);
  }
  set_end(s, e->boundary_x);
  if (e->end_y < e->y) return next_edge_step(e);
  return e;
}

// ---- silent lines ----
// A line that gives no coverage (switched off by the field pass, or stepped
// only to bring a band's edges to its first line) needs only the edges'
// state afterwards. The walkers' crossings of pixel boundaries are whole
// steps of kFixedOne in x and dydx in y, so k of them are added at once: the
// integer sums are those of the steps one by one. An edge that would have
// ended on the line ends; the state it leaves behind is never read.

namespace {

edge* skip_edge_line(edge* e) {
  while (e) {
    const edge_walker w = e->step;
    if (w == step_left_horizontal || w == step_right_horizontal) {
      e = free_edge(e);
      continue;
    }
    const fixed16 a = e->x;
    e->y += kFixedOne;
    if (w == step_left_rightward || w == step_right_rightward) {
      e->x = a + e->dxdy;
      if (col(a) != col(e->x)) {
        if (a >= e->boundary_x) {
          e->boundary_x += kFixedOne;
          e->boundary_y += e->dydx;
        }
        const int64_t k = static_cast<int64_t>(col(e->x)) - col(e->boundary_x);
        if (k > 0) {
          e->boundary_x += k * kFixedOne;
          e->boundary_y += k * e->dydx;
        }
        if (e->end_x < e->boundary_x) {
          e = free_edge(e);
          continue;
        }
      }
    } else if (w == step_left_leftward || w == step_right_leftward) {
      e->x = a + e->dxdy;
      if (col(a) != col(e->x)) {
        if (a < e->boundary_x) {
          e->boundary_x -= kFixedOne;
          e->boundary_y -= e->dydx;
        }
        const int64_t k = static_cast<int64_t>(col(e->boundary_x)) - 1 - col(e->x);
        if (k > 0) {
          e->boundary_x -= k * kFixedOne;
          e->boundary_y -= k * e->dydx;
        }
        if (e->end_x >= e->boundary_x) {
          e = free_edge(e);
          continue;
        }
      }
    }
    if (e->end_y < e->y) {
      e = free_edge(e);
      continue;
    }
    return e;
  }
  return nullptr;
}

// A span whose corners all lie above the next line ends on this one, and
// is given back without its edges being stepped.
void skip_spans_line(int line) {
  const float next = static_cast<float>(line + 1);
  span** link = &Span_List;
  while (*link) {
    span* s = *link;
    if (s->bottom < next) {
      *link = free_span(s);
      continue;
    }
    edge* left = skip_edge_line(s->left);
    edge* right = skip_edge_line(s->right);
    s->left = left;
    s->right = right;
    if (left && right)
      link = &s->next;
    else
      *link = free_span(s);
  }
}

}  // namespace

// ---- spans ----

bool attribute_reads_no_position(attribute_function fn) {
  static const attribute_function constant[] = {null_attribute,
                                                soft_shadow,
                                                const_Z,
                                                const_WX,
                                                const_WY,
                                                const_WZ,
                                                linear_WXYZ,
                                                const_RGB,
                                                const_red,
                                                const_green,
                                                const_blue,
                                                const_gray,
                                                const_alpha,
                                                mult_alpha,
                                                const_trans_RGB,
                                                titler_trans_RGB,
                                                titler_trans_matte_RGB,
                                                const_trans_red,
                                                const_trans_green,
                                                const_trans_blue,
                                                const_transparency,
                                                const_U,
                                                const_V,
                                                const_W,
                                                const_nx,
                                                const_ny,
                                                const_nz,
                                                const_KRGB,
                                                const_SPRGB,
                                                const_GLRGB};
  for (attribute_function c : constant)
    if (fn == c) return true;
  return false;
}

bool attribute_runs_on_any_thread(attribute_function fn, void* argument) {
  // Maps reach their channels through the frame's shared views; only the warp's
  // uv image written through a machine of single lines keeps to one thread.
  if (fn != uv_map) return true;
  auto* c = static_cast<ChannelObject*>(argument);
  return !c || !c->methods || shared_channel_writes_in_place(c);
}

int eval_Z_attribute(span* s) { return s->records[0].function(&s->records[0]); }

int eval_attributes(span* s) {
  int step = 0;
  for (int index = 1; index < s->record_count; index += step) {
    span_attribute* record = &s->records[index];
    step = record->function(record);
    // A function must consume at least its own record, or the walk would stall.
    if (step < 1) step = 1;
  }
  return step;
}

namespace {

// The band's entry for an object of the frame, whose spans have `count`
// records, made on its first span; null for objects outside the frame's.
object_entry* object_entry_of(const r_object* object, int count) {
  const ptrdiff_t i = object - frame.objects;
  if (!frame.entries || i < 0 || i >= frame.object_count) return nullptr;
  object_entry& e = frame.entries[i];
  if (e.band == frame.band) return &e;
  e.band = frame.band;
  const r_attrib* const entries = object->attributes + 2;
  int constant = 1, fixed = 1;
  for (int k = 1; k < count && constant; k++) {
    constant = attribute_reads_no_position(entries[k].function);
    fixed = fixed && !entries[k].per_vertex;
  }
  e.shade_constant = constant;
  // The plain renderer shades each span for itself.
  e.shared = constant && fixed && render_fast_paths();
  e.shading.valid = 0;
  e.records.clear();
  bool uniform = true;
  for (int k = 0; k < count && uniform; k++) uniform = !entries[k].per_vertex;
  if (uniform) {
    e.records.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; k++) e.records[static_cast<size_t>(k)] = {entries[k].function, entries[k].argument, entries[k].value, 0, 0};
  }
  return &e;
}

}  // namespace

edge* create_span(r_triangle* triangle) {
  r_object* object = triangle->object;
  float* A = triangle->corners[0].vertex;
  float* B = triangle->corners[1].vertex;
  float* C = triangle->corners[2].vertex;
  const int count = object->attribute_count - 2 < kMaxSpanRecords ? object->attribute_count - 2
                                                                    : kMaxSpanRecords;
  span* s = alloc_span(count);
  if (!s) {
    note_render_out_of_memory();
    return nullptr;
  }
  object_entry* const e = object_entry_of(object, count);
  if (e && !e->records.empty()) {
    std::memcpy(s->records, e->records.data(), static_cast<size_t>(count) * sizeof(span_attribute));
  } else {
    int k = 2;
    for (int i = 0; i < count; i++) {
      const r_attrib& entry = object->attributes[i + 2];
      span_attribute& record = s->records[i];
      record.function = entry.function;
      record.argument = entry.argument;
      if (entry.per_vertex) {
        fit_attribute_plane(A, B, C, A[k], B[k], C[k], &record);
        k++;
      } else {
        record.c = entry.value;
        record.a = 0;
        record.d = 0;
      }
    }
  }
  s->triangle = triangle;
  s->object = object;
  s->bottom = B[1] > C[1] ? B[1] : C[1];
  if (e) {
    s->shade_constant = e->shade_constant;
    if (e->shared) {
      s->shared_shading = &e->shading;
      adopt_shared_shading(s);
    }
  } else if (object != frame.shading_object) {
    int constant = 1;
    for (int i = 1; i < count && constant; i++)
      constant = attribute_reads_no_position(s->records[i].function);
    frame.shading_object = object;
    frame.shading_object_constant = constant;
    s->shade_constant = constant;
  } else {
    s->shade_constant = frame.shading_object_constant;
  }

  int chain = kEdgeLeft;
  double dy = static_cast<double>(C[1]) - A[1];
  if (dy != 0) {
    double xl = A[0] + (static_cast<double>(C[0]) - A[0]) / dy * (static_cast<double>(B[1]) - A[1]);
    chain = B[0] < xl ? kEdgeLeft : kEdgeRight;
  }
  // Each corner converted once for the two edges it ends; the frame loop
  // takes only triangles whose corners are within the coordinate range.
  const edge_corner a = corner_of<in_range_conversions>(A);
  const edge_corner b = corner_of<in_range_conversions>(B);
  const edge_corner c = corner_of<in_range_conversions>(C);
  const edge_walker* const walkers = chain == kEdgeLeft ? left_walkers : right_walkers;
  const edge_walker* const other_walkers = chain == kEdgeLeft ? right_walkers : left_walkers;
  edge* const first = edge_between(walkers, a, b, s);
  edge* const second = edge_between(walkers, b, c, s);
  edge* const long_edge = edge_between(other_walkers, a, c, s);
  if (!first || !second || !long_edge) {
    if (first) free_edge(first);
    if (second) free_edge(second);
    if (long_edge) free_edge(long_edge);
    free_span(s);
    note_render_out_of_memory();
    return nullptr;
  }
  first->next = second;
  if (chain == kEdgeLeft) {
    s->left = first;
    s->right = long_edge;
  } else {
    s->right = first;
    s->left = long_edge;
  }
  s->next = Span_List;
  Span_List = s;
  const span_attribute& depth = s->records[0];
  if (!(depth.function == const_Z && depth.c == depth.c)) {
    s->varied_depth = 1;
    frame.varied_depth_spans++;
  }
  return long_edge;
}

span* update_span(span* s) {
  s->start = -1;
  s->end = 32000;
  edge* left = s->left->step(s->left);
  edge* right = s->right->step(s->right);
  s->left = left;
  s->right = right;
  if (!left || !right) return nullptr;
  fill_buckets(s);
  return s;
}

void renderspans(int) {
  span** link = &Span_List;
  while (*link) {
    span* s = *link;
    if (update_span(s))
      link = &s->next;
    else
      *link = free_span(s);
  }
}

void kwp_check_out(float* vertex, ImageBounds* bounds) {
  if (!vertex || !bounds) return;
  if (vertex[0] < bounds->x0 || vertex[0] > bounds->x0 + bounds->width - 1)
    std::printf("OUT! x = %f\n", static_cast<double>(vertex[0]));
  if (vertex[1] < bounds->y0 || vertex[1] > bounds->y0 + bounds->height - 1)
    std::printf("OUT! y = %f\n", static_cast<double>(vertex[1]));
}

// ---- frame loop ----

namespace {

// Where lines come from and go to.
struct line_io {
  virtual ~line_io() = default;
  // The background of line y, at least width pixels; null reads as zeros.
  virtual const unsigned char* background(int y) = 0;
  // False when the line could not be written.
  virtual bool write(int y, const unsigned char* line) = 0;
  // Line y itself, when it is its own background and is written where it
  // lies; null otherwise.
  virtual unsigned char* in_place(int) { return nullptr; }
  // Every line's background and place in the target for a frame held in
  // memory, which bands on any thread may read and write while they run;
  // false when lines have to go through background() and write() here.
  virtual bool frame_rows(int, std::vector<const unsigned char*>*, std::vector<unsigned char*>*) {
    return false;
  }
  // After the rows from frame_rows were written: both sides as reading and
  // writing each line in order leaves them.
  virtual void frame_rows_written(int) {}
};

// Whether an object can be rendered at all; reasons go to standard error.
bool object_renderable(const r_object* o, int index) {
  if (!o->triangles || o->triangle_count <= 0) return false;
  if (o->attribute_count < 3 || o->attribute_count > kMaxObjectAttributes || !o->attributes) {
    std::fprintf(stderr,
                 "ERROR: render object %d skipped: %d attributes, a depth and at most %d "
                 "more can be rendered\n",
                 index, o->attribute_count, kMaxSpanRecords - 1);
    return false;
  }
  // Evaluated per-vertex entries take vertex floats from 2 on.
  int per_vertex = 2;
  for (int i = 0; i < o->attribute_count; i++) {
    if (i >= 2 && o->attributes[i].per_vertex) per_vertex++;
    if (i >= 2 && !o->attributes[i].function) {
      std::fprintf(stderr, "ERROR: render object %d skipped: attribute %d has no function\n", index,
                   i);
      return false;
    }
  }
  if (!o->vertices || o->vertex_count <= 0 || o->floats_per_vertex < 2 ||
      per_vertex > o->floats_per_vertex) {
    std::fprintf(stderr,
                 "ERROR: render object %d skipped: %d per-vertex attributes in %d floats per "
                 "vertex\n",
                 index, per_vertex, o->floats_per_vertex);
    return false;
  }
  return true;
}

// Turns tags and offsets into references once; a corner whose offset lies
// outside the object's vertices becomes null and its triangle is skipped.
void resolve_object(r_object* o) {
  int64_t total = static_cast<int64_t>(o->vertex_count) * o->floats_per_vertex;
  for (int32_t t = 0; t < o->triangle_count; t++) {
    r_triangle& tri = o->triangles[t];
    if (!o->resolved) {
      for (r_corner& corner : tri.corners) {
        int32_t offset = corner.offset;
        corner.vertex =
            (offset >= 0 && offset + static_cast<int64_t>(o->floats_per_vertex) <= total)
                ? o->vertices + offset
                : nullptr;
      }
    }
    tri.object = o;
  }
  o->resolved = 1;
}

// Whether every vertex lies on a line of the frame: an object reaching
// outside keeps the triangle path, which skips what starts outside.
bool corners_within_lines(const r_object* o, int height) {
  const float* v = o->vertices;
  for (int32_t i = 0; i < o->vertex_count; i++, v += o->floats_per_vertex)
    if (!(v[1] >= 0 && v[1] < static_cast<float>(height))) return false;
  return true;
}

bool coordinates_steppable(const r_triangle& tri) {
  for (const r_corner& corner : tri.corners) {
    if (!corner.vertex) return false;
    for (int k = 0; k < 2; k++) {
      float v = corner.vertex[k];
      if (!(std::fabs(v) <= kCoordinateLimit)) return false;
    }
  }
  return true;
}

// What every band of a frame reads: set up on the calling thread before the
// bands run, read-only while they do.
struct frame_plan {
  const r_object* objects = nullptr;
  int object_count = 0;
  r_triangle** buckets = nullptr;  // by start line
  // Per start line, the furthest line a triangle starting there can step
  // (-1 for none): where a band's stepping has to begin.
  const int* reach = nullptr;
  int width = 0;
  int height = 0;
  int field_mask = 0;
  short composite = 0;
  const std::atomic<int32_t>* stop = nullptr;  // the frame's context's stop flag
  // The outlines of the flat objects, ordered by first line (then object):
  // those of line y are [outline_lines[y], outline_lines[y + 1]); edges
  // above line 0 count from line 0.
  const contour_edge* outline_edges = nullptr;
  const int* outline_lines = nullptr;
};

// The last line a triangle's edges can step: its span is gone by the line
// after. One more line is allowed for an edge that ends on a line boundary.
inline long last_line(const r_triangle* tri) {
  float b = tri->corners[1].vertex[1], c = tri->corners[2].vertex[1];
  return static_cast<long>(std::floor(b > c ? b : c)) + 1;
}

// Whether every corner of the triangle lies in the line.
inline bool within_line(const r_triangle* tri, int line) {
  float b = tri->corners[1].vertex[1], c = tri->corners[2].vertex[1];
  return (b > c ? b : c) < static_cast<float>(line + 1);
}

// last_line(tri) >= line, without the floor.
inline bool reaches_line(const r_triangle* tri, int line) {
  float b = tri->corners[1].vertex[1], c = tri->corners[2].vertex[1];
  return (b > c ? b : c) >= static_cast<float>(line - 1);
}

// Where a band's finished lines go.
struct band_sink {
  virtual ~band_sink() = default;
  virtual const unsigned char* background(int y) = 0;
  // Where line y is to be resolved, when the sink holds it itself (its
  // background already there); null for the band's own line buffer.
  virtual unsigned char* line_in_place(int) { return nullptr; }
  // False stops the band with the status given back.
  virtual bool put(int y, const unsigned char* line, int* status) = 0;
};

// Renders lines [y0, y1) on this thread. Spans of triangles that start above
// the band are stepped from their start with the line switched off, so that
// every edge is where the whole-frame walk would have it: the band's pixels
// are those of the same lines rendered in one pass.
// A worker's pools are given back when its thread ends.
struct band_pools {
  bool used = false;
  ~band_pools() {
    if (!used) return;
    free_all_edges();
    free_all_spans();
    free_all_buckets();
  }
};
thread_local band_pools thread_pools;

// The object entries of this thread's bands, kept between frames.
thread_local std::vector<object_entry> band_entries;
constinit thread_local uint64_t bands_begun = 0;

// A band's flat objects: the outline edges reaching the line, by object
// (then by place in the frame's list), each with its walker, and each
// object's span, made with its first edge. Kept between frames for their
// storage.
struct active_outline {
  const contour_edge* e;
  edge* walker;
};
struct outline_band {
  std::vector<active_outline> active, merged;
  std::vector<span*> spans;
  outline_scratch scratch;
};
thread_local outline_band band_outlines;

inline bool outline_order(const contour_edge* a, const contour_edge* b) {
  return a->object < b->object || (a->object == b->object && a < b);
}

// The span whose records every fragment of a flat object takes: the
// object's own, shared by all its columns and owner of its edges; not on
// Span_List.
span* outline_span(r_object* o) {
  const int count = o->attribute_count - 2 < kMaxSpanRecords ? o->attribute_count - 2 : kMaxSpanRecords;
  span* s = alloc_span(count);
  if (!s) return nullptr;
  object_entry* const e = object_entry_of(o, count);
  if (e && !e->records.empty()) {
    std::memcpy(s->records, e->records.data(), static_cast<size_t>(count) * sizeof(span_attribute));
  } else {
    for (int i = 0; i < count; i++) {
      const r_attrib& entry = o->attributes[i + 2];
      s->records[i] = {entry.function, entry.argument, entry.value, 0, 0};
    }
  }
  s->object = o;
  s->shade_constant = 1;
  if (e && e->shared) {
    s->shared_shading = &e->shading;
    adopt_shared_shading(s);
  }
  return s;
}

// The edge's walker, set up on its first line as a triangle's would be;
// null when memory ran out.
edge* outline_walker(const frame_plan& plan, const contour_edge& e) {
  span*& s = band_outlines.spans[static_cast<size_t>(e.object)];
  if (!s) s = outline_span(const_cast<r_object*>(&plan.objects[e.object]));
  edge* w = s ? make_edge(e.left ? kEdgeLeft : kEdgeRight, const_cast<float*>(e.from),
                          const_cast<float*>(e.to), s)
              : nullptr;
  if (!w) note_render_out_of_memory();
  return w;
}

// The band's edges for line y0 on: those that start above it are stepped
// there without coverage, as spans are.
void start_outlines(const frame_plan& plan, int y0) {
  outline_band& b = band_outlines;
  b.active.clear();
  if (!plan.outline_lines) return;
  b.spans.assign(static_cast<size_t>(plan.object_count), nullptr);
  b.scratch.resize(plan.width);
  for (int i = 0; i < plan.outline_lines[y0]; i++) {
    const contour_edge& e = plan.outline_edges[i];
    if (e.y1 < y0 - 1) continue;
    edge* w = outline_walker(plan, e);
    for (int line = e.first_line; w && line < y0; line++) w = skip_edge_line(w);
    if (w) b.active.push_back({&e, w});
  }
  std::sort(b.active.begin(), b.active.end(),
            [](const active_outline& p, const active_outline& q) { return outline_order(p.e, q.e); });
}

// The line's own edges join the band's, in order.
void advance_outlines(const frame_plan& plan, int line) {
  if (!plan.outline_lines) return;
  outline_band& b = band_outlines;
  const int from = plan.outline_lines[line], to = plan.outline_lines[line + 1];
  if (from == to) return;
  b.merged.clear();
  b.merged.reserve(b.active.size() + static_cast<size_t>(to - from));
  // A line's edges come ordered by object, then by place.
  size_t i = 0;
  for (int k = from; k < to; k++) {
    const contour_edge* e = plan.outline_edges + k;
    while (i < b.active.size() && outline_order(b.active[i].e, e)) b.merged.push_back(b.active[i++]);
    if (edge* w = outline_walker(plan, *e)) b.merged.push_back({e, w});
  }
  while (i < b.active.size()) b.merged.push_back(b.active[i++]);
  b.active.swap(b.merged);
}

// Each flat object's coverage of the line into the pixel stage; a line
// that gives none only moves the walkers on. Edges that end go.
void step_outlines(int line, bool silent) {
  outline_band& b = band_outlines;
  const size_t n = b.active.size();
  outline_scratch& w = b.scratch;
  for (size_t i = 0; i < n;) {
    const int object = b.active[i].e->object;
    size_t j = i;
    for (; j < n && b.active[j].e->object == object; j++) {
      active_outline& a = b.active[j];
      if (silent) {
        a.walker = skip_edge_line(a.walker);
        continue;
      }
      outline_edge_line(w, *a.e, line);
      Outline_Capture = &w;
      a.walker = a.walker->step(a.walker);
      Outline_Capture = nullptr;
    }
    if (!silent) emit_outline_cells(b.spans[static_cast<size_t>(object)], w, line);
    i = j;
  }
  std::erase_if(b.active, [](const active_outline& a) { return !a.walker; });
}

void end_outlines() {
  outline_band& b = band_outlines;
  for (active_outline& a : b.active) free_edge(a.walker);
  b.active.clear();
  for (span*& s : b.spans)
    if (s) {
      s->next = nullptr;
      free_span(s);
      s = nullptr;
    }
}

int render_band(const frame_plan& plan, int y0, int y1, band_sink& sink) {
  int status = kRenderDone;
  thread_pools.used = true;
  frame.shading_object = nullptr;
  clear_render_out_of_memory();
  frame.varied_depth_spans = 0;
  if (band_entries.size() < static_cast<size_t>(plan.object_count))
    band_entries.resize(static_cast<size_t>(plan.object_count), object_entry{});
  frame.objects = plan.objects;
  frame.object_count = plan.object_count;
  frame.entries = band_entries.data();
  frame.band = ++bands_begun;
  unsigned char* out = static_cast<unsigned char*>(render_calloc(static_cast<size_t>(plan.width), 4));
  if (!out || !begin_fragment_lines(plan.width)) {
    std::free(out);
    std::fprintf(stderr, "ERROR: out of memory for a %d x %d render; frame abandoned\n", plan.width,
                 plan.height);
    return kRenderFailed;
  }
  set_solid_columns(true, plan.composite);
  const bool fast_paths_on = render_fast_paths();
  start_outlines(plan, y0);
  int first = y0;
  for (int line = 0; line < y0; line++)
    if (plan.reach[line] >= y0) {
      first = line;
      break;
    }
  for (int line = first; line < y1; line++) {
    if (plan.stop->load(std::memory_order_relaxed) != 0) {
      status = kRenderStopped;
      break;
    }
    const bool own = line >= y0;
    if (own) advance_outlines(plan, line);
    R_State[R_Y] = line + 0.5;
    int shift = (line & 1) ? 0 : 1;
    r_state_set_field_mask(own ? (plan.field_mask >> shift) & 1 : 0);
    set_fragment_line(line);
    // A triangle within one line that the field pass switches off gives
    // nothing to any line: it is not stepped at all.
    const bool line_off = own && ((plan.field_mask >> shift) & 1) == 0;
    for (r_triangle *tri = plan.buckets[line], *next; tri; tri = next) {
      // A line's triangles lie all over the bag: the next one's corners and
      // the one after it are fetched while this one is set up.
      next = tri->link;
      if (next) {
        __builtin_prefetch(next->link);
        for (const r_corner& corner : next->corners) __builtin_prefetch(corner.vertex);
      }
      if (!own && !reaches_line(tri, y0)) continue;
      if (line_off && within_line(tri, line)) continue;
      create_span(tri);
    }
    // A line that gives no coverage only moves the edges on; it comes out
    // as its background.
    const bool silent = fast_paths_on && (!own || line_off);
    if (silent) {
      skip_spans_line(line);
      if (own) step_outlines(line, true);
      if (render_out_of_memory()) {
        std::fprintf(stderr, "ERROR: out of memory at line %d of a render; frame abandoned\n", line);
        status = kRenderFailed;
        break;
      }
      if (!own) continue;
      // Nothing touched the line: no jitter is drawn on it.
      unsigned char* to = sink.line_in_place(line);
      if (!to) to = out;
      resolve_scanline(line, to, sink.background(line), plan.width, plan.composite);
      if (!sink.put(line, to, &status)) break;
      continue;
    }
    plan_fragment_line(frame.varied_depth_spans == 0);
    renderspans(line);
    if (own) step_outlines(line, false);
    if (render_out_of_memory()) {
      std::fprintf(stderr, "ERROR: out of memory at line %d of a render; frame abandoned\n", line);
      status = kRenderFailed;
      break;
    }
    if (!own) continue;
    seed_kwprand(line);
    unsigned char* to = sink.line_in_place(line);
    if (!to) to = out;
    resolve_scanline(line, to, sink.background(line), plan.width, plan.composite);
    if (render_out_of_memory()) {
      std::fprintf(stderr, "ERROR: out of memory at line %d of a render; frame abandoned\n", line);
      status = kRenderFailed;
      break;
    }
    if (!sink.put(line, to, &status)) break;
  }
  clear_spans();
  end_outlines();
  end_fragment_lines();
  frame.entries = nullptr;
  frame.objects = nullptr;
  frame.object_count = 0;
  std::free(out);
  return status;
}

// One band on the calling thread: each line is written as it is finished and
// the escape test runs after each.
struct direct_sink final : band_sink {
  line_io* io;
  int height;
  int (*escape_function)(void);
  const unsigned char* background(int y) override { return io->background(y); }
  unsigned char* line_in_place(int y) override { return io->in_place(y); }
  bool put(int y, const unsigned char* line, int* status) override {
    if (!io->write(y, line)) {
      std::fprintf(stderr, "ERROR: line %d of a render could not be written; frame abandoned\n", y);
      *status = kRenderFailed;
      return false;
    }
    if (escape_function && escape_function() != 0) {
      if (y + 1 < height) *status = kRenderStopped;
      return false;
    }
    return true;
  }
};

// Bands on the workers: backgrounds were copied into the frame's rows
// beforehand and each band writes its finished lines over its own rows.
struct staged_sink final : band_sink {
  unsigned char* rows;
  size_t row_bytes;
  const unsigned char* background(int y) override { return rows + row_bytes * static_cast<size_t>(y); }
  unsigned char* line_in_place(int y) override { return rows + row_bytes * static_cast<size_t>(y); }
  bool put(int y, const unsigned char* line, int*) override {
    unsigned char* row = rows + row_bytes * static_cast<size_t>(y);
    if (line != row) std::memcpy(row, line, row_bytes);
    return true;
  }
};

// The context's staging rows, at least n bytes.
unsigned char* stage_rows_of(scanline_context& context, size_t n) {
  if (n > context.stage_bytes) {
    std::free(context.stage_rows);
    context.stage_rows = static_cast<unsigned char*>(render_malloc(n));
    context.stage_bytes = context.stage_rows ? n : 0;
  }
  return context.stage_rows;
}

// The context's outlines, made on its first frame with flat objects.
outline_builder& outlines_of(scanline_context& context) {
  if (!context.outlines) context.outlines = new outline_builder;
  return *context.outlines;
}

// Lines per band: enough bands that the workers share a frame evenly and an
// escape is seen soon, few enough that stepping into a band stays cheap.
// Set by tests between renders, read by any thread that renders.
std::atomic<int> forced_band_lines{0};

int band_lines(int height, int workers) {
  if (const int forced = forced_band_lines.load(std::memory_order_relaxed); forced > 0) return forced;
  int bands = workers * 4;
  int lines = (height + bands - 1) / bands;
  return lines < 8 ? 8 : lines;
}

// A count any rendering thread adds to.
std::atomic<long> frames_in_bands{0};
// Set by tests between renders, read by the threads that render bands.
std::atomic<void (*)(int first_line)> band_hook{nullptr};

}  // namespace

void set_render_band_lines(int lines) { forced_band_lines = lines > 0 ? lines : 0; }
long render_frames_in_bands() { return frames_in_bands.load(); }
void set_render_band_hook(void (*hook)(int first_line)) { band_hook = hook; }

namespace {

int render_frame(r_object* objects, int count, int width, int height, int field_mask,
                 short composite, line_io& io) {
  if (width <= 0 || height <= 0 || count < 0 || (count > 0 && !objects)) {
    std::fprintf(stderr, "ERROR: render of %d objects into %d x %d pixels refused\n", count, width,
                 height);
    return kRenderFailed;
  }
  r_triangle** buckets =
      static_cast<r_triangle**>(render_calloc(static_cast<size_t>(height), sizeof(r_triangle*)));
  if (!buckets) {
    std::fprintf(stderr, "ERROR: out of memory for a %d x %d render; frame abandoned\n", width,
                 height);
    return kRenderFailed;
  }
  int skipped = 0;
  bool any_thread = true;
  const bool outlines = render_outlines();
  outline_builder& outline = outlines_of(current_scanline_context());
  outline.edges.clear();
  outline.skipped = 0;
  for (int i = 0; i < count; i++) {
    r_object* o = &objects[i];
    if (!object_renderable(o, i)) continue;
    resolve_object(o);
    for (int k = 2; k < o->attribute_count && any_thread; k++)
      any_thread = attribute_runs_on_any_thread(o->attributes[k].function, o->attributes[k].argument);
    if (outlines && outline_eligible(o) && corners_within_lines(o, height)) {
      append_outline(o, i, outline);
      continue;
    }
    for (int32_t t = 0; t < o->triangle_count; t++) {
      r_triangle* tri = &o->triangles[t];
      if (!coordinates_steppable(*tri)) {
        skipped++;
        continue;
      }
      order_corners<in_range_conversions>(tri);
      long start = static_cast<long>(tri->corners[0].vertex[1]);
      if (start < 0 || start >= height) {
        std::printf(" %ld outside bounds\n", start);
        continue;
      }
      tri->link = buckets[start];
      buckets[start] = tri;
    }
  }
  skipped += outline.skipped;
  if (skipped)
    std::fprintf(stderr,
                 "ERROR: %d render triangles skipped: corners missing or beyond +-32000 pixels\n",
                 skipped);

  frame_plan plan;
  plan.objects = objects;
  plan.object_count = count;
  plan.buckets = buckets;
  plan.width = width;
  plan.height = height;
  plan.field_mask = field_mask;
  plan.composite = composite;
  scanline_context& context = current_scanline_context();
  plan.stop = &context.stop;
  int (*const escape_function)(void) = context.escape;
  void (*const hook)(int) = band_hook.load();
  std::vector<int>& outline_lines = outline.lines;
  std::vector<contour_edge>& by_line = outline.by_line;
  if (!outline.edges.empty()) {
    // By first line, stably: within a line by object, then as appended.
    outline_lines.assign(static_cast<size_t>(height) + 2, 0);
    auto line_of = [height](const contour_edge& e) {
      return e.first_line < 0 ? 0 : e.first_line > height ? height : e.first_line;
    };
    for (const contour_edge& e : outline.edges) outline_lines[static_cast<size_t>(line_of(e)) + 1]++;
    for (int y = 0; y <= height; y++) outline_lines[static_cast<size_t>(y) + 1] += outline_lines[static_cast<size_t>(y)];
    by_line.resize(outline.edges.size());
    std::vector<int> place(outline_lines.begin(), outline_lines.end() - 1);
    for (const contour_edge& e : outline.edges) by_line[static_cast<size_t>(place[static_cast<size_t>(line_of(e))]++)] = e;
    plan.outline_edges = by_line.data();
    plan.outline_lines = outline_lines.data();
  }

  // An allocation limit (tests of running out) counts allocations in order.
  int workers = allocation_limit.load() >= 0 || !any_thread ? 1 : work_pool_workers();
  int lines = band_lines(height, workers);
  int bands = (height + lines - 1) / lines;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  unsigned char* rows = nullptr;
  std::vector<int> reach;
  if (workers > 1 && bands > 1) {
    rows = stage_rows_of(context, row_bytes * static_cast<size_t>(height));
    reach.assign(static_cast<size_t>(height), -1);
    for (int line = 0; line < height; line++)
      for (r_triangle* tri = buckets[line]; tri; tri = tri->link) {
        long last = last_line(tri);
        int clipped = last >= height ? height : static_cast<int>(last);
        if (clipped > reach[static_cast<size_t>(line)]) reach[static_cast<size_t>(line)] = clipped;
      }
    plan.reach = reach.data();
  }

  // Rows in memory are staged and written back by the bands' own threads.
  std::vector<const unsigned char*> background_rows;
  std::vector<unsigned char*> target_rows;
  const bool rows_in_memory = rows && io.frame_rows(height, &background_rows, &target_rows);
  auto stage_background = [&](int y0, int y1) {
    for (int y = y0; y < y1; y++) {
      unsigned char* row = rows + row_bytes * static_cast<size_t>(y);
      const unsigned char* bg = rows_in_memory ? background_rows[static_cast<size_t>(y)] : io.background(y);
      if (bg)
        std::memcpy(row, bg, row_bytes);
      else
        std::memset(row, 0, row_bytes);
    }
  };

  int status;
  if (!rows) {
    direct_sink sink;
    sink.io = &io;
    sink.height = height;
    sink.escape_function = escape_function;
    status = render_band(plan, 0, height, sink);
  } else {
    if (!rows_in_memory) stage_background(0, height);
    frames_in_bands++;
    std::vector<int> band_status(static_cast<size_t>(bands), kRenderDone);
    // The calling thread asks after each band it renders itself; when the
    // workers take every band first it would not ask at all, so it also asks
    // once before handing them out.
    bool all = false;
    if (!(escape_function && escape_function() != 0)) {
      open_shared_channel_frame();
      shared_channel_frame* const channels = bound_shared_channel_frame();
      all = work_pool_run(
          bands,
          [&](int b) {
            const shared_channel_frame_scope frame_channels(channels);
            staged_sink sink;
            sink.rows = rows;
            sink.row_bytes = row_bytes;
            int y0 = b * lines, y1 = y0 + lines < height ? y0 + lines : height;
            if (hook) hook(y0);
            if (rows_in_memory) stage_background(y0, y1);
            band_status[static_cast<size_t>(b)] = render_band(plan, y0, y1, sink);
          },
          [escape_function] { return escape_function && escape_function() != 0; });
      close_shared_channel_frame();
    }
    status = all ? kRenderDone : kRenderStopped;
    for (int s : band_status)
      if (s == kRenderFailed)
        status = kRenderFailed;
      else if (s == kRenderStopped && status == kRenderDone)
        status = kRenderStopped;
    // A frame that stopped leaves the target as it was.
    if (rows_in_memory && status == kRenderDone) {
      work_pool_run(bands, [&](int b) {
        int y0 = b * lines, y1 = y0 + lines < height ? y0 + lines : height;
        for (int y = y0; y < y1; y++)
          std::memcpy(target_rows[static_cast<size_t>(y)], rows + row_bytes * static_cast<size_t>(y), row_bytes);
      });
      io.frame_rows_written(height);
    }
    for (int y = 0; y < height && status == kRenderDone && !rows_in_memory; y++) {
      if (!io.write(y, rows + row_bytes * static_cast<size_t>(y))) {
        std::fprintf(stderr, "ERROR: line %d of a render could not be written; frame abandoned\n",
                     y);
        status = kRenderFailed;
      }
    }
  }
  std::free(buckets);
  return status;
}

// A zeroed line for backgrounds that have none.
struct zero_line {
  unsigned char* pixels;
  explicit zero_line(int width)
      : pixels(static_cast<unsigned char*>(render_calloc(static_cast<size_t>(width), 4))) {}
  ~zero_line() { std::free(pixels); }
};

struct channel_io final : line_io {
  ChannelObject* background_channel;
  ChannelObject* target_channel;
  ImageBounds bounds;
  int width;
  unsigned char* scratch;  // for background lines shorter than the render
  const unsigned char* background(int y) override {
    uint8_t* p = getChannelLine(background_channel, y, bounds);
    int available = background_channel->bounds.width - bounds.x0;
    if (p && available >= width) return p;
    std::memset(scratch, 0, static_cast<size_t>(width) * 4);
    if (p && available > 0) std::memcpy(scratch, p, static_cast<size_t>(available) * 4);
    return scratch;
  }
  bool write(int y, const unsigned char* line) override {
    return target_channel->methods->CommitLine(target_channel, y, bounds, line) != 0;
  }
  // Channels that keep their whole frame in memory, with none of their own
  // slots or a machine between: their rows stay put while others are reached.
  bool plain_frame(const ChannelObject* c, int height) const {
    const ChannelMethods* m = c->methods;
    return m && m->AccessLine == genericChannelAccessLine && m->CommitLine == genericChannelCommitLine &&
           m->GetCache == genericChannelGetCache && !c->machine && c->depth == 4 && bounds.x0 >= 0 &&
           c->bounds.width - bounds.x0 >= width && c->bounds.height >= height;
  }
  bool frame_rows(int height, std::vector<const unsigned char*>* from, std::vector<unsigned char*>* to) override {
    if (!plain_frame(background_channel, height) || !plain_frame(target_channel, height)) return false;
    if (!(target_channel->flags & kChannelWritable)) return false;
    const unsigned char* b = background_channel->methods->GetCache(background_channel, 1);
    unsigned char* t = target_channel->methods->GetCache(target_channel, 0);
    if (!b || !t) return false;
    const size_t from_bytes = channelLineBytes(background_channel), to_bytes = channelLineBytes(target_channel);
    const size_t x = static_cast<size_t>(bounds.x0) * 4;
    from->resize(static_cast<size_t>(height));
    to->resize(static_cast<size_t>(height));
    for (int y = 0; y < height; y++) {
      (*from)[static_cast<size_t>(y)] = b + static_cast<size_t>(y) * from_bytes + x;
      (*to)[static_cast<size_t>(y)] = t + static_cast<size_t>(y) * to_bytes + x;
    }
    return true;
  }
  void frame_rows_written(int height) override {
    getChannelLine(background_channel, height - 1, bounds);
    unsigned char* last = target_channel->methods->AccessLine(target_channel, height - 1, bounds, 0);
    if (last) target_channel->methods->CommitLine(target_channel, height - 1, bounds, last);
  }
};

struct buffer_io final : line_io {
  unsigned char* pixels;
  int width;
  const unsigned char* background(int y) override {
    return pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
  }
  unsigned char* in_place(int y) override {
    return pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
  }
  bool write(int y, const unsigned char* line) override {
    unsigned char* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    if (line != row) std::memcpy(row, line, static_cast<size_t>(width) * 4);
    return true;
  }
};

struct two_buffer_io final : line_io {
  line_source* background_source;
  line_source* target;
  int width;
  unsigned char* zeros;
  unsigned char* scratch;
  const unsigned char* background(int y) override {
    if (!background_source || !background_source->pixels) return zeros;
    const unsigned char* p =
        background_source->pixels + static_cast<size_t>(background_source->width) * y * 4;
    if (background_source->width >= width) return p;
    std::memset(scratch, 0, static_cast<size_t>(width) * 4);
    if (background_source->width > 0)
      std::memcpy(scratch, p, static_cast<size_t>(background_source->width) * 4);
    return scratch;
  }
  bool write(int y, const unsigned char* line) override {
    if (!target || !target->pixels) return true;
    int n = target->width < width ? target->width : width;
    if (n > 0)
      std::memcpy(target->pixels + static_cast<size_t>(target->width) * y * 4, line,
                  static_cast<size_t>(n) * 4);
    return true;
  }
};

}  // namespace

int render_triangle_bag(r_object* objects, int count, ImageObject* background, ImageObject* target,
                        ImageBounds* bounds, int field_mask, short composite) {
  if (!background || !target || !bounds) {
    std::fprintf(stderr, "ERROR: render without background, target or bounds\n");
    return kRenderFailed;
  }
  ChannelObject* bg = getImageChannel(background, kSubtypeRGBA);
  ChannelObject* out = getImageChannel(target, kSubtypeRGBA);
  if (!bg || !out || bg->depth != 4 || out->depth != 4) {
    std::fprintf(stderr, "ERROR: render needs a red.green.blue.alpha channel in both images\n");
    return kRenderFailed;
  }
  int width = bounds->width;
  zero_line scratch(width > 0 ? width : 1);
  if (!scratch.pixels) {
    std::fprintf(stderr, "ERROR: out of memory for a render; frame abandoned\n");
    return kRenderFailed;
  }
  channel_io io;
  io.background_channel = bg;
  io.target_channel = out;
  io.bounds = *bounds;
  io.width = width;
  io.scratch = scratch.pixels;
  return render_frame(objects, count, width, bounds->height, field_mask, composite, io);
}

int render_triangle_bag_buffer(r_object* objects, int count, unsigned char* pixels,
                               ImageBounds* bounds, int field_mask, short composite) {
  if (!pixels || !bounds) {
    std::fprintf(stderr, "ERROR: render without pixels or bounds\n");
    return kRenderFailed;
  }
  buffer_io io;
  io.pixels = pixels;
  io.width = bounds->width;
  return render_frame(objects, count, bounds->width, bounds->height, field_mask, composite, io);
}

int render_triangle_bag_buffers(r_object* objects, int count, line_source* background,
                                line_source* target, rect* r, int field_mask, short composite) {
  if (!r) {
    std::fprintf(stderr, "ERROR: render without a rectangle\n");
    return kRenderFailed;
  }
  int width = r->width > 0 ? r->width : 1;
  zero_line zeros(width), scratch(width);
  if (!zeros.pixels || !scratch.pixels) {
    std::fprintf(stderr, "ERROR: out of memory for a render; frame abandoned\n");
    return kRenderFailed;
  }
  two_buffer_io io;
  io.background_source = background;
  io.target = target;
  io.width = r->width;
  io.zeros = zeros.pixels;
  io.scratch = scratch.pixels;
  return render_frame(objects, count, r->width, r->height, field_mask, composite, io);
}

}  // namespace orvane
