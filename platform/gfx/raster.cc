// The software rasterizer: clipping, polygon spans, lines, points and
// rectangles into a window's buffers, with depth test, screen-door pattern,
// write masks, logic operation and the overlay plane.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gfx/gfx_internal.h"

namespace gfx::detail {
namespace {

// Everything a pixel write needs, gathered once per primitive.
struct pixel_ctx {
  surface* s = nullptr;
  // Two buffers are needed when front and back drawing are both switched on; each pixel is then
  // written to both.
  std::uint8_t* buf[2] = {nullptr, nullptr};
  int nbuf = 0;
  float* depth = nullptr;  // null: no depth test
  const std::uint16_t* pattern = nullptr;
  bool overlay = false;
  // Overlay value of the primitive, two bits wide, with omask choosing which of the two may
  // change.
  std::uint8_t index = 0;
  std::uint8_t omask = 3;
  int logic = LO_SRC;
  std::uint8_t wmask[3] = {255, 255, 255};
  bool plain = true;  // no logic op, full masks: bytes are stored directly
  // One byte per pixel, set to 1 where colour is written in full-screen drawing; null otherwise.
  std::uint8_t* mask = nullptr;
  // Both bounds are inclusive, so an empty rectangle shows as x0 > x1 or y0 > y1.
  clip_rect clip{};
};

// The operation number is a truth table: its four bits switch on the cases (s,d) = 00, 01, 10 and
// 11. Operation 6 is exclusive or: s 1100 and d 1010 give 0010 | 0100 = 0110. The final cast drops
// the high bits that ~ sets in the wider type.
inline std::uint8_t logic_byte(int op, std::uint8_t s, std::uint8_t d) {
  unsigned r = 0;
  if (op & 1) r |= ~s & ~d;
  if (op & 2) r |= ~s & d;
  if (op & 4) r |= s & ~d;
  if (op & 8) r |= s & d;
  return static_cast<std::uint8_t>(r);
}

// Turns the window's drawing state into a pixel_ctx, and returns false when nothing can be
// written. Callers must then stop, since fields may be unset. Lines and points ask for no pattern,
// clears and coverage for neither pattern nor depth.
bool setup(gwindow& w, pixel_ctx& p, bool use_pattern, bool use_depth) {
  draw_state& st = w.st;
  surface& s = target(w);
  // Counted before any early return, so qread sees a change to present even for drawing that turns
  // out to be empty.
  ++C().changes;
  if (!cfg().draw_pixels) return false;
  p.s = &s;
  p.clip = scissor(w);
  if (p.clip.x0 > p.clip.x1 || p.clip.y0 > p.clip.y1) return false;
  p.logic = st.logic;
  if (st.mode != NORMALDRAW) {
    if (w.overlay_planes == 0 && !w.fullscreen) return false;
    p.overlay = true;
    p.index = static_cast<std::uint8_t>(st.index & 3);
    p.omask = static_cast<std::uint8_t>(st.owmask & 3);
    if (p.omask == 0) return false;
    if (&s == &C().top) C().top_used = true;
  } else {
    if (w.fullscreen) {
      p.buf[p.nbuf++] = s.colour[0].data();
      p.mask = s.mask.data();
      C().top_used = true;
      C().top_colour_drawn = true;
    } else if (!s.has_back) {
      // A surface without a back buffer ignores the front and back switches.
      p.buf[p.nbuf++] = s.colour[s.front].data();
    } else {
      if (st.draw_front) p.buf[p.nbuf++] = s.colour[s.front].data();
      // The buffers swap roles through s.front, so the back one is whichever index is not in
      // front.
      if (st.draw_back) p.buf[p.nbuf++] = s.colour[1 - s.front].data();
    }
    if (p.nbuf == 0) return false;
    std::memcpy(p.wmask, st.wmask, 3);
    // Decided once here, so that the pixel loops can skip the logic and mask arithmetic.
    p.plain = p.logic == LO_SRC && p.wmask[0] == 255 && p.wmask[1] == 255 && p.wmask[2] == 255;
    // Leaving the pointer null is what switches the depth test off further down.
    if (use_depth && st.zbuffer && !w.fullscreen && !s.depth.empty()) p.depth = s.depth.data();
  }
  if (use_pattern && st.pattern != 0) {
    auto it = C().patterns.find(st.pattern);
    // An unknown pattern number leaves the pointer null and draws solid.
    if (it != C().patterns.end()) p.pattern = it->second.data();
  }
  return true;
}

inline std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  // Adding a half rounds to nearest: 127.5 becomes 128. The test above keeps the sum below 256.
  return static_cast<std::uint8_t>(v + 0.5f);
}

inline void store(pixel_ctx& p, std::size_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  for (int k = 0; k < p.nbuf; ++k) {
    std::uint8_t* d = p.buf[k] + i * 4;
    if (p.plain) {
      // Bytes lie in memory as alpha, blue, green, red. Every place that builds a pixel by hand
      // has to keep this order.
      d[0] = a, d[1] = b, d[2] = g, d[3] = r;
    } else {
      std::uint8_t nr = logic_byte(p.logic, r, d[3]), ng = logic_byte(p.logic, g, d[2]),
                   nb = logic_byte(p.logic, b, d[1]);
      // Mask bits that are 0 keep the old bits. With mask F0, an old 3C and a new A5 give 0C | A0
      // = AC. Alpha has no mask and takes the logic result whole.
      d[3] = static_cast<std::uint8_t>((d[3] & ~p.wmask[0]) | (nr & p.wmask[0]));
      d[2] = static_cast<std::uint8_t>((d[2] & ~p.wmask[1]) | (ng & p.wmask[1]));
      d[1] = static_cast<std::uint8_t>((d[1] & ~p.wmask[2]) | (nb & p.wmask[2]));
      d[0] = logic_byte(p.logic, a, d[0]);
    }
  }
  if (p.mask) p.mask[i] = 1;
}

inline void store_index(pixel_ctx& p, std::size_t i) {
  std::uint8_t& d = p.s->overlay[i];
  std::uint8_t v = logic_byte(p.logic, p.index, d) & 3;
  // Changes just the planes in omask: index 3 with omask 1 over an old 2 gives (2 & ~1) | 1 = 3.
  // The upper six bits of the byte stay as they are.
  d = static_cast<std::uint8_t>((d & ~p.omask) | (v & p.omask));
}

// Whole rows of one value: the first row is written pixel by pixel, the
// others are copies of it (a clear is most of what a redraw costs).
void fill_rows(std::uint8_t* base, int stride, const clip_rect& r, int bytes, const std::uint8_t* value) {
  const std::size_t n = static_cast<std::size_t>(r.x1 - r.x0 + 1) * bytes;
  std::uint8_t* first = base + (static_cast<std::size_t>(r.y0) * stride + r.x0) * bytes;
  if (bytes == 1) {
    std::memset(first, value[0], n);
  } else {
    for (std::size_t k = 0; k < n; k += bytes) std::memcpy(first + k, value, bytes);
  }
  for (int y = r.y0 + 1; y <= r.y1; ++y)
    std::memcpy(base + (static_cast<std::size_t>(y) * stride + r.x0) * bytes, first, n);
}

// (byte & keep) | put over n bytes, eight at a time.
void keep_and_put(std::uint8_t* q, std::size_t n, std::uint8_t keep, std::uint8_t put) {
  // Multiplying by 0101... repeats the byte in all eight positions, so FC becomes FCFC...FC; no
  // position carries into the next.
  const std::uint64_t k = 0x0101010101010101ull * keep, v = 0x0101010101010101ull * put;
  for (; n >= 8; q += 8, n -= 8) {
    std::uint64_t word;
    // memcpy is used because q can start at any column and need not be aligned for a 64-bit
    // access.
    std::memcpy(&word, q, 8);
    word = (word & k) | v;
    std::memcpy(q, &word, 8);
  }
  for (; n; ++q, --n) *q = static_cast<std::uint8_t>((*q & keep) | put);
}

inline bool pattern_bit(const std::uint16_t* rows, int x, int y) {
  // The pattern is a 16 by 16 tile fixed to the surface, not to the primitive, so neighbouring
  // shapes match up. The leftmost pixel is the highest bit: x 0 reads bit 15, and x 17 reads bit
  // 14 again.
  return (rows[y & 15] >> (15 - (x & 15))) & 1;
}

// One pixel with every test. Coordinates are inside the clip rectangle.
inline void plot(pixel_ctx& p, int x, int y, float z, const float c[4]) {
  // The pattern comes before the depth test, so that its holes leave the depth buffer untouched as
  // well.
  if (p.pattern && !pattern_bit(p.pattern, x, y)) return;
  std::size_t i = static_cast<std::size_t>(y) * p.s->w + x;
  if (p.overlay) {
    store_index(p, i);
    return;
  }
  if (p.depth) {
    // Equal depth passes, so of two coplanar shapes the later one shows. The negated form also
    // rejects a depth that is not a number.
    if (!(z <= p.depth[i])) return;
    p.depth[i] = z;
  }
  store(p, i, to_byte(c[0]), to_byte(c[1]), to_byte(c[2]), to_byte(c[3]));
}

// A horizontal span from x0 to x1 (inclusive, clipped) with attributes
// a0 + (x - xa) * da at pixel x: z, r, g, b, a.
void span(pixel_ctx& p, int y, int x0, int x1, float xa, const float a0[5], const float da[5]) {
  if (x0 < p.clip.x0) x0 = p.clip.x0;
  if (x1 > p.clip.x1) x1 = p.clip.x1;
  if (x0 > x1) return;
  std::size_t row = static_cast<std::size_t>(y) * p.s->w;
  if (p.overlay) {
    for (int x = x0; x <= x1; ++x)
      if (!p.pattern || pattern_bit(p.pattern, x, y)) store_index(p, row + x);
    return;
  }
  // Depth is left out of this test on purpose: the short path still computes z for each pixel and
  // needs just the colour to be constant.
  const bool flat = da[1] == 0 && da[2] == 0 && da[3] == 0 && da[4] == 0;
  if (flat && p.plain && p.nbuf == 1 && !p.mask) {
    // The common case of a one-colour face: a word per pixel.
    std::uint8_t px[4] = {to_byte(a0[4]), to_byte(a0[3]), to_byte(a0[2]), to_byte(a0[1])};
    std::uint8_t* d = p.buf[0];
    for (int x = x0; x <= x1; ++x) {
      if (p.pattern && !pattern_bit(p.pattern, x, y)) continue;
      std::size_t i = row + x;
      if (p.depth) {
        float z = a0[0] + (static_cast<float>(x) - xa) * da[0];
        if (!(z <= p.depth[i])) continue;
        p.depth[i] = z;
      }
      std::memcpy(d + i * 4, px, 4);
    }
    return;
  }
  for (int x = x0; x <= x1; ++x) {
    if (p.pattern && !pattern_bit(p.pattern, x, y)) continue;
    std::size_t i = row + x;
    float t = static_cast<float>(x) - xa;
    if (p.depth) {
      float z = a0[0] + t * da[0];
      if (!(z <= p.depth[i])) continue;
      p.depth[i] = z;
    }
    store(p, i, to_byte(a0[1] + t * da[1]), to_byte(a0[2] + t * da[2]), to_byte(a0[3] + t * da[3]),
          to_byte(a0[4] + t * da[4]));
  }
}

// ---- clipping in clip space ----------------------------------------------

inline float plane_dist(const vertex& v, int plane) {
  switch (plane) {
    case 0: return v.w + v.x;
    case 1: return v.w - v.x;
    case 2: return v.w + v.y;
    case 3: return v.w - v.y;
    case 4: return v.w + v.z;
    default: return v.w - v.z;
  }
}

inline vertex lerp(const vertex& a, const vertex& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t,
          a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Each plane adds at most one vertex per edge it crosses; a polygon that is
// not convex can cross it many times, so room is kept for twice the input.
constexpr int max_clipped = 2 * max_polygon_vertices + 12;

// Sutherland-Hodgman against the six planes; returns the vertex count.
int clip_polygon(const vertex* in, int n, vertex* out) {
  // One bit per plane. A bit left in outside_all means that all vertices lie beyond the same
  // plane, so nothing is visible. outside_any names the planes that need work, and with none the
  // input is copied unchanged.
  unsigned outside_all = 0x3f, outside_any = 0;
  for (int i = 0; i < n; ++i) {
    unsigned code = 0;
    for (int p = 0; p < 6; ++p)
      if (plane_dist(in[i], p) < 0) code |= 1u << p;
    outside_all &= code;
    outside_any |= code;
  }
  if (outside_all) return 0;
  if (!outside_any) {
    std::copy(in, in + n, out);
    return n;
  }
  vertex a[max_clipped], b[max_clipped];
  std::copy(in, in + n, a);
  vertex* src = a;
  vertex* dst = b;
  for (int p = 0; p < 6; ++p) {
    // Planes with no vertex outside can be passed over, because the vertices added by clipping lie
    // between existing ones.
    if (!(outside_any & (1u << p))) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const vertex& c = src[i];
      const vertex& d = src[(i + 1) % n];
      float dc = plane_dist(c, p), dd = plane_dist(d, p);
      if (dc >= 0 && m < max_clipped) dst[m++] = c;
      // With distances 3 and -1 the crossing lies at 3 / 4 = 0.75 of the edge. The signs differ
      // here, so the divisor cannot be zero.
      if ((dc >= 0) != (dd >= 0) && m < max_clipped) dst[m++] = lerp(c, d, dc / (dc - dd));
    }
    n = m;
    std::swap(src, dst);
    if (n < 3) return 0;
  }
  std::copy(src, src + n, out);
  return n;
}

// Liang-Barsky for a segment; false when nothing is left.
bool clip_segment(vertex& a, vertex& b, bool* moved_a, bool* moved_b) {
  // The visible part runs from t0 to t1 along the original segment. Planes that a lies beyond
  // raise t0, those that b lies beyond lower t1; distances -1 and 3 put the crossing at 0.25.
  float t0 = 0, t1 = 1;
  for (int p = 0; p < 6; ++p) {
    float da = plane_dist(a, p), db = plane_dist(b, p);
    if (da < 0 && db < 0) return false;
    if (da < 0) t0 = std::max(t0, da / (da - db));
    else if (db < 0) t1 = std::min(t1, da / (da - db));
  }
  if (t0 > t1) return false;
  // Both new ends are computed before a and b change, since each needs the original pair.
  vertex na = t0 > 0 ? lerp(a, b, t0) : a;
  vertex nb = t1 < 1 ? lerp(a, b, t1) : b;
  *moved_a = t0 > 0;
  *moved_b = t1 < 1;
  a = na;
  b = nb;
  return true;
}

struct isect {
  float x;
  // In the order z, r, g, b, a, which is also what span expects.
  float attr[5];
};

}  // namespace

