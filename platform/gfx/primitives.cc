// Primitive assembly: vertices, points, lines, polygons, triangle strips,
// rectangles, circles and arcs, and the least lighting the 3D viewer needs.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gfx/gfx_internal.h"

namespace gfx {
namespace detail {

// Adds up, for the two light slots, material ambient times light ambient plus material diffuse
// times light colour times the cosine between normal and light direction. The first three position
// values serve as a direction, since their length is divided out. With no record for the bound
// material the vertex keeps the colour it came with. A window must be current, because its normal
// is read without a null test.
void light_vertex(vertex& v) {
  context& c = C();
  auto mat = c.materials.find(c.bound_material);
  if (mat == c.materials.end()) return;
  const float* n = current()->st.normal;
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero normal would divide by zero below. With 1 in its place the dot product is 0, and just
  // the ambient part remains.
  if (len <= 0) len = 1;
  float out[3] = {0, 0, 0};
  for (int k = 0; k < 2; ++k) {
    auto l = c.lights.find(c.bound_light[k]);
    if (c.bound_light[k] == 0 || l == c.lights.end()) continue;
    const float* p = l->second.position;
    float pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    float d = pl > 0 ? std::max(0.0f, (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]) / (len * pl)) : 0.0f;
    for (int i = 0; i < 3; ++i)
      out[i] += mat->second.ambient[i] * l->second.ambient[i] + mat->second.diffuse[i] * l->second.colour[i] * d;
  }
  // The sum can pass 1 with two lights, so it is capped before scaling. An ambient part of 0.1 and
  // a diffuse part of 0.4 give 0.5 * 255 = 127.5.
  v.r = std::min(out[0], 1.0f) * 255.0f;
  v.g = std::min(out[1], 1.0f) * 255.0f;
  v.b = std::min(out[2], 1.0f) * 255.0f;
  v.a = 255.0f;  // lit surfaces are opaque
}

// Index 0 stands for no material. A nonzero index that was never defined still counts as lighting
// on here, and light_vertex then returns without touching the colour.
bool lighting_on() {
  context& c = C();
  return c.lmodel_bound && c.bound_material != 0;
}

namespace {

// Takes one vertex of the open primitive. Points, lines and mesh triangles are drawn as soon as
// enough vertices are there, while polygon vertices are gathered until end_prim. A vertex that
// arrives outside a begin/end pair is dropped.
void emit_vertex(float x, float y, float z, float wc) {
  gwindow* w = current();
  if (!w) return;
  draw_state& st = w->st;
  if (st.cur == prim::none) return;
  vertex v = transform(*w, x, y, z, wc);
  switch (st.cur) {
    case prim::points:
      draw_point(*w, v);
      break;
    case prim::line:
    case prim::closed_line:
      if (st.have_prev) {
        // A vertex shared by two segments is drawn once.
        draw_line(*w, st.prev, v, st.strip_count > 1, false);
      } else {
        // The first vertex draws nothing by itself. It is kept apart from prev because end_prim
        // needs it for the closing segment of a closed line.
        st.first = v;
        st.have_prev = true;
      }
      // Counts vertices, not segments. At the second vertex the count is still 1, so the first
      // segment draws both its ends; at the third it is 2, and the shared start pixel is skipped.
      ++st.strip_count;
      st.prev = v;
      break;
    case prim::polygon:
      // The list may grow to one more than the limit. At exactly the limit the message is printed
      // and one extra entry pushed, after which neither branch matches, so a long polygon is
      // reported once. end_prim leaves the extra entry out.
      if (st.verts.size() < static_cast<std::size_t>(max_polygon_vertices)) st.verts.push_back(v);
      else if (st.verts.size() == static_cast<std::size_t>(max_polygon_vertices)) {
        std::fprintf(stderr, "gfx: polygon cut to %d vertices\n", max_polygon_vertices);
        st.verts.push_back(v);  // marks the report as made; not drawn
      }
      break;
    case prim::tmesh: {
      // The first three vertices make the first triangle in arrival order;
      // each later one makes (v, K0, K1). Keeping v replaces K0 or K1 in turn.
      int n = st.strip_count++;
      if (n == 0) st.verts.assign(1, v);
      else if (n == 1) st.verts.push_back(v);
      if (n == 2) {
        vertex tri[3] = {st.verts[0], st.verts[1], v};
        fill_polygon(*w, tri, 3);
      } else if (n > 2) {
        vertex tri[3] = {v, st.kept[0], st.kept[1]};
        fill_polygon(*w, tri, 3);
      }
      // For vertices v0 to v4 without a swap: v0 and v1 fill slots 0 and 1, v2 then takes slot 0,
      // so v3 draws (v3, v2, v1) and takes slot 1, and v4 draws (v4, v2, v3). The slot must be
      // written after the triangle is drawn, or the triangle would use v twice.
      st.kept[st.replace ? 1 : 0] = v;
      st.replace = !st.replace;
      break;
    }
    case prim::none:
      break;
  }
}

// Resets all that a previous primitive may have left, including one that was never ended.
// strip_count and style_phase are shared with move and draw, so opening a primitive also restarts
// the count those two rely on.
void begin(prim p) {
  gwindow* w = current();
  if (!w) return;
  draw_state& st = w->st;
  st.cur = p;
  st.verts.clear();
  st.have_prev = false;
  st.strip_count = 0;
  st.replace = false;
  st.style_phase = 0;
}

// Closes the open primitive and draws what had to wait for its end: the polygon fill, or the last
// segment of a closed line. An end that does not match the open primitive draws nothing and just
// closes it.
void end_prim(prim p) {
  gwindow* w = current();
  if (!w) return;
  draw_state& st = w->st;
  if (st.cur != p) {
    st.cur = prim::none;
    return;
  }
  if (p == prim::polygon) {
    int n = static_cast<int>(std::min(st.verts.size(), static_cast<std::size_t>(max_polygon_vertices)));
    // Fewer than three vertices enclose no area, so such a polygon vanishes without a message.
    if (n >= 3) fill_polygon(*w, st.verts.data(), n);
  } else if (p == prim::closed_line && st.strip_count >= 2) {
    // Both end pixels were drawn by earlier segments, hence both skip flags. Under an exclusive-or
    // logic operation a second write would erase them again.
    draw_line(*w, st.prev, st.first, true, true);
  }
  st.cur = prim::none;
  st.verts.clear();
}

// The axis-aligned case of a transformed rectangle, in window pixels.
bool axis_aligned(gwindow& w, const vertex c[4], wvertex out[4]) {
  // Corners outside the near or far plane, or with w not positive, send the caller to
  // fill_polygon, which clips. The pixel path clips to the viewport and surface alone and has no
  // depth clipping.
  for (int i = 0; i < 4; ++i) {
    if (c[i].w <= 0 || c[i].z < -c[i].w || c[i].z > c[i].w) return false;
    if (!to_window(w, c[i], &out[i])) return false;
  }
  // Exact comparison of floats works here because to_window rounds to multiples of 1/256. The test
  // depends on the corner order of rect_corners: 0-1 and 2-3 share a y, 0-3 and 1-2 share an x. A
  // quarter turn fails it and is filled as a polygon.
  return out[0].y == out[1].y && out[2].y == out[3].y && out[0].x == out[3].x && out[1].x == out[2].x;
}

// Rounds halves upward on both sides of zero, so -1.5 becomes -1, where std::round would give -2.
// draw_line and draw_point round the same way, which keeps outlines and fills on the same pixels.
int round_px(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Goes round the rectangle, so neighbouring entries share an edge. axis_aligned, rect and the
// polygon fallback of rectf all depend on that order.
void rect_corners(gwindow& w, float x1, float y1, float x2, float y2, vertex c[4]) {
  c[0] = transform(w, x1, y1, 0, 1);
  c[1] = transform(w, x2, y1, 0, 1);
  c[2] = transform(w, x2, y2, 0, 1);
  c[3] = transform(w, x1, y2, 0, 1);
}

// Segments for a circle of radius r (object units) under the current matrix.
int circle_segments(gwindow& w, float x, float y, float r) {
  wvertex a, b;
  // If the centre or the point at +x has no usable window position, the size in pixels is unknown
  // and a fixed count is used.
  if (!to_window(w, transform(w, x, y, 0, 1), &a) || !to_window(w, transform(w, x + r, y, 0, 1), &b)) return 32;
  float rp = std::hypot(b.x - a.x, b.y - a.y);
  // One and a half segments per pixel of radius, measured along x: 40 pixels give 60 segments, and
  // 8 pixels give 12, raised to 16. The upper bound keeps a filled circle within what fill_polygon
  // accepts.
  return std::clamp(static_cast<int>(rp * 1.5f), 16, max_polygon_vertices);
}

// Appends n + 1 points, both ends included, to whatever out already holds; arcf relies on this to
// put the centre first. Angles are in radians and n must be at least 1, as it is a divisor.
void arc_points(float x, float y, float r, float a0, float a1, int n, std::vector<std::array<float, 2>>& out) {
  for (int i = 0; i <= n; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / n;
    out.push_back({x + r * std::cos(a), y + r * std::sin(a)});
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

// Each begin/end pair passes its own prim, which lets end_prim notice a mismatch. The recording
// macro stands first, ahead of any change to the window's state.
void bgnpoint() { GFX_RECORD(bgnpoint()); begin(prim::points); }
void endpoint() { GFX_RECORD(endpoint()); end_prim(prim::points); }
void bgnline() { GFX_RECORD(bgnline()); begin(prim::line); }
void endline() { GFX_RECORD(endline()); end_prim(prim::line); }
void bgnclosedline() { GFX_RECORD(bgnclosedline()); begin(prim::closed_line); }
void endclosedline() { GFX_RECORD(endclosedline()); end_prim(prim::closed_line); }
void bgnpolygon() { GFX_RECORD(bgnpolygon()); begin(prim::polygon); }
void endpolygon() { GFX_RECORD(endpolygon()); end_prim(prim::polygon); }
void bgntmesh() { GFX_RECORD(bgntmesh()); begin(prim::tmesh); }
void endtmesh() { GFX_RECORD(endtmesh()); end_prim(prim::tmesh); }

void swaptmesh() {
  GFX_RECORD(swaptmesh());
  gwindow* w = current();
  // Turns round which kept vertex goes next. After v0, v1, v2 the next vertex would replace v1;
  // with a swap it replaces v2 instead, so the following triangle is built on v3 and v1.
  if (w && w->st.cur == prim::tmesh) w->st.replace = !w->st.replace;
}

void concave(bool on) {
  GFX_RECORD(concave(on));
  if (gwindow* w = current()) w->st.concave = on;
}

void v4f(const float v[4]) {
  // The recorded call is written with these local values and not with the caller's pointer, whose
  // array may have changed or gone by the time it is replayed.
  float x = v[0], y = v[1], z = v[2], wc = v[3];
  GFX_RECORD(emit_vertex(x, y, z, wc));
  emit_vertex(x, y, z, wc);
}
void v3f(const float v[3]) {
  float x = v[0], y = v[1], z = v[2];
  GFX_RECORD(emit_vertex(x, y, z, 1.0f));
  emit_vertex(x, y, z, 1.0f);
}
void v2f(const float v[2]) {
  float x = v[0], y = v[1];
  GFX_RECORD(emit_vertex(x, y, 0.0f, 1.0f));
  emit_vertex(x, y, 0.0f, 1.0f);
}
void v2i(const int v[2]) {
  // The integer forms convert and pass on to the float forms, which do the recording. Recording
  // here as well would enter the vertex twice.
  const float f[2] = {static_cast<float>(v[0]), static_cast<float>(v[1])};
  v2f(f);
}
void v3i(const int v[3]) {
  const float f[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  v3f(f);
}
void v2s(const std::int16_t v[2]) {
  const float f[2] = {static_cast<float>(v[0]), static_cast<float>(v[1])};
  v2f(f);
}
void v3s(const std::int16_t v[3]) {
  const float f[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  v3f(f);
}

void n3f(const float normal[3]) {
  float x = normal[0], y = normal[1], z = normal[2];
  GFX_RECORD(const float n[3] = {x, y, z}; n3f(n));
  // The normal is stored as given, with neither the matrix nor a length applied. light_vertex
  // divides by the length, so (0, 0, 2) lights like (0, 0, 1). It has to be set before the vertex
  // it is meant for.
  if (gwindow* w = current()) w->st.normal[0] = x, w->st.normal[1] = y, w->st.normal[2] = z;
}

// ---- move and draw -------------------------------------------------------

void move(float x, float y, float z) {
  GFX_RECORD(move(x, y, z));
  gwindow* w = current();
  if (!w) return;
  // The pen is kept after transformation, so a later matrix change affects the next end point but
  // not this one.
  w->st.pen = transform(*w, x, y, z, 1);
  w->st.style_phase = 0;
  // Tells the next draw that no segment precedes it, so that it also draws its start pixel.
  w->st.strip_count = 0;
}

void draw(float x, float y, float z) {
  GFX_RECORD(draw(x, y, z));
  gwindow* w = current();
  if (!w) return;
  vertex v = transform(*w, x, y, z, 1);
  // From the second draw after a move, the start pixel belongs to the previous segment and is
  // skipped.
  draw_line(*w, w->st.pen, v, w->st.strip_count > 0, false);
  ++w->st.strip_count;
  w->st.pen = v;
}

void move2(float x, float y) { move(x, y, 0); }
void draw2(float x, float y) { draw(x, y, 0); }
void move2i(int x, int y) { move(static_cast<float>(x), static_cast<float>(y), 0); }
void draw2i(int x, int y) { draw(static_cast<float>(x), static_cast<float>(y), 0); }
void move2s(std::int16_t x, std::int16_t y) { move(x, y, 0); }
void draw2s(std::int16_t x, std::int16_t y) { draw(x, y, 0); }

void pnt(float x, float y, float z) {
  GFX_RECORD(pnt(x, y, z));
  if (gwindow* w = current()) draw_point(*w, transform(*w, x, y, z, 1));
}
void pnt2(float x, float y) { pnt(x, y, 0); }
void pnt2i(int x, int y) { pnt(static_cast<float>(x), static_cast<float>(y), 0); }

// ---- rectangles ----------------------------------------------------------

void rectf(float x1, float y1, float x2, float y2) {
  GFX_RECORD(rectf(x1, y1, x2, y2));
  gwindow* w = current();
  if (!w) return;
  vertex c[4];
  rect_corners(*w, x1, y1, x2, y2, c);
  wvertex wc[4];
  // An upright rectangle is filled straight in pixels; a rotated, sheared or depth-clipped one
  // takes the general polygon path.
  if (axis_aligned(*w, c, wc)) {
    // Both corners' pixels are covered.
    fill_pixel_rect(*w, round_px(wc[0].x), round_px(wc[0].y), round_px(wc[2].x), round_px(wc[2].y), wc[0].z);
    return;
  }
  fill_polygon(*w, c, 4);
}

void rect(float x1, float y1, float x2, float y2) {
  GFX_RECORD(rect(x1, y1, x2, y2));
  gwindow* w = current();
  if (!w) return;
  vertex c[4];
  rect_corners(*w, x1, y1, x2, y2, c);
  // The line style starts afresh once for the whole outline and then runs on round the corners.
  w->st.style_phase = 0;
  // The skip flags give each corner to one edge: the first edge draws both its ends, the next two
  // leave out their start, and the last leaves out both.
  draw_line(*w, c[0], c[1], false, false);
  draw_line(*w, c[1], c[2], true, false);
  draw_line(*w, c[2], c[3], true, false);
  draw_line(*w, c[3], c[0], true, true);
}

void recti(int x1, int y1, int x2, int y2) {
  rect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}
void rectfi(int x1, int y1, int x2, int y2) {
  rectf(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}
void rects(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) { recti(x1, y1, x2, y2); }
void rectfs(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) { rectfi(x1, y1, x2, y2); }

// ---- circles and arcs ----------------------------------------------------

void circf(float x, float y, float radius) {
  GFX_RECORD(circf(x, y, radius));
  gwindow* w = current();
  // Written as a negated comparison so that a radius that is not a number is turned away along
  // with zero and negative ones.
  if (!w || !(radius > 0)) return;
  const float* m = top_matrix(*w).data();
  wvertex c, e;
  // The row fill below needs the circle to become an ellipse whose axes lie along the window's.
  // Any term that mixes x with y or makes w vary breaks this, and the polygon path takes over.
  bool simple = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0 && m[11] == 0;
  vertex vc = transform(*w, x, y, 0, 1);
  if (simple && vc.z >= -vc.w && vc.z <= vc.w && to_window(*w, vc, &c) &&
      to_window(*w, transform(*w, x + radius, y + radius, 0, 1), &e)) {
    // Pixels whose centres lie in the ellipse the matrix makes of the circle.
    float rx = std::fabs(e.x - c.x), ry = std::fabs(e.y - c.y);
    if (rx <= 0 || ry <= 0) return;
    int ya = static_cast<int>(std::ceil(c.y - ry)), yb = static_cast<int>(std::floor(c.y + ry));
    for (int py = ya; py <= yb; ++py) {
      float t = (static_cast<float>(py) - c.y) / ry;
      // For centre (20, 10), rx 10 and ry 5, row 13 gives t = 0.6 and hw = 10 * 0.8 = 8, so pixels
      // 12 to 28 are filled. The max keeps rounding at the top and bottom rows from handing sqrt a
      // negative number.
      float hw = rx * std::sqrt(std::max(0.0f, 1.0f - t * t));
      int xa = static_cast<int>(std::ceil(c.x - hw)), xb = static_cast<int>(std::floor(c.x + hw));
      // A narrow row can hold no pixel centre: c.x 20.4 with hw 0.3 gives xa 21 and xb 20. The
      // test is needed because fill_pixel_rect would swap the two and paint both pixels.
      if (xa <= xb) fill_pixel_rect(*w, xa, py, xb, py, c.z);
    }
    return;
  }
  int n = circle_segments(*w, x, y, radius);
  std::vector<vertex> v;
  // Stops short of the full turn, since fill_polygon joins the last vertex to the first by itself.
  for (int i = 0; i < n; ++i) {
    float a = 2.0f * 3.14159265358979f * i / n;
    v.push_back(transform(*w, x + radius * std::cos(a), y + radius * std::sin(a), 0, 1));
  }
  fill_polygon(*w, v.data(), n);
}

void circ(float x, float y, float radius) {
  GFX_RECORD(circ(x, y, radius));
  gwindow* w = current();
  if (!w || !(radius > 0)) return;
  int n = circle_segments(*w, x, y, radius);
  vertex first = transform(*w, x + radius, y, 0, 1), prev = first;
  w->st.style_phase = 0;
  for (int i = 1; i <= n; ++i) {
    float a = 2.0f * 3.14159265358979f * i / n;
    // The last point is the first one reused, not computed again at a full turn, where cos and sin
    // are slightly off in float and could leave a gap.
    vertex v = i == n ? first : transform(*w, x + radius * std::cos(a), y + radius * std::sin(a), 0, 1);
    draw_line(*w, prev, v, i > 1, i == n);
    prev = v;
  }
}

void circi(int x, int y, int radius) { circ(static_cast<float>(x), static_cast<float>(y), static_cast<float>(radius)); }
void circfi(int x, int y, int radius) { circf(static_cast<float>(x), static_cast<float>(y), static_cast<float>(radius)); }

void arc(float x, float y, float radius, Angle start, Angle end) {
  GFX_RECORD(arc(x, y, radius, start, end));
  gwindow* w = current();
  if (!w || !(radius > 0)) return;
  // Angles come in tenths of a degree, so 900 is 90 degrees. An end below the start is moved on by
  // whole turns: 2700 to 900 runs from 270 to 450 degrees, a sweep of 180.
  float a0 = start / 10.0f * 3.14159265358979f / 180.0f, a1 = end / 10.0f * 3.14159265358979f / 180.0f;
  while (a1 < a0) a1 += 2.0f * 3.14159265358979f;
  // Takes the share of a full circle's segments that the sweep covers: 61 segments and a quarter
  // turn give 15. The minimum of 2 also covers a sweep of zero.
  int n = std::max(2, static_cast<int>(circle_segments(*w, x, y, radius) * (a1 - a0) / 6.2831853f));
  std::vector<std::array<float, 2>> pts;
  arc_points(x, y, radius, a0, a1, n, pts);
  w->st.style_phase = 0;
  for (std::size_t i = 1; i < pts.size(); ++i)
    draw_line(*w, transform(*w, pts[i - 1][0], pts[i - 1][1], 0, 1), transform(*w, pts[i][0], pts[i][1], 0, 1), i > 1,
              false);
}

void arcf(float x, float y, float radius, Angle start, Angle end) {
  GFX_RECORD(arcf(x, y, radius, start, end));
  gwindow* w = current();
  if (!w || !(radius > 0)) return;
  float a0 = start / 10.0f * 3.14159265358979f / 180.0f, a1 = end / 10.0f * 3.14159265358979f / 180.0f;
  while (a1 < a0) a1 += 2.0f * 3.14159265358979f;
  // The polygon has the centre plus n + 1 arc points, that is n + 2 vertices, so n is held to two
  // below the limit. Beyond it fill_polygon would drop the last points of the arc.
  int n = std::clamp(static_cast<int>(circle_segments(*w, x, y, radius) * (a1 - a0) / 6.2831853f), 2,
                     max_polygon_vertices - 2);
  std::vector<std::array<float, 2>> pts;
  pts.push_back({x, y});
  arc_points(x, y, radius, a0, a1, n, pts);
  std::vector<vertex> v;
  for (auto& p : pts) v.push_back(transform(*w, p[0], p[1], 0, 1));
  fill_polygon(*w, v.data(), static_cast<int>(v.size()));
}

// ---- point arrays --------------------------------------------------------

namespace {
template <typename P>
void outline(int n, const P points) {
  // Returns before opening anything, so too short an array leaves a primitive already under way
  // undisturbed.
  if (n < 2) return;
  bgnclosedline();
  for (int i = 0; i < n; ++i) {
    // Goes through the public v3f with z 0, so the points are recorded, transformed and coloured
    // like vertices the program sends itself.
    const float v[3] = {static_cast<float>(points[i][0]), static_cast<float>(points[i][1]), 0.0f};
    v3f(v);
  }
  endclosedline();
}
template <typename P>
void filled(int n, const P points) {
  if (n < 3) return;
  bgnpolygon();
  for (int i = 0; i < n; ++i) {
    const float v[3] = {static_cast<float>(points[i][0]), static_cast<float>(points[i][1]), 0.0f};
    v3f(v);
  }
  endpolygon();
}
}  // namespace

void poly2(int n, const float points[][2]) { outline(n, points); }
void polf2(int n, const float points[][2]) { filled(n, points); }
void poly2s(int n, const std::int16_t points[][2]) { outline(n, points); }
void polf2s(int n, const std::int16_t points[][2]) { filled(n, points); }
void poly2i(int n, const int points[][2]) { outline(n, points); }
void polf2i(int n, const int points[][2]) { filled(n, points); }

void poly(int n, const float points[][3]) {
  if (n < 2) return;
  bgnclosedline();
  for (int i = 0; i < n; ++i) v3f(points[i]);
  endclosedline();
}

void polf(int n, const float points[][3]) {
  if (n < 3) return;
  bgnpolygon();
  for (int i = 0; i < n; ++i) v3f(points[i]);
  endpolygon();
}

// ---- lighting ------------------------------------------------------------

void lmdef(int kind, int index, int count, const float properties[]) {
  // Index 0 is refused because lmbind uses it for unbinding. A null list is accepted when count is
  // not positive, and then just resets the entry to its defaults.
  if (index <= 0 || (count > 0 && !properties)) return;
  context& c = C();
  if (kind == DEFLMODEL) return;  // the model has nothing this layer uses
  // The subscript creates the entry if the index is new. An existing one is reset below, so
  // properties from an earlier definition do not carry over.
  light_def* l = kind == DEFLIGHT ? &c.lights[index] : nullptr;
  material_def* m = kind == DEFMATERIAL ? &c.materials[index] : nullptr;
  if (!l && !m) return;
  if (l) *l = light_def{};
  if (m) *m = material_def{};
  // Without a count the list must end with LMNULL, and at most 64 floats are looked at.
  int limit = count > 0 ? count : 64;
  for (int i = 0; properties && i < limit;) {
    int name = static_cast<int>(properties[i++]);
    // The number of values after each name. Names not handled below are stepped over, and any
    // unlisted name is taken to have three values.
    int need = (name == SHININESS) ? 1 : (name == POSITION) ? 4 : (name == LMNULL) ? 0 : 3;
    // Stops at a property whose values would run past the end. With count 3, a DIFFUSE at position
    // 0 needs 1 + 3 = 4 floats and is ignored.
    if (name == LMNULL || i + need > limit) break;
    const float* p = properties + i;
    if (m && name == AMBIENT) std::copy(p, p + 3, m->ambient);
    if (m && name == DIFFUSE) std::copy(p, p + 3, m->diffuse);
    if (l && name == LCOLOR) std::copy(p, p + 3, l->colour);
    if (l && name == AMBIENT) std::copy(p, p + 3, l->ambient);
    if (l && name == POSITION) std::copy(p, p + 4, l->position);
    i += need;
  }
}

// Stores the index without checking that it is defined, since light_vertex looks it up at each
// use; binding first and defining later works. For the light model just zero or nonzero is kept.
void lmbind(int target, int index) {
  context& c = C();
  switch (target) {
    case MATERIAL: c.bound_material = index; break;
    case LIGHT0: c.bound_light[0] = index; break;
    case LIGHT1: c.bound_light[1] = index; break;
    case LMODEL: c.lmodel_bound = index != 0; break;
    default: break;
  }
}

}  // namespace gfx
