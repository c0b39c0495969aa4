/*
 * Checks the plane and space geometry helpers on figures small enough to work out by hand. Yes and
 * no answers come as 255 or 1 against 0, depending on the function, and the exact value is tested.
 * Where a result goes into an output argument, it is first filled with a marker such as 7 or 9: a
 * failed call must leave the marker, while a successful one overwrites it. Some functions also
 * normalise an input vector in place, so those inputs are not const.
 */
#include "core/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(PlaneGeometry, EqualityAndExtent) {
  // Equality has no tolerance here: a difference of 0.0001 in z is enough to make c unequal.
  const vector a = {1, 2, 3}, b = {1, 2, 3}, c = {1, 2, 3.0001f};
  EXPECT_EQ(points_equal(&a, &b), 255);
  EXPECT_EQ(points_equal(&a, &c), 0);
  const vector2d p = {1, 2}, q = {1, 2}, r = {1, -2};
  EXPECT_EQ(point2ds_equal(&p, &q), 255);
  EXPECT_EQ(point2ds_equal(&p, &r), 0);

  // Three lower bounds, then three upper ones. Points on a face or a corner count as inside; z =
  // 3.001 is past the upper bound of 3.
  const extent e = {0, 0, 0, 1, 2, 3};
  const vector on_face = {1, 1, 1.5f}, corner = {0, 2, 3}, outside = {0.5f, 1, 3.001f};
  EXPECT_EQ(inside_extent(&on_face, &e), 255);
  EXPECT_EQ(inside_extent(&corner, &e), 255);
  EXPECT_EQ(inside_extent(&outside, &e), 0);
}

TEST(PlaneGeometry, DistanceToLine) {
  const vector a = {0, 0, 0}, b = {2, 0, 0};
  // The line is the x axis, so the distance is the length of (3, 4), which is 5. That x = 5 lies
  // past b doesn't matter.
  const vector p = {5, 3, 4};
  EXPECT_FLOAT_EQ(dist_point_line(&p, &a, &b), 5.0f);  // infinite line
  // The line is y = x, and (0, 2) lies 2 / sqrt(2) = sqrt(2) from it.
  const vector2d a2 = {1, 1}, b2 = {2, 2}, p2 = {0, 2};
  EXPECT_FLOAT_EQ(dist_point_line2d(&p2, &a2, &b2), std::sqrt(2.0f));

  // The two offsets bracket the tolerance: 0.00014 still counts as on the line and 0.00016 does
  // not.
  const vector near = {1, 1.4e-4f, 0}, far = {1, 1.6e-4f, 0};
  EXPECT_EQ(on_line(&near, &a, &b), 1);
  EXPECT_EQ(on_line(&far, &a, &b), 0);
  // on_edge adds the segment's box.
  const vector beyond = {2.001f, 0, 0}, just = {2.0001f, 0, 0}, off_z = {1, 0, 0.001f};
  EXPECT_EQ(on_line(&beyond, &a, &b), 1);
  // Past the end by 0.001, which is outside the segment's box. The box has some slack, as the next
  // point, 0.0001 past the end, is accepted.
  EXPECT_EQ(on_edge(&beyond, &a, &b), 0);
  EXPECT_EQ(on_edge(&just, &a, &b), 1);
  EXPECT_EQ(on_edge(&near, &a, &b), 1);
  EXPECT_EQ(on_edge(&off_z, &a, &b), 0);  // the distance uses z too
}

