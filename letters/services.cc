#include "letters/services.h"

#include <cmath>

#include "core/vector.h"
#include "text/surface.h"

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
int answer_1() { return 1; }
ImageObject* no_warp_image() { return nullptr; }
int no_look_at(object3d*, vector*) { return 0; }
int snap_off(vector*) { return 1; }
void no_matrix_snap(float*) {}
void no_vector_snap(vector*) {}
demon* no_edit_window() { return nullptr; }
void no_draw_switch(int) {}
void no_handles(demon*) {}
void no_handles_at(int) {}
void no_refresh() {}

// Without a background image only a wiping gradient qualifies.
int wipes_without_background(const surface_color* c) {
  if (!c || inq_warp_mesh_on()) return 0;
  return c->map_extent == kMapWipeLetters && c->mode == kSurfaceGradient;
}

ImageObject* keep_image(image_state* state, int, int, int, char*) { return state ? state->image : nullptr; }
void no_reuse_switch(int) {}

constexpr titler_tools_services kToolStandIns = {default_lights, answer_0};
constexpr titler_editor_services kEditorStandIns = {answer_0,   snap_off,       no_refresh,    no_matrix_snap,
                                                   no_vector_snap, answer_0, no_refresh, no_edit_window,
                                                   no_draw_switch};
constexpr keyframer_services kKeyframerStandIns = {answer_0, answer_1, answer_1, answer_1, answer_1,
                                                   answer_0, no_look_at, answer_0, no_refresh,
                                                   no_handles, no_handles_at};
constexpr render_services kRenderStandIns = {no_warp_image, answer_0, wipes_without_background, keep_image,
                                             no_reuse_switch};

titler_tools_services& tools() {
  static titler_tools_services t = kToolStandIns;
  return t;
}

titler_editor_services& editor() {
  static titler_editor_services e = kEditorStandIns;
  return e;
}

keyframer_services& keyframer() {
  static keyframer_services k = kKeyframerStandIns;
  return k;
}

render_services& render() {
  static render_services r = kRenderStandIns;
  return r;
}

