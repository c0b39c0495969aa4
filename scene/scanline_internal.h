#pragma once
// Inside the scanline renderer: spans and edge walkers (scanline_renderer.cc)
// and the pixel stage of coverage fragments (fragments.cc). Tests reach the
// stages through these declarations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/bounds.h"
#include "scene/coverage_tables.h"
#include "scene/render_bag.h"
#include "scene/render_fixed.h"
#include "scene/render_state.h"

namespace orvane {

struct span;
struct edge;

using edge_walker = edge* (*)(edge*);

struct edge {
  edge* next;  // the following edge of the same side, or null
  span* owner;
  fixed16 end_x, end_y;  // the lower end point
  fixed16 dxdy;          // x change per line (sloped edges)
  fixed16 dydx;          // y change per column (sloped edges)
  fixed16 boundary_x;    // the pixel boundary the edge crosses next (sloped)
  fixed16 boundary_y;    // y where it crosses boundary_x; a horizontal edge's y
  fixed16 x;             // x at the top of the line stepped next
  fixed16 y;             // the top of the line stepped next (whole)
  edge_walker step;
};

inline constexpr int kMaxSpanRecords = 100;

// A shading kept for reuse: a span's own, or one every span of an object
// shares (when no record from the first on is per vertex and none reads a
// position, every fragment of the object shades alike, whichever span it
// comes from).
struct shading_memo {
  int32_t valid;
  int32_t composite;  // the composite flag it was made for
  uint16_t flags;     // kFragmentTransparent or 0
  float values[6];    // r, g, b, tr, tg, tb of the fragment
  double state[8];    // R_State slots 8 ... 15 after evaluation
};

struct span {
  span* next;
  r_triangle* triangle;
  r_object* object;  // the triangle's, at hand for each of its fragments
  edge* left;
  edge* right;
  int32_t start;  // right-most column a left edge touched on this line
  int32_t end;    // left-most column a right edge touched on this line
  int32_t record_count;
  float bottom;  // the largest corner y
  span_attribute* records;  // inside the same block, after the span
  // Non-zero while the span is on Span_List and its depth is not one
  // constant (const_Z): such spans are counted for the pixel stage.
  int32_t varied_depth;
  // Non-zero when records 1 on read no position (constant colour and the
  // like): every fragment of the span then shades alike, so the first
  // shading is kept and reused.
  int32_t shade_constant;
  shading_memo memo;
  // The pixel a solid run of the span comes out as, once made, for the
  // composite flag solid_bytes_composite (-1: not made yet).
  int32_t solid_bytes_composite;
  uint32_t solid_bytes;
  // The object's shared shading, when its spans all shade alike (else null).
  shading_memo* shared_shading;
};

// Takes the object's shared shading as the span's memo, once there is one.
inline void adopt_shared_shading(span* s) {
  if (s->memo.valid) return;
  const shading_memo* o = s->shared_shading;
  if (!o || !o->valid) return;
  s->memo = *o;
}

// Whether an attribute function's result depends only on its records' c
// values and on what earlier records wrote.
bool attribute_reads_no_position(attribute_function fn);
// Whether an attribute entry may run on several threads at once; a frame
// with one that may not is rendered on the calling thread alone.
bool attribute_runs_on_any_thread(attribute_function fn, void* argument);

enum edge_side : int { kEdgeLeft = 2, kEdgeRight = 3 };

// The walkers, in table order: horizontal, vertical, rightward, leftward.
edge* step_left_horizontal(edge* e);
edge* step_left_vertical(edge* e);
edge* step_left_rightward(edge* e);
edge* step_left_leftward(edge* e);
edge* step_right_horizontal(edge* e);
edge* step_right_vertical(edge* e);
edge* step_right_rightward(edge* e);
edge* step_right_leftward(edge* e);
extern const edge_walker left_walkers[4];
extern const edge_walker right_walkers[4];

// The active spans of the band this thread renders.
extern constinit thread_local span* Span_List;

// Orders the vertices so that A comes first in scan order.
void init_triangle(r_triangle* triangle, ImageBounds* bounds);
// Makes the span of a resolved, ordered triangle whose corners lie within
// +-32000 pixels and pushes it on Span_List; returns the long edge, or null
// when memory ran out.
edge* create_span(r_triangle* triangle);
void renderspans(int line);
span* update_span(span* s);
void clear_spans();
edge* make_edge(int side, float* from, float* to, span* owner);
void set_start(span* s, fixed16 x16);
void set_end(span* s, fixed16 x16);
int eval_Z_attribute(span* s);
int eval_attributes(span* s);
span* free_span(span* s);
void free_all_spans();
edge* free_edge(edge* e);
void free_all_edges();

// Plane c + a x + d y through three vertex values; flattened to their mean
// when steeper than three times their range per pixel.
void fit_attribute_plane(const float* A, const float* B, const float* C, double wA, double wB,
                         double wC, span_attribute* out);

// Every allocation of a render goes through these. For tests: after `n` more
// successful allocations all fail (negative: no limit).
void* render_malloc(size_t bytes);
void* render_calloc(size_t count, size_t size);
void set_render_allocation_limit(long n);

// The shortcuts of the pixel stage (solid interior runs) are on by default;
// off, every covered pixel gets a fragment per surface. For comparing the two.
void set_render_fast_paths(bool on);
// Lines per band when several workers render a frame (0: from the frame and
// the worker count). For tests that move the band boundaries.
void set_render_band_lines(int lines);
// Frames rendered in bands on several workers since the program started.
long render_frames_in_bands();
// Called as each band of a frame on several workers begins, with its first
// line, on the thread that renders it (tests hold a worker's band there).
// Null removes it; set only between renders.
void set_render_band_hook(void (*hook)(int first_line));
bool render_fast_paths();

// ---- flat objects by their outlines (outline_fill.cc) ----

// On (with the fast paths), objects that outline_eligible accepts are
// rasterized from their outlines instead of triangle by triangle. For
// comparing the two.
void set_render_outlines(bool on);
// The switch as set; render_outlines() also needs the fast paths.
bool render_outlines_setting();
bool render_outlines();
// Whether every triangle of the object shades alike at every point at one
// constant depth: no per-vertex entry, depth const_Z, the rest reading no
// position.
bool outline_eligible(const r_object* o);

// An outline edge: ends in scan order (y0 <= y1), the sum of the senses its
// triangles met it in (the winding change crossing it left to right), its
// object's index in the frame, and the ends in the order the triangle path
// would walk it (of two in one eighth row step, the left one first) with the
// line it starts on and the side it is walked as.
struct contour_edge {
  double x0, y0, x1, y1;
  double slope;  // dx / dy (0 when horizontal)
  int32_t winding;
  int32_t object;
  int32_t first_line;
  float from[2], to[2];
  bool left;  // inside to the right of the walk: a left edge
};

// The outlines of a frame, in its scanline context (kept for the next
// frame's storage).
struct outline_builder {
  std::vector<unsigned char> slots;
  std::vector<uint32_t> order;
  std::vector<contour_edge> edges;
  int skipped = 0;  // triangles with corners missing or beyond +-32000
  // The edges by first line, and where each line's begin.
  std::vector<contour_edge> by_line;
  std::vector<int> lines;
};
// Appends the edges of object `index`'s outline: those of its triangles, each
// taken in one turning sense, whose senses do not cancel.
void append_outline(const r_object* o, int index, outline_builder& b);

// One column's coverage of an object on the line being emitted.
struct outline_cell {
  uint64_t first_mask;  // the entries of the first two edges the walkers gave here
  uint64_t second_mask;
  const contour_edge* first_edge;  // their edges
  const contour_edge* second_edge;
  uint32_t last_edge;   // the edge whose entry came last
  uint16_t edges;       // how many edges gave entries here
  uint8_t rows;         // rows with a winding change at a subpixel centre
  uint8_t many;         // ... with more than one: those are in `delta`
  uint8_t corner;       // an end of an edge lies in the column
  uint8_t in_use;
  uint8_t at[8];        // a row's one change: at which subpixel, by how much
  int16_t by[8];
  int16_t delta[8][8];  // the changes of rows in `many`, by row, subpixel
};
struct outline_scratch {
  int width = 0;
  std::vector<outline_cell> cells;  // width of them, cleared after use
  std::vector<int> used;
  std::vector<const contour_edge*> group;  // the object's edges on the line
  // A number for the edge being stepped.
  uint32_t current = 0;
  const contour_edge* edge = nullptr;
  void resize(int w) {
    width = w;
    if (cells.size() < static_cast<size_t>(w)) cells.resize(static_cast<size_t>(w), outline_cell{});
  }
  [[gnu::always_inline]] outline_cell& cell(int col) {
    outline_cell& c = cells[static_cast<size_t>(col)];
    if (!c.in_use) {
      c.in_use = 1;
      used.push_back(col);
    }
    return c;
  }
};
// While set, the edge walkers hand their entries to outline_capture instead
// of the pixel stage (this thread's, while it steps an outline edge).
extern constinit thread_local outline_scratch* Outline_Capture;
void outline_capture(int column, const coverage_entry* entry);
// The edge's share of `line` before its walker steps it: the winding
// changes at its rows' centres and its ends.
void outline_edge_line(outline_scratch& w, const contour_edge& e, int line);
// The object's coverage of the line from what its edges left in the columns,
// put into the pixel stage as span s's: full columns as interiors, others as
// fragments. Leaves the columns empty.
void emit_outline_cells(span* s, outline_scratch& w, int line);

// ---- pixel stage ----

enum fragment_flags : uint16_t {
  kFragmentAreaValid = 1,
  kFragmentTableCentroid = 2,
  kFragmentShaded = 4,
  kFragmentTransparent = 8,
  // Inside the pixel stage: cx, cy hold the centroid computed from the mask.
  kFragmentCentroidCached = 0x10,
  // Inside the pixel stage: the owner's depth is const_Z, the same at every
  // point (noted at creation, so that inserting needs no look at the
  // owner's records).
  kFragmentFlatDepth = 0x20,
};
// What a mask's change makes stale.
inline constexpr uint16_t kFragmentMaskDerived =
    kFragmentAreaValid | kFragmentTableCentroid | kFragmentCentroidCached;

struct fragment {
  fragment* next;
  fragment* buddy;
  uint16_t flags;
  r_object* object;  // compares by position in the bag
  span* owner;
  float z, zmax, zmin;  // larger is nearer
  float r, g, b;
  float tr, tg, tb;  // transmittance, 0 = opaque
  uint32_t mask[2];
  float area;
  float cx, cy;
};

// Starts a render of lines `width` pixels wide: sizes the two column tables.
// False when memory runs out.
bool begin_fragment_lines(int width);
// Frees the column tables (the fragment pool stays).
void end_fragment_lines();
// Set by any stage that could not allocate; the frame loop abandons the frame.
bool render_out_of_memory();
// The fragments this thread's pixel stage has made since the thread began
// (for benchmarks).
uint64_t render_fragments_made();
void clear_render_out_of_memory();
void note_render_out_of_memory();
// The line being stepped (for depth at fragment centroids), once its field
// mask is set.
void set_fragment_line(int line);
// The frame loop's switch for solid columns (with the frame's composite
// flag), and its check of a line's spans before they are stepped.
void set_solid_columns(bool on, short composite);
void plan_fragment_line(bool every_depth_constant);
// The column bound of put_bucket: the width of the current render's lines.
int fragment_width();

void put_bucket(int column, const coverage_entry* e, span* s);

// The pixel stage's pending fragment of each column of the line being
// stepped (null outside a render) and the line's width (0 while the line's
// field is off).
struct pending_line {
  fragment** pending;
  int width;
};
extern constinit thread_local pending_line Pending_Line;

// A span's edge entering a column again narrows the span's own pending
// fragment there.
inline void narrow_pending(fragment* pending, const coverage_entry* e) {
  pending->mask[0] &= e->mask[0];
  pending->mask[1] &= e->mask[1];
  pending->flags &= static_cast<uint16_t>(~kFragmentMaskDerived);
}

// A new fragment of span s in column `column`, which is within the line and
// holds `pending`, another span's fragment or null: what put_bucket does
// once its checks have passed.
void put_new_entry(int column, const coverage_entry* e, span* s, fragment* pending);

// put_bucket, with the commonest case done in place: narrow_pending. The
// line's width reads 0 while its field is switched off, when put_bucket
// drops every entry.
inline void put_entry(int column, const coverage_entry* e, span* s) {
  const pending_line& line = Pending_Line;
  if (static_cast<unsigned>(column) >= static_cast<unsigned>(line.width)) return;
  fragment* pending = line.pending[column];
  if (pending && pending->owner == s) {
    narrow_pending(pending, e);
    return;
  }
  put_new_entry(column, e, s, pending);
}
// fill_buckets for a span with columns between its edges' columns.
void fill_interior(span* s);
// put_bucket with the full-coverage entry over the span's columns between
// its start and end; most spans of small triangles have none.
inline void fill_buckets(span* s) {
  if (s->end - s->start >= 2) fill_interior(s);
}
void resolve_scanline(int line, unsigned char* out, const unsigned char* background, int width,
                      short composite);
fragment* sort(fragment* list, short composite);
void combine(fragment* front, fragment* next);
// Shades f and its buddies and merges them into f; a buddy whose span's
// shading is memoised is read from the memo and left unshaded.
void precombinebuddies(fragment* f, short composite);
void precombine(fragment* a, fragment* b);
void free_all_buckets();
int kwprand(int n);
// Back to the table's start values.
void reset_kwprand();
// The start state of a line's jitter: made from the line alone, so that a
// line's pixels do not depend on which lines the same thread rendered before.
void seed_kwprand(int line);

// Inspection for tests: the column's fragment list and pending fragment.
fragment* bucket_line(int column);
fragment* bucket_pending(int column);
// The centroid of a fragment (the table's while flag 2 is set).
void fragment_centroid(const fragment* f, double* x, double* y);
float fragment_area(fragment* f);
// A pixel's four bytes (alpha, blue, green, red) from its colour channels on
// the 0 ... 4096 scale and its alpha on 0 ... 255: each cut to its range
// (negative and NaN to 0) and truncated, the colours to 8 bits.
void pixel_bytes(unsigned char* out, double r, double g, double b, double alpha);
void shade_fragment(fragment* f, short composite);

}  // namespace orvane
