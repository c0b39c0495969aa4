/*
 * Creates light objects and computes the colour they give a surface point. A light is an ordinary
 * 3D object with a private copy of its parameter block behind it. The colour routine asks
 * get_intensity about each light in turn, sorts the answers into diffuse, specular and ambient
 * sums, and then mixes these with the base colour.
 */
#include "scene/light.h"

#include <cmath>

namespace orvane {

object_class* Light_Class = nullptr;
set* Light_Set = nullptr;

object_class* create_light_class() {
  object_class* cls = create_object3d_class();
  if (cls != nullptr) init_light_class(cls);
  return cls;
}

void init_light_class(object_class* cls) {
  set_class_name(cls, "Light ");
  // No slots are replaced, so a light answers messages just as the object3d class does.
  cls->superclass = Object3d_Class;
}

light* create_light(set* s, const light_parameters* parameters) {
  if (Light_Class == nullptr) {
    Light_Class = create_light_class();
    register_class_globals(&Light_Class, &Light_Set);
  }
  if (Light_Set == nullptr && Light_Class != nullptr)
    Light_Set = create_set(sizeof(light), 5, 5, Light_Class);
  if (s == nullptr) s = Light_Set;
  if (s == nullptr) return nullptr;

  const light_parameters block = *parameters;
  orientation facing;
  facing.forward = block.direction;
  // Only the object's forward vector is normalised. The stored block keeps the direction as given,
  // and the spot cone reads it from there, so a spot needs a unit vector from the caller.
  vector_normalize(&facing.forward);
  vector_cross(&z_axis, &facing.forward, &facing.up);
  light* l = reinterpret_cast<light*>(
      create_object3d(s, nullptr, &block.position, &facing, nullptr, nullptr));
  if (l == nullptr) return nullptr;
  l->parameters = block;
  return l;
}

void get_color_surface_light(light* const* lights, int count, const vector* point,
                             const vector* normal, const vector* eye, const vector* base,
                             vector* out) {
  vector p = *point;
  vector n = *normal;
  vector v;
  vector_subtract(eye, &p, &v);
  vector_normalize(&v);
  vector r;
  // Mirrors the eye direction about the normal: r = 2(v·n)n - v. This holds only for a unit
  // normal.
  vector_scale(&n, &r, 2.0 * vector_dot(&v, &n));
  vector_subtract(&r, &v, &r);
  vector_normalize(&r);

  double diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0}, ambient[3] = {0, 0, 0};
  auto add = [](double* sum, const vector& c, double f) {
    sum[0] += f * c.x;
    sum[1] += f * c.y;
    sum[2] += f * c.z;
  };
  for (int i = 0; i < count; ++i) {
    vector colour = {0, 0, 0};
    vector l = {0, 0, 0};
    // A zero answer means no direction, so the colour counts as ambient; lights that are off add
    // black here.
    if (!get_intensity(&lights[i]->parameters, &p, &n, &r, &colour, &l)) {
      add(ambient, colour, 1.0);
      continue;
    }
    vector_normalize(&l);
    float d = vector_dot(&n, &l);
    if (d > 0.0f) {
      add(diffuse, colour, d);
      float s = vector_dot(&l, &r);
      // The cube sets the width of the highlight: a cosine of 0.5 leaves 0.125.
      if (s > 0.0f) add(specular, colour, std::pow(static_cast<double>(s), 3.0));
    }
  }

  const float b[3] = {base->x, base->y, base->z};
  float result[3];
  for (int k = 0; k < 3; ++k) {
    // With base 0.8 and one white light whose cosines are both 1, this gives 0.8 x 0.5 + 0.5 =
    // 0.9.
    double c = b[k] * (0.5 * diffuse[k] + ambient[k]) + 0.5 * specular[k];
    if (!(c <= 1.0)) c = c > 1.0 ? 1.0 : 0.0;  // NaN becomes 0
    if (c < 0.0) c = 0.0;
    result[k] = static_cast<float>(c);
  }
  *out = {result[0], result[1], result[2]};
}

}  // namespace orvane
