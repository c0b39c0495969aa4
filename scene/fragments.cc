// The pixel stage of the scanline renderer: coverage fragments collected per
// column while the edge walkers run, buddies (fragments of one object at one
// depth, merged as one surface), depth ordering, compositing front to back
// with area weighting and transparency, 16-sample supersampling where
// surfaces of different objects interpenetrate, and the 12-bit output.
//
// Sections: module state / pool / fragments and buckets / shading and
// compositing / sorting / supersampling / scanline resolution.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/attributes.h"
#include "scene/scanline_internal.h"

namespace orvane {

// ---- module state ----

namespace {

constexpr int kFragmentBlock = 1024;

struct fragment_block {
  fragment_block* next;
  fragment fragments[kFragmentBlock];
};

// A column's solid fragment, when it has one (owner non-null).
struct solid_column {
  span* owner;
  const r_object* object;
  float z;
};

// A long interior of a solid span on a flat line, kept as one run (see
// "solid runs" below).
struct solid_run {
  int first, last;
  span* s;
  const r_object* object;
  float z;
  uint32_t bytes;  // the pixel its columns come out as
};
constexpr int kSolidRunMin = 16;
constexpr int kSolidRunsPerLine = 64;

struct pixel_stage {
  fragment** line_lists = nullptr;  // BucketLine
  fragment** pending = nullptr;     // BucketAcc
  // Solid columns (see "solid columns" below): the span whose full, opaque
  // fragment stands in the column without being made, and its depth.
  solid_column* solid = nullptr;
  // Solid runs of the line, in the order they were filled, and a bit per
  // column for the columns worked one by one (which the runs pass over).
  solid_run* runs = nullptr;
  int run_count = 0;
  uint64_t* worked = nullptr;
  bool solid_frame = false;  // the frame loop allows solid columns
  bool solid_line = false;   // ... and every span of this line is flat
  int width = 0;
  // The columns the line's span interiors reached (touched_first >
  // touched_last when none); with the worked columns, the rest of the line is
  // background, so resolving and clearing need not visit it.
  int touched_first = 0;
  int touched_last = -1;
  int line = 0;
  double px = 0.5, py = 0.5;  // pixel position
  bool ranges_changed = false;
  bool complex = false;
  bool out_of_memory = false;
  short composite = 0;
  fragment_block* blocks = nullptr;  // the pool, in order of use
  fragment_block* cursor = nullptr;  // the block fragments are taken from
  // The next fragment of the cursor's block and its end (both null before
  // the line's first fragment).
  fragment* next_free = nullptr;
  fragment* block_end = nullptr;
  // Supersampling: the current sample's subpixel and the sums.
  int sample_word = 0;
  uint32_t sample_bit = 0;
  double sum_c[3] = {0, 0, 0};
  double sum_t[3] = {0, 0, 0};
  uint64_t fragments_made = 0;  // since the thread began
};

// One per thread that renders a band.
constinit thread_local pixel_stage px_state;
}  // namespace

constinit thread_local pending_line Pending_Line = {nullptr, 0};

namespace {
bool fast_paths = true;

constexpr std::array<uint16_t, 64> kKwpStart = {
    0xf428, 0xdd0e, 0x7907, 0x25ef, 0x9ad7, 0xaa93, 0x41af, 0x9105, 0x92ef, 0xd0a0, 0xe1fb,
    0xff7b, 0x71d5, 0xb15f, 0xef89, 0xff21, 0xf0c8, 0xf0d0, 0xbf2a, 0xfcf4, 0xec53, 0xde6f,
    0x0bb5, 0x99b6, 0x1251, 0x756a, 0xa7a7, 0x509e, 0x9a12, 0x4582, 0x4566, 0x7ac6, 0x1a97,
    0x5750, 0xe7ba, 0x8d28, 0x1113, 0x4b1a, 0xbc14, 0xae16, 0xe962, 0xb2bb, 0x25c6, 0x0096,
    0xe17d, 0xde73, 0x362d, 0xb69a, 0x50e0, 0xc1ad, 0xb595, 0xb89d, 0x6db4, 0xc970, 0x86bb,
    0xd57d, 0x49fc, 0x5f25, 0xd115, 0x7870, 0x6f82, 0xd110, 0xb0ad, 0x8edc,
};
constinit thread_local std::array<uint16_t, 64> kwp_table = kKwpStart;
constinit thread_local unsigned kwp_position = 0;
// The line whose seeding is still to be done: most lines draw no jitter, so
// the table is made from the line only when the first draw asks for it.
constinit thread_local int kwp_seed_line = 0;
constinit thread_local bool kwp_seed_pending = false;

inline int32_t line_field_mask() {
  int32_t mask;
  std::memcpy(&mask, &R_State[R_FIELD], sizeof mask);
  return mask;
}

inline bool transparent(const fragment* f) { return (f->flags & kFragmentTransparent) != 0; }

inline bool any_transparency(const fragment* f) {
  return f->tr > 0.001f || f->tg > 0.001f || f->tb > 0.001f;
}

}  // namespace

void reset_kwprand() {
  kwp_table = kKwpStart;
  kwp_position = 0;
  kwp_seed_pending = false;
}

namespace {

void seed_now(int line) {
  // A 32-bit mix of the line spread over the table; the position too.
  uint32_t h = static_cast<uint32_t>(line) * 0x9e3779b9u;
  for (size_t i = 0; i < kwp_table.size(); i++) {
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    kwp_table[i] = static_cast<uint16_t>(kKwpStart[i] ^ (h >> 16));
    h += 0x6d2b79f5u;
  }
  kwp_position = static_cast<unsigned>(line) & 63u;
}

}  // namespace

void seed_kwprand(int line) {
  kwp_seed_line = line;
  kwp_seed_pending = true;
}

int kwprand(int n) {
  if (kwp_seed_pending) {
    kwp_seed_pending = false;
    seed_now(kwp_seed_line);
  }
  unsigned p = kwp_position;
  kwp_table[(p + 17) & 63] ^= kwp_table[p];
  kwp_position = (p + 1) & 63;
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<uint32_t>(kwp_table[p]) * static_cast<uint32_t>(n)) >> 16);
}

void set_render_fast_paths(bool on) { fast_paths = on; }
bool render_fast_paths() { return fast_paths; }

bool render_out_of_memory() { return px_state.out_of_memory; }
uint64_t render_fragments_made() { return px_state.fragments_made; }
void clear_render_out_of_memory() { px_state.out_of_memory = false; }
void note_render_out_of_memory() { px_state.out_of_memory = true; }
void set_fragment_line(int line) {
  px_state.line = line;
  Pending_Line.width = line_field_mask() != 0 ? px_state.width : 0;
}
int fragment_width() { return px_state.width; }

fragment* bucket_line(int column) {
  if (column < 0 || column >= px_state.width || !px_state.line_lists) return nullptr;
  return px_state.line_lists[column];
}

fragment* bucket_pending(int column) {
  if (column < 0 || column >= px_state.width || !px_state.pending) return nullptr;
  return px_state.pending[column];
}

// ---- pool ----

