// Plane and space geometry tests. Tolerances are compared in double.
#include "core/plane_geometry.h"
#include "core/truth.h"

#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

constexpr double kDistance = 1.5e-4;
// The square of kDistance. A side product is edge length times distance from the line, so this
// margin is a distance of 2.25e-8 for an edge of length 1.
constexpr double kCross = 2.25e-8;
constexpr double kDeterminant = 1e-10;
constexpr float kQuarterTurn = 1.5707963705062866f;

vector2d flat(const vector* v) { return {v->x, v->y}; }

// k > 0 when p is counterclockwise of the direction a to b.
float side_product(const vector* p, const vector* a, const vector* b) {
  return (b->x - a->x) * (p->y - a->y) - (b->y - a->y) * (p->x - a->x);
}

vector midpoint(const vector2d* a, const vector2d* b) {
  return {static_cast<float>((a->x + b->x) / 2.0), static_cast<float>((a->y + b->y) / 2.0), 0.0f};
}

}  // namespace

int points_equal(const vector* a, const vector* b) {
  return (a->x == b->x && a->y == b->y && a->z == b->z) ? 255 : 0;
}

int point2ds_equal(const vector2d* a, const vector2d* b) {
  return (a->x == b->x && a->y == b->y) ? 255 : 0;
}

int inside_extent(const vector* p, const extent* e) {
  const bool inside = e->min_x <= p->x && p->x <= e->max_x && e->min_y <= p->y &&
                      p->y <= e->max_y && e->min_z <= p->z && p->z <= e->max_z;
  return inside ? 255 : 0;
}

// Projects p - a onto b - a and measures the remainder. With a = (0,0,0), b = (2,0,0) and p =
// (1,3,0), t is 2 / 4 = 0.5, the projection is (1,0,0) and the distance is 3.
float dist_point_line(const vector* p, const vector* a, const vector* b) {
  vector d, w, along, off;
  vector_subtract(b, a, &d);
  vector_subtract(p, a, &w);
  const float len = vector_length(&d);
  const float t = vector_dot(&d, &w) / (len * len);
  vector_scale(&d, &along, t);
  vector_subtract(&w, &along, &off);
  return vector_length(&off);
}

float dist_point_line2d(const vector2d* p, const vector2d* a, const vector2d* b) {
  vector2d d, w, along, off;
  vector_subtract2d(b, a, &d);
  vector_subtract2d(p, a, &w);
  const float len = vector_length2d(&d);
  const float t = vector_dot2d(&d, &w) / (len * len);
  vector_scale2d(&d, &along, t);
  vector_subtract2d(&w, &along, &off);
  return vector_length2d(&off);
}

int on_line(const vector* p, const vector* a, const vector* b) {
  return dist_point_line(p, a, b) < kDistance ? 1 : 0;
}

int on_edge(const vector* p, const vector* a, const vector* b) {
  // p is rejected only when it lies past both ends on the same side by more than the tolerance, so
  // the order of a and b does not matter. These checks use x and y; on_line then measures in
  // space.
  if (p->y - a->y > kDistance && p->y - b->y > kDistance) return 0;
  if (a->y - p->y > kDistance && b->y - p->y > kDistance) return 0;
  if (p->x - a->x > kDistance && p->x - b->x > kDistance) return 0;
  if (a->x - p->x > kDistance && b->x - p->x > kDistance) return 0;
  return on_line(p, a, b);
}

int left_side(const vector* p, const vector* a, const vector* b) {
  return side_product(p, a, b) > kCross ? 1 : 0;
}

int right_side(const vector* p, const vector* a, const vector* b) {
  return side_product(p, a, b) < -kCross ? 1 : 0;
}

int right_side_vector(const vector* u, const vector* v) {
  return (u->x * v->y - v->x * u->y) > 0.0f ? 1 : 0;
}

int inside_triangle(const vector* p, const vector* a, const vector* b, const vector* c) {
  int count;
  // The turn from a over b to c decides which way round the edges are walked, so that the inside
  // is to the left of each. A point on an edge fails the margin and is not inside.
  if (left_side(c, a, b)) {
    count = left_side(p, a, b) + left_side(p, b, c) + left_side(p, c, a);
  } else {
    count = left_side(p, b, a) + left_side(p, c, b) + left_side(p, a, c);
  }
  return count == 3 ? 1 : 0;
}

int point_inside_loop(const vector* p, const vector* points, int n) {
  if (points == nullptr || n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    // The outline is settled first, so an edge hit in the fan below means a diagonal from point 0.
    if (on_edge(p, &points[i], &points[(i + 1) % n])) return kTrue;
  }
  // Fan parity from point 0; a point on a diagonal shared by two fan
  // triangles is counted once.
  const vector* f = &points[0];
  int count = 0;
  for (int i = 1; i <= n - 2; ++i) {
    const vector* b = &points[i];
    const vector* c = &points[i + 1];
    if (points_equal(c, f)) continue;
    // A diagonal is the c-f edge of one triangle and the f-b edge of the next. For the square
    // (0,0), (2,0), (2,2), (0,2) and p = (1,1), the first triangle has p on c-f with c to the left
    // and adds nothing; the second has p on f-b with c to the left and adds one. Neighbours that
    // turn opposite ways add 0 or 2, which cancels in the parity.
    if (on_edge(p, f, b)) {
      if (left_side(c, f, b)) ++count;
    } else if (on_edge(p, c, f)) {
      if (!left_side(c, f, b)) ++count;
    } else if (inside_triangle(p, f, b, c)) {
      ++count;
    }
  }
  return count % 2;
}

