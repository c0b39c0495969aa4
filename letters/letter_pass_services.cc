/*
 * Defines the letter pass table together with the functions that fill its slots by default. Most
 * of these answer zero or null; the others keep the soft shadow size in a variable, render the
 * object bag into a pixel buffer, or wind up a pass by resetting the letters before the shared
 * render data goes.
 */
#include "letters/letter_pass_services.h"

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

int answer_0() { return 0; }
void nothing_at(int) {}
ImageObject* no_warp_image() { return nullptr; }

// Without a background image only a wiping gradient qualifies.
int wipes_without_background(const surface_color* c) {
  // A warp mesh in use rules the wipe out before the colour is looked at.
  if (!c || inq_warp_mesh_on()) return 0;
  return c->map_extent == kMapWipeLetters && c->mode == kSurfaceGradient;
}

ImageObject* keep_image(image_state* state, int, int, int, char*) { return state ? state->image : nullptr; }
ChannelObject* no_channel() { return nullptr; }
int not_background(const surface_color*) { return 0; }

int soft_shadow_pixels = 3;
int stored_soft_shadow_size() { return soft_shadow_pixels; }
void store_soft_shadow_size(int pixels) { soft_shadow_pixels = pixels; }

void bag_into_buffer(const extent* rect, int width, int height, unsigned char* pixels, int) {
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  // Sizes above 32767 would not fit the int16_t bounds below. When anything is refused, the pixels
  // stay as the caller left them.
  if (!rect || !pixels || count == 0 || width < 1 || height < 1 || width > 32767 || height > 32767) return;
  const pixel_rect size = {0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  // Must run before the render, as it fits the bag to the pixel size.
  resize_render_preproc(rect, &size, 0, 0);
  ImageBounds bounds = {0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  render_triangle_bag_buffer(objects, count, pixels, &bounds, 3, 0);
}

// The render leaves characters flattened finely; the edit window wants them
// back at the display tolerance.
void end_letter_pass(void*) {
  // Goes through the whole letter set, not just the letters of the pass that is ending.
  for (object* o = get_first_object(Letter_Set); o; o = get_next_object(Letter_Set)) {
    letter* l = reinterpret_cast<letter*>(o);
    letter_to_display_tolerance(l, static_cast<text_attribute*>(l->base.attributes));
  }
  terminate_render_preproc();
  destroy_warp_uvs();
}

}  // namespace

ORVANE_SEAM_DEFINE(letter_pass_services, ORVANE_LETTER_PASS_SLOTS, install_letter_pass_services,
                   current_letter_pass_services)

}  // namespace orvane