namespace {

inline void touch_columns(int first, int last) {
  if (first < px_state.touched_first) px_state.touched_first = first;
  if (last > px_state.touched_last) px_state.touched_last = last;
}

inline void reset_touched_columns() {
  px_state.touched_first = px_state.width;
  px_state.touched_last = -1;
}

// Fragments live for one line: they are taken in order from a chain of
// blocks and all given back at once when the line is resolved, so that a
// line's fragments lie together in memory.
// The next block of the chain, made when there is none; false when memory
// ran out.
[[gnu::noinline]] bool next_fragment_block() {
  fragment_block* b = px_state.cursor;
  fragment_block* next = b ? b->next : px_state.blocks;
  if (!next) {
    next = static_cast<fragment_block*>(render_malloc(sizeof(fragment_block)));
    if (!next) return false;
    next->next = nullptr;
    if (b)
      b->next = next;
    else
      px_state.blocks = next;
  }
  px_state.cursor = next;
  px_state.next_free = next->fragments;
  px_state.block_end = next->fragments + kFragmentBlock;
  return true;
}

inline fragment* alloc_fragment() {
  if (px_state.next_free == px_state.block_end && !next_fragment_block()) return nullptr;
  px_state.fragments_made++;
  fragment* f = px_state.next_free++;
  f->next = nullptr;
  f->buddy = nullptr;
  return f;
}

// Every fragment of the line back to the pool.
void release_all_fragments() {
  px_state.cursor = nullptr;
  px_state.next_free = px_state.block_end = nullptr;
}

}  // namespace

void free_all_buckets() {
  while (px_state.blocks) {
    fragment_block* b = px_state.blocks;
    px_state.blocks = b->next;
    std::free(b);
  }
  release_all_fragments();
}

bool begin_fragment_lines(int width) {
  end_fragment_lines();
  px_state.line_lists =
      static_cast<fragment**>(render_calloc(static_cast<size_t>(width), sizeof(fragment*)));
  px_state.pending =
      static_cast<fragment**>(render_calloc(static_cast<size_t>(width), sizeof(fragment*)));
  px_state.solid = static_cast<solid_column*>(
      render_calloc(static_cast<size_t>(width), sizeof(solid_column)));
  px_state.runs = static_cast<solid_run*>(render_calloc(kSolidRunsPerLine, sizeof(solid_run)));
  px_state.worked = static_cast<uint64_t*>(
      render_calloc(static_cast<size_t>(width) / 64 + 1, sizeof(uint64_t)));
  if (!px_state.line_lists || !px_state.pending || !px_state.solid || !px_state.runs ||
      !px_state.worked) {
    end_fragment_lines();
    return false;
  }
  px_state.width = width;
  Pending_Line = {px_state.pending, line_field_mask() != 0 ? width : 0};
  px_state.ranges_changed = false;
  reset_touched_columns();
  return true;
}

void end_fragment_lines() {
  // A frame abandoned mid-line leaves fragments behind; they go back to the pool.
  release_all_fragments();
  std::free(px_state.line_lists);
  std::free(px_state.pending);
  std::free(px_state.solid);
  std::free(px_state.runs);
  std::free(px_state.worked);
  px_state.line_lists = nullptr;
  px_state.pending = nullptr;
  Pending_Line = {nullptr, 0};
  px_state.solid = nullptr;
  px_state.runs = nullptr;
  px_state.worked = nullptr;
  px_state.run_count = 0;
  px_state.solid_frame = false;
  px_state.solid_line = false;
  px_state.width = 0;
  px_state.ranges_changed = false;
  reset_touched_columns();
}

// ---- fragments and buckets ----

namespace {

// The exported forms of this and of the merges below are built twice, and a
// function built twice cannot be inlined: the pixel stage calls these.
inline float area_of(fragment* f) {
  if (!(f->flags & kFragmentAreaValid)) {
    f->area = mask_area(f->mask);
    f->flags |= kFragmentAreaValid;
  }
  return f->area;
}

}  // namespace

ORVANE_BIT_COUNTING float fragment_area(fragment* f) { return area_of(f); }

namespace {

inline float inverse_area(float area) {
  int k = static_cast<int>(64.0f * area);
  if (k < 0) k = 0;
  if (k > 64) k = 64;
  return Inverse_Area[k];
}

// Area of a & ~b, a & b.
inline float area_without(const uint32_t a[2], const uint32_t b[2]) {
  uint32_t m[2] = {a[0] & ~b[0], a[1] & ~b[1]};
  return mask_area(m);
}
inline float area_both(const uint32_t a[2], const uint32_t b[2]) {
  uint32_t m[2] = {a[0] & b[0], a[1] & b[1]};
  return mask_area(m);
}

inline void set_depth(fragment* f) {
  // const_Z inline: the one depth of flat objects, and one call per fragment.
  span_attribute* depth = &f->owner->records[0];
  if (depth->function == const_Z)
    R_State[R_Z] = R_State[R_ZMAX] = R_State[R_ZMIN] = depth->c;
  else
    eval_Z_attribute(f->owner);
  f->z = static_cast<float>(R_State[R_Z]);
  f->zmax = static_cast<float>(R_State[R_ZMAX]);
  f->zmin = static_cast<float>(R_State[R_ZMIN]);
}

// Later objects compare greater.
inline bool object_before(const r_object* a, const r_object* b) { return a < b; }

}  // namespace

namespace {

// cm_x[b] * Byte_Area[b], the x term of one mask row, and the row's bits.
struct x_terms {
  float v[256];
  uint8_t bits[256];
  x_terms() {
    for (int b = 0; b < 256; b++) {
      v[b] = cm_x[b] * Byte_Area[b];
      bits[b] = static_cast<uint8_t>(bit_count64(static_cast<uint64_t>(b)));
    }
  }
};
const x_terms centroid_x_terms;

}  // namespace

ORVANE_BIT_COUNTING void fragment_centroid(const fragment* f, double* x, double* y) {
  if (f->flags & kFragmentTableCentroid) {
    *x = f->cx;
    *y = f->cy;
    return;
  }
  float area = (f->flags & kFragmentAreaValid) ? f->area : mask_area(f->mask);
  if (area == 0) {
    *x = 0;
    *y = 0;
    return;
  }
  float inv = inverse_area(area);
  // Row r's centre lies (2r - 7) / 16 from the pixel centre: the y sum is a
  // whole number of 1024ths, exact either way. The x terms come from a table
  // of the same float products, added in the same order.
  float sx = 0;
  int sy_1024 = 0;
  for (int r = 0; r < 8; r++) {
    uint32_t byte = (f->mask[r >> 2] >> (8 * (r & 3))) & 0xff;
    sx += centroid_x_terms.v[byte];
    sy_1024 += (2 * r - 7) * centroid_x_terms.bits[byte];
  }
  float sy = static_cast<float>(sy_1024) * (1.0f / 1024);
  *x = sx * inv;
  *y = sy * inv;
}

