#pragma once
// Light objects: a 3D object standing at a light source's position with its
// own copy of the source's parameter block, and the surface colour rule the
// letters use for the colours they show.
#include "scene/light_model.h"
#include "scene/object3d.h"

namespace orvane {

struct light {
  object3d base;
  light_parameters parameters;
};

extern object_class* Light_Class;
extern set* Light_Set;

object_class* create_light_class();
void init_light_class(object_class* cls);

// Places the light at the block's position facing along its direction, once:
// rewriting the block later does not move the object. A null set means
// Light_Set.
light* create_light(set* s, const light_parameters* parameters);

// The colour of a surface point under the first count lights: base x (0.5
// diffuse + ambient) + 0.5 specular per channel, clamped to [0, 1]. The normal
// is taken as given.
void get_color_surface_light(light* const* lights, int count, const vector* point,
                             const vector* normal, const vector* eye, const vector* base,
                             vector* out);

}  // namespace orvane
