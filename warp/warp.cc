/*
 * Turns four cubic Bezier edges into a patch that can be evaluated at a given (u, v), and into a
 * grid of points sampled from it. A rebuild scales the normalised edges into the window camera's
 * world units, derives the polar handles of the curves across v, picks a grid size from how finely
 * the isolines must be flattened, then samples each grid point. Point queries read the file-level
 * patch, while drawing and the fold check read the file-level grid, so a rebuild has to come
 * first. When a grid cannot be made, the patch is already new while the grid is still the previous
 * one.
 */
#include "warp/warp.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/gl.h"
#include "geometry/flatten.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "warp/keyframer_services.h"

namespace orvane {

namespace {

// ---- evaluation state and grid ----------------------------------------------

// Edges in world units as x, y pairs; handle values in the order bottom at
// u = 0, bottom at u = 1, top at u = 1, top at u = 0.
struct warp_patch {
  float bottom[8];
  float top[8];
  float right[8];
  float left[8];
  // Radians from the base curve's tangent towards its normal. Both handle arrays are derived from
  // the edges, so they are stale until derive_v_handles runs again after an edge changes.
  float angle[4];
  float length[4];
};

warp_patch patch;
// The zero capacity makes the first successful size_grid allocate, and the zero nx and ny make the
// loops over cells do nothing before that.
warp_mesh grid = {nullptr, 0, 0, 0, 0};

vector2d at(const float p[8], int k) { return {p[2 * k], p[2 * k + 1]}; }

// The weights sum to 1, so the result is a weighted mean of the control points: at s = 0.5 they
// are 0.125, 0.375, 0.375 and 0.125.
vector2d bernstein(const float p[8], float s) {
  const float r = 1 - s;
  const float b0 = r * r * r, b1 = 3 * s * r * r, b2 = 3 * s * s * r, b3 = s * s * s;
  return {b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6], b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7]};
}

struct isoline {
  float curve[8];
};

// The cubic from base curve a at sa to base curve b at sb, its inner points
// given as polar handles in each base curve's own frame.
isoline cross_curve(const float a[8], float sa, const float b[8], float sb, float ang_a, float len_a, float ang_b,
                    float len_b) {
  const vector2d pa = bernstein(a, sa), pb = bernstein(b, sb);
  float ta[2], na[2], tb[2], nb[2];
  get_tangent_bez2d(a, sa, ta);
  get_normal_bez2d(a, sa, na);
  get_tangent_bez2d(b, sb, tb);
  get_normal_bez2d(b, sb, nb);
  const float ca = std::cos(ang_a), sna = std::sin(ang_a), cb = std::cos(ang_b), snb = std::sin(ang_b);
  isoline l;
  l.curve[0] = pa.x;
  l.curve[1] = pa.y;
  // Turns a polar handle back into an offset, so it must use the same curve and parameter frame
  // that warp_mesh_handle_polar measured in. With tangent (1, 0), normal (0, 1), an angle of pi/2
  // and length 2, the inner point lies 2 units from pa along the normal.
  l.curve[2] = pa.x + len_a * (ca * ta[0] + sna * na[0]);
  l.curve[3] = pa.y + len_a * (ca * ta[1] + sna * na[1]);
  l.curve[4] = pb.x + len_b * (cb * tb[0] + snb * nb[0]);
  l.curve[5] = pb.y + len_b * (cb * tb[1] + snb * nb[1]);
  l.curve[6] = pb.x;
  l.curve[7] = pb.y;
  return l;
}

