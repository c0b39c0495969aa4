/*
 * Works out what one light sends to one surface point. get_intensity branches on the light's type
 * and scales the light's colour by the factors that apply: distance roll-off for point, spot and
 * ambient lights, and for spots also the cosine to the normal and the cone factor. The helpers
 * keep no state, so they can be called in any order.
 */
#include "scene/light_model.h"

#include <cmath>

namespace orvane {

namespace {

vector normalized(vector v) {
  vector_normalize(&v);  // a zero vector is left as it is
  return v;
}

vector scaled(const vector& v, float f) { return {v.x * f, v.y * f, v.z * f}; }

// The vector runs from the light to the point, the same sense as a spot's axis, so the two can be
// compared directly in getDirectedIntensity.
vector from_light(const light_parameters* p, const vector* point) {
  return normalized({point->x - p->position.x, point->y - p->position.y,
                     point->z - p->position.z});
}

}  // namespace

int get_intensity(light_parameters* p, vector* point, vector* normal, vector* reflected,
                  vector* colour_out, vector* light_out) {
  const vector black = {0.0f, 0.0f, 0.0f};
  // The light vector is not written here, nor for ambient lights, so a caller must not read it
  // after a 0 answer.
  if (!p->on) {
    *colour_out = black;
    return 0;
  }
  switch (p->type) {
    case kPointLight: {
      *light_out = from_light(p, point);
      float f = p->distance_falloff ? getIntensityDistance(p, point) : 1.0f;
      *colour_out = scaled(p->colour, f);
      return 1;
    }
    case kSpotLight: {
      vector l = from_light(p, point);
      *light_out = l;
      float f = vector_dot(normal, &l);
      if (f <= 0.0f) {
        *colour_out = black;
        return 0;
      }
      // The factors multiply: a cosine of 0.8 and a cone factor of 0.5 leave 0.4 of the colour.
      // Outside the cone the colour is black but the answer is still 1.
      if (p->distance_falloff) f *= getIntensityDistance(p, point);
      f *= getDirectedIntensity(p, &l);
      *colour_out = scaled(p->colour, f);
      return 1;
    }
    case kAmbientLight: {
      float f = p->distance_falloff ? getIntensityDistance(p, point) : 1.0f;
      *colour_out = scaled(p->colour, f);
      // The colour is filled in although the answer is 0; the caller adds it as ambient light.
      return 0;
    }
    case kDirectionalLight:
      *light_out = normalized(p->position);
      *colour_out = p->colour;
      return 1;
    case kCallbackLight:
      if (p->callback != nullptr) {
        *light_out = from_light(p, point);
        // The callback's own answer is returned, so it decides between directed and ambient.
        return p->callback(p, point, normal, reflected, p->user_data, colour_out);
      }
      break;
    default:
      break;
  }
  // Reserved and unknown types would otherwise leave the caller's outputs as
  // they were; they contribute nothing.
  *colour_out = black;
  return 0;
}

float getIntensityDistance(const light_parameters* p, const vector* point) {
  vector d = {p->position.x - point->x, p->position.y - point->y, p->position.z - point->z};
  float dist = vector_length(&d);
  // The second test also keeps the division below away from zero.
  if (dist >= p->falloff_distance || p->falloff_distance <= 1e-5) return 1.0f;
  float t = static_cast<float>(dist / p->falloff_distance);
  // A distance just short of the fall-off distance can round to t = 1, where a
  // negative exponent would give an infinite factor.
  if (t >= 1.0f) return 1.0f;
  float g = static_cast<float>(p->edge);
  if (g > 1.0f) g = 1.0f;
  if (g < -1.0f) g = -1.0f;
  // At distance 5 with a fall-off distance of 10, t is 0.5: an edge of 1 gives 0.5, an edge of 0
  // gives 1, and an edge of -1 gives 2.
  return rolloffgamma(t, g);
}

float rolloffgamma(double x, double g) {
  if (x > 1.0) return 0.0f;
  if (x < 0.0) return 1.0f;
  return static_cast<float>(std::pow(1.0 - x, g));
}

// Falls from 1 at x = 0 through about 0.5 at x = 0.5 to about 0.0001 at x = 1, so the light fades
// out almost without a step at the rim.
float g_int(double x) {
  float t = static_cast<float>(x);
  float a = t * t;
  float r = static_cast<float>(1.0 - 2.4444 * a);
  float b = a * a;
  r = static_cast<float>(r + 1.8889 * b);
  float c = static_cast<float>(-0.4444 * a);
  r = r + c * b;
  return r;
}

float getDirectedIntensity(const light_parameters* p, const vector* light) {
  float c = vector_dot(light, &p->direction);
  if (c < 0.0f) return 0.0f;
  // A unit light vector along the axis can give a cosine just above 1.
  double clamped = c > 1.0f ? 1.0 : static_cast<double>(c);
  float theta = static_cast<float>(std::acos(clamped));
  theta = static_cast<float>(theta * (180.0 / M_PI));
  float cone = static_cast<float>(p->cone_angle);
  if (theta > cone) return 0.0f;
  float e = static_cast<float>(1.0 - p->edge);
  // With a cone of 30 degrees and an edge of 0.2 the fade runs from 24 to 30 degrees, and 27 gives
  // g_int(0.5), about 0.5. With an edge of 0 both limits coincide, but larger angles have already
  // returned, so the zero divisor is not reached.
  if (e >= 0.0f && theta > e * cone) return g_int((theta - e * cone) / (cone - e * cone));
  return 1.0f;
}

}  // namespace orvane