clip_rect scissor(gwindow& w) {
  surface& s = target(w);
  const draw_state& st = w.st;
  // The viewport cut to the surface. The result may be empty, which setup checks for.
  clip_rect r{std::max(st.vp_l, 0), std::max(st.vp_b, 0), std::min(st.vp_r, s.w - 1), std::min(st.vp_t, s.h - 1)};
  return r;
}

float snap(float v) { return std::nearbyint(v * 256.0f) / 256.0f; }

bool to_window(const gwindow& w, const vertex& v, wvertex* out) {
  // A w of zero cannot be divided by. A w that is not a number gets past this test and is caught
  // by the finiteness check at the end.
  if (!(v.w != 0.0f)) return false;
  const draw_state& st = w.st;
  float iw = 1.0f / v.w;
  float nx = v.x * iw, ny = v.y * iw, nz = v.z * iw;
  float vw = static_cast<float>(st.vp_r - st.vp_l + 1), vh = static_cast<float>(st.vp_t - st.vp_b + 1);
  // Snapped to 1/256 pixel: the projection's rounding error must not decide
  // which of two polygons sharing an edge through pixel centres owns them.
  out->x = snap(static_cast<float>(st.vp_l) - 0.5f + (nx + 1.0f) * 0.5f * vw);
  out->y = snap(static_cast<float>(st.vp_b) - 0.5f + (ny + 1.0f) * 0.5f * vh);
  out->z = static_cast<float>(st.near_depth) + (nz + 1.0f) * 0.5f * static_cast<float>(st.far_depth - st.near_depth);
  out->r = v.r, out->g = v.g, out->b = v.b, out->a = v.a;
  // A vertex that is not a number (overflowed transforms) has no pixel.
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}

