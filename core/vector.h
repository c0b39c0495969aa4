#pragma once
// Geometry maths of the whole system: single-precision vectors, row-major 4 x 4
// and 3 x 3 matrices with points as row vectors (p' = (p, 1) x M, translation in
// elements 12-14), composition S x R x T, angles in radians.

namespace orvane {

struct vector {
  float x, y, z;
};

struct vector2d {
  float x, y;
};

// Element 4r + c is row r, column c.
typedef float matrix[16];
// Element 3r + c is row r, column c.
typedef float matrix2d[9];

// An axis-aligned box: min x, min y, min z, max x, max y, max z.
struct extent {
  float min_x, min_y, min_z, max_x, max_y, max_z;
};

}  // namespace orvane
