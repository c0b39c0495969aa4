/*
 * Rounds points and directions to the title's grid and rotation step, and draws the grid marks. A
 * grid snap changes the point in place, projects it through the edit camera and records the pixel
 * in the mouse box, whose answer tells a drag whether the snapped place moved. The matrix snap
 * compares its angle with the last one instead. The unconstrain functions release the mouse only
 * while the matching snap is on.
 */
#include "titler/editor/snap.h"

#include <cmath>
#include <cstdint>

#include "core/gl.h"
#include "scene/camera.h"
#include "titler/editor/titler.h"

namespace orvane {

namespace {

constexpr float kTiny = 1.5e-4f;
constexpr double kPi = 3.14159265358979323846;
constexpr float kDensestMarks = 10;  // screen pixels between grid marks
constexpr float kMarkHalfSize = 4;   // screen pixels

// Shared by every caller of titler_rotate_snap.
double last_snapped_angle = 0.0;

// A title file may bring a grid or step that snapping would divide by.
bool usable(float size) { return std::isfinite(size) && size > 0; }
bool grid_usable(const titler* t) { return t && t->grid_snap && usable(t->grid_size); }
bool rotation_usable(const titler* t) { return t && t->rotation_snap && usable(t->rotation_step); }

// Halves go to the even multiple: with a grid of 25, 37.5 is 1.5 steps and becomes 50, and 62.5 is
// 2.5 steps and also becomes 50.
float snapped(float v, float g) {
  const float q = v / g;
  const double r = std::rint(static_cast<double>(q));
  return static_cast<float>(r) * g;
}

// A screen coordinate as the mouse box records it; far or undefined places
// are held to its 16-bit range before the truncation.
int pixel(float v) { return static_cast<int>(std::fmin(std::fmax(v, -32768.0f), 32767.0f)); }

// Where the snapped point lands on the screen; 1 when that differs from the
// pair last recorded.
int report(const titler* t, const vector* p) {
  // Without a camera there is no pixel to compare, so the move counts as new.
  if (!t->edit_camera) return 1;
  vector s{};
  camera_world_to_screen(p, t->edit_camera, &s);
  return gl_set_mouse_box(pixel(s.x), pixel(s.y), nullptr);
}

// Negative angles from atan2 are first turned into 0 to 2 pi. With a 45 degree step, -50 degrees
// becomes 310, which is 6.9 steps, and rounds to 315; -10 becomes 350 and rounds to 360, not 0.
double snapped_angle(double a, float step_degrees) {
  if (a < 0) a += 2 * kPi;
  const double s = step_degrees * kPi / 180;
  return std::rint(a / s) * s;
}

// Measures between two converted points, so the camera's position cancels out and only its scale
// counts.
float screen_to_world_length(const camera* c, float dx, float dy) {
  const vector s0{0, 0, 0}, s1{dx, dy, 0};
  vector w0{}, w1{};
  camera_screen_to_world(&s0, c, &w0);
  camera_screen_to_world(&s1, c, &w1);
  vector d{};
  vector_subtract(&w1, &w0, &d);
  return vector_length(&d);
}

void grid_routine(titler* t, int) {
  if (!t || !t->grid_draw || !t->edit_camera || !usable(t->grid_size)) return;
  camera* c = t->edit_camera;
  virtual_device* d = c->view.device;
  if (!d) return;
  int16_t r = 0, g = 0, b = 0;
  gl_unpack_color(gl_get_color_map_entry(nullptr, 157, nullptr), &r, &g, &b);
  d->set_rgb_value(static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b));

  float s = t->grid_size;
  const vector w0{0, 0, 0}, w1{s, 0, 0};
  vector s0{}, s1{};
  camera_world_to_screen(&w0, c, &s0);
  camera_world_to_screen(&w1, c, &s1);
  vector step{};
  vector_subtract(&s1, &s0, &step);
  // Marks closer than 10 pixels are spread to that distance and then no longer stand on the grid
  // lines. At 0.3 pixels a unit, a grid of 25 is 7.5 pixels wide, so s becomes about 33.3 units.
  if (vector_length(&step) < kDensestMarks) s = screen_to_world_length(c, kDensestMarks, 0);
  // The converted length can be zero or not finite, and the loops divide by it.
  if (!usable(s)) return;
  const float hx = screen_to_world_length(c, kMarkHalfSize, 0);
  const float hy = screen_to_world_length(c, 0, kMarkHalfSize);

  // The marks reach a full window width and height to each side of the camera, twice what the view
  // spans.
  const float cx = c->base.position.x, cy = c->base.position.y;
  const float w = c->window[kWindowWidth], h = c->window[kWindowHeight];
  // The guards stop where a step no longer moves a coordinate of this size.
  for (float x = std::floor((cx - w) / s) * s; x < cx + w && x + s > x; x += s) {
    float y = std::floor((cy - h) / s) * s;
    if (!(y < cy + h)) continue;
    do {
      const float before = y;
      // y moves on before the mark is drawn, so the starting row gets no mark and the last one may
      // lie at or beyond the upper limit.
      y += s;
      if (!(y > before)) break;
      const float a[3] = {x - hx, y, 0}, b2[3] = {x + hx, y, 0};
      d->move_3d(a);
      d->draw_3d(b2);
      const float v0[3] = {x, y - hy, 0}, v1[3] = {x, y + hy, 0};
      d->move_3d(v0);
      d->draw_3d(v1);
    } while (y < cy + h);
  }
}

}  // namespace