namespace {


// The centroid, computed once per mask.
inline void centroid_of(fragment* f, double* x, double* y) {
  if (!(f->flags & (kFragmentTableCentroid | kFragmentCentroidCached))) {
    double cx, cy;
    fragment_centroid(f, &cx, &cy);
    f->cx = static_cast<float>(cx);
    f->cy = static_cast<float>(cy);
    f->flags |= kFragmentCentroidCached;
  }
  *x = f->cx;
  *y = f->cy;
}

// A const_Z depth as set_depth gives it. The depth slots of R_State are
// left alone: like the position slots, every reader sets them first.
inline void set_flat_depth(fragment* f, float c) {
  const float z = static_cast<float>(static_cast<double>(c));
  f->z = f->zmax = f->zmin = z;
}

// Whether inserting f evaluates its depth at its centroid, from R_State's x.
inline bool needs_depth_at_centroid(const fragment* f) {
  return !(f->flags & (kFragmentShaded | kFragmentTableCentroid | kFragmentFlatDepth));
}

// f's depth at the centroid of its mask, in the column whose centre
// R_State's x holds.
[[gnu::noinline]] void set_depth_at_centroid(fragment* f) {
  double cx, cy;
  centroid_of(f, &cx, &cy);
  double y = R_State[R_Y];
  R_State[R_X] += cx;
  R_State[R_Y] = y + cy;
  set_depth(f);
  R_State[R_Y] = y;
}

inline bool buddies(const fragment* g, const fragment* f) {
  return g->object == f->object && f->zmin <= g->zmax && g->zmin <= f->zmax;
}

inline void join_buddy(fragment* g, fragment* f) {
  f->buddy = g->buddy;
  g->buddy = f;
  if (f->zmax > g->zmax) {
    g->zmax = f->zmax;
    px_state.ranges_changed = true;
  }
  if (f->zmin < g->zmin) {
    g->zmin = f->zmin;
    px_state.ranges_changed = true;
  }
}

// insert_fragment's walk of a list: one walk finds both a buddy (which takes
// precedence) and the place in depth order.
[[gnu::noinline]] fragment* insert_in_list(fragment* f, fragment* list) {
  fragment** place = nullptr;
  fragment** last = &list;
  for (fragment** link = &list; *link; link = &(*link)->next) {
    fragment* g = *link;
    if (buddies(g, f)) {
      join_buddy(g, f);
      return list;
    }
    if (!place &&
        (g->zmax < f->zmax || (g->zmax == f->zmax && object_before(g->object, f->object))))
      place = link;
    last = &g->next;
  }
  if (!place) place = last;
  f->next = *place;
  *place = f;
  return list;
}

// A new list node or buddy; inlined are the commonest cases, an empty list
// and a buddy of the list's first fragment.
[[gnu::always_inline]] inline fragment* insert_fragment(fragment* f, fragment* list) {
  if (!f) return list;
  // A mask still the table's has its centroid, and so its depth, from
  // put_bucket: the same point gives the same depth. A constant depth is
  // the same at any point, and the position slots it would leave in
  // R_State are set afresh by everything that reads them.
  if (needs_depth_at_centroid(f)) set_depth_at_centroid(f);
  f->next = nullptr;
  if (!list) return f;
  if (buddies(list, f)) {
    join_buddy(list, f);
    return list;
  }
  return insert_in_list(f, list);
}

}  // namespace

// ---- solid columns ----
//
// On a line where every span has one constant depth (const_Z), no buddy
// range can widen, so nothing is sorted or supersampled: each pixel is its
// list composited front to back in (depth, object) order, which stops at
// the first full, opaque fragment that is a list node. Such a fragment F of
// a span whose shading is known (constant and memoised, transparency 0) is
// not made: the column records F's span instead. Anything arriving behind F
// would never be reached and is not made either; a fragment that would
// become F's buddy makes F real first; a column holding only F is written
// straight from the span's shading.

namespace {

inline float flat_depth(const span* s) { return s->records[0].c; }

// (z, object) order of a list: a before b.
inline bool key_after(float za, const r_object* oa, float zb, const r_object* ob) {
  return za < zb || (za == zb && oa < ob);
}

inline bool solid_shading(const span* s) {
  return s->shade_constant && s->memo.valid &&
         s->memo.composite == px_state.composite && !s->memo.flags &&
         s->memo.values[3] == 0 && s->memo.values[4] == 0 &&
         s->memo.values[5] == 0;
}

inline void init_full_fragment(fragment* f, span* s, float z) {
  f->mask[0] = f->mask[1] = 0xffffffffu;
  f->area = 1;
  f->cx = f->cy = 0;
  f->flags = kFragmentAreaValid | kFragmentTableCentroid;
  f->r = f->g = f->b = 0;
  f->tr = f->tg = f->tb = 0;
  f->owner = s;
  f->object = s->object;
  f->z = f->zmax = f->zmin = z;
}

// Makes the column's solid fragment a real list node, where it would stand.
void make_solid_real(int c) {
  solid_column& column = px_state.solid[c];
  span* s = column.owner;
  float z = column.z;
  column.owner = nullptr;
  fragment* f = alloc_fragment();
  if (!f) {
    note_render_out_of_memory();
    return;
  }
  init_full_fragment(f, s, z);
  px_state.line_lists[c] = insert_fragment(f, px_state.line_lists[c]);
}

// For a fragment of span s about to be made in a solid column: false when it
// would lie behind the solid one (and is not to be made).
inline bool before_solid(int c, float z, const r_object* o) {
  const solid_column& column = px_state.solid[c];
  if (key_after(z, o, column.z, column.object)) return false;
  if (z == column.z && o == column.object) make_solid_real(c);  // it joins as a buddy
  return true;
}

}  // namespace

void set_solid_columns(bool on, short composite) {
  px_state.solid_frame = on && fast_paths && px_state.solid != nullptr;
  px_state.composite = composite;
  px_state.solid_line = false;
}

void plan_fragment_line(bool every_depth_constant) {
  px_state.solid_line = px_state.solid_frame && every_depth_constant;
}

// ---- solid runs ----
//
// On a flat line the long interior of a span with solid shading is kept as a
// run instead of being entered column by column. A column that nothing else
// reaches holds, as its solid column would, the nearest (depth, object) of
// the runs over it. Any other column is worked one by one: the first time a
// fragment, a shorter span or a run of the same object and depth reaches
// it, the runs already over it are entered into it in the order they came,
// which leaves it as working every run column by column would have.

namespace {

void apply_runs(int c);

inline bool column_worked(int c) { return (px_state.worked[c >> 6] >> (c & 63)) & 1; }

// Noted wherever a column gets a fragment or a solid column, so that a run
// kept later passes over it.
inline void mark_worked(int c) { px_state.worked[c >> 6] |= uint64_t{1} << (c & 63); }

// Before anything is entered into column c: the runs over it, if it was not
// worked yet.
inline void reach_column(int c) {
  if (!px_state.run_count) return;
  uint64_t& word = px_state.worked[c >> 6];
  const uint64_t bit = uint64_t{1} << (c & 63);
  if (word & bit) return;
  word |= bit;
  apply_runs(c);
}

// Calls fn(a, b) for each stretch [a, b] of [first, last] of columns not
// worked one by one.
template <typename Fn>
void for_each_run_stretch(int first, int last, Fn fn) {
  int c = first;
  while (c <= last) {
    const int bit = c & 63, avail = 64 - bit;
    // Bits for columns c, c + 1, ...; past the word they read as free.
    const uint64_t w = px_state.worked[c >> 6] >> bit;
    if (w & 1) {
      int n = ~w ? __builtin_ctzll(~w) : 64;
      c += n < avail ? n : avail;
      continue;
    }
    int n = w ? __builtin_ctzll(w) : 64;
    if (n > avail) n = avail;
    const int end = c + n - 1 < last ? c + n - 1 : last;
    fn(c, end);
    c = end + 1;
  }
}

}  // namespace

