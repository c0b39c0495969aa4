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
  if (!rect || !pixels || count == 0 || width < 1 || height < 1 || width > 32767 || height > 32767) return;
  const pixel_rect size = {0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  resize_render_preproc(rect, &size, 0, 0);
  ImageBounds bounds = {0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  render_triangle_bag_buffer(objects, count, pixels, &bounds, 3, 0);
}

// The render leaves characters flattened finely; the edit window wants them
// back at the display tolerance.
void end_letter_pass(void*) {
  for (object* o = get_first_object(Letter_Set); o; o = get_next_object(Letter_Set)) {
    letter* l = reinterpret_cast<letter*>(o);
    letter_to_display_tolerance(l, static_cast<text_attribute*>(l->base.attributes));
  }
  terminate_render_preproc();
  destroy_warp_uvs();
}

// ---- stand-ins of the titler's and the keyframer's ----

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

constexpr render_services kStandIns = {
    .get_warp_image = no_warp_image,
    .inq_rendering = answer_0,
    .surface_bounds_equal_background = wipes_without_background,
    .load_vorn_image = keep_image,
    .set_vorn_segment_reuse = nothing_at,
    .inq_make_bitmaps = answer_0,
    .inq_render_escape = answer_0,
    .user_cancel_action = answer_0,
    .inq_matte_alpha_target = answer_0,
    .titler_get_soft_shadow_size = stored_soft_shadow_size,
    .titler_set_soft_shadow_size = store_soft_shadow_size,
    .get_bg_channel = no_channel,
    .surface_is_background = not_background,
    .do_render_bitmap = bag_into_buffer,
    .titler_terminate_render_preproc = end_letter_pass,

    .add_renderer = no_renderer,
    .destroy_all_images = nothing,
    .test_render_preproc = no_snapshot,
    .titler_set_soft_shadow = keep_soft_shadow,
    .setting_target = answer_0,
    .set_block_user_cancel = nothing_at,
    .render_patchbay_get_resolution = output_720_486,
    .render_patchbay_use_input_res = answer_1,
    .get_background_state = one_background,
    .get_background_image = state_image,
    .set_background_surface = keep_background_surface,
    .set_bg_channel = keep_bg_channel,
    .create_image_tool = no_image_tool,
    .set_image_time = no_image_time,
    .public_configure_renderer = nothing,
    .render_preproc_reveal = no_reveal,
    .player_source = no_player_source,

    .get_image_list = no_images,
    .image_name = plain_name,
    .delete_image = destroy_image,

    .preread_image_file_set = no_tool,
    .test_missing_field_files = no_tool,
    .preread_image_file = no_preread,
    .add_disk_render_editor = no_render_editor,
    .update_file_naming_td = no_editor_call,
    .add_interval_editor = no_interval_editor,
    .activate_interval_editor = no_editor_call,
    .deactivate_interval_editor = no_editor_call,
    .interval_editor_state = no_state,
    .add_preview_editor = no_preview_editor,
    .add_speed_editor = no_speed_editor,
    .get_render_output_resolution = output_720_486,
    .get_render_output_resolution_type = follows_source,
    .notify_preview_editor_resolution = no_notify,
    .add_image_file_tool = no_image_file_tool,
};
// Every slot is a function pointer: one more needs its stand-in above and
// its line in install_render_services.
static_assert(sizeof(render_services) == 50 * sizeof(void (*)()));

render_services& table() {
  static render_services r = kStandIns;
  return r;
}

template <typename T>
void take(T& slot, T given, T stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

render_services install_render_services(const render_services& s) {
  render_services previous = table();
  const render_services& d = kStandIns;
  render_services& r = table();
  take(r.get_warp_image, s.get_warp_image, d.get_warp_image);
  take(r.inq_rendering, s.inq_rendering, d.inq_rendering);
  take(r.surface_bounds_equal_background, s.surface_bounds_equal_background, d.surface_bounds_equal_background);
  take(r.load_vorn_image, s.load_vorn_image, d.load_vorn_image);
  take(r.set_vorn_segment_reuse, s.set_vorn_segment_reuse, d.set_vorn_segment_reuse);
  take(r.inq_make_bitmaps, s.inq_make_bitmaps, d.inq_make_bitmaps);
  take(r.inq_render_escape, s.inq_render_escape, d.inq_render_escape);
  take(r.user_cancel_action, s.user_cancel_action, d.user_cancel_action);
  take(r.inq_matte_alpha_target, s.inq_matte_alpha_target, d.inq_matte_alpha_target);
  take(r.titler_get_soft_shadow_size, s.titler_get_soft_shadow_size, d.titler_get_soft_shadow_size);
  take(r.titler_set_soft_shadow_size, s.titler_set_soft_shadow_size, d.titler_set_soft_shadow_size);
  take(r.get_bg_channel, s.get_bg_channel, d.get_bg_channel);
  take(r.surface_is_background, s.surface_is_background, d.surface_is_background);
  take(r.do_render_bitmap, s.do_render_bitmap, d.do_render_bitmap);
  take(r.titler_terminate_render_preproc, s.titler_terminate_render_preproc, d.titler_terminate_render_preproc);

  take(r.add_renderer, s.add_renderer, d.add_renderer);
  take(r.destroy_all_images, s.destroy_all_images, d.destroy_all_images);
  take(r.test_render_preproc, s.test_render_preproc, d.test_render_preproc);
  take(r.titler_set_soft_shadow, s.titler_set_soft_shadow, d.titler_set_soft_shadow);
  take(r.setting_target, s.setting_target, d.setting_target);
  take(r.set_block_user_cancel, s.set_block_user_cancel, d.set_block_user_cancel);
  take(r.render_patchbay_get_resolution, s.render_patchbay_get_resolution, d.render_patchbay_get_resolution);
  take(r.render_patchbay_use_input_res, s.render_patchbay_use_input_res, d.render_patchbay_use_input_res);
  take(r.get_background_state, s.get_background_state, d.get_background_state);
  take(r.get_background_image, s.get_background_image, d.get_background_image);
  take(r.set_background_surface, s.set_background_surface, d.set_background_surface);
  take(r.set_bg_channel, s.set_bg_channel, d.set_bg_channel);
  take(r.create_image_tool, s.create_image_tool, d.create_image_tool);
  take(r.set_image_time, s.set_image_time, d.set_image_time);
  take(r.public_configure_renderer, s.public_configure_renderer, d.public_configure_renderer);
  take(r.render_preproc_reveal, s.render_preproc_reveal, d.render_preproc_reveal);
  take(r.player_source, s.player_source, d.player_source);

  take(r.get_image_list, s.get_image_list, d.get_image_list);
  take(r.image_name, s.image_name, d.image_name);
  take(r.delete_image, s.delete_image, d.delete_image);

  take(r.preread_image_file_set, s.preread_image_file_set, d.preread_image_file_set);
  take(r.test_missing_field_files, s.test_missing_field_files, d.test_missing_field_files);
  take(r.preread_image_file, s.preread_image_file, d.preread_image_file);
  take(r.add_disk_render_editor, s.add_disk_render_editor, d.add_disk_render_editor);
  take(r.update_file_naming_td, s.update_file_naming_td, d.update_file_naming_td);
  take(r.add_interval_editor, s.add_interval_editor, d.add_interval_editor);
  take(r.activate_interval_editor, s.activate_interval_editor, d.activate_interval_editor);
  take(r.deactivate_interval_editor, s.deactivate_interval_editor, d.deactivate_interval_editor);
  take(r.interval_editor_state, s.interval_editor_state, d.interval_editor_state);
  take(r.add_preview_editor, s.add_preview_editor, d.add_preview_editor);
  take(r.add_speed_editor, s.add_speed_editor, d.add_speed_editor);
  take(r.get_render_output_resolution, s.get_render_output_resolution, d.get_render_output_resolution);
  take(r.get_render_output_resolution_type, s.get_render_output_resolution_type,
       d.get_render_output_resolution_type);
  take(r.notify_preview_editor_resolution, s.notify_preview_editor_resolution,
       d.notify_preview_editor_resolution);
  take(r.add_image_file_tool, s.add_image_file_tool, d.add_image_file_tool);
  return previous;
}

const render_services& current_render_services() { return table(); }

ImageObject* get_warp_image() { return table().get_warp_image(); }
int inq_rendering() { return table().inq_rendering(); }
int surface_bounds_equal_background(const surface_color* c) { return table().surface_bounds_equal_background(c); }
ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* name) {
  return table().load_vorn_image(state, width, height, ask, name);
}
void set_vorn_segment_reuse(int flag) { table().set_vorn_segment_reuse(flag); }
int inq_make_bitmaps() { return table().inq_make_bitmaps(); }
int inq_render_escape() { return table().inq_render_escape(); }
int user_cancel_action() { return table().user_cancel_action(); }
int inq_matte_alpha_target() { return table().inq_matte_alpha_target(); }
int titler_get_soft_shadow_size() { return table().titler_get_soft_shadow_size(); }
void titler_set_soft_shadow_size(int pixels) { table().titler_set_soft_shadow_size(pixels); }
ChannelObject* get_bg_channel() { return table().get_bg_channel(); }
int surface_is_background(const surface_color* c) { return table().surface_is_background(c); }
void do_render_bitmap(const extent* rect, int width, int height, unsigned char* pixels, int soft) {
  table().do_render_bitmap(rect, width, height, pixels, soft);
}
void titler_terminate_render_preproc(void* titler) { table().titler_terminate_render_preproc(titler); }

demon* add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog) {
  return table().add_renderer(parent, x, y, width, height, t, background_dialog);
}
void destroy_all_images() { table().destroy_all_images(); }
void test_render_preproc(titler* t) { table().test_render_preproc(t); }
void titler_set_soft_shadow(int size, float* intensity) { table().titler_set_soft_shadow(size, intensity); }
int setting_target() { return table().setting_target(); }
void set_block_user_cancel(int flag) { table().set_block_user_cancel(flag); }
void render_patchbay_get_resolution(int* width, int* height) { table().render_patchbay_get_resolution(width, height); }
int render_patchbay_use_input_res() { return table().render_patchbay_use_input_res(); }
background_state* get_background_state() { return table().get_background_state(); }
ImageObject* get_background_image() { return table().get_background_image(); }
void set_background_surface(const surface_color* colour) { table().set_background_surface(colour); }
void set_bg_channel(ChannelObject* channel) { table().set_bg_channel(channel); }
demon* create_image_tool(int x, int y, int width, int height, const char* bar_text, image_tool_close_function close,
                         void* close_argument, image_tool_accept_function accept, void* accept_argument,
                         const char* prompt, const image_state* initial) {
  return table().create_image_tool(x, y, width, height, bar_text, close, close_argument, accept, accept_argument,
                                   prompt, initial);
}
void set_image_time(int cell, int rendering) { table().set_image_time(cell, rendering); }
void public_configure_renderer() { table().public_configure_renderer(); }
void render_preproc_reveal(double fraction) { table().render_preproc_reveal(fraction); }
std::string player_source() { return table().player_source(); }