// Handles of the curves across v, derived from the side edges.
void derive_v_handles(const float bottom[8], const float top[8], const float right[8], const float left[8],
                      float angle[4], float length[4]) {
  vector2d q, r;
  // The edges run head to tail round the patch, so top's t = 1 lies at u = 0, where left begins.
  // Slot 3 is therefore left's first handle measured at top's end, and slot 0 is left's last
  // handle measured at bottom's start.
  q = at(left, 1), r = at(left, 0);
  warp_mesh_handle_polar(top, &q, &r, &angle[3], &length[3], 1);
  q = at(right, 2), r = at(right, 3);
  warp_mesh_handle_polar(top, &q, &r, &angle[2], &length[2], 0);
  q = at(right, 1), r = at(right, 0);
  warp_mesh_handle_polar(bottom, &q, &r, &angle[1], &length[1], 1);
  q = at(left, 2), r = at(left, 3);
  warp_mesh_handle_polar(bottom, &q, &r, &angle[0], &length[0], 0);
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The curve across v at u: bottom(u) to top(1 - u).
isoline v_curve(const float bottom[8], const float top[8], const float angle[4], const float length[4], float u) {
  // Top's slots are mixed as 3 then 2 because slot 3 belongs to u = 0. At u = 0.25 the curve joins
  // bottom(0.25) to top(0.75), with three quarters of slots 0 and 3 and one quarter of slots 1 and
  // 2.
  return cross_curve(bottom, u, top, 1 - u, lerp(angle[0], angle[1], u), lerp(length[0], length[1], u),
                     lerp(angle[3], angle[2], u), lerp(length[3], length[2], u));
}

int count(const isoline& l, float tolerance) {
  const vector2d p0 = at(l.curve, 0), p1 = at(l.curve, 1), p2 = at(l.curve, 2), p3 = at(l.curve, 3);
  return bez_count2d(&p0, &p1, &p2, &p3, tolerance);
}

vector2d patch_point(float u, float v) {
  const isoline l = v_curve(patch.bottom, patch.top, patch.angle, patch.length, u);
  return bernstein(l.curve, v);
}

float mirror(float s) {
  // Reflects a parameter just outside the unit range back inside: 1.25 becomes 0.75, and -0.25
  // becomes 0.25.
  if (s > 1) return 1 - (s - std::floor(s));
  if (s < 0) return std::ceil(s) - s;
  return s;
}

float clamp01(float s) { return s < 0 ? 0 : (s > 1 ? 1 : s); }

bool finite_patch() {
  for (const float* edge : {patch.bottom, patch.top, patch.right, patch.left})
    for (int k = 0; k < 8; ++k)
      if (!std::isfinite(edge[k])) return false;
  return true;
}

// Grows the grid to nx x ny; false (grid untouched) when it cannot.
bool size_grid(int nx, int ny) {
  // The lower bound of 2 also protects the caller, which divides by nx - 1 and ny - 1. A
  // flattening count of 1025 asks for 2050 points and is refused here.
  if (nx < 2 || ny < 2 || nx > warp_mesh_max_side || ny > warp_mesh_max_side) {
    std::fprintf(stderr, "ERROR: warp mesh grid of %d x %d points refused (at most %d a side)\n", nx, ny,
                 warp_mesh_max_side);
    return false;
  }
  const int64_t wanted = int64_t(nx) * ny;
  // Capacity is compared as a product, since the stride is nx and not the allocated width: a block
  // made for 100 x 10 also serves 10 x 100.
  if (int64_t(grid.allocated_columns) * grid.allocated_rows < wanted) {
    // A failed realloc leaves the old block valid, so the result goes into p first and the grid
    // fields change only after the null test.
    void* p = grid.points ? std::realloc(grid.points, size_t(wanted) * sizeof(vector2d))
                          : std::calloc(size_t(wanted), sizeof(vector2d));
    if (!p) {
      std::fprintf(stderr, "ERROR: no memory for a warp mesh grid of %d x %d points\n", nx, ny);
      return false;
    }
    grid.points = static_cast<vector2d*>(p);
    grid.allocated_columns = nx;
    grid.allocated_rows = ny;
  }
  grid.nx = nx;
  grid.ny = ny;
  return true;
}

void begin_drawing(camera* c) {
  if (virtual_device* d = c->view.device) {
    d->set_viewport(&c->view);
    const float centre[3] = {c->base.position.x, c->base.position.y, c->base.position.z};
    const float size[2] = {c->window[kWindowWidth], c->window[kWindowHeight]};
    d->set_projection(centre, size, c->type);
    uint32_t packed = 0;
    gl_get_color_map_entry(nullptr, 164, &packed);
    int16_t r, g, b;
    gl_unpack_color(packed, &r, &g, &b);
    d->set_rgb_value(uint16_t(r), uint16_t(g), uint16_t(b));
  }
}

void draw_grid() {
  const int nx = grid.nx;
  auto p = [nx](int i, int j) { return &grid.points[j * nx + i].x; };
  // Each cell is drawn as its own closed outline, so an edge shared by two cells is drawn twice.
  for (int i = 0; i + 1 < grid.nx; ++i)
    for (int j = 0; j + 1 < grid.ny; ++j) {
      gl_move_2d(p(i, j));
      gl_draw_2d(p(i + 1, j));
      gl_draw_2d(p(i + 1, j + 1));
      gl_draw_2d(p(i, j + 1));
      gl_draw_2d(p(i, j));
    }
}

// The rebuild through a temporary grid object pointing at the keyframer's mesh.
int rebuild_current(camera* drawing, camera* window_camera) {
  // Both objects live on the stack, which is enough because the rebuild reads user_data during the
  // call and does not keep it. The -1 values mark the grid agent.
  mesh_agent_data data = {-1, -1, keyframer_get_warp_mesh_state(), {0, 0, 0}};
  generic_object3d temporary;
  std::memset(&temporary, 0, sizeof temporary);
  temporary.user_data = &data;
  return mesh_hilite(&temporary.base.header, drawing, window_camera, nullptr);
}

}  // namespace