TEST(PlaneGeometry, SideTestsHaveAMargin) {
  const vector a = {0, 0, 0}, b = {1, 0, 0};
  struct Case {
    vector p;
    int left, right;
  };
  // The line runs along x, so the sign of y decides the side. An offset of 2e-8 falls in the
  // margin and is on neither side, while 1e-6 is on one. The last two points show that the line is
  // endless and that z is ignored.
  const Case cases[] = {
      {{0.5f, 0, 0}, 0, 0},      {{0.5f, 2e-8f, 0}, 0, 0}, {{0.5f, -2e-8f, 0}, 0, 0},
      {{0.5f, 1e-6f, 0}, 1, 0},  {{0.5f, -1e-6f, 0}, 0, 1}, {{-3, 1, 0}, 1, 0},
      {{7, -0.5f, 9}, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(left_side(&c.p, &a, &b), c.left) << c.p.y;
    EXPECT_EQ(right_side(&c.p, &a, &b), c.right) << c.p.y;
  }
  const vector x = {1, 0, 0}, y = {0, 1, 0};
  // The answer is 1 when the turn from the first vector to the second is counterclockwise, as from
  // x to y. Equal vectors have no turn and give 0.
  EXPECT_EQ(right_side_vector(&x, &y), 1);
  EXPECT_EQ(right_side_vector(&y, &x), 0);
  EXPECT_EQ(right_side_vector(&x, &x), 0);
}

TEST(PlaneGeometry, InsideTriangleEitherOrientation) {
  const vector a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 4, 0};
  // The slanted edge is x + y = 4, so (3, 3) is outside and (1.9, 2), with a sum of 3.9, just
  // inside. Points on an edge or a corner count as outside, unlike in the loop test below.
  const vector points[] = {{1, 1, 0}, {3, 3, 0}, {2, 0, 0}, {0, 0, 0}, {-1, 1, 0}, {1.9f, 2, 0}};
  const int inside[] = {1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(inside_triangle(&points[i], &a, &b, &c), inside[i]) << i;
    // Swapping b and c reverses the winding, which must not change the answer.
    EXPECT_EQ(inside_triangle(&points[i], &a, &c, &b), inside[i]) << i;
  }
  const vector d = {8, 0, 0}, p = {2, 0, 0};
  EXPECT_EQ(inside_triangle(&p, &a, &b, &d), 0);  // degenerate contains nothing
}

// A concave "U": outer square 0..4 with a notch from the top, x 1..3, y 2..4.
const std::vector<vector> kNotched = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0},
                                      {3, 2, 0}, {1, 2, 0}, {1, 4, 0}, {0, 4, 0}};