namespace {

// The pending fragment of a column going into its list.
inline void close_pending(int column, fragment* pending) {
  if (needs_depth_at_centroid(pending)) R_State[R_X] = column + 0.5;
  fragment*& list = px_state.line_lists[column];
  list = insert_fragment(pending, list);
}

inline void set_entry(fragment* f, const coverage_entry* e, span* s) {
  f->mask[0] = e->mask[0];
  f->mask[1] = e->mask[1];
  f->area = e->area;
  f->cx = e->cx;
  f->cy = e->cy;
  f->owner = s;
  f->object = s->object;
}

// put_new_fragment for a span whose depth is not one constant: the pending
// fragment's depth and then the new one's are evaluated, in R_State.
[[gnu::noinline]] void put_varied_fragment(int column, const coverage_entry* e, span* s,
                                           fragment* pending) {
  fragment** const pendings = px_state.pending;
  pendings[column] = nullptr;
  if (pending) close_pending(column, pending);
  fragment* f = alloc_fragment();
  if (!f) {
    note_render_out_of_memory();
    return;
  }
  set_entry(f, e, s);
  f->flags = kFragmentAreaValid | kFragmentTableCentroid;
  double y = R_State[R_Y];
  R_State[R_X] = column + 0.5 + e->cx;
  R_State[R_Y] = px_state.line + 0.5 + e->cy;
  set_depth(f);
  R_State[R_Y] = y;
  pendings[column] = f;
  mark_worked(column);
}

// put_bucket's new fragment, the walkers' too. They merge into a pending
// fragment themselves, so nearly every entry put comes here. A flat new
// fragment touches no R_State, so the pending one is put into its list
// last, when little else is still needed.
[[gnu::always_inline]] inline void put_new_fragment(int column, const coverage_entry* e, span* s,
                                                    fragment* pending) {
  const span_attribute& depth = s->records[0];
  if (depth.function != const_Z) {
    put_varied_fragment(column, e, s, pending);
    return;
  }
  fragment* f = alloc_fragment();
  if (!f) {
    note_render_out_of_memory();
    px_state.pending[column] = nullptr;
    if (pending) close_pending(column, pending);
    return;
  }
  // The colour stays unset: shading writes it before anything reads it.
  set_entry(f, e, s);
  f->flags = kFragmentAreaValid | kFragmentTableCentroid | kFragmentFlatDepth;
  set_flat_depth(f, depth.c);
  px_state.pending[column] = f;
  mark_worked(column);
  if (pending) close_pending(column, pending);
}

// A column the entry reaches for the first time, or one worked already
// (it holds a fragment or a solid column then), needs no note of its own:
// the line's extent is found from the worked columns.
inline void put_checked(int column, const coverage_entry* e, span* s, fragment* pending) {
  // (A column with a pending fragment is worked already.)
  reach_column(column);
  if (px_state.solid_line && px_state.solid[column].owner &&
      !before_solid(column, flat_depth(s), s->object))
    return;
  put_new_fragment(column, e, s, pending);
}

}  // namespace

void put_new_entry(int column, const coverage_entry* e, span* s, fragment* pending) {
  put_checked(column, e, s, pending);
}

void put_bucket(int column, const coverage_entry* e, span* s) {
  if (line_field_mask() == 0 || column < 0 || column >= px_state.width) return;
  fragment* pending = px_state.pending[column];
  if (pending && pending->owner == s) {
    narrow_pending(pending, e);
    return;
  }
  put_checked(column, e, s, pending);
}

namespace {

// What fill_buckets' columns share along one span's run.
struct fill_run {
  span* s;
  r_object* object;
  const span_attribute* depth;
  bool constant_depth;
  bool solid_line;
  bool solid_capable;
  float z;
  double line_y;
};

// One column of a run, in full; false when memory ran out.
inline bool fill_column(const fill_run& run, int c) {
  span* const s = run.s;
  r_object* const object = run.object;
  const float z = run.z;
  fragment** const pendings = px_state.pending;
  fragment** const lists = px_state.line_lists;
  solid_column* const solid = px_state.solid;
  fragment* pending = pendings[c];
  if (pending && pending->owner == s) {
    pending->flags &= static_cast<uint16_t>(~kFragmentMaskDerived);
    return true;
  }
  if (run.solid_line) {
    if (solid[c].owner && !before_solid(c, z, object)) return true;
    if (run.solid_capable) {
      // The pending fragment goes into the list (or nowhere, when the new
      // solid one hides it); the new one becomes the column's solid
      // fragment unless it would be a buddy of a node.
      if (pending) {
        pendings[c] = nullptr;
        // (A hidden one is simply left out: the line's fragments are
        // given back together.)
        if (!key_after(pending->z, pending->object, z, object))
          lists[c] = insert_fragment(pending, lists[c]);
        pending = nullptr;
      }
      bool buddy = false;
      for (fragment* g = lists[c]; g && !buddy; g = g->next)
        buddy = g->object == object && g->z == z;
      if (!buddy) {
        solid[c] = {s, object, z};
        mark_worked(c);
        return true;
      }
    }
  }
  pendings[c] = nullptr;
  if (pending) {
    if (needs_depth_at_centroid(pending)) R_State[R_X] = c + 0.5;
    lists[c] = insert_fragment(pending, lists[c]);
  }
  fragment* f = alloc_fragment();
  if (!f) {
    note_render_out_of_memory();
    return false;
  }
  f->mask[0] = f->mask[1] = 0xffffffffu;
  f->area = 1;
  f->cx = f->cy = 0;
  f->flags = kFragmentAreaValid | kFragmentTableCentroid |
             (run.constant_depth ? uint16_t{kFragmentFlatDepth} : uint16_t{0});
  f->owner = s;
  f->object = object;
  if (run.constant_depth) {
    set_flat_depth(f, run.depth->c);
  } else {
    R_State[R_X] = c + 0.5;
    double y = R_State[R_Y];
    R_State[R_Y] = run.line_y;
    eval_Z_attribute(s);
    R_State[R_Y] = y;
    f->z = static_cast<float>(R_State[R_Z]);
    f->zmax = static_cast<float>(R_State[R_ZMAX]);
    f->zmin = static_cast<float>(R_State[R_ZMIN]);
  }
  pendings[c] = f;
  mark_worked(c);
  return true;
}

fill_run run_of(const solid_run& r) {
  fill_run run;
  run.s = r.s;
  run.object = r.s->object;
  run.depth = &r.s->records[0];
  run.constant_depth = true;
  run.line_y = px_state.line + 0.5;
  run.solid_line = true;
  run.solid_capable = true;
  run.z = r.z;
  return run;
}

void apply_runs(int c) {
  for (int i = 0; i < px_state.run_count; i++) {
    const solid_run& r = px_state.runs[i];
    if (r.first <= c && c <= r.last && !fill_column(run_of(r), c)) return;
  }
}

// A solid span's long interior: its columns worked one by one (and those a
// run of the same object and depth shares, which become so) are entered
// into, the rest is kept as a run.
void keep_solid_run(const fill_run& run, int first, int last) {
  for (int i = 0; i < px_state.run_count; i++) {
    const solid_run& r = px_state.runs[i];
    if (r.object != run.object || r.z != run.z) continue;
    const int a = r.first > first ? r.first : first, b = r.last < last ? r.last : last;
    for (int c = a; c <= b; c++) reach_column(c);
  }
  for (int c = first; c <= last; c++) {
    if (!column_worked(c)) {
      // Jump the stretch of columns not worked.
      const uint64_t w = px_state.worked[c >> 6] >> (c & 63);
      if (!w) {
        c |= 63;
        continue;
      }
      c += __builtin_ctzll(w) - 1;
      continue;
    }
    if (!fill_column(run, c)) return;
  }
  px_state.runs[px_state.run_count++] = {first, last, run.s, run.object, run.z, 0};
}

}  // namespace

// put_bucket with the full-coverage entry over a run of columns, with what
// does not change along the run taken out of the loop.
void fill_interior(span* s) {
  int first = s->start + 1;
  int last = s->end - 1;
  if (first < 0) first = 0;
  if (last >= px_state.width) last = px_state.width - 1;
  if (first > last || line_field_mask() == 0) return;
  touch_columns(first, last);
  fill_run run;
  run.s = s;
  run.object = s->object;
  run.depth = &s->records[0];
  run.constant_depth = run.depth->function == const_Z;
  run.line_y = px_state.line + 0.5;
  run.solid_line = px_state.solid_line;
  run.solid_capable = run.solid_line && solid_shading(s);
  run.z = flat_depth(s);
  if (!run.solid_capable) {
    for (int c = first; c <= last; c++) {
      reach_column(c);
      if (!fill_column(run, c)) return;
    }
    return;
  }
  if (last - first + 1 >= kSolidRunMin && px_state.run_count < kSolidRunsPerLine) {
    keep_solid_run(run, first, last);
    return;
  }
  // A solid interior: most columns hold no fragment, and there the span
  // only has to be nearer than the column's solid one to take its place.
  fragment* const* const pendings = px_state.pending;
  fragment* const* const lists = px_state.line_lists;
  solid_column* const solid = px_state.solid;
  const r_object* const object = run.object;
  const float z = run.z;
  for (int c = first; c <= last; c++) {
    reach_column(c);
    if (pendings[c] || lists[c]) {
      if (!fill_column(run, c)) return;
      continue;
    }
    solid_column& column = solid[c];
    if (column.owner) {
      if (z < column.z || (z == column.z && object < column.object)) continue;  // hidden
      if (z == column.z && object == column.object) {  // a buddy: made real
        if (!fill_column(run, c)) return;
        continue;
      }
    }
    column = {s, run.object, z};
    mark_worked(c);
  }
}