// Clips, maps to the window and fills row by row between pairs of edge crossings. Pairing
// crossings from left to right handles concave outlines too, and where an outline overlaps itself
// twice the area stays open.
void fill_polygon(gwindow& w, const vertex* v, int n) {
  if (n < 3) return;
  pixel_ctx p;
  if (!setup(w, p, true, true)) return;
  vertex clipped[max_clipped];
  const int given = std::min(n, max_polygon_vertices);
  n = clip_polygon(v, given, clipped);
  if (n < 3) return;
  wvertex wv[max_clipped];
  float ymin = 1e30f, ymax = -1e30f;
  for (int i = 0; i < n; ++i) {
    // One vertex without a window position drops the whole polygon.
    if (!to_window(w, clipped[i], &wv[i])) return;
    ymin = std::min(ymin, wv[i].y);
    ymax = std::max(ymax, wv[i].y);
  }
  if (w.st.shade == FLAT || p.overlay) {
    // One colour: the last vertex's.
    const vertex& last = v[given - 1];
    for (int i = 0; i < n; ++i) wv[i].r = last.r, wv[i].g = last.g, wv[i].b = last.b, wv[i].a = last.a;
  }
  // Sample rows whose centre y satisfies ymin <= y < ymax.
  int y0 = std::max(static_cast<int>(std::ceil(ymin)), p.clip.y0);
  int y1 = std::min(static_cast<int>(std::ceil(ymax)) - 1, p.clip.y1);
  isect xs[max_clipped];
  for (int y = y0; y <= y1; ++y) {
    const float fy = static_cast<float>(y);
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const wvertex* a = &wv[i];
      const wvertex* b = &wv[(i + 1) % n];
      // A horizontal edge has no single crossing with a row and would divide by zero below; its
      // neighbours already bound the span.
      if (a->y == b->y) continue;
      // The same edge gives the same crossings in both polygons that share it.
      if (a->y > b->y) std::swap(a, b);
      // The upper end is left out, so a row through a vertex where one edge ends and the next
      // begins counts one crossing, not two. This keeps the crossings in pairs.
      if (!(fy >= a->y && fy < b->y)) continue;
      float t = (fy - a->y) / (b->y - a->y);
      isect& e = xs[m++];
      e.x = a->x + (b->x - a->x) * t;
      e.attr[0] = a->z + (b->z - a->z) * t;
      e.attr[1] = a->r + (b->r - a->r) * t;
      e.attr[2] = a->g + (b->g - a->g) * t;
      e.attr[3] = a->b + (b->b - a->b) * t;
      e.attr[4] = a->a + (b->a - a->a) * t;
    }
    if (m < 2) continue;
    if (m == 2) {
      if (xs[0].x > xs[1].x) std::swap(xs[0], xs[1]);
    } else {
      std::sort(xs, xs + m, [](const isect& l, const isect& r) { return l.x < r.x; });
    }
    for (int k = 0; k + 1 < m; k += 2) {
      const isect& l = xs[k];
      const isect& r = xs[k + 1];
      // Centres x with l.x <= x < r.x.
      int xa = static_cast<int>(std::ceil(l.x));
      int xb = static_cast<int>(std::ceil(r.x)) - 1;
      if (xa > xb) continue;
      float dx = r.x - l.x;
      float da[5];
      for (int j = 0; j < 5; ++j) da[j] = dx > 0 ? (r.attr[j] - l.attr[j]) / dx : 0.0f;
      span(p, y, xa, xb, l.x, l.attr, da);
    }
  }
}

