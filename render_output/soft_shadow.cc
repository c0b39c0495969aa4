// Placeholder until the soft-shadow renderer lands: the bag drawn plainly.
#include "render_output/soft_shadow.h"

#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"

namespace orvane::rendering {

void render_with_soft_shadows(ImageObject* source, ImageObject* target, ImageBounds* size, int field, int16_t blend,
                              camera*) {
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  render_triangle_bag(objects, count, source, target, size, soft_shadow_field_mask(field), blend ? 0 : 1);
}
void destroy_static_images() {}
int soft_shadow_field_mask(int field) { return field; }
void do_render_bitmap(const extent*, int, int, unsigned char*, int) {}

}  // namespace orvane::rendering

namespace orvane::rendering {
void copy_alpha_image(ImageObject*, ImageObject*, ImageBounds*) {}
void zero_alpha_image(ImageObject*, ImageBounds*) {}
}  // namespace orvane::rendering