int titler_grid_snap_on(titler* t) { return grid_usable(t) ? t->grid_snap : 0; }

int titler_rotate_snap_on(titler* t) { return rotation_usable(t) ? t->rotation_snap : 0; }

void titler_snap_to_grid(const titler* t, vector* p) {
  if (!t || !p || !usable(t->grid_size)) return;
  p->x = snapped(p->x, t->grid_size);
  p->y = snapped(p->y, t->grid_size);
}

int titler_grid_snap_world(titler* t, vector* point) {
  if (!grid_usable(t) || !point) return 1;
  titler_snap_to_grid(t, point);
  return report(t, point);
}

int titler_grid_snap_world_move(titler* t, vector* point, const vector* origin) {
  if (!grid_usable(t) || !point || !origin) return 1;
  vector d{};
  // The distance moved is rounded, not the point, so an object that began off the grid keeps its
  // offset. With a grid of 25, origin 10 and point 48, the move of 38 becomes 50 and the point 60.
  vector_subtract(point, origin, &d);
  titler_snap_to_grid(t, &d);
  vector_add(origin, &d, point);
  point->z = 0;
  return report(t, point);
}

int titler_grid_snap_clip_world(titler* t, vector* point) {
  if (!grid_usable(t) || !point) return 1;
  vector position{};
  float window[6] = {};
  if (t->edit_camera) {
    send_message(&t->edit_camera->base.header, kMsgGetPosition, nullptr, &position);
    send_message(&t->edit_camera->base.header, kMsgCameraGetWindow, nullptr, window);
  }
  const float g = t->grid_size;
  // Rounding can carry a point over the window's edge, and one step back brings it inside. With a
  // grid of 25 and an edge at 320, 315 rounds to 325 and is returned as 300. A point that was more
  // than a step outside stays outside.
  auto clip = [g](float v, float centre, float size) {
    v = snapped(v, g);
    const auto lo = static_cast<float>(centre - size / 2.0);
    const auto hi = static_cast<float>(centre + size / 2.0);
    if (v < lo) return v + g;
    if (v > hi) return v - g;
    return v;
  };
  point->x = clip(point->x, position.x, window[kWindowWidth]);
  point->y = clip(point->y, position.y, window[kWindowHeight]);
  return report(t, point);
}

void titler_grid_snap_world_conditional(titler* t, vector* point) {
  if (titler_grid_snap_on(t)) titler_grid_snap_world(t, point);
}

void titler_rotate_snap_vector(titler* t, vector* v) {
  if (!rotation_usable(t) || !v || vector_length(v) < kTiny) return;
  vector_normalize(v);
  const double a = snapped_angle(std::atan2(static_cast<double>(v->y), static_cast<double>(v->x)), t->rotation_step);
  *v = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0};
  // The cosine of 90 degrees comes out as a tiny number, not 0, so directions along an axis are
  // set exactly.
  if (std::fabs(v->x) < kTiny) {
    v->x = 0;
    v->y = v->y < 0 ? -1 : 1;
  } else if (std::fabs(v->y) < kTiny) {
    v->y = 0;
    v->x = v->x < 0 ? -1 : 1;
  }
}

int titler_rotate_snap(titler* t, float* m) {
  if (!rotation_usable(t) || !m) return 1;
  const vector o{0, 0, 0}, x{1, 0, 0};
  vector po{}, px{}, d{};
  // The images of the origin and of the x unit point give the matrix's x direction, with its
  // translation cancelled out.
  matrix_multiply_vector(m, &o, &po);
  matrix_multiply_vector(m, &x, &px);
  vector_subtract(&px, &po, &d);
  if (vector_length(&d) < kTiny) return 1;
  vector_normalize(&d);
  const double a = snapped_angle(std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)), t->rotation_step);
  int result = 1;
  // An exact comparison works here because the same multiple of the same step gives the same
  // double.
  if (a == last_snapped_angle) result = 0;
  last_snapped_angle = a;
  const vector target{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0};
  matrix r;
  vector_vector_matrix_axis(&d, &target, r, &z_axis);
  matrix_mult(m, r, m);
  // At a quarter turn the x and y diagonal terms should hold no rounding leftovers of the cosine.
  if (std::fabs(std::cos(a)) < kTiny) m[0] = m[5] = 0;
  return result;
}

void titler_unconstrain_mouse(titler* t) { titler_conditional_unconstrain_mouse(t); }

void titler_conditional_unconstrain_mouse(titler* t) {
  if (titler_grid_snap_on(t)) gl_unconstrain_mouse();
}

void titler_conditional_unconstrain_rotate(titler* t) {
  if (titler_rotate_snap_on(t)) gl_unconstrain_mouse();
}

void titler_draw_grids(titler* t) { grid_routine(t, 255); }

void titler_erase_grids(titler* t) { grid_routine(t, 0); }

}  // namespace orvane