void draw_line(gwindow& w, const vertex& a0, const vertex& b0, bool skip_first, bool skip_last) {
  pixel_ctx p;
  if (!setup(w, p, false, true)) return;
  vertex a = a0, b = b0;
  bool moved_a = false, moved_b = false;
  if (!clip_segment(a, b, &moved_a, &moved_b)) return;
  // A clipped end is no longer the vertex shared with the neighbouring segment, so its pixel has
  // not been drawn and must not be skipped.
  if (moved_a) skip_first = false;
  if (moved_b) skip_last = false;
  wvertex wa, wb;
  if (!to_window(w, a, &wa) || !to_window(w, b, &wb)) return;
  // A flat line takes the colour of its second vertex.
  if (w.st.shade == FLAT || p.overlay) wa.r = wb.r, wa.g = wb.g, wa.b = wb.b, wa.a = wb.a;
  int x0 = static_cast<int>(std::floor(wa.x + 0.5f)), y0 = static_cast<int>(std::floor(wa.y + 0.5f));
  int x1 = static_cast<int>(std::floor(wb.x + 0.5f)), y1 = static_cast<int>(std::floor(wb.y + 0.5f));
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int steps = std::max(dx, dy);
  bool xmajor = dx >= dy;
  std::uint16_t style = 0xffff;
  if (w.st.linestyle) {
    auto it = C().linestyles.find(w.st.linestyle);
    if (it != C().linestyles.end()) style = it->second;
  }
  int lw = std::max(w.st.linewidth, 1);
  // Spreads the width around the centre line, with the odd pixel on the positive side: width 1
  // gives 0 to 0, width 2 gives 0 to 1, width 3 gives -1 to 1, and width 4 gives -1 to 2.
  int lo = -(lw - 1) / 2, hi = lw / 2;
  // Starts at half the longer side. For dx 5 and dy 2 the error goes 2, 0, then -2, which steps y
  // and gives 3, then 1, then -1, which steps y again, so the line ends at (5, 2).
  int err = (xmajor ? dx : dy) / 2;
  int x = x0, y = y0;
  for (int i = 0; i <= steps; ++i) {
    // The last condition lets a line of a single pixel survive skip_last; skip_first still
    // suppresses it.
    bool skip = (i == 0 && skip_first) || (i == steps && skip_last && steps > 0);
    if (!skip) {
      bool on = (style >> (w.st.style_phase & 15)) & 1;
      // The phase lives in the window's state, so a dash pattern runs on from one segment to the
      // next. It advances for gaps too, but not for a skipped shared pixel, which the previous
      // segment has counted.
      ++w.st.style_phase;
      if (on) {
        float t = steps ? static_cast<float>(i) / steps : 0.0f;
        float z = wa.z + (wb.z - wa.z) * t;
        float c[4] = {wa.r + (wb.r - wa.r) * t, wa.g + (wb.g - wa.g) * t, wa.b + (wb.b - wa.b) * t,
                      wa.a + (wb.a - wa.a) * t};
        for (int k = lo; k <= hi; ++k) {
          int px = xmajor ? x : x + k, py = xmajor ? y + k : y;
          // Needed even after clipping, because rounding and the line width can both reach past
          // the edge: an x of 99.5 rounds to pixel 100.
          if (px < p.clip.x0 || px > p.clip.x1 || py < p.clip.y0 || py > p.clip.y1) continue;
          plot(p, px, py, z, c);
        }
      }
    }
    if (i == steps) break;
    if (xmajor) {
      x += sx;
      err -= dy;
      if (err < 0) y += sy, err += dx;
    } else {
      y += sy;
      err -= dx;
      if (err < 0) x += sx, err += dy;
    }
  }
}