void intersect_edges(const vector2d* a1, const vector2d* a2, const vector2d* b1,
                     const vector2d* b2, vector* out) {
  out->z = 0.0f;
  // A vertical line has no slope, so its x is taken directly. With a at x = 2 and b through (0,1)
  // and (4,3), m is 0.5 and y is 2 * 0.5 + 1 - 0 = 2.
  if (a1->x == a2->x) {
    const float m = (b2->y - b1->y) / (b2->x - b1->x);
    out->x = a1->x;
    out->y = a1->x * m + b1->y - b1->x * m;
  } else if (b2->x == b1->x) {
    const float m = (a2->y - a1->y) / (a2->x - a1->x);
    out->x = b2->x;
    out->y = b2->x * m + a1->y - a1->x * m;
  } else {
    const float m1 = (a2->y - a1->y) / (a2->x - a1->x);
    const float c1 = a1->y - a1->x * m1;
    const float m2 = (b2->y - b1->y) / (b2->x - b1->x);
    const float c2 = b1->y - b1->x * m2;
    out->x = (c2 - c1) / (m1 - m2);
    out->y = out->x * m1 + c1;
  }
}

void intersect_edges(const vector* a1, const vector* a2, const vector* b1, const vector* b2,
                     vector* out) {
  // The inputs are copied before the result is written, so out may be one of the input points.
  const vector2d a = flat(a1), b = flat(a2), c = flat(b1), d = flat(b2);
  intersect_edges(&a, &b, &c, &d, out);
}

int center_arc(const vector2d* p1, const vector2d* p2, const vector2d* p3, vector* out) {
  const vector m1 = midpoint(p1, p2);
  const vector m2 = midpoint(p2, p3);
  // Each chord turned by a right angle gives the direction of its bisector, and the bisectors meet
  // in the centre. Points (1,0), (0,1), (-1,0) give directions (1,1) and (-1,1), whose lines cross
  // at (0,0).
  vector u1 = {p2->y - p1->y, p1->x - p2->x, 0.0f};
  vector u2 = {p3->y - p2->y, p2->x - p3->x, 0.0f};
  if (vector_length(&u1) < kDistance || vector_length(&u2) < kDistance) return 0;
  vector_normalize(&u1);
  vector_normalize(&u2);
  // A dot product near 1 or -1 means parallel bisectors, for which intersect_edges would divide by
  // a vanishing slope difference. The margin amounts to an angle of about 0.017 radians.
  if (std::fabs(std::fabs(static_cast<double>(vector_dot(&u1, &u2))) - 1.0) < kDistance) return 0;
  vector e1, e2;
  vector_add(&m1, &u1, &e1);
  vector_add(&m2, &u2, &e2);
  intersect_edges(&m1, &e1, &m2, &e2, out);
  return kTrue;
}

int center_arc(const vector* p1, const vector* p2, const vector* p3, vector* out) {
  const vector2d a = flat(p1), b = flat(p2), c = flat(p3);
  return center_arc(&a, &b, &c, out);
}

int center_arc_tangent(const vector* tangent, const vector2d* p1, const vector2d* p2, vector* out) {
  const vector m = midpoint(p1, p2);
  // The centre lies on the bisector of p1-p2 and on the line through p1 at right angles to the
  // tangent. With tangent (1,0), p1 = (0,0) and p2 = (1,1) these meet at about (0,1).
  vector n = {p2->y - p1->y, p1->x - p2->x, 0.0f};
  vector r = {0.0f, 0.0f, 0.0f};
  vector_rotate_angle(tangent, kQuarterTurn, &r);
  if (vector_length(&n) < kDistance || vector_length(&r) < kDistance) return 0;
  vector_normalize(&n);
  vector_normalize(&r);
  if (std::fabs(std::fabs(static_cast<double>(vector_dot(&n, &r))) - 1.0) < kCross) return 0;
  const vector start = {p1->x, p1->y, 0.0f};
  vector e1, e2;
  vector_add(&m, &n, &e1);
  vector_add(&start, &r, &e2);
  intersect_edges(&m, &e1, &start, &e2, out);
  return kTrue;
}

int center_arc_tangent(const vector* tangent, const vector* p1, const vector* p2, vector* out) {
  const vector2d a = flat(p1), b = flat(p2);
  return center_arc_tangent(tangent, &a, &b, out);
}

