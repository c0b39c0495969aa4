// Flat objects by their outlines: an object whose triangles all shade alike
// at one constant depth is rasterized from the edges its triangles do not
// share, so that the seams inside a face or a band cancel and the cost
// follows the outline's length, not the triangle count.
//
// Coverage keeps the triangle path's 8 x 8 subpixel rule as nearly as an
// outline can: a subpixel is covered when the outline passes through it or
// when its centre lies inside (non-zero winding of the triangles, each taken
// in one turning sense, so overlapping triangles of the object make their
// union). Each line gives one mask a column for the object; full columns go
// to the pixel stage as span interiors, the rest as fragments.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/attributes.h"
#include "scene/scanline_internal.h"

namespace orvane {

namespace {
// Off until the outline path is faster. Set between renders (tests and
// benchmarks), read by every thread that renders.
bool outlines_on = false;
}  // namespace

void set_render_outlines(bool on) { outlines_on = on; }
bool render_outlines_setting() { return outlines_on; }
bool render_outlines() { return outlines_on && render_fast_paths(); }

bool outline_eligible(const r_object* o) {
  const int count = o->attribute_count - 2 < kMaxSpanRecords ? o->attribute_count - 2 : kMaxSpanRecords;
  if (count < 1) return false;
  const r_attrib* const entries = o->attributes + 2;
  if (entries[0].function != const_Z || entries[0].per_vertex || !(entries[0].value == entries[0].value))
    return false;
  for (int k = 1; k < count; k++)
    if (entries[k].per_vertex || !attribute_reads_no_position(entries[k].function)) return false;
  return true;
}

namespace {

// Corners beyond this are skipped, as the triangle path skips them.
inline bool steppable(const float* v) {
  return std::fabs(v[0]) <= 32000.0f && std::fabs(v[1]) <= 32000.0f;
}

// An edge as the outline keeps it: endpoints in scan order (top first, of
// equal y the left one), and the turning sense it was met in.
struct edge_key {
  float x0, y0, x1, y1;
  bool operator==(const edge_key& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
};

inline bool before_in_scan(float ax, float ay, float bx, float by) {
  return ay < by || (ay == by && ax < bx);
}

inline uint64_t hash_key(const edge_key& k) {
  uint32_t w[4];
  std::memcpy(w, &k, sizeof w);
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (uint32_t v : w) {
    h ^= v;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

struct edge_slot {
  edge_key key;
  int32_t winding;  // sum of the senses met; 0: cancelled (or empty slot with used 0)
  int32_t used;
};

}  // namespace

void append_outline(const r_object* o, int index, outline_builder& b) {
  // Open addressing, sized to twice the edges at most.
  const size_t edges = static_cast<size_t>(o->triangle_count) * 3;
  size_t size = 16;
  while (size < edges * 2) size <<= 1;
  auto& slots = b.slots;
  if (slots.size() < size * sizeof(edge_slot)) slots.resize(size * sizeof(edge_slot));
  edge_slot* const table = reinterpret_cast<edge_slot*>(slots.data());
  std::memset(table, 0, size * sizeof(edge_slot));
  auto& order = b.order;
  order.clear();
  const size_t mask = size - 1;
  auto add = [&](const float* p, const float* q, int sense) {
    edge_key k;
    int dir;
    if (before_in_scan(p[0], p[1], q[0], q[1])) {
      k = {p[0], p[1], q[0], q[1]};
      dir = -sense;  // going down
    } else {
      k = {q[0], q[1], p[0], p[1]};
      dir = sense;
    }
    size_t i = hash_key(k) & mask;
    while (table[i].used && !(table[i].key == k)) i = (i + 1) & mask;
    if (!table[i].used) {
      table[i].used = 1;
      table[i].key = k;
      order.push_back(static_cast<uint32_t>(i));
    }
    table[i].winding += dir;
  };
  for (int32_t t = 0; t < o->triangle_count; t++) {
    const r_triangle& tri = o->triangles[t];
    const float* a = tri.corners[0].vertex;
    const float* c1 = tri.corners[1].vertex;
    const float* c2 = tri.corners[2].vertex;
    if (!a || !c1 || !c2 || !steppable(a) || !steppable(c1) || !steppable(c2)) {
      b.skipped++;
      continue;
    }
    // Every triangle in one turning sense: then the senses of a shared edge
    // cancel and overlaps add up.
    double area = (static_cast<double>(c1[0]) - a[0]) * (static_cast<double>(c2[1]) - a[1]) -
                  (static_cast<double>(c1[1]) - a[1]) * (static_cast<double>(c2[0]) - a[0]);
    if (area < 0) std::swap(c1, c2);
    add(a, c1, 1);
    add(c1, c2, 1);
    add(c2, a, 1);
  }
  // In the order first met, so that the outline does not depend on the table.
  for (uint32_t i : order) {
    const edge_slot& s = table[i];
    // The seams inside, met once in each sense, are left out. (A
    // degenerate triangle's edges stay: they pass through subpixels, which
    // its span would cover, and their windings cancel.)
    if (s.winding == 0) continue;
    contour_edge e;
    e.x0 = s.key.x0;
    e.y0 = s.key.y0;
    e.x1 = s.key.x1;
    e.y1 = s.key.y1;
    e.slope = e.y1 > e.y0 ? (e.x1 - e.x0) / (e.y1 - e.y0) : 0;
    e.winding = s.winding;
    e.object = index;
    // The walker's order: of two ends in one eighth row step, the left one
    // first (as a triangle's corners are ordered).
    auto row_step = [](float y) { return static_cast<int64_t>(static_cast<double>(y) * 65536.0) & kFixedEighthMask; };
    const bool swap = row_step(s.key.y0) == row_step(s.key.y1) && s.key.x1 < s.key.x0;
    e.from[0] = swap ? s.key.x1 : s.key.x0;
    e.from[1] = swap ? s.key.y1 : s.key.y0;
    e.to[0] = swap ? s.key.x0 : s.key.x1;
    e.to[1] = swap ? s.key.y0 : s.key.y1;
    // Inside to the right of the walk: a left edge (reversing the walk
    // reverses the sense).
    e.left = (swap ? -s.winding : s.winding) > 0;
    e.first_line = static_cast<int32_t>(std::floor(e.from[1]));
    b.edges.push_back(e);
  }
}

namespace {

inline double x_at(const contour_edge& e, double y) {
  if (y <= e.y0) return e.x0;
  if (y >= e.y1) return e.x1;
  return e.x0 + (y - e.y0) * e.slope;
}

// The winding changes by `dir` from subpixel k of row r on.
inline void cross(outline_scratch& w, int r, double x, int dir) {
  double k = fast_floor(8 * x - 0.5) + 1;
  if (k >= 8.0 * w.width) return;
  if (k < 0) k = 0;
  const int ki = static_cast<int>(k);
  outline_cell& c = w.cell(ki >> 3);
  const unsigned bit = 1u << r, at = static_cast<unsigned>(ki & 7);
  if (!(c.rows & bit)) {
    c.rows = static_cast<uint8_t>(c.rows | bit);
    c.at[r] = static_cast<uint8_t>(at);
    c.by[r] = static_cast<int16_t>(dir);
    return;
  }
  if (!(c.many & bit)) {
    c.many = static_cast<uint8_t>(c.many | bit);
    std::memset(c.delta[r], 0, sizeof c.delta[r]);
    c.delta[r][c.at[r]] = c.by[r];
  }
  c.delta[r][at] = static_cast<int16_t>(c.delta[r][at] + dir);
}

// Of the subpixels of row r the edge passes through ([xa, xb] on the row),
// those of column `col` whose centre lies outside it (between `from` and
// `to`), as row r's bits of the column's mask.
inline uint64_t ring(int col, int r, double xa, double xb, double from, double to) {
  double fa = fast_floor(8 * xa), fb = -fast_floor(-8 * xb) - 1;
  if (fb < fa) fb = fa;
  // Centres (k + 0.5) / 8 strictly between from and to.
  if (from > -1e299) {
    const double k = fast_floor(8 * from - 0.5) + 1;
    if (k > fa) fa = k;
  }
  if (to < 1e299) {
    const double k = -fast_floor(-(8 * to - 0.5)) - 1;
    if (k < fb) fb = k;
  }
  const double first = 8.0 * col;
  if (fa < first) fa = first;
  if (fb > first + 7) fb = first + 7;
  if (fb < fa) return 0;
  const int lo = static_cast<int>(fa - first), hi = static_cast<int>(fb - first);
  const uint64_t bits = (0xffu << lo) & (0xffu >> (7 - hi));
  return bits << (8 * r);
}

// The subpixels of column `col` the edge passes through on `line` whose
// centres lie outside it: where the walkers leave no entry to go by, they
// are covered, as a triangle's are.
uint64_t edge_ring(const contour_edge& e, int line, int col) {
  const double top = line;
  if (e.y1 == e.y0) {
    const double f = (e.y0 - top) * 8;
    // On a row boundary it passes through no subpixel.
    if (f < 0 || f >= 8 || f == fast_floor(f)) return 0;
    const int r = static_cast<int>(f);
    // Of a level edge's row, the part outside: the row above a top edge's
    // (inside below, its winding negative), below a bottom edge's.
    const double yc = top + r * 0.125 + 0.0625;
    if (!(e.winding < 0 ? yc < e.y0 : yc > e.y0)) return 0;
    return ring(col, r, e.x0 < e.x1 ? e.x0 : e.x1, e.x0 < e.x1 ? e.x1 : e.x0, -1e300, 1e300);
  }
  int r0 = e.y0 > top ? static_cast<int>((e.y0 - top) * 8) : 0;
  int r1 = e.y1 < top + 1 ? static_cast<int>(-fast_floor(-(e.y1 - top) * 8)) - 1 : 7;
  if (r0 < 0) r0 = 0;
  if (r1 > 7) r1 = 7;
  uint64_t m = 0;
  for (int r = r0; r <= r1; r++) {
    const double ya = top + r * 0.125, yb = ya + 0.125, yc = ya + 0.0625;
    const double lo = ya > e.y0 ? ya : e.y0, hi = yb < e.y1 ? yb : e.y1;
    if (!(lo < hi)) continue;
    // The line's x at the row's centre, beyond the edge's ends too: the
    // side of it a subpixel centre lies on.
    const double xc = e.x0 + (yc - e.y0) * e.slope;
    const double xa = x_at(e, lo), xb = x_at(e, hi);
    // Winding up to the right: outside lies left of the line.
    if (e.winding > 0)
      m |= ring(col, r, xa < xb ? xa : xb, xa < xb ? xb : xa, -1e300, xc);
    else
      m |= ring(col, r, xa < xb ? xa : xb, xa < xb ? xb : xa, xc, 1e300);
  }
  return m;
}

// Whether the edge reaches column col on the line (within a subpixel).
bool edge_reaches(const contour_edge& e, int line, int col) {
  const double top = line;
  const double xa = x_at(e, top > e.y0 ? top : e.y0), xb = x_at(e, top + 1 < e.y1 ? top + 1 : e.y1);
  const double lo = xa < xb ? xa : xb, hi = xa < xb ? xb : xa;
  return hi >= col - 0.125 && lo <= col + 1.125;
}

inline void mark_corner(outline_scratch& w, double x) {
  const double f = fast_floor(x);
  if (f < 0 || f >= w.width) return;
  w.cell(static_cast<int>(f)).corner = 1;
}

}  // namespace

constinit thread_local outline_scratch* Outline_Capture = nullptr;

void outline_edge_line(outline_scratch& w, const contour_edge& e, int line) {
  const double top = line;
  w.current++;
  w.edge = &e;
  w.group.push_back(&e);
  if (e.y0 >= top && e.y0 < top + 1) mark_corner(w, e.x0);
  if (e.y1 >= top && e.y1 < top + 1) mark_corner(w, e.x1);
  if (e.y1 == e.y0) return;
  int r0 = e.y0 > top ? static_cast<int>((e.y0 - top) * 8) : 0;
  int r1 = e.y1 < top + 1 ? static_cast<int>(-fast_floor(-(e.y1 - top) * 8)) - 1 : 7;
  if (r0 < 0) r0 = 0;
  if (r1 > 7) r1 = 7;
  const double y = top + 0.0625 + r0 * 0.125, step = 0.125 * e.slope;
  double x = e.x0 + (y - e.y0) * e.slope;
  for (int r = r0; r <= r1; r++, x += step) {
    const double yc = y + (r - r0) * 0.125;
    if (e.y0 <= yc && yc < e.y1) cross(w, r, x, e.winding);
  }
}

void outline_capture(int column, const coverage_entry* entry) {
  outline_scratch& w = *Outline_Capture;
  if (static_cast<unsigned>(column) >= static_cast<unsigned>(w.width)) return;
  outline_cell& c = w.cell(column);
  const uint64_t m = static_cast<uint64_t>(entry->mask[1]) << 32 | entry->mask[0];
  if (c.edges && c.last_edge == w.current) {
    // As a span's own entries narrow its fragment.
    if (c.edges == 1)
      c.first_mask &= m;
    else if (c.edges == 2)
      c.second_mask &= m;
    return;
  }
  if (c.edges == 0) {
    c.first_mask = m;
    c.first_edge = w.edge;
  } else if (c.edges == 1) {
    c.second_mask = m;
    c.second_edge = w.edge;
  }
  if (c.edges < 0xffff) c.edges++;
  c.last_edge = w.current;
}

namespace {

// Per mask byte: its bits and the sum of their offsets from the pixel centre.
struct byte_sums {
  uint8_t bits[256];
  double x[256];
  byte_sums() {
    for (int b = 0; b < 256; b++) {
      bits[b] = static_cast<uint8_t>(bit_count64(static_cast<uint64_t>(b)));
      x[b] = 0;
      for (int c = 0; c < 8; c++)
        if (b >> c & 1) x[b] += (c + 0.5) / 8 - 0.5;
    }
  }
};
const byte_sums kByteSums;

inline coverage_entry entry_of(uint64_t m) {
  coverage_entry e;
  e.mask[0] = static_cast<uint32_t>(m);
  e.mask[1] = static_cast<uint32_t>(m >> 32);
  int n = 0, sy = 0;  // sy in sixteenths: row r's centre is (2r - 7) / 16 off
  double sx = 0;
  for (int r = 0; r < 8; r++) {
    const unsigned byte = static_cast<unsigned>(m >> (8 * r)) & 0xffu;
    const int k = kByteSums.bits[byte];
    n += k;
    sx += kByteSums.x[byte];
    sy += k * (2 * r - 7);
  }
  e.area = static_cast<float>(n / 64.0);
  e.cx = n ? static_cast<float>(sx / n) : 0.0f;
  e.cy = n ? static_cast<float>(sy / 16.0 / n) : 0.0f;
  return e;
}

// An edge as it is walked round its object, inside on its right.
struct walked {
  double ax, ay, bx, by;
  explicit walked(const contour_edge& e) {
    const bool up = e.winding > 0;
    ax = up ? e.x1 : e.x0;
    ay = up ? e.y1 : e.y0;
    bx = up ? e.x0 : e.x1;
    by = up ? e.y0 : e.y1;
  }
  // Positive where a point lies on the inside (right, y pointing down).
  double side(double x, double y) const { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); }
};

// Whether two edges in a column bound what lies between them (a convex
// corner, a thin part): their entries meet; else (a reflex corner, a gap)
// they join.
// Edges that do not share an end (a thin part, a gap, or two triangles'
// edges crossing where they overlap) go by the subpixel centres inside: the
// choice nearer them.
bool meet(const contour_edge& p, const contour_edge& q, uint64_t both, uint64_t either, uint64_t centres) {
  const walked a(p), b(q);
  if (a.bx == b.ax && a.by == b.ay) return a.side(b.bx, b.by) >= 0;  // a, then b
  if (b.bx == a.ax && b.by == a.ay) return b.side(a.bx, a.by) >= 0;  // b, then a
  return bit_count64(both ^ centres) <= bit_count64(either ^ centres);
}

// The object's full columns [a, b] as one span interior.
inline void put_full(span* s, int a, int b) {
  s->start = a - 1;
  s->end = b + 1;
  fill_buckets(s);
}

}  // namespace

void emit_outline_cells(span* s, outline_scratch& w, int line) {
  if (w.used.empty()) {
    w.group.clear();
    return;
  }
  std::sort(w.used.begin(), w.used.end());
  int winding[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int full_from = -1, full_to = -2;  // the full columns waiting to be put
  auto flush_full = [&] {
    if (full_from >= 0) put_full(s, full_from, full_to);
    full_from = -1;
  };
  auto add_full = [&](int a, int b) {
    if (full_from >= 0 && a == full_to + 1) {
      full_to = b;
      return;
    }
    flush_full();
    full_from = a;
    full_to = b;
  };
  auto put_mask = [&](int col, uint64_t m) {
    if (!m) return;
    if (m == ~uint64_t{0}) {
      add_full(col, col);
      return;
    }
    flush_full();
    const coverage_entry e = entry_of(m);
    put_entry(col, &e, s);
  };
  auto between = [&](int a, int b) {
    if (a > b) return;
    uint64_t m = 0;
    for (int r = 0; r < 8; r++)
      if (winding[r]) m |= uint64_t{0xff} << (8 * r);
    if (!m) return;
    if (m == ~uint64_t{0}) {
      add_full(a, b);
      return;
    }
    flush_full();
    const coverage_entry e = entry_of(m);
    for (int c = a; c <= b; c++) put_entry(c, &e, s);
  };
  int previous = -1;
  for (int col : w.used) {
    between(previous + 1, col - 1);
    outline_cell& c = w.cells[static_cast<size_t>(col)];
    uint64_t m = 0;
    unsigned crossed_full = 0, level_inside = 0;  // rows, see below
    for (int r = 0; r < 8; r++) {
      int v = winding[r];
      if (c.rows >> r & 1) {
        unsigned bits = 0;
        if (c.many >> r & 1) {
          for (int k = 0; k < 8; k++) {
            v += c.delta[r][k];
            bits |= static_cast<unsigned>(v != 0) << k;
          }
        } else {
          const unsigned at = c.at[r];
          if (v) bits = (1u << at) - 1;
          v += c.by[r];
          if (v) bits |= (0xffu << at) & 0xffu;
        }
        winding[r] = v;
        m |= static_cast<uint64_t>(bits) << (8 * r);
        if (bits == 0xff) crossed_full |= 1u << r;
      } else if (v) {
        m |= uint64_t{0xff} << (8 * r);
        level_inside |= 1u << r;
      }
    }
    if ((c.edges == 1 && !c.corner) || c.edges == 2) {
      // A column one edge passes through (no corner in it) is that edge's
      // entry, as the triangle path's seams inside leave it. Two edges (a
      // corner, or the two sides of a thin part) meet as a triangle's
      // entries do at a convex corner or a strip, or join as neighbouring
      // triangles' do at a reflex corner or a gap.
      uint64_t e = c.first_mask;
      if (c.edges == 2) {
        const uint64_t both = e & c.second_mask, either = e | c.second_mask;
        e = meet(*c.first_edge, *c.second_edge, both, either, m) ? both : either;
      }
      // Rows whose centres are all inside are whole (the edges lie within
      // other triangles of the object there), but for a row inside by its
      // centres whose entry row is empty next to a covered one: that is the
      // entry's own rounding of a level edge, and stays empty.
      if (!(crossed_full | level_inside)) {
        put_mask(col, e);
        c.edges = 0;
        c.rows = c.many = c.corner = c.in_use = 0;
        previous = col;
        continue;
      }
      unsigned empty = 0, covered = 0;
      bool level = true;  // every row of the entry empty or whole
      for (int r = 0; r < 8; r++) {
        const unsigned row = (e >> (8 * r)) & 0xffu;
        if (row)
          covered |= 1u << r;
        else
          empty |= 1u << r;
        level = level && (row == 0 || row == 0xff);
      }
      // (A row inside beyond it too means the edge lies inside: then it is
      // whole as well.)
      unsigned rounded = 0;
      if (level) {
        const unsigned inside = level_inside | crossed_full;
        for (int r = 0; r < 8; r++) {
          if (!(empty >> r & 1)) continue;
          const bool below = r > 0 && (covered >> (r - 1) & 1), above = r < 7 && (covered >> (r + 1) & 1);
          if (!below && !above) continue;
          const int beyond = below ? r + 1 : r - 1;
          if (beyond < 0 || beyond > 7 || !(inside >> beyond & 1)) rounded |= 1u << r;
        }
      }
      const unsigned whole = crossed_full | (level_inside & ~rounded);
      for (int r = 0; r < 8; r++)
        if (whole >> r & 1) e |= uint64_t{0xff} << (8 * r);
      m = e;
    } else {
      // Elsewhere the subpixel centres inside and the subpixels the edges
      // pass through.
      for (const contour_edge* e : w.group)
        if (edge_reaches(*e, line, col)) m |= edge_ring(*e, line, col);
    }
    put_mask(col, m);
    c.edges = 0;
    c.rows = c.many = c.corner = c.in_use = 0;
    previous = col;
  }
  w.used.clear();
  w.group.clear();
  between(previous + 1, w.width - 1);
  flush_full();
}

}  // namespace orvane