void draw_point(gwindow& w, const vertex& v) {
  pixel_ctx p;
  if (!setup(w, p, false, true)) return;
  for (int k = 0; k < 6; ++k)
    if (plane_dist(v, k) < 0) return;
  wvertex wv;
  if (!to_window(w, v, &wv)) return;
  int x = static_cast<int>(std::floor(wv.x + 0.5f)), y = static_cast<int>(std::floor(wv.y + 0.5f));
  if (x < p.clip.x0 || x > p.clip.x1 || y < p.clip.y0 || y > p.clip.y1) return;
  float c[4] = {wv.r, wv.g, wv.b, wv.a};
  plot(p, x, y, wv.z, c);
}

void fill_pixel_rect(gwindow& w, int x0, int y0, int x1, int y1, float z) {
  pixel_ctx p;
  if (!setup(w, p, true, true)) return;
  // The corners may come in any order, and both are included. The colour is the window's current
  // one, not that of a vertex.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  y0 = std::max(y0, p.clip.y0);
  y1 = std::min(y1, p.clip.y1);
  const float* c = w.st.colour;
  const clip_rect r{std::max(x0, p.clip.x0), y0, std::min(x1, p.clip.x1), y1};
  // A pattern or a depth test makes pixels differ, so such fills go through span; an empty
  // rectangle must also stay away from fill_rows.
  if (!p.pattern && !p.depth && r.x0 <= r.x1 && r.y0 <= r.y1) {
    // One value over whole rows: what the span would store at every pixel.
    if (p.overlay && p.logic == LO_SRC && p.omask == 3) {
      fill_rows(p.s->overlay.data(), p.s->w, r, 1, &p.index);
      return;
    }
    if (!p.overlay && p.plain) {
      const std::uint8_t px[4] = {to_byte(c[3]), to_byte(c[2]), to_byte(c[1]), to_byte(c[0])};
      for (int k = 0; k < p.nbuf; ++k) fill_rows(p.buf[k], p.s->w, r, 4, px);
      const std::uint8_t one = 1;
      if (p.mask) fill_rows(p.mask, p.s->w, r, 1, &one);
      return;
    }
  }
  float a0[5] = {z, c[0], c[1], c[2], c[3]};
  float da[5] = {0, 0, 0, 0, 0};
  for (int y = y0; y <= y1; ++y) span(p, y, x0, x1, static_cast<float>(x0), a0, da);
}