// ---- shading and compositing ----

namespace {

// shade_fragment for a fragment whose span's shading is memoised, but for
// R_State: the memo whose state R_State is to hold is given back.
inline const double* shade_from_memo(fragment* f, const span* s) {
  f->r = s->memo.values[0];
  f->g = s->memo.values[1];
  f->b = s->memo.values[2];
  f->tr = s->memo.values[3];
  f->tg = s->memo.values[4];
  f->tb = s->memo.values[5];
  f->flags |= kFragmentShaded | s->memo.flags;
  area_of(f);
  return s->memo.state;
}

}  // namespace

ORVANE_BIT_COUNTING void shade_fragment(fragment* f, short composite) {
  if (f->flags & kFragmentShaded) return;
  span* s = f->owner;
  adopt_shared_shading(s);
  if (s->memo.valid && s->memo.composite == composite) {
    // The evaluation would give the same again; leave R_State as it would
    // (but for the position slots, which every reader sets first: the
    // centroid is not needed here).
    std::memcpy(&R_State[R_RED], shade_from_memo(f, s), sizeof s->memo.state);
    return;
  }
  double cx, cy;
  centroid_of(f, &cx, &cy);
  r_state_reset();
  R_State[R_Y] = px_state.py + cy;
  R_State[R_X] = px_state.px + cx;
  eval_attributes(s);
  f->flags |= kFragmentShaded;
  f->r = static_cast<float>(R_State[R_RED]);
  f->g = static_cast<float>(R_State[R_GREEN]);
  f->b = static_cast<float>(R_State[R_BLUE]);
  f->tr = static_cast<float>(R_State[R_TR]);
  f->tg = static_cast<float>(R_State[R_TG]);
  f->tb = static_cast<float>(R_State[R_TB]);
  double alpha = R_State[R_ALPHA];
  if (alpha != 1 && (composite & 1)) {
    f->tr = static_cast<float>(1 - (1 - f->tr) * alpha);
    f->tg = static_cast<float>(1 - (1 - f->tg) * alpha);
    f->tb = static_cast<float>(1 - (1 - f->tb) * alpha);
    f->r = static_cast<float>(f->r * alpha);
    f->g = static_cast<float>(f->g * alpha);
    f->b = static_cast<float>(f->b * alpha);
  }
  if (any_transparency(f)) f->flags |= kFragmentTransparent;
  // A valid cached area is the mask's: refreshing it recomputes only when stale.
  area_of(f);
  if (s->shade_constant) {
    shading_memo& m = s->memo;
    m.valid = 1;
    m.composite = composite;
    m.flags = f->flags & kFragmentTransparent;
    const float values[6] = {f->r, f->g, f->b, f->tr, f->tg, f->tb};
    std::memcpy(m.values, values, sizeof values);
    std::memcpy(m.state, &R_State[R_RED], sizeof m.state);
    if (shading_memo* o = s->shared_shading) *o = m;
  }
}

namespace {

// a's mask becomes a | b, given aa, a's area, and an, that of b & ~a. The
// counts of a and of b & ~a add up to that of a | b, and areas are whole
// 64ths, so their float sum is the area counting the new mask would give.
inline void join_masks(fragment* a, const fragment* b, float aa, float an) {
  a->mask[0] |= b->mask[0];
  a->mask[1] |= b->mask[1];
  a->flags = static_cast<uint16_t>((a->flags & ~kFragmentMaskDerived) | kFragmentAreaValid);
  a->area = aa + an;
}

}  // namespace

namespace {

// precombine with b's colour and transparency given (b's own, or its span's
// memo) and whether b is transparent.
inline void precombine_from(fragment* a, fragment* b, const float v[6], bool b_transparent) {
  if (area_of(b) < 0.001f) return;
  float an = area_without(b->mask, a->mask);
  if (an < 0.001f) return;
  float aa = area_of(a);
  a->r = a->r * aa + v[0] * an;
  a->g = a->g * aa + v[1] * an;
  a->b = a->b * aa + v[2] * an;
  join_masks(a, b, aa, an);
  float k = inverse_area(a->area);
  a->r *= k;
  a->g *= k;
  a->b *= k;
  if (transparent(a) || b_transparent) {
    a->tr = a->tr * aa + an * v[3];
    a->tg = a->tg * aa + an * v[4];
    a->tb = a->tb * aa + an * v[5];
    if (any_transparency(a))
      a->flags |= kFragmentTransparent;
    else
      a->flags &= static_cast<uint16_t>(~kFragmentTransparent);
    a->tr *= k;
    a->tg *= k;
    a->tb *= k;
  }
}

inline void precombine_pair(fragment* a, fragment* b) {
  const float v[6] = {b->r, b->g, b->b, b->tr, b->tg, b->tb};
  precombine_from(a, b, v, transparent(b));
}

}  // namespace

ORVANE_BIT_COUNTING void precombine(fragment* a, fragment* b) { precombine_pair(a, b); }

namespace {

// Shades f as shade_fragment does; R_State is left to the caller while
// `state` (the memo whose state it should hold) is non-null.
inline void shade_deferred(fragment* f, short composite, const double*& state) {
  if (f->flags & kFragmentShaded) return;
  span* s = f->owner;
  adopt_shared_shading(s);
  if (s->memo.valid && s->memo.composite == composite) {
    state = shade_from_memo(f, s);
    return;
  }
  // An evaluation starts from a reset R_State: nothing deferred matters.
  state = nullptr;
  shade_fragment(f, composite);
}

// precombine_buddies with R_State left to the caller while `state` is
// non-null (the memo whose state R_State is to hold), as it may be already.
[[gnu::always_inline]] inline void precombine_buddies_deferred(fragment* f, short composite,
                                                               const double*& state) {
  shade_deferred(f, composite, state);
  for (fragment* b = f->buddy; b; b = b->buddy) {
    if (!(b->flags & kFragmentShaded)) {
      span* s = b->owner;
      adopt_shared_shading(s);
      if (s->memo.valid && s->memo.composite == composite) {
        // Read from the memo where shading would copy it: a buddy is not
        // looked at again once it is precombined.
        state = s->memo.state;
        precombine_from(f, b, s->memo.values,
                        (s->memo.flags & kFragmentTransparent) != 0);
        continue;
      }
      state = nullptr;
      shade_fragment(b, composite);
    }
    precombine_pair(f, b);
  }
}

[[gnu::always_inline]] inline void precombine_buddies(fragment* f, short composite) {
  // Precombining reads no R_State, so of the memoised shadings along the
  // buddies only the last one's state needs to be put there.
  const double* state = nullptr;
  precombine_buddies_deferred(f, composite, state);
  if (state) std::memcpy(&R_State[R_RED], state, sizeof(shading_memo::state));
}

}  // namespace

ORVANE_BIT_COUNTING void precombinebuddies(fragment* f, short composite) { precombine_buddies(f, composite); }

namespace {

inline void set_transparent_flag(fragment* a) {
  if (any_transparency(a))
    a->flags |= kFragmentTransparent;
  else
    a->flags &= static_cast<uint16_t>(~kFragmentTransparent);
}

}  // namespace

