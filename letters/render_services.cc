/*
 * Supplies default functions for the render service slots. Many return null or zero or do nothing,
 * standing in for editors, tools and images. A few do real work: one renders the object bag into a
 * pixel buffer, one returns the letters to display flattening after a pass, and others keep soft
 * shadow and background settings in static variables, which persist between calls. The closing
 * macro line brings together the slot list and the install and current functions.
 */
#include "letters/render_services.h"

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "image/image.h"
#include "letters/letter.h"
#include "letters/warp_uv.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"
#include "text_style/image_state.h"
#include "text_style/text_attribute.h"
#include "warp/keyframer_services.h"

namespace orvane {

namespace {

// ---- stand-ins of the letters' passes ----

int answer_0() { return 0; }
int answer_1() { return 1; }
void nothing() {}
void nothing_at(int) {}
ImageObject* no_warp_image() { return nullptr; }

// Without a background image only a wiping gradient qualifies.
int wipes_without_background(const surface_color* c) {
  // While the warp mesh is on, no colour qualifies, not even a wiping gradient.
  if (!c || inq_warp_mesh_on()) return 0;
  return c->map_extent == kMapWipeLetters && c->mode == kSurfaceGradient;
}

// Hands back the image the state already holds and ignores the other arguments.
ImageObject* keep_image(image_state* state, int, int, int, char*) { return state ? state->image : nullptr; }
ChannelObject* no_channel() { return nullptr; }
int not_background(const surface_color*) { return 0; }

int soft_shadow_pixels = 3;
int stored_soft_shadow_size() { return soft_shadow_pixels; }
void store_soft_shadow_size(int pixels) { soft_shadow_pixels = pixels; }

// An empty bag or a bad size leaves pixels untouched, so the caller must fill the buffer
// beforehand if it needs a defined background. Sides stop at 32767 because both rectangles below
// store them as int16_t.
void bag_into_buffer(const extent* rect, int width, int height, unsigned char* pixels, int) {
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  if (!rect || !pixels || count == 0 || width < 1 || height < 1 || width > 32767 || height > 32767) return;
  const pixel_rect size = {0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  resize_render_preproc(rect, &size, 0, 0);
  // The field order differs from pixel_rect: a 720 by 486 buffer is {0, 720, 0, 486} here but {0,
  // 0, 720, 486} above.
  ImageBounds bounds = {0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  render_triangle_bag_buffer(objects, count, pixels, &bounds, 3, 0);
}

// The render leaves characters flattened finely; the edit window wants them
// back at the display tolerance.
void end_letter_pass(void*) {
  // get_next_object receives only the set, so the walk's position is held outside this loop;
  // another walk of Letter_Set started inside it could disturb it.
  for (object* o = get_first_object(Letter_Set); o; o = get_next_object(Letter_Set)) {
    letter* l = reinterpret_cast<letter*>(o);
    letter_to_display_tolerance(l, static_cast<text_attribute*>(l->base.attributes));
  }
  terminate_render_preproc();
  destroy_warp_uvs();
}

// ---- stand-ins of the titler's and the keyframer's ----

demon* no_renderer(demon*, int, int, int, int, titler*, demon** background_dialog) {
  // Clears the output as well, so the caller does not go on to read an unset dialog pointer.
  if (background_dialog) *background_dialog = nullptr;
  return nullptr;
}
void no_snapshot(titler*) {}
float soft_shadow_intensity = 1.0f;
// The size is passed on to the titler, while the intensity is kept here, and only when a pointer
// is given.
void keep_soft_shadow(int size, float* intensity) {
  titler_set_soft_shadow_size(size);
  if (intensity) soft_shadow_intensity = *intensity;
}
void output_720_486(int* width, int* height) {
  if (width) *width = 720;
  if (height) *height = 486;
}
// The state is built on the first call and shared by later ones, so changes made through the
// pointer persist and callers must not free it.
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
  // This must run before the assignment below, which overwrites the outgoing colour and its image
  // pointer. Going from an image to a constant colour leaves that image in s->image, where
  // state_image can still find it.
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
  // Emptying the list keeps entries from an earlier call from passing as results.
  if (out) out->clear();
}
const char* plain_name(ImageObject*) { return "image"; }
// Nothing else holds an image the background let go of.
void destroy_image(ImageObject* image) { destroyImageObject(image); }

// ---- stand-ins of the widget library's ----

int no_tool(directory_demon_record*) { return 0; }
int no_preread(directory_demon_record*, const char*) { return 0; }
demon* no_render_editor(int, int, render_callback, void*, const char*, render_callback, int16_t) {
  return nullptr;
}
void no_editor_call(demon*) {}
demon* no_interval_editor(demon*, int, int, int, int, const float*, const float*, float, int, int16_t, int,
                          int, int, int, int) {
  return nullptr;
}
int no_state(demon*) { return 0; }
demon* no_preview_editor(int, int, int, render_callback, int, int, int16_t) { return nullptr; }
demon* no_speed_editor(int, int, int, int, int, int, int16_t) { return nullptr; }
void follows_source(int* type) {
  if (type) *type = 0;
}
void no_notify(int, int) {}
demon* no_image_file_tool(const char*, int, int, int, int, const char*, int, render_callback, void*, int, int,
                          string_list_notify, void*, int16_t, int16_t, int16_t) {
  return nullptr;
}

}  // namespace

ORVANE_SEAM_DEFINE(render_services, ORVANE_RENDER_SLOTS, install_render_services, current_render_services)

}  // namespace orvane