TEST(PlaneGeometry, PointInsideLoop) {
  struct Case {
    const char* name;
    vector p;
    int expect;
  };
  // 255 means on the outline, 1 strictly inside and 0 outside. The first point is 0.0001 off its
  // edge and still counts as on it.
  const Case cases[] = {
      {"on an outer edge", {2, 1e-4f, 0}, 255},
      {"on a notch edge", {2, 2, 0}, 255},
      {"at a corner", {4, 4, 0}, 255},
      {"inside the base", {2, 1, 0}, 1},
      {"inside a prong", {3.5f, 3.5f, 0}, 1},
      {"in the notch", {2, 3, 0}, 0},
      {"outside", {5, 1, 0}, 0},
      {"below", {2, -1, 0}, 0},
      // The fan diagonal from point 0 to point 2 runs through (2, 2) to the
      // corner; (1.5, 1.5) lies on it inside the outline.
      {"on a fan diagonal", {1.5f, 1.5f, 0}, 1},
      // Diagonal 0-4, from (0, 0) to (3, 2).
      {"on another fan diagonal", {1.5f, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point_inside_loop(&c.p, kNotched.data(), static_cast<int>(kNotched.size())), c.expect)
        << c.name;
    // A last point repeating the first changes nothing.
    std::vector<vector> closed = kNotched;
    closed.push_back(closed.front());
    EXPECT_EQ(point_inside_loop(&c.p, closed.data(), static_cast<int>(closed.size())), c.expect)
        << c.name << " (closed)";
  }

  const vector p = {0.5f, 0.5f, 0};
  EXPECT_EQ(point_inside_loop(&p, kNotched.data(), 2), 0);
  EXPECT_EQ(point_inside_loop(&p, kNotched.data(), 0), 0);
  // Two points enclose nothing, so the interior answer is 0, but the edge between them is still
  // tested and gives 255.
  const vector on_first_edge = {2, 0, 0};
  EXPECT_EQ(point_inside_loop(&on_first_edge, kNotched.data(), 2), 255);
}

TEST(PlaneGeometry, IntersectEdges) {
  struct Case {
    vector2d a1, a2, b1, b2;
    float x, y;
  };
  // The edges are treated as endless lines. In the last case b has slope 2 and reaches y = 2 at x
  // = 1.5, beyond a's end at x = 1. Vertical edges have no slope and need their own cases.
  const Case cases[] = {
      {{1, -5}, {1, 5}, {0, 0}, {2, 2}, 1, 1},     // a vertical
      {{0, 1}, {2, 3}, {3, 0}, {3, 9}, 3, 4},      // b vertical
      {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 2, 2},      // general
      {{-1, 2}, {1, 2}, {0, -1}, {2, 3}, 1.5f, 2}, // horizontal
  };
  for (const Case& c : cases) {
    // The marker in z shows that z is written too, as 0.
    vector out = {9, 9, 9};
    intersect_edges(&c.a1, &c.a2, &c.b1, &c.b2, &out);
    EXPECT_NEAR(out.x, c.x, 1e-6);
    EXPECT_NEAR(out.y, c.y, 1e-6);
    EXPECT_EQ(out.z, 0.0f);
  }
  // Space points: only x and y are read.
  const vector a1 = {0, 0, 5}, a2 = {4, 4, -2}, b1 = {0, 4, 1}, b2 = {4, 0, 3};
  vector out;
  intersect_edges(&a1, &a2, &b1, &b2, &out);
  EXPECT_NEAR(out.x, 2, 1e-6);
  EXPECT_NEAR(out.y, 2, 1e-6);
  EXPECT_EQ(out.z, 0.0f);
}

TEST(PlaneGeometry, CircleCentres) {
  // The centre (1, 0) is at distance 1 from all three points.
  const vector2d p1 = {0, 0}, p2 = {1, 1}, p3 = {2, 0};
  vector out = {7, 7, 7};
  EXPECT_EQ(center_arc(&p1, &p2, &p3, &out), 255);
  EXPECT_NEAR(out.x, 1, 1e-6);
  EXPECT_NEAR(out.y, 0, 1e-6);

  const vector2d q3 = {2, 2};
  out = {7, 7, 7};
  EXPECT_EQ(center_arc(&p1, &p2, &q3, &out), 0);  // collinear
  EXPECT_EQ(out.x, 7.0f);
  // Two equal points leave the circle undetermined, and the output keeps its earlier value.
  EXPECT_EQ(center_arc(&p1, &p1, &p3, &out), 0);  // coincident
  EXPECT_EQ(out.x, 7.0f);
  const vector s1 = {0, 0, 3}, s2 = {1, 1, 3}, s3 = {2, 0, 3};
  EXPECT_EQ(center_arc(&s1, &s2, &s3, &out), 255);
  EXPECT_NEAR(out.x, 1, 1e-6);
  EXPECT_NEAR(out.y, 0, 1e-6);

  // The tangent at the origin runs along x, so the centre is (0, y). Being equally far from (2, 2)
  // means y² = 4 + (y - 2)², which gives y = 2.
  const vector tangent = {1, 0, 0};
  const vector2d t1 = {0, 0}, t2 = {2, 2};
  out = {7, 7, 7};
  EXPECT_EQ(center_arc_tangent(&tangent, &t1, &t2, &out), 255);
  EXPECT_NEAR(out.x, 0, 1e-5);
  EXPECT_NEAR(out.y, 2, 1e-5);
  // The chord along the tangent: no circle.
  const vector2d t3 = {3, 0};
  out = {7, 7, 7};
  EXPECT_EQ(center_arc_tangent(&tangent, &t1, &t3, &out), 0);
  EXPECT_EQ(out.x, 7.0f);
  const vector zero = {0, 0, 0};
  EXPECT_EQ(center_arc_tangent(&zero, &t1, &t2, &out), 0);
}

TEST(PlaneGeometry, PlanesAndTheirIntersection) {
  plane_equation x1, y2, z3;
  // Lengths 2, 5 and 0.5 show that the normals are scaled to 1 before d is taken. For nx, d is
  // then 1 * 1 = 1, not 2.
  vector nx = {2, 0, 0}, ny = {0, 5, 0}, nz = {0, 0, 0.5f};
  const vector p = {1, 2, 3};
  plane_equation_vector_point(&nx, &p, &x1);
  plane_equation_vector_point(&ny, &p, &y2);
  plane_equation_vector_point(&nz, &p, &z3);
  EXPECT_EQ(nx.x, 1.0f);  // normalised in place
  EXPECT_EQ(x1.d, 1.0f);
  EXPECT_EQ(y2.d, 2.0f);
  EXPECT_EQ(z3.d, 3.0f);
  vector out = {9, 9, 9};
  EXPECT_EQ(intersect_planes_point(&x1, &y2, &z3, &out), 255);
  EXPECT_FLOAT_EQ(out.x, 1);
  EXPECT_FLOAT_EQ(out.y, 2);
  EXPECT_FLOAT_EQ(out.z, 3);

  // The planes x = 1 and x = 5 are parallel, so there is no common point.
  const plane_equation x5 = {1, 0, 0, 5};
  out = {9, 9, 9};
  EXPECT_EQ(intersect_planes_point(&x1, &x5, &z3, &out), 0);
  EXPECT_EQ(out.x, 9.0f);

  // The plane through three points, normal (a - b) x (c - b).
  const vector a = {0, 0, 2}, b = {1, 0, 2}, c = {0, 1, 2};
  plane_equation t;
  // Here a - b is (-1, 0, 0) and c - b is (-1, 1, 0); their cross product is (0, 0, -1), and its
  // dot product with a gives d = -2.
  plane_equation_triangle(&a, &b, &c, &t);
  EXPECT_FLOAT_EQ(t.a, 0);
  EXPECT_FLOAT_EQ(t.b, 0);
  EXPECT_FLOAT_EQ(t.c, -1);
  EXPECT_FLOAT_EQ(t.d, -2);

  const float m[9] = {2, 0, 1, 1, 3, 2, 1, 1, 1};
  EXPECT_FLOAT_EQ(det(m), 2 * (3 - 2) - 0 + 1 * (1 - 3));
  // Expanding along the first row: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
  const float m2[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  EXPECT_FLOAT_EQ(det(m2), -3.0f);
}

TEST(PlaneGeometry, CircleInSpace) {
  // In the plane z = 1: tangent x at the origin, through (2, 2): centre (0, 2).
  vector tangent = {3, 0, 0};
  const vector p1 = {0, 0, 1}, p2 = {2, 2, 1};
  vector out = {9, 9, 9};
  EXPECT_EQ(center_arc_tangent_3d(&tangent, &p1, &p2, &out), 255);
  EXPECT_EQ(tangent.x, 1.0f);  // normalised in place
  EXPECT_NEAR(out.x, 0, 1e-5);
  EXPECT_NEAR(out.y, 2, 1e-5);
  EXPECT_NEAR(out.z, 1, 1e-5);

  // Tilted: the centre is equally far from both points and perpendicular to
  // the tangent at p1.
  vector t2 = {0, 1, 1};
  const vector q1 = {1, 0, 0}, q2 = {0, 3, 1};
  EXPECT_EQ(center_arc_tangent_3d(&t2, &q1, &q2, &out), 255);
  vector r1, r2;
  vector_subtract(&out, &q1, &r1);
  vector_subtract(&out, &q2, &r2);
  EXPECT_NEAR(vector_length(&r1), vector_length(&r2), 1e-4);
  // t2 has been normalised by now, which changes its length but not whether this product is zero.
  EXPECT_NEAR(vector_dot(&r1, &t2), 0, 1e-4);

  vector t3 = {1, 0, 0};
  out = {9, 9, 9};
  EXPECT_EQ(center_arc_tangent_3d(&t3, &p1, &p1, &out), 0);  // no chord
  EXPECT_EQ(out.x, 9.0f);
}

TEST(PlaneGeometry, Boxes) {
  // Left, bottom, width, height: columns 10 to 14 and rows 20 to 22. The first column or row past
  // the size, 15 or 23, is outside.
  const int16_t box[4] = {10, 20, 5, 3};
  const int16_t corner[2] = {10, 20}, right[2] = {15, 20}, last[2] = {14, 22}, top[2] = {12, 23};
  EXPECT_EQ(in_box(box, corner), 1);
  EXPECT_EQ(in_box(box, right), 0);
  EXPECT_EQ(in_box(box, last), 1);
  EXPECT_EQ(in_box(box, top), 0);

  const int16_t touching[4] = {14, 0, 4, 21};  // shares column 14 and row 20
  // Starts at column 15, right beside the box. Sharing a border without sharing a cell is not an
  // overlap.
  const int16_t apart[4] = {15, 20, 4, 4};
  const int16_t above[4] = {10, 23, 5, 3};
  EXPECT_EQ(overlap_box(box, touching), 255);
  EXPECT_EQ(overlap_box(touching, box), 255);
  EXPECT_EQ(overlap_box(box, apart), 0);
  EXPECT_EQ(overlap_box(box, above), 0);

  testing::internal::CaptureStdout();
  // A null box gives 0 and one printed line, whichever side it is on.
  EXPECT_EQ(overlap_box(box, nullptr), 0);
  EXPECT_EQ(overlap_box(nullptr, box), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "overlap box: null box\noverlap box: null box\n");

  // Negative sizes are printed as they stand.
  const int16_t negative[4] = {-3, 4, 100, -2};
  testing::internal::CaptureStdout();
  show_box(negative);
  error_message();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "box: -3 4 100 -2\ndummy error_message\n");
}

}  // namespace
}  // namespace orvane