namespace {

inline void combine_pair(fragment* a, fragment* b) {
  if (!b || area_of(b) < 0.001f) return;
  float an = area_without(b->mask, a->mask);
  float aa = area_of(a);
  a->r = b->r * an + a->r * aa;
  a->g = b->g * an + a->g * aa;
  a->b = b->b * an + a->b * aa;
  if (transparent(a) || transparent(b)) {
    float ov = area_both(a->mask, b->mask);
    if (ov == 1.0f) {
      a->mask[0] = a->mask[1] = 0xffffffffu;
      a->flags = 0;
      a->area = 1;
      a->r += a->tr * b->r;
      a->g += a->tg * b->g;
      a->b += a->tb * b->b;
      a->tr *= b->tr;
      a->tg *= b->tg;
      a->tb *= b->tb;
      set_transparent_flag(a);
      return;
    }
    float ao = area_without(a->mask, b->mask);
    a->r += a->tr * b->r * ov;
    a->g += a->tg * b->g * ov;
    a->b += a->tb * b->b * ov;
    a->tr = a->tr * (ao + ov * b->tr) + an * b->tr;
    a->tg = a->tg * (ao + ov * b->tg) + an * b->tg;
    a->tb = a->tb * (ao + ov * b->tb) + an * b->tb;
    set_transparent_flag(a);
  }
  join_masks(a, b, aa, an);
  const float area = a->area;
  if (area != 0 && area != 1) {
    float k = inverse_area(area);
    a->r *= k;
    a->g *= k;
    a->b *= k;
    if (transparent(a)) {
      a->tr *= k;
      a->tg *= k;
      a->tb *= k;
    }
  }
}

}  // namespace

ORVANE_BIT_COUNTING void combine(fragment* a, fragment* b) { combine_pair(a, b); }

// ---- sorting ----

namespace {

inline bool ranges_overlap(const fragment* a, const fragment* b) {
  return b->zmin <= a->zmax && a->zmin <= b->zmax;
}

}  // namespace

// One bubble pass front to back, then, from the back, the interpenetration
// test of each fragment with the one behind it. Iterative, so that a pixel
// under thousands of fragments cannot exhaust the stack.
ORVANE_BIT_COUNTING fragment* sort(fragment* list, short composite) {
  if (!list || !list->next) return list;
  fragment** link = &list;
  while (*link && (*link)->next) {
    fragment* h = *link;
    fragment* n = h->next;
    if (h->zmax < n->zmax || (h->zmax == n->zmax && object_before(h->object, n->object))) {
      h->next = n->next;
      n->next = h;
      *link = n;
    }
    link = &(*link)->next;
  }
  // Reverse, then walk back to the front restoring the links; each fragment
  // meets its successor in back-to-front order.
  fragment* reversed = nullptr;
  for (fragment* f = list; f;) {
    fragment* next = f->next;
    f->next = reversed;
    reversed = f;
    f = next;
  }
  fragment* behind = nullptr;
  for (fragment* f = reversed; f;) {
    fragment* toward_front = f->next;
    f->next = behind;
    if (behind) {
      if (ranges_overlap(f, behind)) {
        px_state.complex = true;
      } else if (px_state.complex) {
        shade_fragment(f, composite);
        if (area_of(f) > 0.999f && !transparent(f)) px_state.complex = false;
      }
    }
    behind = f;
    f = toward_front;
  }
  return list;
}

// ---- supersampling ----

namespace {

inline bool covers_sample(const fragment* f) {
  return (f->mask[px_state.sample_word] & px_state.sample_bit) != 0;
}

inline void depth_at_sample(fragment* f) {
  eval_Z_attribute(f->owner);
  f->z = static_cast<float>(R_State[R_Z]);
}

// The nearest member of a buddy group that covers the sample leads the group.
fragment* front_buddy_at_sample(fragment* f) {
  depth_at_sample(f);
  if (!f->buddy) return f;
  fragment* best = covers_sample(f) ? f : nullptr;
  fragment* best_before = nullptr;  // the member whose buddy link holds best
  for (fragment *before = f, *b = f->buddy; b; before = b, b = b->buddy) {
    if (!covers_sample(b)) continue;
    depth_at_sample(b);
    if (!best || b->z > best->z) {
      best = b;
      best_before = before;
    }
  }
  if (!best || best == f) return f;
  best_before->buddy = best->buddy;
  best->next = f->next;
  best->buddy = f;
  f->next = nullptr;
  return best;
}

fragment* sort_at_sample(fragment* list) {
  fragment** link = &list;
  while (*link && (*link)->next) {
    fragment* h = *link;
    fragment* n = front_buddy_at_sample(h->next);
    h->next = n;
    if (h->z < n->z || (h->z == n->z && object_before(h->object, n->object))) {
      h->next = n->next;
      n->next = h;
      *link = n;
    }
    link = &(*link)->next;
  }
  return list;
}

int composite_sample(fragment* list) {
  double c[3] = {0, 0, 0};
  double t[3] = {1, 1, 1};
  int hit = 0;
  for (fragment* f = list; f; f = f->next) {
    if (!covers_sample(f)) continue;
    hit = 1;
    shade_fragment(f, px_state.composite);
    c[0] += t[0] * f->r;
    c[1] += t[1] * f->g;
    c[2] += t[2] * f->b;
    t[0] *= f->tr;
    t[1] *= f->tg;
    t[2] *= f->tb;
    if (t[0] <= 0.001 && t[1] <= 0.001 && t[2] <= 0.001) break;
  }
  if (hit) {
    for (int k = 0; k < 3; k++) {
      px_state.sum_c[k] += c[k];
      px_state.sum_t[k] += t[k];
    }
  }
  return hit;
}

fragment* supersample_pixel(fragment* list) {
  for (int k = 0; k < 3; k++) px_state.sum_c[k] = px_state.sum_t[k] = 0;
  int hits = 0;
  const jitter_sample* set = Jitters[kwprand(kJitterSets)];
  for (int i = 0; i < kJitterSamples; i++) {
    px_state.sample_word = set[i].word;
    px_state.sample_bit = set[i].bit;
    R_State[R_X] = std::trunc(px_state.px) + set[i].x;
    R_State[R_Y] = std::trunc(px_state.py) + set[i].y;
    list = sort_at_sample(front_buddy_at_sample(list));
    hits += composite_sample(list);
  }
  double q = hits ? 1.0 / hits : 1.0;
  fragment* h = list;
  h->r = static_cast<float>(px_state.sum_c[0] * q);
  h->g = static_cast<float>(px_state.sum_c[1] * q);
  h->b = static_cast<float>(px_state.sum_c[2] * q);
  if (px_state.sum_t[0] > 0 || px_state.sum_t[1] > 0 || px_state.sum_t[2] > 0) {
    h->flags |= kFragmentTransparent;
    h->tr = static_cast<float>(px_state.sum_t[0] * q);
    h->tg = static_cast<float>(px_state.sum_t[1] * q);
    h->tb = static_cast<float>(px_state.sum_t[2] * q);
  } else {
    h->flags &= static_cast<uint16_t>(~kFragmentTransparent);
  }
  h->area = static_cast<float>(hits / 16.0);
  h->flags |= kFragmentAreaValid;
  return h;
}

// ---- scanline resolution ----

inline int colour_byte(double v) {
  if (!(v > 0)) return 0;  // negative and NaN
  if (v > kColourMax) return kColourMax >> kColourShift;
  return static_cast<int>(v) >> kColourShift;
}

inline uint8_t alpha_byte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(static_cast<int>(v));
}

