/*
 * Supplies the do-little functions that stand in the render panel's slots until a pipeline
 * installs its own table, and defines that table with its install and lookup functions. The
 * background functions share one record: the surface setter writes it and the image query reads
 * it. Both reach it through get_background_state, so they follow an installed replacement of that
 * slot.
 */
#include "titler/editor/render_panel_services.h"

#include "image/image.h"
#include "letters/letter_pass_services.h"
#include "text_style/image_state.h"

namespace orvane {

namespace {

int answer_0() { return 0; }
int answer_1() { return 1; }
void nothing() {}
void nothing_at(int) {}

demon* no_renderer(demon*, int, int, int, int, titler*, demon** background_dialog) {
  if (background_dialog) *background_dialog = nullptr;
  return nullptr;
}
void no_snapshot(titler*) {}
float soft_shadow_intensity = 1.0f;
void keep_soft_shadow(int size, float* intensity) {
  titler_set_soft_shadow_size(size);
  if (intensity) soft_shadow_intensity = *intensity;
}
void output_720_486(int* width, int* height) {
  if (width) *width = 720;
  if (height) *height = 486;
}
// Built on the first call and returned by the same address afterwards, so what a setter writes is
// there for later readers.
background_state* one_background() {
  static background_state state = [] {
    background_state s{};
    init_image_state(&s.color.image_source);
    return s;
  }();
  return &state;
}
ImageObject* state_image() { return get_background_state()->image; }
void keep_background_surface(const surface_color* colour) {
  background_state* s = get_background_state();
  if (!colour) return;
  // This tests the mode of the surface being replaced, not the new one, so it has to run before
  // the copy below overwrites the old image source.
  if (s->color.mode == kSurfaceImage) s->image = s->color.image_source.image;
  s->color = *colour;
}
ChannelObject* kept_bg_channel = nullptr;
void keep_bg_channel(ChannelObject* channel) { kept_bg_channel = channel; }
demon* no_image_tool(int, int, int, int, const char*, image_tool_close_function, void*, image_tool_accept_function,
                     void*, const char*, const image_state*) {
  return nullptr;
}
void no_image_time(int, int) {}
void no_reveal(double) {}
std::string no_player_source() { return {}; }

void no_images(std::vector<ImageObject*>* out) {
  if (out) out->clear();
}
const char* plain_name(ImageObject*) { return "image"; }
// Nothing else holds an image the background let go of.
void destroy_image(ImageObject* image) { destroyImageObject(image); }

}  // namespace

ORVANE_SEAM_DEFINE(render_panel_services, ORVANE_RENDER_PANEL_SLOTS, install_render_panel_services,
                   current_render_panel_services)

}  // namespace orvane
