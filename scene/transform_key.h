#pragma once
// Poses of keyframed objects and their interpolation between keys.
//
// Keys come in fours: K0 (the key before the segment, may be null), K1 (its
// start), K2 (its end; null when K1 is the last key) and K3 (the key after,
// may be null). t in [0, 1] runs from K1 to K2. Positions and scales follow
// cubic Hermite curves whose tangents run along the chords through the
// neighbours; orientations follow a quaternion Bezier.
#include "core/vector.h"

namespace orvane {

struct transform_state {
  vector position;
  vector forward;  // direction the object faces
  vector up;
  float angle;  // roll in radians; up = (-sin angle, cos angle, 0) for keys made from it
  vector scale;
};
static_assert(sizeof(transform_state) == 13 * sizeof(float));

// A motion key as the text subsystem stores it: the pose, then the block's
// local origin.
struct transform_origin_state {
  transform_state state;
  vector local_origin;
};

// S x Rz x T: the scale, a turn about z carrying +y onto up, the position.
// Forward and the stored angle are not used.
void transform_state_to_matrix(const transform_state* state, matrix out);

// Planar handle tangents for motion paths; nothing is written without P2.
void get_position_key_tangents(const vector* p0, const vector* p1, const vector* p2,
                               const vector* p3, vector* t1, vector* t2);
void interpolate_position_key(const vector* p0, const vector* p1, const vector* p2,
                              const vector* p3, double t, vector* out);
// As interpolate_position_key, with each end tangent carried through its
// matrix (as a point) when one is given.
void interpolate_position_key_tangents(const vector* p0, const vector* p1, const vector* p2,
                                       const vector* p3, const matrix m1, const matrix m2,
                                       double t, vector* out);
// Hermite on the stored angles; angles are not wrapped. Out of range t
// leaves out unwritten.
void interpolate_angle_key(const transform_state* k0, const transform_state* k1,
                           const transform_state* k2, const transform_state* k3, double t,
                           float* out);
void interpolate_scale_key(const transform_state* k0, const transform_state* k1,
                           const transform_state* k2, const transform_state* k3, double t,
                           vector* out);
void interpolate_local_origin_key(const transform_origin_state* r0,
                                  const transform_origin_state* r1,
                                  const transform_origin_state* r2,
                                  const transform_origin_state* r3, double t, vector* out);
// Position, forward, up and scale; the angle is left as out held it.
void interpolate_pos_orient_key(const transform_state* k0, const transform_state* k1,
                                const transform_state* k2, const transform_state* k3,
                                double t, transform_state* out);
// Position, roll angle (up follows it) and scale; forward is left as out held it.
void interpolate_pos_angle_key(const transform_state* k0, const transform_state* k1,
                               const transform_state* k2, const transform_state* k3,
                               double t, transform_state* out);

}  // namespace orvane
