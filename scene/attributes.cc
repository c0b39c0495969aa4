/*
 * Evaluates a span's attribute records at one sample and leaves the results in slots of the shared
 * array R_State. The functions pass data on through those slots, so call order matters: nx and ny
 * go before nz, u and v before gradient_warp_map, and colour, normal, world position and the K, SP
 * and GL factors before phong, which replaces the colour with the lit one. The falloff lookup at
 * the end stands apart and reads a table fixed at compile time.
 */
#include "scene/attributes.h"

#include <cmath>

namespace orvane {

namespace {

double P(const span_attribute* s) { return attribute_plane_value(s); }
double C(const span_attribute* s) { return s->c; }

int set_slot(int slot, double value) {
  R_State[slot] = value;
  return 1;
}

// Relies on the three slots lying side by side. The 3 suits callers that read one record per slot;
// those that spread a single value over three slots drop it and return 1.
int set_three(int first, double a, double b, double c) {
  R_State[first] = a;
  R_State[first + 1] = b;
  R_State[first + 2] = c;
  return 3;
}

// A zero normal stays zero.
void normalize_normal() {
  // Clamping comes before the length is taken, so a normal facing away is flattened and then
  // scaled: (3, 0, -4) becomes (3, 0, 0) and then (1, 0, 0), while (0, 0, -1) ends as the zero
  // normal.
  if (R_State[R_NZ] < 0.0) R_State[R_NZ] = 0.0;
  double nx = R_State[R_NX], ny = R_State[R_NY], nz = R_State[R_NZ];
  double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  double f = len == 0.0 ? 0.0 : 1.0 / len;
  R_State[R_NX] = nx * f;
  R_State[R_NY] = ny * f;
  R_State[R_NZ] = nz * f;
}

}  // namespace

int null_attribute(span_attribute*) { return 1; }
int soft_shadow(span_attribute*) { return 1; }

int linear_Z(span_attribute* s) {
  double z = P(s);
  // Half a step in x plus half a step in y, the furthest the plane moves from z within a unit cell
  // centred on the sample. With a = 0.2 and d = -0.4, h is 0.3.
  double h = (std::fabs(static_cast<double>(s->a)) + std::fabs(static_cast<double>(s->d))) / 2.0;
  R_State[R_Z] = z;
  R_State[R_ZMAX] = z + h;
  R_State[R_ZMIN] = z - h;
  return 1;
}

int const_Z(span_attribute* s) {
  R_State[R_Z] = R_State[R_ZMAX] = R_State[R_ZMIN] = C(s);
  return 1;
}

int linear_WX(span_attribute* s) { return set_slot(R_WX, P(s)); }
int linear_WY(span_attribute* s) { return set_slot(R_WY, P(s)); }
int linear_WZ(span_attribute* s) { return set_slot(R_WZ, P(s)); }
int const_WX(span_attribute* s) { return set_slot(R_WX, C(s)); }
int const_WY(span_attribute* s) { return set_slot(R_WY, C(s)); }
int const_WZ(span_attribute* s) { return set_slot(R_WZ, C(s)); }
int linear_WXYZ(span_attribute*) { return 1; }

int linear_RGB(span_attribute* s) { return set_three(R_RED, P(&s[0]), P(&s[1]), P(&s[2])); }
int const_RGB(span_attribute* s) { return set_three(R_RED, C(&s[0]), C(&s[1]), C(&s[2])); }
int linear_red(span_attribute* s) { return set_slot(R_RED, P(s)); }
int linear_green(span_attribute* s) { return set_slot(R_GREEN, P(s)); }
int linear_blue(span_attribute* s) { return set_slot(R_BLUE, P(s)); }
int const_red(span_attribute* s) { return set_slot(R_RED, C(s)); }
int const_green(span_attribute* s) { return set_slot(R_GREEN, C(s)); }
int const_blue(span_attribute* s) { return set_slot(R_BLUE, C(s)); }
int linear_gray(span_attribute* s) {
  double v = P(s);
  set_three(R_RED, v, v, v);
  return 1;
}
int const_gray(span_attribute* s) {
  double v = C(s);
  set_three(R_RED, v, v, v);
  return 1;
}

int linear_alpha(span_attribute* s) { return set_slot(R_ALPHA, P(s)); }
int const_alpha(span_attribute* s) { return set_slot(R_ALPHA, C(s)); }
// Scales the alpha already in the slot, so a function that sets alpha has to run first.
int mult_alpha(span_attribute* s) { return set_slot(R_ALPHA, R_State[R_ALPHA] * C(s)); }

int linear_trans_RGB(span_attribute* s) { return set_three(R_TR, P(&s[0]), P(&s[1]), P(&s[2])); }
int const_trans_RGB(span_attribute* s) { return set_three(R_TR, C(&s[0]), C(&s[1]), C(&s[2])); }

int titler_trans_RGB(span_attribute* s) {
  for (int k = 0; k < 3; ++k) {
    double t = C(&s[k]);
    R_State[R_TR + k] = t;
    // Works in place, so the colour must already be set: with t = 0.25, 0.8 becomes 0.6.
    R_State[R_RED + k] *= 1.0 - t;
  }
  return 3;
}

int titler_trans_matte_RGB(span_attribute* s) { return const_trans_RGB(s); }

int linear_trans_red(span_attribute* s) { return set_slot(R_TR, P(s)); }
int linear_trans_green(span_attribute* s) { return set_slot(R_TG, P(s)); }
int linear_trans_blue(span_attribute* s) { return set_slot(R_TB, P(s)); }
int const_trans_red(span_attribute* s) { return set_slot(R_TR, C(s)); }
int const_trans_green(span_attribute* s) { return set_slot(R_TG, C(s)); }
int const_trans_blue(span_attribute* s) { return set_slot(R_TB, C(s)); }
int linear_transparency(span_attribute* s) {
  double v = P(s);
  set_three(R_TR, v, v, v);
  return 1;
}
int const_transparency(span_attribute* s) {
  double v = C(s);
  set_three(R_TR, v, v, v);
  return 1;
}

int linear_U(span_attribute* s) { return set_slot(R_U, P(s)); }
int const_U(span_attribute* s) { return set_slot(R_U, C(s)); }
int const_V(span_attribute* s) { return set_slot(R_V, C(s)); }
int linear_UV(span_attribute* s) {
  R_State[R_U] = P(&s[0]);
  R_State[R_V] = P(&s[1]);
  return 2;
}
int linear_W(span_attribute* s) { return set_slot(R_U, P(s)); }
int const_W(span_attribute* s) { return set_slot(R_U, C(s)); }

int linear_nx(span_attribute* s) { return set_slot(R_NX, P(s)); }
int linear_ny(span_attribute* s) { return set_slot(R_NY, P(s)); }
int const_nx(span_attribute* s) { return set_slot(R_NX, C(s)); }
int const_ny(span_attribute* s) { return set_slot(R_NY, C(s)); }
int linear_nz(span_attribute* s) {
  R_State[R_NZ] = P(s);
  // Normalising reads all three slots, so nx and ny must already hold this sample's values.
  normalize_normal();
  return 1;
}
int const_nz(span_attribute* s) {
  R_State[R_NZ] = C(s);
  normalize_normal();
  return 1;
}
int linear_nxyz(span_attribute* s) {
  set_three(R_NX, P(&s[0]), P(&s[1]), P(&s[2]));
  normalize_normal();
  return 3;
}

int const_KRGB(span_attribute* s) { return set_three(R_KR, C(&s[0]), C(&s[1]), C(&s[2])); }
int const_SPRGB(span_attribute* s) { return set_three(R_SPR, C(&s[0]), C(&s[1]), C(&s[2])); }
int const_GLRGB(span_attribute* s) { return set_three(R_GLR, C(&s[0]), C(&s[1]), C(&s[2])); }

int gradient_warp_map(span_attribute* s) {
  const float* c = static_cast<const float*>(s->argument);
  float u = static_cast<float>(R_State[R_U]);
  float v = static_cast<float>(R_State[R_V]);
  for (int k = 0; k < 3; ++k) {
    // Bilinear blend: e is the colour on the u = 0 edge and f on the u = 1 edge, both at v, and u
    // mixes them. Values outside 0 to 1 are not clamped and extrapolate.
    float e = c[6 + k] + v * (c[0 + k] - c[6 + k]);
    float f = c[9 + k] + v * (c[3 + k] - c[9 + k]);
    R_State[R_RED + k] = e + u * (f - e);
  }
  return 1;
}

int phong(span_attribute* s) {
  const double n[3] = {R_State[R_NX], R_State[R_NY], R_State[R_NZ]};
  // The view direction (0, 0, 1) mirrored about n, which has unit length only if n has. For n =
  // (0.6, 0, 0.8) it is (0.96, 0, 0.28).
  const double r[3] = {2.0 * n[2] * n[0], 2.0 * n[2] * n[1], 2.0 * n[2] * n[2] - 1.0};
  double ambient[3] = {0.0, 0.0, 0.0};
  double sum[3] = {0.0, 0.0, 0.0};

  for (const light_list* node = static_cast<const light_list*>(s->argument); node != nullptr;
       node = node->next) {
    const light_parameters* light = node->light;
    const double colour[3] = {light->colour.x, light->colour.y, light->colour.z};
    if (light->type == kAmbientLight) {
      for (int k = 0; k < 3; ++k) ambient[k] = colour[k] * colour[k];
      continue;
    }
    double l[3] = {light->position.x - R_State[R_WX], light->position.y - R_State[R_WY],
                   light->position.z - R_State[R_WZ]};
    double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    // A light at the sample itself has no direction: it then adds nothing.
    double inv = len == 0.0 ? 0.0 : 1.0 / len;
    for (double& c : l) c *= inv;
    double d = l[0] * n[0] + l[1] * n[1] + l[2] * n[2];
    double sp = l[0] * r[0] + l[1] * r[1] + l[2] * r[2];
    // Clamped before pow, where a negative base with an even exponent would give a false
    // highlight.
    if (sp < 0.0) sp = 0.0;
    if (d > 0.0) {
      for (int k = 0; k < 3; ++k) {
        int e = static_cast<int>(R_State[R_GLR + k]);
        sum[k] += (R_State[R_RED + k] * d * R_State[R_KR + k] +
                   std::pow(sp, e) * R_State[R_SPR + k]) *
                  colour[k];
      }
    }
  }
  // The colour slots are written only after the loop, because the loop reads them as the unlit
  // surface colour for each light.
  for (int k = 0; k < 3; ++k) R_State[R_RED + k] = ambient[k] * R_State[R_RED + k] + sum[k];
  return 1;
}

namespace {

struct falloff_table {
  // The extra entry gives x = 1 its own place at index 256. Entry 0 is 1, entry 128 is 0.75 and
  // entry 256 is 0.5.
  float entry[257];
  constexpr falloff_table() : entry() {
    for (int i = 0; i <= 256; ++i) entry[i] = 1.0f - 0.5f * static_cast<float>(i) / 256.0f;
  }
};

constexpr falloff_table kFalloff;

}  // namespace

float falloff_table_lookup(float x) {
  if (x < 0.0f) return 0.0f;
  // Beyond 1 the index would run past the table's end.
  double index = std::trunc(256.0 * x);
  // The negated test also sends NaN to the last entry, and testing in double avoids casting a
  // value too large for int.
  if (!(index < 256.0)) return kFalloff.entry[256];
  return kFalloff.entry[static_cast<int>(index)];
}

}  // namespace orvane