// The pixel's bytes from its channels: each colour as colour_byte, the
// alpha as alpha_byte gives them. Alpha goes through the colours' shift
// times 16 (exact), cut at 255 * 16: truncating and shifting that is
// truncating alpha.
inline void store_pixel(unsigned char* out, double r, double g, double b, double alpha) {
#if defined(__SSE2__)
  // max(v, 0) with v first gives 0 for NaN, as !(v > 0) does.
  const __m128d zero = _mm_setzero_pd();
  __m128d rg = _mm_max_pd(_mm_set_pd(g, r), zero);
  __m128d ba = _mm_max_pd(_mm_set_pd(alpha * 16.0, b), zero);
  rg = _mm_min_pd(rg, _mm_set1_pd(kColourMax));
  ba = _mm_min_pd(ba, _mm_set_pd(255.0 * 16, kColourMax));
  __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(rg), _mm_cvttpd_epi32(ba));
  v = _mm_srli_epi32(v, kColourShift);
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  // Red, green, blue, alpha in the low bytes; the pixel is alpha, blue,
  // green, red.
  const uint32_t bytes = __builtin_bswap32(static_cast<uint32_t>(_mm_cvtsi128_si32(v)));
  std::memcpy(out, &bytes, 4);
#else
  out[3] = static_cast<unsigned char>(colour_byte(r));
  out[2] = static_cast<unsigned char>(colour_byte(g));
  out[1] = static_cast<unsigned char>(colour_byte(b));
  out[0] = alpha_byte(alpha);
#endif
}

}  // namespace

void pixel_bytes(unsigned char* out, double r, double g, double b, double alpha) {
  store_pixel(out, r, g, b, alpha);
}

namespace {

[[gnu::always_inline]] inline void write_pixel(fragment* a, unsigned char* out,
                                               const unsigned char* background, short composite) {
  const float area = area_of(a);
  double w = 0;
  const bool comp = (composite & 1) != 0;
  double c0 = a->r, c1 = a->g, c2 = a->b;
  if (area != 1) {
    if (comp) {
      c0 *= area;
      c1 *= area;
      c2 *= area;
    }
    w = 1.0 - area;
  }
  const double alpha = R_State[R_ALPHA];
  double v0 = c0 * kColourScale, v1 = c1 * kColourScale, v2 = c2 * kColourScale;
  // Background channels in output order red, green, blue: bytes 3, 2, 1,
  // read only where they show.
  auto bk = [background](int byte) { return static_cast<double>(background[byte] << 4); };
  double alpha_value;
  if (!transparent(a)) {
    alpha_value = w > 0.001 ? 255.0 * area * alpha : 255.0 * alpha;
    if (comp) {
      // Premultiplied, an opaque surface's colour never exceeds its alpha:
      // colour runs on the 4096 scale and alpha on 255 x 16, so a saturated
      // channel of a partly covered pixel would come out a level above it.
      const double most = alpha_value * 16.0;
      v0 = std::min(v0, most);
      v1 = std::min(v1, most);
      v2 = std::min(v2, most);
      if (w > 0.001) {
        v0 += w * bk(3);
        v1 += w * bk(2);
        v2 += w * bk(1);
      }
    }
  } else {
    a->tr *= area;
    a->tg *= area;
    a->tb *= area;
    const double t0 = a->tr, t1 = a->tg, t2 = a->tb;
    if (comp) {
      v0 += (t0 + w) * bk(3);
      v1 += (t1 + w) * bk(2);
      v2 += (t2 + w) * bk(1);
    }
    alpha_value = 255.0 * alpha * area * (1.0 - (t0 + t1 + t2) / 3.0);
  }
  store_pixel(out, v0, v1, v2, alpha_value);
}

// A column holding only its solid fragment: what shading and compositing
// that one fragment would give, R_State included (as for any memoised
// shading, but for the position slots).
void write_solid(span* s, float z, unsigned char* out, short composite) {
  std::memcpy(&R_State[R_RED], s->memo.state, sizeof s->memo.state);
  fragment f;
  init_full_fragment(&f, s, z);
  f.r = s->memo.values[0];
  f.g = s->memo.values[1];
  f.b = s->memo.values[2];
  f.tr = s->memo.values[3];
  f.tg = s->memo.values[4];
  f.tb = s->memo.values[5];
  f.flags |= kFragmentShaded | s->memo.flags;
  write_pixel(&f, out, out, composite);
}

// write_solid's pixel, R_State left as it leaves it. A full, opaque
// fragment hides its background and the span's shading is memoised, so the
// pixel is the same in every column and line of the span: it is made once.
uint32_t solid_pixel(span* s, float z, short composite) {
  if (s->solid_bytes_composite == composite) {
    std::memcpy(&R_State[R_RED], s->memo.state, sizeof s->memo.state);
    return s->solid_bytes;
  }
  unsigned char bytes[4] = {0, 0, 0, 0};
  write_solid(s, z, bytes, composite);
  std::memcpy(&s->solid_bytes, bytes, 4);
  s->solid_bytes_composite = composite;
  return s->solid_bytes;
}

}  // namespace