template <typename T>
void take(T& slot, T given, T stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

titler_tools_services install_titler_tools_services(const titler_tools_services& s) {
  titler_tools_services previous = tools();
  take(tools().titler_get_lights, s.titler_get_lights, kToolStandIns.titler_get_lights);
  take(tools().titler_lights_changing, s.titler_lights_changing, kToolStandIns.titler_lights_changing);
  return previous;
}

titler_editor_services install_titler_editor_services(const titler_editor_services& s) {
  titler_editor_services previous = editor();
  const titler_editor_services& d = kEditorStandIns;
  titler_editor_services& e = editor();
  take(e.titler_grid_snap_on, s.titler_grid_snap_on, d.titler_grid_snap_on);
  take(e.titler_grid_snap_world, s.titler_grid_snap_world, d.titler_grid_snap_world);
  take(e.titler_conditional_unconstrain_mouse, s.titler_conditional_unconstrain_mouse,
       d.titler_conditional_unconstrain_mouse);
  take(e.titler_rotate_snap, s.titler_rotate_snap, d.titler_rotate_snap);
  take(e.titler_rotate_snap_vector, s.titler_rotate_snap_vector, d.titler_rotate_snap_vector);
  take(e.titler_rotate_snap_on, s.titler_rotate_snap_on, d.titler_rotate_snap_on);
  take(e.titler_conditional_unconstrain_rotate, s.titler_conditional_unconstrain_rotate,
       d.titler_conditional_unconstrain_rotate);
  take(e.titler_edit_window, s.titler_edit_window, d.titler_edit_window);
  take(e.titler_set_edit_window_draw, s.titler_set_edit_window_draw, d.titler_set_edit_window_draw);
  return previous;
}

keyframer_services install_keyframer_services(const keyframer_services& s) {
  keyframer_services previous = keyframer();
  const keyframer_services& d = kKeyframerStandIns;
  keyframer_services& k = keyframer();
  take(k.inq_warp_mesh_on, s.inq_warp_mesh_on, d.inq_warp_mesh_on);
  take(k.inq_keyframer_color_update, s.inq_keyframer_color_update, d.inq_keyframer_color_update);
  take(k.inq_keyframer_set_fill_part, s.inq_keyframer_set_fill_part, d.inq_keyframer_set_fill_part);
  take(k.inq_keyframer_set_outline_part, s.inq_keyframer_set_outline_part, d.inq_keyframer_set_outline_part);
  take(k.inq_keyframer_set_dropshadow_part, s.inq_keyframer_set_dropshadow_part,
       d.inq_keyframer_set_dropshadow_part);
  take(k.inq_previewing, s.inq_previewing, d.inq_previewing);
  take(k.keyframer_get_look_at, s.keyframer_get_look_at, d.keyframer_get_look_at);
  take(k.anim_get_curr_time, s.anim_get_curr_time, d.anim_get_curr_time);
  take(k.update_object_geometry_data, s.update_object_geometry_data, d.update_object_geometry_data);
  take(k.update_keyframer_tangent_agents, s.update_keyframer_tangent_agents, d.update_keyframer_tangent_agents);
  take(k.destroy_keyframer_tangent_agents_time, s.destroy_keyframer_tangent_agents_time,
       d.destroy_keyframer_tangent_agents_time);
  return previous;
}

render_services install_render_services(const render_services& s) {
  render_services previous = render();
  const render_services& d = kRenderStandIns;
  render_services& r = render();
  take(r.get_warp_image, s.get_warp_image, d.get_warp_image);
  take(r.inq_rendering, s.inq_rendering, d.inq_rendering);
  take(r.surface_bounds_equal_background, s.surface_bounds_equal_background, d.surface_bounds_equal_background);
  take(r.load_vorn_image, s.load_vorn_image, d.load_vorn_image);
  take(r.set_vorn_segment_reuse, s.set_vorn_segment_reuse, d.set_vorn_segment_reuse);
  return previous;
}

void titler_get_lights(vector colours[4], float angles[4], vector* ambient) {
  tools().titler_get_lights(colours, angles, ambient);
}
int titler_lights_changing() { return tools().titler_lights_changing(); }
int titler_grid_snap_on() { return editor().titler_grid_snap_on(); }
int titler_grid_snap_world(vector* point) { return editor().titler_grid_snap_world(point); }
void titler_conditional_unconstrain_mouse() { editor().titler_conditional_unconstrain_mouse(); }
void titler_rotate_snap(float* matrix) { editor().titler_rotate_snap(matrix); }
void titler_rotate_snap_vector(vector* direction) { editor().titler_rotate_snap_vector(direction); }
int titler_rotate_snap_on() { return editor().titler_rotate_snap_on(); }
void titler_conditional_unconstrain_rotate() { editor().titler_conditional_unconstrain_rotate(); }
demon* titler_edit_window() { return editor().titler_edit_window(); }
void titler_set_edit_window_draw(int procedure) { editor().titler_set_edit_window_draw(procedure); }
int inq_warp_mesh_on() { return keyframer().inq_warp_mesh_on(); }
int inq_keyframer_color_update() { return keyframer().inq_keyframer_color_update(); }
int inq_keyframer_set_fill_part() { return keyframer().inq_keyframer_set_fill_part(); }
int inq_keyframer_set_outline_part() { return keyframer().inq_keyframer_set_outline_part(); }
int inq_keyframer_set_dropshadow_part() { return keyframer().inq_keyframer_set_dropshadow_part(); }
int inq_previewing() { return keyframer().inq_previewing(); }
int keyframer_get_look_at(object3d* block, vector* point) { return keyframer().keyframer_get_look_at(block, point); }
int anim_get_curr_time() { return keyframer().anim_get_curr_time(); }
void update_object_geometry_data() { keyframer().update_object_geometry_data(); }
void update_keyframer_tangent_agents(demon* origin_handle) { keyframer().update_keyframer_tangent_agents(origin_handle); }
void destroy_keyframer_tangent_agents_time(int time) { keyframer().destroy_keyframer_tangent_agents_time(time); }
ImageObject* get_warp_image() { return render().get_warp_image(); }
int inq_rendering() { return render().inq_rendering(); }
int surface_bounds_equal_background(const surface_color* c) { return render().surface_bounds_equal_background(c); }
ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* name) {
  return render().load_vorn_image(state, width, height, ask, name);
}
void set_vorn_segment_reuse(int flag) { render().set_vorn_segment_reuse(flag); }

}  // namespace orvane
