// The keyframer in the record the layers below it share, installed once at
// start-up. Until add_keyframer starts the keyframer state every slot
// answers as its stand-in does: no titler, no camera, no keys, the warp off
// with an identity mesh, colour update and the style parts on.
#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/panel.h"
#include "keyframer/warp_keys.h"
#include "titler/editor/titler.h"
#include "warp/keyframer_services.h"

namespace orvane::keyframing {

namespace {

// Connects the keyframer to the shared services record, so that code below it can call it without
// depending on it directly. install_keyframer fills the record with function pointers, and the
// short functions before it stand in where a slot needs another return type or fixed arguments.
// The remaining functions answer from the titler's keyboard mode or drop references to an object
// that is going away. inq_moves_mode's 255 becomes 1 on its way into the record.
int moves_mode() { return inq_moves_mode() ? 1 : 0; }
// The slot passes only the handle; the other two arguments are fixed at 0 and 1 for callers that
// come through the record.
void tangents_of_handle(demon* handle) { update_keyframer_tangent_agents(handle, 0, 1); }
void resize(float scale, float aspect) { keyframer_resize(scale, aspect); }
void update_draw() { keyframer_update_draw(); }
void update_time(int cell) { keyframer_update_time(cell); }
void reset_keyframes() { keyframer_reset_keyframes(); }
void new_keyframe() { keyframer_new_keyframe(); }
void put_camera() { keyframer_put_camera(); }
void light_change_time() { keyframer_light_change_time(); }
void background_change_time() { keyframer_background_change_time(); }

}  // namespace

void install_keyframer() {
  // Designated initializers must follow the order in which the record declares its members, so a
  // new slot belongs at its declared place. A slot left out takes the member's default value,
  // without any error.
  install_keyframer_services({
      .inq_warp_mesh_on = inq_warp_mesh_on,
      .inq_moves_mode = moves_mode,
      .keyframer_get_warp_mesh_state = keyframer_get_warp_mesh_state,
      .inq_keyframer_color_update = inq_keyframer_color_update,
      .inq_keyframer_set_fill_part = inq_keyframer_set_fill_part,
      .inq_keyframer_set_outline_part = inq_keyframer_set_outline_part,
      .inq_keyframer_set_dropshadow_part = inq_keyframer_set_dropshadow_part,
      .set_keyframer_set_fill_part = set_keyframer_set_fill_part,
      .set_keyframer_set_outline_part = set_keyframer_set_outline_part,
      .set_keyframer_set_dropshadow_part = set_keyframer_set_dropshadow_part,
      .anim_get_end_time = anim_get_end_time,
      .anim_get_curr_time = anim_get_curr_time,
      .get_keyframer_camera = get_keyframer_camera,
      .keyframer_camera_moving = keyframer_camera_moving,
      .inq_previewing = inq_previewing,
      .keyframer_get_look_at = keyframer_get_look_at,
      .update_object_geometry_data = update_object_geometry_data,
      .update_keyframer_tangent_agents = tangents_of_handle,
      .destroy_keyframer_tangent_agents_time = destroy_keyframer_tangent_agents_time,
      .keyframer_forget_object = keyframer_forget_object,
      .add_keyframer = add_keyframer,
      .anim_get_start_time = anim_get_start_time,
      .keyframer_resize = resize,
      .keyframer_update = keyframer_update,
      .keyframer_update_draw = update_draw,
      .keyframer_update_time = update_time,
      .keyframer_reset_keyframes = reset_keyframes,
      .get_curr_keyframe_object = get_curr_keyframe_object,
      .update_object_keyframe_data = update_object_keyframe_data,
      .destroy_keyframer_tangent_agents = destroy_keyframer_tangent_agents,
      .erase_all_keyframes = erase_all_keyframes,
      .keyframer_new_keyframe = new_keyframe,
      .keyframer_get_camera = keyframer_get_camera,
      .keyframer_put_camera = put_camera,
      .push_motion_control_menu = push_motion_control_menu,
      .push_numeric_control_menu = push_numeric_control_menu,
      .push_keyframe_edit_menu = push_keyframe_edit_menu,
      .set_keyframer_part_button = set_keyframer_part_button,
      .set_keyframer_style_menu = set_keyframer_style_menu,
      .update_all_but = update_all_but,
      .keyframer_get_record = keyframer_get_record,
      .keyframer_get_delete = keyframer_get_delete,
      .keyframer_light_change_time = light_change_time,
      .keyframer_background_change_time = background_change_time,
  });
}

// Has to run while the object still exists, since the copy lists are searched by asking each agent
// for its block. A further cache of object pointers in the keyframer would need its own call here.
void keyframer_forget_object(object* o) {
  forget_copied_object(o);
  forget_path_source(o);
}

// The MOVES toggle is on exactly while the titler is out of its keyboard
// mode.
int16_t inq_moves_mode() {
  titler* t = state().t;
  // Without a titler this is 0, and so is inq_text_mode, so a 0 here does not prove that keyboard
  // mode is on. With a titler, keyboard mode 0 gives 255 here and 0 there.
  return t && titler_keyboard_mode(t) == 0 ? 255 : 0;
}

int16_t inq_text_mode() {
  titler* t = state().t;
  // Passes on the mode's own value, narrowed to 16 bits, not a 0 or 255 flag; callers should test
  // it against zero.
  return static_cast<int16_t>(t ? titler_keyboard_mode(t) : 0);
}

}  // namespace orvane::keyframing
