#pragma once
// The light model: for one light and one surface point, the colour that
// arrives and the direction it comes from. Point, spot, ambient, directional
// and callback lights; a distance roll-off with an exponent; a spot cone
// whose outer part fades along a smooth polynomial.
#include "core/vector.h"

namespace orvane {

struct light_parameters;

// Fills colour_out; answers whether the light acts with a direction there.
typedef int (*light_callback)(light_parameters* parameters, vector* point, vector* normal,
                              vector* reflected, void* user_data, vector* colour_out);

enum light_type : int {
  kPointLight = 0,
  kSpotLight = 1,
  kAmbientLight = 2,
  kDirectionalLight = 3,
  kCallbackLight = 6,
};

struct light_parameters {
  int on;                    // 0: neither colour nor direction
  int distance_falloff;      // non-zero: intensity falls off with distance
  int type;                  // light_type; 4 and 5 are reserved
  double cone_angle;         // spot: angle from the axis, degrees
  vector colour;             // red, green, blue
  vector position;           // directional light: its direction vector
  vector direction;          // spot axis, a unit vector; the light object's forward
  double falloff_distance;   // at or below 1e-5: no fall-off
  double edge;               // spot soft edge (fraction of the cone); fall-off exponent
  char name[16];             // NUL-terminated
  int reserved;
  light_callback callback;   // type 6
  void* user_data;           // handed to the callback
};

// Returns 1 when the light acts with a direction (light_out then holds the unit
// light vector) and 0 when it contributes as ambient light or not at all.
// Lights of reserved or unknown types, and callback lights without a
// callback, give black and 0.
int get_intensity(light_parameters* p, vector* point, vector* normal, vector* reflected,
                  vector* colour_out, vector* light_out);
// Distance roll-off factor: 1 beyond the fall-off distance.
float getIntensityDistance(const light_parameters* p, const vector* point);
// (1 - x)^g on [0, 1]; 0 above, 1 below.
float rolloffgamma(double x, double g);
// The soft-edge polynomial 1 - 2.4444x^2 + 1.8889x^4 - 0.4444x^6.
float g_int(double x);
// Spot cone factor for a unit light vector.
float getDirectedIntensity(const light_parameters* p, const vector* light);

}  // namespace orvane
