// The keyframer in the service tables of the layers below it: the titler's
// before its control window is built, the letters' and the warp's once
// add_keyframer has started the keyframer state.
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/panel.h"
#include "keyframer/warp_keys.h"
#include "letters/services.h"
#include "warp/warp.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"

namespace orvane::keyframing {

namespace {

int moves_mode() { return inq_moves_mode() ? 1 : 0; }
void tangents_of_handle(demon* handle) { update_keyframer_tangent_agents(handle, 0, 1); }
void light_change_time() { keyframer_light_change_time(); }
void background_change_time() { keyframer_background_change_time(); }
void reset_keyframes() { keyframer_reset_keyframes(); }

demon* add_keyframer_and_services(demon* parent, int x, int y, int width, int height, camera* edit_camera,
                                  set** block_set, view_demon* view, titler* t) {
  demon* moves = keyframing::add_keyframer(parent, x, y, width, height, edit_camera, block_set, view, t);
  keyframer_services k = {};
  k.inq_keyframer_color_update = inq_keyframer_color_update;
  k.anim_get_end_time = anim_get_end_time;
  k.get_keyframer_camera = get_keyframer_camera;
  k.keyframer_camera_moving = keyframer_camera_moving;
  k.inq_previewing = inq_previewing;
  k.anim_get_curr_time = anim_get_curr_time;
  k.inq_keyframer_set_fill_part = inq_keyframer_set_fill_part;
  k.inq_keyframer_set_outline_part = inq_keyframer_set_outline_part;
  k.inq_keyframer_set_dropshadow_part = inq_keyframer_set_dropshadow_part;
  k.set_keyframer_set_fill_part = set_keyframer_set_fill_part;
  k.set_keyframer_set_outline_part = set_keyframer_set_outline_part;
  k.set_keyframer_set_dropshadow_part = set_keyframer_set_dropshadow_part;
  k.keyframer_get_look_at = keyframer_get_look_at;
  k.update_object_geometry_data = update_object_geometry_data;
  k.update_keyframer_tangent_agents = tangents_of_handle;
  k.destroy_keyframer_tangent_agents_time = destroy_keyframer_tangent_agents_time;
  k.keyframer_forget_object = keyframer_forget_object;
  install_keyframer_services(k);
  warp_keyframer_services w = {};
  w.inq_warp_mesh_on = inq_warp_mesh_on;
  w.inq_moves_mode = moves_mode;
  w.keyframer_get_warp_mesh_state = keyframer_get_warp_mesh_state;
  install_warp_keyframer_services(w);
  return moves;
}

void resize(float scale, float aspect) { keyframer_resize(scale, aspect); }
void update_draw() { keyframer_update_draw(); }
void update_time(int cell) { keyframer_update_time(cell); }
void new_keyframe() { keyframer_new_keyframe(); }
void put_camera() { keyframer_put_camera(); }

}  // namespace

void install_keyframer() {
  titler_keyframer_services s = {};
  s.add_keyframer = add_keyframer_and_services;
  s.anim_get_start_time = anim_get_start_time;
  s.keyframer_resize = resize;
  s.keyframer_update = keyframer_update;
  s.keyframer_update_draw = update_draw;
  s.keyframer_update_time = update_time;
  s.get_curr_keyframe_object = keyframing::get_curr_keyframe_object;
  s.update_object_keyframe_data = keyframing::update_object_keyframe_data;
  s.keyframer_enable_blocks = keyframer_enable_blocks;
  s.erase_all_keyframes = erase_all_keyframes;
  s.keyframer_new_keyframe = new_keyframe;
  s.keyframer_get_camera = keyframer_get_camera;
  s.keyframer_put_camera = put_camera;
  s.push_motion_control_menu = push_motion_control_menu;
  s.push_numeric_control_menu = push_numeric_control_menu;
  s.push_keyframe_edit_menu = push_keyframe_edit_menu;
  s.set_keyframer_part_button = keyframing::set_keyframer_part_button;
  s.update_all_but = update_all_but;
  s.keyframer_get_record = keyframer_get_record;
  s.keyframer_reset_keyframes = reset_keyframes;
  s.destroy_keyframer_tangent_agents = keyframing::destroy_keyframer_tangent_agents;
  s.set_keyframer_style_menu = keyframing::set_keyframer_style_menu;
  s.keyframer_get_delete = keyframing::keyframer_get_delete;
  s.keyframer_light_change_time = light_change_time;
  s.keyframer_background_change_time = background_change_time;
  install_titler_keyframer_services(s);
}

void keyframer_forget_object(object* o) {
  forget_copied_object(o);
  forget_path_source(o);
}

// The MOVES toggle is on exactly while the titler is out of its keyboard
// mode.
int16_t inq_moves_mode() {
  titler* t = state().t;
  return t && titler_keyboard_mode(t) == 0 ? 255 : 0;
}

int16_t inq_text_mode() {
  titler* t = state().t;
  return static_cast<int16_t>(t ? titler_keyboard_mode(t) : 0);
}

}  // namespace orvane::keyframing