void get_image_list(std::vector<ImageObject*>* out) { table().get_image_list(out); }
const char* image_name(ImageObject* image) { return table().image_name(image); }
void delete_image(ImageObject* image) { table().delete_image(image); }

int preread_image_file_set(directory_demon_record* b) { return table().preread_image_file_set(b); }
int test_missing_field_files(directory_demon_record* b) { return table().test_missing_field_files(b); }
int preread_image_file(directory_demon_record* b, const char* path) { return table().preread_image_file(b, path); }
demon* add_disk_render_editor(int x, int y, render_callback fn, void* arg, const char* title, render_callback fn2,
                              int16_t index) {
  return table().add_disk_render_editor(x, y, fn, arg, title, fn2, index);
}
void update_file_naming_td(demon* e) { table().update_file_naming_td(e); }
demon* add_interval_editor(demon* parent, int x, int y, int w, int h, const float* domain, const float* interval,
                           float current, int jogs_at_right, int16_t activate, int selected, int kept1, int kept2,
                           int unused, int argument) {
  return table().add_interval_editor(parent, x, y, w, h, domain, interval, current, jogs_at_right, activate,
                                     selected, kept1, kept2, unused, argument);
}
void activate_interval_editor(demon* e) { table().activate_interval_editor(e); }
void deactivate_interval_editor(demon* e) { table().deactivate_interval_editor(e); }
int interval_editor_state(demon* e) { return table().interval_editor_state(e); }
demon* add_preview_editor(int x, int y, int unused, render_callback fn, int argument, int unused2, int16_t no_title) {
  return table().add_preview_editor(x, y, unused, fn, argument, unused2, no_title);
}
demon* add_speed_editor(int x, int y, int speed, int unused, int argument, int unused2, int16_t no_title) {
  return table().add_speed_editor(x, y, speed, unused, argument, unused2, no_title);
}
void get_render_output_resolution(int* w, int* h) { table().get_render_output_resolution(w, h); }
void get_render_output_resolution_type(int* type) { table().get_render_output_resolution_type(type); }
void notify_preview_editor_resolution(int w, int h) { table().notify_preview_editor_resolution(w, h); }
demon* add_image_file_tool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                           render_callback accept, void* accept_data, int unused1, int unused2,
                           string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                           int16_t existing_only) {
  return table().add_image_file_tool(start, x, y, w, h, prompt, rows, accept, accept_data, unused1, unused2, notify,
                                     notify_arg, path_lists, unused3, existing_only);
}

}  // namespace orvane