void clear_rect(gwindow& w, bool colour, bool depth, float z) {
  pixel_ctx p;
  if (!setup(w, p, false, false)) return;
  const clip_rect& r = p.clip;
  surface& s = *p.s;
  if (colour) {
    if (p.overlay) {
      if (p.logic == LO_SRC && p.omask == 3) {
        fill_rows(s.overlay.data(), s.w, r, 1, &p.index);
      } else {
        // Every pixel takes the same function of its old byte: under the plain
        // source operation one mask and one value, eight bytes at a time (the
        // editor clears its overlay on every key); else a table of it.
        const std::uint8_t keep = static_cast<std::uint8_t>(~p.omask), put = static_cast<std::uint8_t>(p.index & p.omask & 3);
        // The new byte depends on nothing but the old one, so 256 entries worked out once replace
        // the logic at each pixel.
        std::uint8_t after[256];
        if (p.logic != LO_SRC)
          for (int d = 0; d < 256; ++d) {
            const std::uint8_t b = static_cast<std::uint8_t>(d);
            const std::uint8_t v = logic_byte(p.logic, p.index, b) & 3;
            after[d] = static_cast<std::uint8_t>((b & ~p.omask) | (v & p.omask));
          }
        const std::size_t n = static_cast<std::size_t>(r.x1 - r.x0 + 1);
        for (int y = r.y0; y <= r.y1; ++y) {
          std::uint8_t* row = s.overlay.data() + static_cast<std::size_t>(y) * s.w + r.x0;
          if (p.logic == LO_SRC) keep_and_put(row, n, keep, put);
          else
            for (std::size_t x = 0; x < n; ++x) row[x] = after[row[x]];
        }
      }
      // Clearing the overlay of the whole screen clears every window's too.
      if (&s == &C().top) {
        for (auto& [id, win] : C().windows) {
          const screen::window_info* wi = screen::info(id);
          if (!wi || win->surf.overlay.empty()) continue;
          // The clip rectangle is in screen coordinates and each window's overlay in its own. A
          // window at x 100 and 50 wide, with a clip from 120 to 400, gives 120 to 149, which are
          // its columns 20 to 49.
          const int x0 = std::max(r.x0, wi->x), x1 = std::min(r.x1, wi->x + win->surf.w - 1);
          if (x0 > x1) continue;
          for (int y = std::max(r.y0, wi->y); y <= std::min(r.y1, wi->y + win->surf.h - 1); ++y) {
            std::uint8_t* row = win->surf.overlay.data() + static_cast<std::size_t>(y - wi->y) * win->surf.w;
            std::fill(row + (x0 - wi->x), row + (x1 - wi->x) + 1, std::uint8_t{0});
          }
        }
      }
    } else {
      const float* c = w.st.colour;
      std::uint8_t px[4] = {to_byte(c[3]), to_byte(c[2]), to_byte(c[1]), to_byte(c[0])};
      if (p.plain && !p.mask) {
        for (int k = 0; k < p.nbuf; ++k) fill_rows(p.buf[k], s.w, r, 4, px);
      } else {
        for (int y = r.y0; y <= r.y1; ++y) {
          std::size_t row = static_cast<std::size_t>(y) * s.w;
          // px holds the bytes in memory order, while store takes r, g, b, a, hence the reversed
          // indices.
          for (int x = r.x0; x <= r.x1; ++x) store(p, row + x, px[3], px[2], px[1], px[0]);
        }
      }
    }
  }
  if (depth && !w.fullscreen && !s.depth.empty()) {
    std::uint8_t bytes[sizeof z];
    // The float is handed over as its raw bytes, so that fill_rows can treat a depth value like
    // any other pixel.
    std::memcpy(bytes, &z, sizeof z);
    fill_rows(reinterpret_cast<std::uint8_t*>(s.depth.data()), s.w, r, sizeof z, bytes);
  }
}