namespace {

// A column holding a fragment f in front of its solid one and nothing else
// (an edge over a solid interior): the list [f, solid] resolved as the
// loop of resolve_column would, with the solid fragment made on the stack
// instead of in the line's pool and the list. False, having done nothing,
// for any other order or for fragments that inserting would change.
ORVANE_BIT_COUNTING bool edge_over_solid(fragment* f, span* s, float z, unsigned char* out, short composite) {
  if (px_state.ranges_changed || f->buddy || needs_depth_at_centroid(f) ||
      !key_after(z, s->object, f->z, f->object) || f->zmax != f->z || f->zmin != f->z || z != z)
    return false;
  fragment solid;
  init_full_fragment(&solid, s, z);
  solid.next = nullptr;
  solid.buddy = nullptr;
  f->next = nullptr;
  precombine_buddies(f, composite);
  if (!(area_of(f) > 0.999f && !transparent(f))) {
    precombine_buddies(&solid, composite);
    combine_pair(f, &solid);
  }
  write_pixel(f, out, out, composite);
  return true;
}

// One column that holds fragments or a solid column, resolved into out.
// `written` is the span whose solid bytes `written_bytes` hold, while
// R_State is as writing them left it.
[[gnu::always_inline]] inline void resolve_column(int x, unsigned char* out, short composite,
                                                  span*& written, uint32_t& written_bytes) {
  solid_column* const solid = px_state.solid;
  fragment** const pendings = px_state.pending;
  fragment** const lists = px_state.line_lists;
  fragment* pending = pendings[x];
  span* solid_span = solid ? solid[x].owner : nullptr;
  if (!pending && !lists[x]) {
    if (!solid_span) return;
    solid[x].owner = nullptr;
    unsigned char* o = out + 4 * x;
    if (solid_span != written) {
      written_bytes = solid_pixel(solid_span, solid[x].z, composite);
      written = solid_span;
    }
    std::memcpy(o, &written_bytes, 4);
    return;
  }
  written = nullptr;  // shading below changes R_State
  px_state.px = x + 0.5;
  R_State[R_X] = px_state.px;
  R_State[R_Y] = px_state.py;
  if (solid_span && pending && !lists[x] &&
      edge_over_solid(pending, solid_span, solid[x].z, out + 4 * x, composite)) {
    solid[x].owner = nullptr;
    pendings[x] = nullptr;
    return;
  }
  if (solid_span) make_solid_real(x);
  pendings[x] = nullptr;
  fragment* list = insert_fragment(pending, lists[x]);
  px_state.complex = false;
  if (px_state.ranges_changed) list = sort(list, composite);
  fragment* a;
  if (!px_state.complex) {
    // Combining reads no R_State either: only the column's last memoised
    // shading's state is put there.
    a = list;
    const double* state = nullptr;
    precombine_buddies_deferred(a, composite, state);
    for (fragment* n = a->next; n; n = n->next) {
      if (area_of(a) > 0.999f && !transparent(a)) break;
      precombine_buddies_deferred(n, composite, state);
      combine_pair(a, n);
    }
    if (state) std::memcpy(&R_State[R_RED], state, sizeof(shading_memo::state));
  } else {
    a = supersample_pixel(list);
  }
  write_pixel(a, out + 4 * x, out + 4 * x, composite);
  // The line's fragments are given back below; the column starts empty.
  lists[x] = nullptr;
}

// The nearest run over column c, or null.
const solid_run* nearest_run(int c) {
  const solid_run* best = nullptr;
  for (int i = 0; i < px_state.run_count; i++) {
    const solid_run& r = px_state.runs[i];
    if (r.first <= c && c <= r.last && (!best || key_after(best->z, best->object, r.z, r.object)))
      best = &r;
  }
  return best;
}

// For the columns [lo, hi], none worked one by one: R_State as writing
// their solid columns in order would have left it. True when any was.
bool pass_run_columns(int lo, int hi) {
  int p = -1;
  for (int i = 0; i < px_state.run_count; i++) {
    const solid_run& r = px_state.runs[i];
    if (r.first <= hi && r.last >= lo) {
      const int end = r.last < hi ? r.last : hi;
      if (end > p) p = end;
    }
  }
  if (p < 0) return false;
  const solid_run* r = nearest_run(p);
  std::memcpy(&R_State[R_RED], r->s->memo.state, sizeof r->s->memo.state);
  return true;
}

// Columns [from, to] of out set to one pixel's bytes.
inline void fill_pixels(unsigned char* out, int from, int to, uint32_t bytes) {
  const uint32_t eight[8] = {bytes, bytes, bytes, bytes, bytes, bytes, bytes, bytes};
  unsigned char* p = out + 4 * static_cast<size_t>(from);
  unsigned char* const end = out + 4 * (static_cast<size_t>(to) + 1);
  for (; end - p >= 32; p += 32) std::memcpy(p, eight, 32);
  for (; p < end; p += 4) std::memcpy(p, &bytes, 4);
}

// A line with solid runs: the columns worked one by one in order, then the
// columns the runs alone cover, each from the nearest run over it.
ORVANE_BIT_COUNTING void resolve_with_runs(unsigned char* out, int first, int last, short composite) {
  solid_run* const runs = px_state.runs;
  const int n = px_state.run_count;
  {
    double kept[8];
    std::memcpy(kept, &R_State[R_RED], sizeof kept);
    for (int i = 0; i < n; i++) runs[i].bytes = solid_pixel(runs[i].s, runs[i].z, composite);
    std::memcpy(&R_State[R_RED], kept, sizeof kept);
  }
  span* written = nullptr;
  uint32_t written_bytes = 0;
  int previous = first - 1;
  for (int w = first >> 6; w <= last >> 6; w++) {
    uint64_t bits = px_state.worked[w];
    while (bits) {
      const int x = w * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      if (x < first) continue;
      if (x > last) break;
      if (x > previous + 1 && pass_run_columns(previous + 1, x - 1)) written = nullptr;
      resolve_column(x, out, composite, written, written_bytes);
      previous = x;
    }
  }
  if (last > previous) pass_run_columns(previous + 1, last);
  // Painting the runs back to front leaves in each column the nearest run
  // over it (of equal keys, the later one): between two run ends the same
  // run is nearest, so each such stretch is filled once, from its winner.
  int ends[2 * kSolidRunsPerLine];
  int m = 0;
  for (int i = 0; i < n; i++) {
    const int a = runs[i].first > first ? runs[i].first : first;
    const int b = runs[i].last < last ? runs[i].last : last;
    if (a > b) continue;
    ends[m++] = a;
    ends[m++] = b + 1;
  }
  for (int i = 1; i < m; i++) {
    const int v = ends[i];
    int j = i;
    for (; j > 0 && ends[j - 1] > v; j--) ends[j] = ends[j - 1];
    ends[j] = v;
  }
  for (int k = 0; k + 1 < m; k++) {
    const int a = ends[k], b = ends[k + 1] - 1;
    if (a > b) continue;
    const solid_run* best = nullptr;
    for (int i = 0; i < n; i++) {
      const solid_run& r = runs[i];
      if (r.first <= a && r.last >= b && (!best || !key_after(r.z, r.object, best->z, best->object)))
        best = &r;
    }
    if (!best) continue;
    const uint32_t bytes = best->bytes;
    for_each_run_stretch(a, b, [&](int from, int to) { fill_pixels(out, from, to, bytes); });
  }
}

}  // namespace

namespace {

// The columns a line's resolution visits: the span interiors' and every
// worked column.
inline void line_extent(int* first, int* last) {
  int a = px_state.touched_first, b = px_state.touched_last;
  const uint64_t* const worked = px_state.worked;
  if (worked) {
    const int words = px_state.width / 64 + 1;
    for (int i = 0; i < words && i <= (a >> 6); i++)
      if (worked[i]) {
        const int c = i * 64 + __builtin_ctzll(worked[i]);
        if (c < a) a = c;
        break;
      }
    for (int i = words - 1; i >= 0 && i >= (b >> 6); i--)
      if (worked[i]) {
        const int c = i * 64 + 63 - __builtin_clzll(worked[i]);
        if (c > b) b = c;
        break;
      }
  }
  *first = a;
  *last = b;
}

}  // namespace

ORVANE_BIT_COUNTING void resolve_scanline(int line, unsigned char* out, const unsigned char* background, int width,
                      short composite) {
  px_state.composite = composite;
  px_state.py = line + 0.5;
  if (!background)
    std::memset(out, 0, static_cast<size_t>(width) * 4);
  else if (background != out)
    std::memmove(out, background, static_cast<size_t>(width) * 4);
  if (width > px_state.width) width = px_state.width;
  // Locals, not px_state: the byte stores to out could alias the tables
  // and would make the compiler reload them every column.
  solid_column* const solid = px_state.solid;
  fragment** const pendings = px_state.pending;
  fragment** const lists = px_state.line_lists;
  int first, touched_last;
  line_extent(&first, &touched_last);
  const int last = touched_last < width ? touched_last : width - 1;
  if (px_state.run_count > 0) {
    if (first <= last) resolve_with_runs(out, first, last, composite);
  } else {
    // Solid columns of one span come out alike: the last one's bytes are
    // reused. Only worked columns hold anything; the others are passed over.
    span* written = nullptr;
    uint32_t written_bytes = 0;
    const uint64_t* const worked = px_state.worked;
    for (int w = first >> 6; first <= last && w <= last >> 6; w++) {
      uint64_t bits = worked[w];
      while (bits) {
        const int x = w * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        if (x < first) continue;
        if (x > last) break;
        span* solid_span = solid ? solid[x].owner : nullptr;
        if (solid_span && solid_span == written && !pendings[x] && !lists[x]) {
          solid[x].owner = nullptr;
          std::memcpy(out + 4 * x, &written_bytes, 4);
          continue;
        }
        resolve_column(x, out, composite, written, written_bytes);
      }
    }
  }
  // Where a walk over every column would have left it.
  if (width > 0) px_state.px = width - 0.5;
  // Columns past the resolved width are dropped.
  for (int x = width > first ? width : first; x <= touched_last; x++) {
    pendings[x] = nullptr;
    lists[x] = nullptr;
    if (solid) solid[x].owner = nullptr;
  }
  if (px_state.worked && first <= touched_last)
    std::memset(px_state.worked + (first >> 6), 0,
                static_cast<size_t>((touched_last >> 6) - (first >> 6) + 1) * sizeof(uint64_t));
  px_state.run_count = 0;
  release_all_fragments();
  px_state.ranges_changed = false;
  reset_touched_columns();
}

}  // namespace orvane
