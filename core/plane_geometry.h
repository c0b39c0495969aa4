#pragma once
// Geometric predicates and constructions on top of the vector library:
// equality and containment, point-to-line distance, side-of-line tests with a
// fixed margin, point in a closed outline, line intersection, circle centres,
// planes, and the screen-box tests.
//
// Truth values: 255/0 for the equality, extent and construction results; 1/0
// for the line, side and triangle predicates; point_inside_loop answers 255
// on the outline, 1 inside, 0 outside. Callers test for non-zero only.
// Tolerances: 1.5e-4 for distances and lengths, 2.25e-8 for cross products,
// 1e-10 for the determinant of three planes.

#include <cstdint>

#include "core/vector.h"

namespace orvane {

// The points x with (a, b, c) . x = d; (a, b, c) is the unit normal.
struct plane_equation {
  float a, b, c, d;
};

int points_equal(const vector* a, const vector* b);
int point2ds_equal(const vector2d* a, const vector2d* b);
// Bounds included.
int inside_extent(const vector* p, const extent* e);
// Distance to the infinite line through a and b, which must differ.
float dist_point_line(const vector* p, const vector* a, const vector* b);
float dist_point_line2d(const vector2d* p, const vector2d* a, const vector2d* b);
int on_line(const vector* p, const vector* a, const vector* b);
// On the segment a-b within the tolerance.
int on_edge(const vector* p, const vector* a, const vector* b);
// Left means counterclockwise of the direction a to b (x and y only); a point
// within the margin is on neither side.
int left_side(const vector* p, const vector* a, const vector* b);
int right_side(const vector* p, const vector* a, const vector* b);
// 1 when the z component of u x v is positive.
int right_side_vector(const vector* u, const vector* v);
// Strictly inside, either orientation.
int inside_triangle(const vector* p, const vector* a, const vector* b, const vector* c);
// A closed loop of n points (x and y); the last edge returns to point 0.
int point_inside_loop(const vector* p, const vector* points, int n);
// Intersection of the lines a1-a2 and b1-b2, out->z = 0. Parallel lines are
// not detected; callers test for them first.
void intersect_edges(const vector2d* a1, const vector2d* a2, const vector2d* b1,
                     const vector2d* b2, vector* out);
// Centre of the circle through three points: 255, or 0 for coincident or
// collinear points (out unchanged).
int center_arc(const vector2d* p1, const vector2d* p2, const vector2d* p3, vector* out);
// Centre of the circle through p1 and p2 that touches the tangent at p1.
int center_arc_tangent(const vector* tangent, const vector2d* p1, const vector2d* p2, vector* out);

// The 2D constructions also take space points, of which only x and y count.
void intersect_edges(const vector* a1, const vector* a2, const vector* b1, const vector* b2,
                     vector* out);
int center_arc(const vector* p1, const vector* p2, const vector* p3, vector* out);
int center_arc_tangent(const vector* tangent, const vector* p1, const vector* p2, vector* out);

void plane_equation_triangle(const vector* a, const vector* b, const vector* c,
                             plane_equation* out);
// Normalises the caller's normal in place.
void plane_equation_vector_point(vector* normal, const vector* point, plane_equation* out);
// Determinant of nine floats, row-major 3 x 3.
float det(const float* m);
// 255 and the common point, or 0 (out unchanged) when the planes do not meet
// in a single point.
int intersect_planes_point(const plane_equation* p1, const plane_equation* p2,
                           const plane_equation* p3, vector* out);
// The circle through p1 and p2 touching the tangent at p1, in space;
// normalises the caller's tangent in place.
int center_arc_tangent_3d(vector* tangent, const vector* p1, const vector* p2, vector* out);
void error_message();

// Screen boxes: x, y, width, height, covering x to x + width - 1 and y to
// y + height - 1; a point is x, y.
int in_box(const int16_t* box, const int16_t* point);
// Edges inclusive; a null box prints "overlap box: null box\n" and answers 0.
int overlap_box(const int16_t* a, const int16_t* b);
void show_box(const int16_t* box);

}  // namespace orvane