// Paints the current colour through a map of cw by ch coverage bytes, whose first row lands on y0
// and later rows on rising y. The write masks apply, but the logic operation does not, except in
// the overlay.
void blend_coverage(gwindow& w, const std::uint8_t* cov, int cw, int ch, int x0, int y0) {
  pixel_ctx p;
  if (!setup(w, p, false, false)) return;
  const float* c = w.st.colour;
  for (int j = 0; j < ch; ++j) {
    int y = y0 + j;
    if (y < p.clip.y0 || y > p.clip.y1) continue;
    for (int i = 0; i < cw; ++i) {
      int x = x0 + i;
      if (x < p.clip.x0 || x > p.clip.x1) continue;
      unsigned k = cov[static_cast<std::size_t>(j) * cw + i];
      if (!k) continue;
      std::size_t idx = static_cast<std::size_t>(y) * p.s->w + x;
      if (p.overlay) {
        if (k >= 128) store_index(p, idx);  // the overlay has no partial cover
        continue;
      }
      float f = k / 255.0f;
      for (int b = 0; b < p.nbuf; ++b) {
        std::uint8_t* d = p.buf[b] + idx * 4;
        // Coverage weighs the colour against what is there: 51 gives f = 0.2, so red 255 over 100
        // becomes 51 + 80 = 131.
        float col[3] = {c[0] * f + d[3] * (1 - f), c[1] * f + d[2] * (1 - f), c[2] * f + d[1] * (1 - f)};
        std::uint8_t nr = to_byte(col[0]), ng = to_byte(col[1]), nb = to_byte(col[2]);
        d[3] = static_cast<std::uint8_t>((d[3] & ~p.wmask[0]) | (nr & p.wmask[0]));
        d[2] = static_cast<std::uint8_t>((d[2] & ~p.wmask[1]) | (ng & p.wmask[1]));
        d[1] = static_cast<std::uint8_t>((d[1] & ~p.wmask[2]) | (nb & p.wmask[2]));
        // Alpha takes the larger of old and new, so a thinly covered edge does not lower the
        // opacity already stored.
        d[0] = std::max<std::uint8_t>(d[0], to_byte(c[3] * f));
      }
      if (p.mask) p.mask[idx] = 1;
    }
  }
}

}  // namespace gfx::detail
