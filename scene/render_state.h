#pragma once
// The renderer's current sample, R_State, and the records through which a
// render object's attributes write into it.
//
// Use, per shaded sample:
//   1. r_state_reset() (copies the template);
//   2. set R_State[R_X] and R_State[R_Y] to the sample position in pixels;
//   3. evaluate the object's attributes from record 1 on, each function
//      returning how many records it consumed (record 0, the depth, is
//      evaluated separately);
//   4. read colour, alpha and transparency from R_State.
#include <cstdint>

namespace orvane {

inline constexpr int kRStateSlots = 32;

// Slot indices of R_State.
enum r_slot : int {
  R_X = 0,  // sample position in image pixels
  R_Y = 1,
  R_Z = 2,  // depth at the sample (larger is nearer) and its range over the pixel
  R_ZMAX = 3,
  R_ZMIN = 4,
  R_WX = 5,  // world position
  R_WY = 6,
  R_WZ = 7,
  R_RED = 8,  // colour, 0 ... 1
  R_GREEN = 9,
  R_BLUE = 10,
  R_ALPHA = 11,  // 1 = opaque
  R_FIELD = 12,  // field mask: an int32 in the slot's first word (see below)
  R_TR = 13,     // transmittance, 0 = opaque
  R_TG = 14,
  R_TB = 15,
  R_U = 16,  // texture coordinates
  R_V = 17,
  // 18 is reserved.
  R_NX = 19,  // normal
  R_NY = 20,
  R_NZ = 21,
  R_KR = 22,  // diffuse factors
  R_KG = 23,
  R_KB = 24,
  R_SPR = 25,  // specular factors
  R_SPG = 26,
  R_SPB = 27,
  R_GLR = 28,  // specular exponents, used truncated to integers
  R_GLG = 29,
  R_GLB = 30,
  // 31 is reserved.
};

// The current sample. Each thread that renders a band of lines has its own.
extern constinit thread_local double R_State[kRStateSlots];

// Initial values before every shading: all 0 except alpha 1, field mask 3,
// nz 1, diffuse and specular factors 1 and exponents 8.
const double* r_state_template();
void r_state_reset();

// The field mask lives in the first four bytes of slot 12 as an int32.
int32_t r_state_field_mask();
void r_state_set_field_mask(int32_t mask);

struct span_attribute;
// Returns how many records it consumed (1 or more); a function that consumes
// n reads its own record and the n - 1 that follow.
typedef int (*attribute_function)(span_attribute* attribute);

struct span_attribute {
  attribute_function function;
  void* argument;  // the function's own: a channel, a light list, a colour block
  float c;         // value at x = 0, y = 0; a constant attribute's value
  float a;         // change per unit x
  float d;         // change per unit y
};

// c + a x + d y at the sample in R_State, in double precision.
inline double attribute_plane_value(const span_attribute* s) {
  return static_cast<double>(s->c) + static_cast<double>(s->a) * R_State[R_X] +
         static_cast<double>(s->d) * R_State[R_Y];
}

}  // namespace orvane
