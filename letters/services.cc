#include "letters/services.h"

#include <cmath>

#include <algorithm>

#include "core/vector.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"

namespace orvane {

namespace {

// The titler's lights before any light tool or title file changed them.
void default_lights(vector colours[4], float angles[4], vector* ambient) {
  const float pi = static_cast<float>(M_PI);
  const vector c[4] = {{0, 0, 0}, {0.35f, 0.35f, 0.35f}, {0, 0, 0}, {1, 1, 1}};
  const float a[4] = {7 * pi / 4, 5 * pi / 4, 3 * pi / 4, pi / 4};
  for (int i = 0; i < 4; ++i) {
    if (colours) colours[i] = c[i];
    if (angles) angles[i] = a[i];
  }
  if (ambient) *ambient = {0.1f, 0.1f, 0.1f};
}

int answer_0() { return 0; }
int snap_off(vector*) { return 1; }
void no_matrix_snap(float*) {}
void no_vector_snap(vector*) {}
demon* no_edit_window() { return nullptr; }
void no_draw_switch(int) {}
void no_refresh() {}

void output_720_486(int* width, int* height) {
  if (width) *width = 720;
  if (height) *height = 486;
}

void view_window_of_output(int* width, int* height) {
  int w = 0, h = 0;
  upref_get_output_res(&w, &h);
  if (w > 0 && h > 0) {
    const double f = std::min({1.0, 750.0 / w, 920.0 / h});
    w = static_cast<int>(w * f);
    h = static_cast<int>(h * f);
  }
  if (width) *width = w;
  if (height) *height = h;
}

void no_margin_hooks(generic_object3d*) {}

constexpr titler_services kTitlerStandIns = {
    .titler_get_lights = default_lights,
    .titler_lights_changing = answer_0,
    .titler_margin_hooks = no_margin_hooks,
    .titler_grid_snap_on = answer_0,
    .titler_grid_snap_world = snap_off,
    .titler_conditional_unconstrain_mouse = no_refresh,
    .titler_rotate_snap = no_matrix_snap,
    .titler_rotate_snap_vector = no_vector_snap,
    .titler_rotate_snap_on = answer_0,
    .titler_conditional_unconstrain_rotate = no_refresh,
    .titler_edit_window = no_edit_window,
    .titler_set_edit_window_draw = no_draw_switch,
    .titler_grid_snap_clip_world = snap_off,
};
int no_style_keys(const text_block*) { return 0; }
float opaque(text_block*) { return 1.0f; }
int block_still(text_block*) { return 0; }
int dropshadows_only_value = 0;
int stored_dropshadows_only() { return dropshadows_only_value; }
void store_dropshadows_only(int value) { dropshadows_only_value = value; }
void colours_unchanged(vector*, int, text_block*, int, const float*) {}

constexpr text_block_services kBlockStandIns = {
    .text_block_has_style_keyframe_list = no_style_keys,
    .text_block_fill_alpha = opaque,
    .text_block_outline_alpha = opaque,
    .text_block_dropshadow_alpha = opaque,
    .inq_text_block_dropshadows_only = stored_dropshadows_only,
    .set_text_block_dropshadows_only = store_dropshadows_only,
    .text_block_moving = block_still,
    .text_block_rotating_or_scaling = block_still,
    .text_block_fill_outline_animated = block_still,
    .text_block_dropshadow_animated = block_still,
    .letter_interpolate_style_keyframe_colors = colours_unchanged,
    .inq_text_block_display_dropshadows = answer_0,
};
constexpr preference_services kPreferenceStandIns = {
    .upref_get_output_res = output_720_486,
    .upref_get_view_window_res = view_window_of_output,
};

titler_services& titler_table() {
  static titler_services t = kTitlerStandIns;
  return t;
}

text_block_services& blocks() {
  static text_block_services b = kBlockStandIns;
  return b;
}

preference_services& preferences() {
  static preference_services p = kPreferenceStandIns;
  return p;
}

template <typename T>
void take(T& slot, T given, T stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

titler_services install_titler_services(const titler_services& s) {
  titler_services previous = titler_table();
  const titler_services& d = kTitlerStandIns;
  titler_services& t = titler_table();
  take(t.titler_get_lights, s.titler_get_lights, d.titler_get_lights);
  take(t.titler_lights_changing, s.titler_lights_changing, d.titler_lights_changing);
  take(t.titler_margin_hooks, s.titler_margin_hooks, d.titler_margin_hooks);
  take(t.titler_grid_snap_on, s.titler_grid_snap_on, d.titler_grid_snap_on);
  take(t.titler_grid_snap_world, s.titler_grid_snap_world, d.titler_grid_snap_world);
  take(t.titler_conditional_unconstrain_mouse, s.titler_conditional_unconstrain_mouse,
       d.titler_conditional_unconstrain_mouse);
  take(t.titler_rotate_snap, s.titler_rotate_snap, d.titler_rotate_snap);
  take(t.titler_rotate_snap_vector, s.titler_rotate_snap_vector, d.titler_rotate_snap_vector);
  take(t.titler_rotate_snap_on, s.titler_rotate_snap_on, d.titler_rotate_snap_on);
  take(t.titler_conditional_unconstrain_rotate, s.titler_conditional_unconstrain_rotate,
       d.titler_conditional_unconstrain_rotate);
  take(t.titler_edit_window, s.titler_edit_window, d.titler_edit_window);
  take(t.titler_set_edit_window_draw, s.titler_set_edit_window_draw, d.titler_set_edit_window_draw);
  take(t.titler_grid_snap_clip_world, s.titler_grid_snap_clip_world, d.titler_grid_snap_clip_world);
  return previous;
}

const titler_services& current_titler_services() { return titler_table(); }

preference_services install_preference_services(const preference_services& s) {
  preference_services previous = preferences();
  take(preferences().upref_get_output_res, s.upref_get_output_res, kPreferenceStandIns.upref_get_output_res);
  take(preferences().upref_get_view_window_res, s.upref_get_view_window_res,
       kPreferenceStandIns.upref_get_view_window_res);
  return previous;
}

text_block_services install_text_block_services(const text_block_services& s) {
  text_block_services previous = blocks();
  const text_block_services& d = kBlockStandIns;
  text_block_services& b = blocks();
  take(b.text_block_has_style_keyframe_list, s.text_block_has_style_keyframe_list,
       d.text_block_has_style_keyframe_list);
  take(b.text_block_fill_alpha, s.text_block_fill_alpha, d.text_block_fill_alpha);
  take(b.text_block_outline_alpha, s.text_block_outline_alpha, d.text_block_outline_alpha);
  take(b.text_block_dropshadow_alpha, s.text_block_dropshadow_alpha, d.text_block_dropshadow_alpha);
  take(b.inq_text_block_dropshadows_only, s.inq_text_block_dropshadows_only, d.inq_text_block_dropshadows_only);
  take(b.set_text_block_dropshadows_only, s.set_text_block_dropshadows_only, d.set_text_block_dropshadows_only);
  take(b.text_block_moving, s.text_block_moving, d.text_block_moving);
  take(b.text_block_rotating_or_scaling, s.text_block_rotating_or_scaling, d.text_block_rotating_or_scaling);
  take(b.text_block_fill_outline_animated, s.text_block_fill_outline_animated,
       d.text_block_fill_outline_animated);
  take(b.text_block_dropshadow_animated, s.text_block_dropshadow_animated, d.text_block_dropshadow_animated);
  take(b.letter_interpolate_style_keyframe_colors, s.letter_interpolate_style_keyframe_colors,
       d.letter_interpolate_style_keyframe_colors);
  take(b.inq_text_block_display_dropshadows, s.inq_text_block_display_dropshadows,
       d.inq_text_block_display_dropshadows);
  return previous;
}

void titler_get_lights(vector colours[4], float angles[4], vector* ambient) {
  titler_table().titler_get_lights(colours, angles, ambient);
}
int titler_lights_changing() { return titler_table().titler_lights_changing(); }
void titler_margin_hooks(generic_object3d* margin) { titler_table().titler_margin_hooks(margin); }
int titler_grid_snap_on() { return titler_table().titler_grid_snap_on(); }
int titler_grid_snap_world(vector* point) { return titler_table().titler_grid_snap_world(point); }
void titler_conditional_unconstrain_mouse() { titler_table().titler_conditional_unconstrain_mouse(); }
void titler_rotate_snap(float* matrix) { titler_table().titler_rotate_snap(matrix); }
void titler_rotate_snap_vector(vector* direction) { titler_table().titler_rotate_snap_vector(direction); }
int titler_rotate_snap_on() { return titler_table().titler_rotate_snap_on(); }
void titler_conditional_unconstrain_rotate() { titler_table().titler_conditional_unconstrain_rotate(); }
demon* titler_edit_window() { return titler_table().titler_edit_window(); }
void titler_set_edit_window_draw(int procedure) { titler_table().titler_set_edit_window_draw(procedure); }
int titler_grid_snap_clip_world(vector* point) { return titler_table().titler_grid_snap_clip_world(point); }
const text_block_services& text_blocks() { return blocks(); }
void upref_get_output_res(int* width, int* height) { preferences().upref_get_output_res(width, height); }
void upref_get_view_window_res(int* width, int* height) { preferences().upref_get_view_window_res(width, height); }

}  // namespace orvane