void init_warp_mesh_state(warp_mesh_state* mesh) {
  const float a = 0.33333f, b = 0.66667f;
  // The last point of each edge repeats the first of the next, which closes the outline. Moving a
  // corner means changing both copies, or the edges come apart.
  const vector2d points[16] = {{0, 0}, {a, 0}, {b, 0}, {1, 0}, {1, 0}, {1, a}, {1, b}, {1, 1},
                               {1, 1}, {b, 1}, {a, 1}, {0, 1}, {0, 1}, {0, b}, {0, a}, {0, 0}};
  std::memcpy(mesh->points, points, sizeof points);
  for (float& h : mesh->handles) h = 1.0f;
}

const warp_mesh& current_warp_mesh() { return grid; }

void warp_mesh_handle_polar(const float curve[8], const vector2d* q, const vector2d* r, float* angle,
                            float* length, float t) {
  float tangent[2], normal[2];
  get_tangent_bez2d(curve, t, tangent);
  get_normal_bez2d(curve, t, normal);
  float dx = q->x - r->x, dy = q->y - r->y;
  // Squares in double, so large float differences do not overflow before the root is taken.
  const float d = float(std::sqrt(double(dx) * dx + double(dy) * dy));
  *length = d;
  // Coinciding points skip the division: the length is 0 and atan2(0, 0) gives an angle of 0
  // instead of NaN.
  if (d > 0) dx /= d, dy /= d;
  *angle = float(std::atan2(dx * normal[0] + dy * normal[1], dx * tangent[0] + dy * tangent[1]));
}

void warp_mesh_resolution(const float bottom[8], const float top[8], const float right[8], const float left[8],
                          int* nx, int* ny, float tolerance) {
  float angle[4], length[4];
  derive_v_handles(bottom, top, right, left, angle, length);
  // Takes the largest count over nine curves, at u = 0, 0.125 and so on to 1, so the most bent
  // sampled curve sets the number of rows.
  int across_v = 0;
  for (int k = 0; k <= 8; ++k) {
    const int n = count(v_curve(bottom, top, angle, length, k * 0.125f), tolerance);
    if (n > across_v) across_v = n;
  }
  // The same with the roles turned by a quarter: right(s) to left(1 - s).
  float right_angle[2], right_length[2], left_angle[2], left_length[2];
  vector2d q, r;
  q = at(bottom, 2), r = at(bottom, 3);
  warp_mesh_handle_polar(right, &q, &r, &right_angle[0], &right_length[0], 0);
  q = at(top, 1), r = at(top, 0);
  warp_mesh_handle_polar(right, &q, &r, &right_angle[1], &right_length[1], 1);
  q = at(top, 2), r = at(top, 3);
  warp_mesh_handle_polar(left, &q, &r, &left_angle[0], &left_length[0], 0);
  q = at(bottom, 1), r = at(bottom, 0);
  warp_mesh_handle_polar(left, &q, &r, &left_angle[1], &left_length[1], 1);
  int across_u = 0;
  for (int k = 0; k <= 8; ++k) {
    const float s = k * 0.125f;
    // Left's slots are indexed by its own parameter, which runs against s, so slot 1 is the one
    // that belongs to s = 0.
    const isoline l = cross_curve(right, s, left, 1 - s, lerp(right_angle[0], right_angle[1], s),
                                  lerp(right_length[0], right_length[1], s), lerp(left_angle[1], left_angle[0], s),
                                  lerp(left_length[1], left_length[0], s));
    const int n = count(l, tolerance);
    if (n > across_u) across_u = n;
  }
  // Counts are at most a few million, so doubling stays within int.
  *nx = 2 * across_u;
  *ny = 2 * across_v;
}

