#pragma once
// Attribute functions: each evaluates one attribute of a render object at the
// sample in R_State and writes what it computes there. "linear_" functions
// take the plane value c + a x + d y at the sample, "const_" functions the
// constant c alone. Each returns how many records it consumed.
#include "scene/light_model.h"
#include "scene/render_state.h"

namespace orvane {

// The argument of phong: a singly linked list of lights.
struct light_list {
  light_parameters* light;
  light_list* next;
};

int null_attribute(span_attribute* s);
// Marks an object for the soft-shadow path of the render pipeline.
int soft_shadow(span_attribute* s);

int linear_Z(span_attribute* s);
int const_Z(span_attribute* s);

int linear_WX(span_attribute* s);
int linear_WY(span_attribute* s);
int linear_WZ(span_attribute* s);
int const_WX(span_attribute* s);
int const_WY(span_attribute* s);
int const_WZ(span_attribute* s);
int linear_WXYZ(span_attribute* s);

int linear_RGB(span_attribute* s);  // 3 records
int const_RGB(span_attribute* s);   // 3 records
int linear_red(span_attribute* s);
int linear_green(span_attribute* s);
int linear_blue(span_attribute* s);
int const_red(span_attribute* s);
int const_green(span_attribute* s);
int const_blue(span_attribute* s);
int linear_gray(span_attribute* s);
int const_gray(span_attribute* s);

int linear_alpha(span_attribute* s);
int const_alpha(span_attribute* s);
int mult_alpha(span_attribute* s);

int linear_trans_RGB(span_attribute* s);  // 3 records
int const_trans_RGB(span_attribute* s);   // 3 records
// Transparency k = ck and colour k scaled by 1 - ck; 3 records.
int titler_trans_RGB(span_attribute* s);
// Transparency only; 3 records.
int titler_trans_matte_RGB(span_attribute* s);
int linear_trans_red(span_attribute* s);
int linear_trans_green(span_attribute* s);
int linear_trans_blue(span_attribute* s);
int const_trans_red(span_attribute* s);
int const_trans_green(span_attribute* s);
int const_trans_blue(span_attribute* s);
int linear_transparency(span_attribute* s);
int const_transparency(span_attribute* s);

int linear_U(span_attribute* s);
int const_U(span_attribute* s);
// v = P, then the colour is read at (u, v) from the argument channel.
int linear_V(span_attribute* s);
int const_V(span_attribute* s);
int linear_UV(span_attribute* s);  // 2 records
// Write the u slot, like linear_U and const_U.
int linear_W(span_attribute* s);
int const_W(span_attribute* s);

int linear_nx(span_attribute* s);
int linear_ny(span_attribute* s);
int const_nx(span_attribute* s);
int const_ny(span_attribute* s);
// nz below 0 becomes 0; then the normal is normalised (a zero normal stays zero).
int linear_nz(span_attribute* s);
int const_nz(span_attribute* s);
int linear_nxyz(span_attribute* s);  // 3 records

int const_KRGB(span_attribute* s);   // 3 records: diffuse factors
int const_SPRGB(span_attribute* s);  // 3 records: specular factors
int const_GLRGB(span_attribute* s);  // 3 records: specular exponents

// Argument: four colours of three floats each, C0 ... C3, with C2 at
// (u, v) = (0, 0), C0 at (0, 1), C3 at (1, 0) and C1 at (1, 1).
int gradient_warp_map(span_attribute* s);
// Lights the colour with the argument's light_list; the eye looks along +z.
int phong(span_attribute* s);

// 0 below 0; otherwise a table falling from 1 at 0 to 0.5 at 1 (and beyond).
float falloff_table_lookup(float x);

}  // namespace orvane
