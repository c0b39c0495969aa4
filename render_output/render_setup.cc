/*
 * Keeps the one record a final render is set up from, and the flags that describe the render in
 * progress. The getters return pointers into that record, so a write through one is seen by the
 * next reader at once. The other functions answer questions from the record, such as whether a
 * letter surface matches the background, or put parts of it at their start values.
 */
#include "render_output/render_setup.h"

#include <unistd.h>

#include <cstring>

#include "image/image.h"
#include "keyframer/warp_keys.h"
#include "render_output/render_preproc.h"
#include "text_style/image_state.h"
#include "titler/tools/background_dialog.h"

namespace orvane::rendering {

render_setup patchbay{};

int16_t renderer_bevelling = 255;
int16_t bitmap_rendering = 0;
int32_t render_feedback_on = 0;
std::atomic<int32_t> render_running{0};
int32_t render_making_bitmaps = 0;
int16_t target_setting_resolution = 0;
int32_t block_user_cancel = 0;
int32_t def_target_xsize = 720;
int32_t def_target_ysize = 486;

time_state* get_time_state() { return &patchbay.time; }
target_state* get_target_state() { return &patchbay.target; }
background_state* get_background_state() { return &patchbay.background; }
background_state* get_background_surface() { return &patchbay.background; }
ImageObject* get_background_image() { return patchbay.background.image; }

void set_background_surface(const surface_color* surface) {
  background_state& b = patchbay.background;
  if (b.color.mode == kSurfaceImage) b.image = b.color.image_source.image;
  // A null surface, or the record's own color, leaves the color as it is; the dialog is configured
  // either way.
  if (surface && surface != &b.color) b.color = *surface;
  configure_bg_dialog(&b);
}

int surface_is_background(const surface_color* s) {
  if (!s || s->map_extent != kMapWipeLetters) return 0;
  const surface_color& b = patchbay.background.color;
  if (s->mode == kSurfaceGradient) {
    // The twelve corner values must be exactly equal; the background's own mode is not looked at.
    for (int i = 0; i < 12; ++i)
      if (s->corners[i] != b.corners[i]) return 0;
    return 1;
  }
  // Images match by pointer, not by contents, and a background without an image matches nothing.
  if (s->mode == kSurfaceImage)
    return b.image_source.image && b.image_source.image == s->image_source.image ? 1 : 0;
  return 0;
}

// Compares width and height only, so images of one size match wherever their bounds start. A
// gradient passes with no size test.
int surface_bounds_equal_background(const surface_color* s) {
  if (!s || keyframing::inq_warp_mesh_on() || s->map_extent != kMapWipeLetters) return 0;
  if (s->mode == kSurfaceGradient) return 1;
  if (s->mode != kSurfaceImage || !patchbay.background.color.image_source.image) return 0;
  ImageObject* under = get_bg_image();
  ImageObject* mine = s->image_source.image;
  if (!under || !mine) return 0;
  ImageBounds a{}, c{};
  getImageBounds(under, &a);
  getImageBounds(mine, &c);
  return a.width == c.width && a.height == c.height ? 1 : 0;
}

int16_t inq_matte_alpha_target() {
  if (patchbay.target.matte_file) return 1;
  return render_feedback_on ? 1 : 0;
}

int render_patchbay_use_input_res() {
  return patchbay.target.kind == kTargetDisk ? patchbay.target.disk.same_as_input : 1;
}

void render_patchbay_get_resolution(int* width, int* height) {
  if (width) *width = patchbay.target.disk.width;
  if (height) *height = patchbay.target.disk.height;
}

void init_render_state(render_state* state) {
  if (state) state->renderer = 1;
}

// Sets only the fields named here; others, such as feedback and matte_file, keep what they held.
void init_target_state(target_state* s) {
  if (!s) return;
  s->kind = kTargetDisk;
  s->window_origin[0] = s->window_origin[1] = 0;
  s->window_width = def_target_xsize;
  s->window_height = def_target_ysize;
  s->window_script[0] = '\0';
  s->format_index = 0;
  // When getcwd fails, for instance on a path too long for the buffer, the directory becomes the
  // empty string.
  if (!getcwd(s->disk.directory, sizeof s->disk.directory)) s->disk.directory[0] = '\0';
  std::strcpy(s->host, "a60");
  s->recorder_offset = 0;
  s->recorder_model = 0;
  std::strcpy(s->video_framer_script, "vlan_control_script");
  s->video_framer_width = vfr_target_xsize;
  s->video_framer_height = vfr_target_ysize;
}

int inq_rendering() { return render_running; }
int inq_make_bitmaps() { return render_making_bitmaps; }
int setting_target() { return target_setting_resolution; }
// From 255 the first toggle gives 0 and the next 1, so test for nonzero, not for 255.
void toggle_renderer_bevelling() { renderer_bevelling = !renderer_bevelling; }
void toggle_bitmap_rendering() { bitmap_rendering = !bitmap_rendering; }

void render_setup_forget() {
  patchbay = render_setup{};
  // Has to follow the assignment above, which would otherwise wipe the image source again.
  init_image_state(&patchbay.background.color.image_source);
  renderer_bevelling = 255;
  bitmap_rendering = 0;
  render_feedback_on = 0;
  render_running = 0;
  render_making_bitmaps = 0;
  target_setting_resolution = 0;
  block_user_cancel = 0;
  def_target_xsize = 720;
  def_target_ysize = 486;
}

}  // namespace orvane::rendering