int warp_mesh_rebuild(object* self, camera* drawing, camera* window_camera) {
  // The returns of 0 leave both the patch and the grid as they were.
  if (!self || !window_camera) return 0;
  const auto* data = static_cast<const mesh_agent_data*>(reinterpret_cast<generic_object3d*>(self)->user_data);
  if (!data || !data->mesh) return 0;
  if (drawing) begin_drawing(drawing);
  float window[6];
  vector position;
  send_message(&window_camera->base.header, kMsgCameraGetWindow, nullptr, window);
  send_message(&window_camera->base.header, kMsgGetPosition, nullptr, &position);
  const double w = window[kWindowWidth], h = window[kWindowHeight];
  // The camera position is the centre of the window, so half the size is taken off to reach its
  // lower corner. With x = 5 and w = 10 the offset is 0, and a normalised 0.5 lands on 5.
  const float ox = float(position.x - w / 2), oy = float(position.y - h / 2);
  // Follows the order of the mesh points (bottom, right, top, left), which differs from the field
  // order of warp_patch.
  float* edges[4] = {patch.bottom, patch.right, patch.top, patch.left};
  for (int e = 0; e < 4; ++e)
    for (int k = 0; k < 4; ++k) {
      const vector2d& p = data->mesh->points[4 * e + k];
      edges[e][2 * k] = p.x * float(w) + ox;
      edges[e][2 * k + 1] = p.y * float(h) + oy;
    }
  derive_v_handles(patch.bottom, patch.top, patch.right, patch.left, patch.angle, patch.length);
  // Wild keys from a title must not cost a grid they cannot fill.
  if (!finite_patch()) {
    std::fprintf(stderr, "ERROR: warp mesh with a point that is not finite: grid kept\n");
    return -1;
  }
  const int16_t* box = window_camera->view.box;
  // World units per pixel, taking the finer axis. A width of 10 with box[2] = 500 gives 10 /
  // 500.5, about 0.02. The added 0.5 keeps a zero extent from dividing by zero.
  const float tolerance = float(std::fmin(w / (box[2] + 0.5), h / (box[3] + 0.5)));
  int nx = 0, ny = 0;
  warp_mesh_resolution(patch.bottom, patch.top, patch.right, patch.left, &nx, &ny, tolerance);
  if (!size_grid(nx, ny)) return -1;
  // Safe to divide only after size_grid has accepted at least 2 points a side. The steps put the
  // first and last samples on the patch's edges.
  const float su = float(1.0 / (nx - 1)), sv = float(1.0 / (ny - 1));
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) grid.points[j * nx + i] = patch_point(i * su, j * sv);
  if (drawing) draw_grid();
  return 1;
}

int mesh_hilite(object* self, void* sender, void* argument, void* extra) {
  (void)extra;
  return warp_mesh_rebuild(self, static_cast<camera*>(sender), static_cast<camera*>(argument));
}

int compute_warp_mesh(camera* window_camera) {
  if (!inq_warp_mesh_on()) return 0;
  return rebuild_current(nullptr, window_camera);
}

int draw_warp_mesh(camera* window_camera) {
  if (!inq_warp_mesh_on() || !inq_moves_mode()) return 0;
  return rebuild_current(window_camera, window_camera);
}

void get_warp_mesh(vector2d** points, int* nx, int* ny) {
  // Hands out the live array, not a copy. A later rebuild may move it through realloc, so callers
  // should fetch the pointer again after each one.
  if (points) *points = grid.points;
  if (nx) *nx = grid.nx;
  if (ny) *ny = grid.ny;
}

int check_warp_mesh() {
  for (int i = 0; i + 1 < grid.nx; ++i)
    for (int j = 0; j + 1 < grid.ny; ++j) {
      const vector2d* c[5] = {&grid.points[j * grid.nx + i], &grid.points[j * grid.nx + i + 1],
                              &grid.points[(j + 1) * grid.nx + i + 1], &grid.points[(j + 1) * grid.nx + i],
                              &grid.points[j * grid.nx + i]};
      // Sums the trapezoids under the four edges to get the signed area, positive for a
      // counter-clockwise cell. The unit square gives +1, from its top edge alone; walked the
      // other way it gives -1.
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += -(c[k + 1]->x - c[k]->x) * float((double(c[k]->y) + c[k + 1]->y) / 2);
      if (sum < 0) return 1;
    }
  return 0;
}

void warp_mesh_get_point2d(float u, float v, vector* point) {
  vector2d p;
  if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
    p = patch_point(u, v);
  } else {
    // Evaluates the reflected point m inside the patch and the clamped point e on its edge, then
    // steps the same distance beyond e. For u = 1.25, v = 0.5, the result is twice patch(1, 0.5)
    // minus patch(0.75, 0.5).
    const vector2d m = patch_point(mirror(u), mirror(v));
    const vector2d e = patch_point(clamp01(u), clamp01(v));
    p = {e.x + (e.x - m.x), e.y + (e.y - m.y)};
  }
  point->x = p.x;
  point->y = p.y;
}

}  // namespace orvane
