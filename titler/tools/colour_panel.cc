#include "titler/tools/colour_panel.h"

#include <cstring>

#include "core/generic_demon.h"
#include "text/surface.h"

namespace orvane {

namespace {

// Placeholder while the panel is built: keeps the surface it is set to.
int keep_set(object* o, void*, void* in, void*) {
  if (in) std::memcpy(static_cast<demon*>(o)->user_data, in, sizeof(surface_color));
  return 0;
}
int keep_get(object* o, void*, void* out, void*) {
  if (out) std::memcpy(out, static_cast<demon*>(o)->user_data, sizeof(surface_color));
  return 0;
}

}  // namespace

demon* ed_create_color_panel(int, int, const char*) {
  generic_demon* d = create_generic_demon(nullptr, 250, 110);
  if (!d) return nullptr;
  d->user_data = new surface_color{};
  d->procedures[kGenSet] = keep_set;
  d->procedures[kGenGet] = keep_get;
  return d;
}
void ed_color_panel_destroy_tools(demon*) {}
void swatch_mgr_images_pending(ImageObject*[4], int* count) {
  if (count) *count = 0;
}
void ed_set_apply_mode(apply_mode_menu* menu, int mode) {
  if (menu) menu->mode = mode;
}
void ed_add_apply_mode_choices(demon*, apply_mode_menu*) {}
void enable_draw_widget(void*) {}
void disable_draw_widget(void*) {}

}  // namespace orvane
