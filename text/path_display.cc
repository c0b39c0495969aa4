// Drawing a block's motion path in the edit window, and picking near it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/gl.h"
#include "scene/camera.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/text_block.h"

namespace orvane {

namespace {

object_keyframe* head_of(text_block* b) { return static_cast<object_keyframe*>(b->base.base.keyframes); }

constexpr int kPathColour = 166;
constexpr int kPathHiliteColour = 167;

// Feeds the device one connected line, a move for the first point and a draw for each later one,
// and keeps the two points at either end, from which the arrowheads take their directions. Without
// a device the points are still recorded.
struct polyline {
  virtual_device* device;
  int count = 0;
  vector first{}, second{}, before_last{}, last{};
  void emit(const vector& p) {
    const float q[3] = {p.x, p.y, p.z};
    if (device) (count == 0 ? device->move_3d : device->draw_3d)(q);
    if (count == 0) first = p;
    if (count == 1) second = p;
    before_last = count == 0 ? p : last;
    last = p;
    ++count;
  }
};

// Unit direction scaled to minus the arm length; (1, 0, 0) when too short.
vector arm(const vector& from, const vector& to, float length) {
  // From (0, 0, 0) to (3, 4, 0) with length 10, n is 5, d becomes (0.6, 0.8, 0) and the result is
  // (-6, -8, 0).
  vector d = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (n < 1.5e-4f) d = {1, 0, 0};
  else d = {d.x / n, d.y / n, d.z / n};
  return {-d.x * length, -d.y * length, -d.z * length};
}

// Draws two strokes from the tip along back, turned by pi/4 one way and then the other. d is used
// unchecked, so the caller must have a device.
void arrowhead(virtual_device* d, const vector& tip, const vector& back) {
  for (const double angle : {M_PI / 4, -M_PI / 4}) {
    vector turned = back;
    vector_rotate_angle(&back, angle, &turned);
    const float a[3] = {tip.x, tip.y, tip.z};
    const float b[3] = {tip.x + turned.x, tip.y + turned.y, tip.z + turned.z};
    d->move_3d(a);
    d->draw_3d(b);
  }
}

}  // namespace

// Draws nothing for fewer than two keys or without the outline flag. Those returns come before
// begin_camera_view, so a begin is always matched by the end_camera_view below.
void text_block_display_motion_path(text_block* b, camera* setup, camera* drawing, int highlight) {
  if (!b || !drawing) return;
  object_keyframe* first = head_of(b);
  if (!first || !first->next || !(b->base.base.header.flags & kFlagBlockOutline)) return;
  virtual_device* d = drawing->view.device;
  begin_camera_view(setup, false);
  if (d) {
    int16_t r, g, bl;
    gl_unpack_color(gl_get_color_map_entry(default_color_map, highlight ? kPathHiliteColour : kPathColour, nullptr),
                    &r, &g, &bl);
    d->set_rgb_value(static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(bl));
    d->push_matrix();
  }
  polyline line{d};
  bool sampled = false;
  for (object_keyframe* k = first; k; k = k->next) {
    object_keyframe* n = k->next;
    if (n && !path_points_coincide(&k->path_state.position, &n->path_state.position)) {
      // A point a cell, but no more than a float's steps can count: keys a
      // long time apart would otherwise never reach the end.
      const int64_t cells = std::min<int64_t>(static_cast<int64_t>(n->time) - k->time, 65536);
      // Keys at times 10 and 14 give 4 cells, a step of 0.25 and five points, both ends included.
      const float step = 1.0f / static_cast<float>(cells);
      // Keys at the same time give an infinite step, and keys out of order a negative one with
      // which u would never climb past 1.
      if (!(step > 0) || !std::isfinite(step)) continue;
      for (float u = 0; u <= 1.0f; u += step) {
        vector p;
        interpolate_contact_point_tangents(k, nullptr, u, &p);
        line.emit(p);
      }
      sampled = true;
    } else if (line.count > 0) {
      // Ends a run on the key itself, since rounding in u can stop the samples short of 1. Before
      // the first sampled segment nothing is emitted.
      line.emit(k->path_state.position);
    }
  }
  // With every segment skipped, both arrowheads stand on the first key and arm falls back to the x
  // direction.
  if (!sampled) line.first = line.second = line.before_last = line.last = first->path_state.position;
  if (line.count == 1) line.second = line.before_last = line.first;
  if (d) {
    // The world distance covered by 10 screen units becomes the arrowhead size, so it looks the
    // same at any zoom.
    const vector o = {0, 0, 0}, ten = {10, 0, 0};
    vector w0, w1;
    camera_screen_to_world(&o, drawing, &w0);
    camera_screen_to_world(&ten, drawing, &w1);
    const float length = std::sqrt((w1.x - w0.x) * (w1.x - w0.x) + (w1.y - w0.y) * (w1.y - w0.y) +
                                   (w1.z - w0.z) * (w1.z - w0.z));
    arrowhead(d, line.first, arm(line.first, line.second, length));
    arrowhead(d, line.last, arm(line.before_last, line.last, length));
    d->pop_matrix();
  }
  end_camera_view(setup);
}

void text_block_draw_motion_path(text_block* b, camera* setup, camera* drawing) {
  text_block_display_motion_path(b, setup, drawing, 0);
}

void text_block_hilite_motion_path(text_block* b, camera* setup, camera* drawing) {
  text_block_display_motion_path(b, setup, drawing, 1);
}

int point_near_motion_path(const float point[2], text_block* b, double tolerance) {
  object_keyframe* first = b ? head_of(b) : nullptr;
  if (!point || !first || !first->next) return 0;
  for (object_keyframe* k = first; k->next; k = k->next)
    if (segment_near_point(k, point, static_cast<float>(tolerance), 0)) return 1;
  return 0;
}

// Finds where the segment's cubic has the point's coordinate on one axis, then measures the full
// x, y distance at those places. Callers pass axis 0; a miss there leads to one more try with axis
// 1.
int segment_near_point(const object_keyframe* k, const float point[2], float tolerance, int axis) {
  if (!k || !k->next || !point) return 0;
  const int a = axis ? 1 : 0, o = 1 - a;
  const auto coord = [](const vector& v, int i) { return i == 0 ? v.x : v.y; };
  const vector& pk = k->path_state.position;
  const vector& pn = k->next->path_state.position;
  const float lo = std::fmin(coord(pk, o), coord(pn, o)), hi = std::fmax(coord(pk, o), coord(pn, o));
  const double A = coord(pk, a), B = coord(pn, a);
  const double S = coord(k->start_tangent, a), E = coord(k->end_tangent, a);
  if (S < 1.5e-4 && E < 1.5e-4 && std::fabs(A - B) < 1.5e-4 && lo - tolerance <= point[o] &&
      point[o] <= hi + tolerance && std::fabs(point[a] - A) < tolerance)
    return 1;
  // Hermite coefficients with the point's coordinate subtracted, so roots are crossings. With A =
  // 0, B = 10, no tangents and the point at 5 they are -20, 30, 0 and -5, and t = 0.5 is a root.
  const double c3 = 2 * A - 2 * B + S + E, c2 = -3 * A + 3 * B - 2 * S - E, c1 = S, c0 = A - point[a];
  double t[3];
  int n = 0;
  if (std::fabs(c3) < 1e-15 && std::fabs(c2) < 1e-15) {
    t[n++] = -c0 / c1;
  } else if (std::fabs(c3) < 1e-15) {
    const double disc = c1 * c1 - 4 * c2 * c0;
    if (disc >= 0) {
      // Giving the square root the sign of c1 avoids subtracting nearly equal numbers; the second
      // root then comes from c0 / q.
      const double q = c1 > 0 ? -0.5 * (c1 + std::sqrt(disc)) : -0.5 * (c1 - std::sqrt(disc));
      t[n++] = q / c2;
      t[n++] = c0 / q;
    }
  } else {
    const double ac = c2 / c3, bc = c1 / c3, cc = c0 / c3;
    const double Q = (ac * ac - 3 * bc) / 9, R = (2 * ac * ac * ac - 9 * ac * bc + 27 * cc) / 54;
    // Three real roots, found by cosines. In the example above Q is 0.25 and R is 0, so theta is
    // pi/2 and the roots are about -0.366, 1.366 and 0.5, of which only the last lies on the
    // segment.
    if (Q * Q * Q - R * R >= 0) {
      // Rounding can put the cosine just outside [-1, 1].
      const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, R / std::pow(Q, 1.5))));
      const double r = -2 * std::sqrt(Q);
      t[n++] = r * std::cos(theta / 3) - ac / 3;
      t[n++] = r * std::cos((theta + 2 * M_PI) / 3) - ac / 3;
      t[n++] = r * std::cos((theta + 4 * M_PI) / 3) - ac / 3;
    } else {
      // R * R exceeds Q cubed here, so the square root is real and P is above zero when Q is
      // divided by it.
      const double P = std::cbrt(std::fabs(R) + std::sqrt(R * R - Q * Q * Q));
      t[n++] = R < 0 ? P + Q / P - ac / 3 : -(P + Q / P) - ac / 3;
    }
  }
  for (int i = 0; i < n; ++i) {
    // Written as a negation so that a NaN or infinite root from a division by zero is dropped as
    // well.
    if (!(t[i] >= 0 && t[i] <= 1)) continue;
    vector p;
    interpolate_contact_point_tangents(k, nullptr, static_cast<float>(t[i]), &p);
    const float dx = p.x - point[0], dy = p.y - point[1];
    if (std::sqrt(dx * dx + dy * dy) < tolerance) return 1;
  }
  return a == 0 ? segment_near_point(k, point, tolerance, 1) : 0;
}

}  // namespace orvane