void plane_equation_triangle(const vector* a, const vector* b, const vector* c,
                             plane_equation* out) {
  vector ab, cb, n;
  vector_subtract(a, b, &ab);
  vector_subtract(c, b, &cb);
  // Both edges meet at b, so exchanging a and c reverses the normal and the sign of d.
  vector_cross(&ab, &cb, &n);
  vector_normalize(&n);
  out->a = n.x;
  out->b = n.y;
  out->c = n.z;
  out->d = vector_dot(&n, a);
}

void plane_equation_vector_point(vector* normal, const vector* point, plane_equation* out) {
  vector_normalize(normal);
  out->a = normal->x;
  out->b = normal->y;
  out->c = normal->z;
  out->d = vector_dot(normal, point);
}

float det(const float* m) {
  double plus = 0.0;
  double minus = 0.0;
  // Adds the wrapped diagonals of both directions: i = 0 gives m[0] * m[4] * m[8] for plus and
  // m[0] * m[5] * m[7] for minus. Double keeps precision when the sums nearly cancel.
  for (int i = 0; i < 3; ++i) {
    plus += static_cast<double>(m[i]) * m[3 + (i + 1) % 3] * m[6 + (i + 2) % 3];
    minus += static_cast<double>(m[i]) * m[3 + (i + 2) % 3] * m[6 + (i + 1) % 3];
  }
  return static_cast<float>(plus - minus);
}

int intersect_planes_point(const plane_equation* p1, const plane_equation* p2,
                           const plane_equation* p3, vector* out) {
  // Cramer's rule: each coordinate is the determinant with d in place of its column, divided by
  // the determinant of the normals. The planes x = 1, y = 2, z = 3 give 1, 2 and 3 over 1.
  const plane_equation* p[3] = {p1, p2, p3};
  float abc[9], dbc[9], adc[9], abd[9];
  for (int i = 0; i < 3; ++i) {
    const float a = p[i]->a, b = p[i]->b, c = p[i]->c, d = p[i]->d;
    abc[3 * i] = a, abc[3 * i + 1] = b, abc[3 * i + 2] = c;
    dbc[3 * i] = d, dbc[3 * i + 1] = b, dbc[3 * i + 2] = c;
    adc[3 * i] = a, adc[3 * i + 1] = d, adc[3 * i + 2] = c;
    abd[3 * i] = a, abd[3 * i + 1] = b, abd[3 * i + 2] = d;
  }
  const float d = det(abc);
  // With unit normals the determinant is at most 1 in size, so this test does not depend on how
  // large the coordinates are.
  if (std::fabs(static_cast<double>(d)) < kDeterminant) return 0;
  out->x = det(dbc) / d;
  out->y = det(adc) / d;
  out->z = det(abd) / d;
  return kTrue;
}

int center_arc_tangent_3d(vector* tangent, const vector* p1, const vector* p2, vector* out) {
  plane_equation through_p1, bisector, containing;
  // The centre is where three planes meet: the one through p1 at right angles to the tangent, the
  // one halfway between p1 and p2, and the plane of the circle. This call also gives tangent unit
  // length before it is added to p1.
  plane_equation_vector_point(tangent, p1, &through_p1);
  vector chord;
  vector_subtract(p2, p1, &chord);
  const vector mid = {static_cast<float>((p1->x + p2->x) / 2.0),
                      static_cast<float>((p1->y + p2->y) / 2.0),
                      static_cast<float>((p1->z + p2->z) / 2.0)};
  plane_equation_vector_point(&chord, &mid, &bisector);
  vector ahead;
  vector_add(p1, tangent, &ahead);
  plane_equation_triangle(p1, &ahead, p2, &containing);
  return intersect_planes_point(&through_p1, &bisector, &containing, out);
}

void error_message() { std::fputs("dummy error_message\n", stdout); }

int in_box(const int16_t* box, const int16_t* point) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  const int px = point[0], py = point[1];
  return (x <= px && px < x + w && y <= py && py < y + h) ? 1 : 0;
}

int overlap_box(const int16_t* a, const int16_t* b) {
  if (a == nullptr || b == nullptr) {
    std::fputs("overlap box: null box\n", stdout);
    return 0;
  }
  // Edges in 16-bit arithmetic, as the screen boxes themselves.
  const int16_t a_right = static_cast<int16_t>(a[0] + a[2] - 1);
  const int16_t a_top = static_cast<int16_t>(a[1] + a[3] - 1);
  const int16_t b_right = static_cast<int16_t>(b[0] + b[2] - 1);
  const int16_t b_top = static_cast<int16_t>(b[1] + b[3] - 1);
  // Boxes that merely touch do not overlap: x = 0 with width 10 ends at 9, so a box starting at 10
  // is apart and one starting at 9 overlaps.
  if (b_right < a[0] || a_right < b[0] || b_top < a[1] || a_top < b[1]) return 0;
  return kTrue;
}

void show_box(const int16_t* box) {
  std::printf("box: %d %d %d %d\n", box[0], box[1], box[2], box[3]);
}

}  // namespace orvane
