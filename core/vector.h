#pragma once
// Geometry maths of the whole system: single-precision vectors, row-major 4 x 4
// and 3 x 3 matrices with points as row vectors (p' = (p, 1) x M, translation in
// elements 12-14), composition S x R x T, angles in radians.
//
// Every operation works on caller storage and allocates nothing. Outputs of
// the add/subtract/scale/cross/rotate and multiply operations may alias their
// inputs; so may the inverse of matrix_inv and matrix_inv2d. Scalars passed
// as double are rounded to float on entry.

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

// The library's two constant directions: up (0, 1, 0), used by
// concat_best_up_y, and minus z (0, 0, -1), used by concat_minus_z_out.
extern const vector up_vector;
extern const vector minus_z_vector;

// Vectors.
float fsqrt(float x);
float vector_length(const vector* v);
float vector_length2d(const vector2d* v);
float vector_dot(const vector* a, const vector* b);
float vector_dot2d(const vector2d* a, const vector2d* b);
void vector_cross(const vector* a, const vector* b, vector* out);
float vector_cross2d(const vector2d* a, const vector2d* b);
// Divides by the length in place; a vector of length exactly 0 is unchanged.
void vector_normalize(vector* v);
void vector_normalize2d(vector2d* v);
void vector_scale(const vector* src, vector* dst, double factor);
void vector_scale2d(const vector2d* src, vector2d* dst, double factor);
void vector_add(const vector* a, const vector* b, vector* out);
void vector_subtract(const vector* a, const vector* b, vector* out);
void vector_add2d(const vector2d* a, const vector2d* b, vector2d* out);
void vector_subtract2d(const vector2d* a, const vector2d* b, vector2d* out);
// Rotates x and y about the z axis; dst->z is not written.
void vector_rotate_angle(const vector* src, double angle, vector* dst);

// 4 x 4 matrices. Column 3 is taken as 0, 0, 0, 1 by the multiplications;
// only matrix_inv treats the matrix as a full 4 x 4.
void reset_matrix(matrix m);
void identity_matrix(matrix m);
void copy_matrix(const matrix src, matrix dst);
void translate_matrix(matrix m, double x, double y, double z);
void scale_matrix(matrix m, double sx, double sy, double sz);
// Rotation about z; a positive angle turns x toward y.
void rot_matrix_angle(const float* angle, matrix m);
// Rotation about the axis by the angle whose cosine and sine are given;
// normalises the axis in place (a zero axis gives the diagonal c, c, c, 1).
void matrix_angle_axis(matrix m, double cosine, double sine, vector* axis);
// out = a x b: the transform of a first, then that of b.
void matrix_mult(const matrix a, const matrix b, matrix out);
// out = (v, 1) x m, translation included.
void matrix_multiply_vector(const matrix m, const vector* v, vector* out);
// The concat operations append on the right: m = m x X.
void concat_translate(const vector* v, matrix m);
void concat_minus_z_out(const vector* direction, matrix m);
// Turns about up (normalised in place) so that m's y axis follows direction.
void concat_best_up_y(const vector* direction, vector* up, matrix m);
// m = the rotation turning the direction of from onto that of to.
void vector_vector_matrix(const vector* from, const vector* to, matrix m);
// m = the rotation about axis by the full angle between from and to.
void vector_vector_matrix_axis(const vector* from, const vector* to, matrix m, const vector* axis);
// m = frame with +z along direction, y turned toward up, origin at position.
void z_out_y_up_orig_pos_matrix(const vector* direction, const vector* up, const vector* position,
                                matrix m);
// Gauss-Jordan inverse; prints "error in inv matrix\n" on a singular matrix
// and leaves the partly eliminated identity in inverse.
void matrix_inv(const matrix m, matrix inverse);
void print_matrix(const matrix m);

// 3 x 3 matrices for the plane; column 2 is 0, 0, 1.
void identity_matrix2d(matrix2d m);
void copy_matrix2d(const matrix2d src, matrix2d dst);
void translate_matrix2d(matrix2d m, double x, double y);
void scale_matrix2d(matrix2d m, double sx, double sy);
void rot_matrix_angle2d(float angle, matrix2d m);
void matrix_mult2d(const matrix2d a, const matrix2d b, matrix2d out);
void matrix_multiply_vector2d(const matrix2d m, const vector2d* v, vector2d* out);
void concat_translate2d(const vector2d* v, matrix2d m);
// Turns the direction of b onto that of a; both must be non-zero.
void vector_vector_matrix2d(const vector2d* a, const vector2d* b, matrix2d m);
// m = the 2D transform acting on x and y of space.
void copy_matrix2d_3d(const matrix2d m2, matrix m);
void matrix_inv2d(const matrix2d m, matrix2d inverse);
void print_matrix2d(const matrix2d m);

}  // namespace orvane
