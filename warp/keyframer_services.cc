#include "warp/keyframer_services.h"

namespace orvane {

namespace {

int answer_0() { return 0; }
int answer_1() { return 1; }

warp_mesh_state* own_identity_mesh() {
  static warp_mesh_state mesh = [] {
    warp_mesh_state m;
    init_warp_mesh_state(&m);
    return m;
  }();
  return &mesh;
}

int part_switches[3] = {1, 1, 1};
int fill_part_on() { return part_switches[0]; }
int outline_part_on() { return part_switches[1]; }
int dropshadow_part_on() { return part_switches[2]; }
void set_fill_part_on(int on) { part_switches[0] = on; }
void set_outline_part_on(int on) { part_switches[1] = on; }
void set_dropshadow_part_on(int on) { part_switches[2] = on; }

camera* no_camera() { return nullptr; }
int no_look_at(object3d*, vector*) { return 0; }
void nothing() {}
void nothing_at(int) {}
void no_handles(demon*) {}
void no_forget(object*) {}
demon* no_panel(demon*, int, int, int, int, camera*, set**, view_demon*, titler*) { return nullptr; }
void resize_nothing(float, float) {}
object* no_object() { return nullptr; }
void no_keyframe_data(object*, int) {}
void no_part_button(demon*, int) {}
void no_style_menu(demon*) {}
void nothing_but(int, int) {}
int delete_allowed(int, int) { return 1; }

constexpr keyframer_services kStandIns = {
    .inq_warp_mesh_on = answer_0,
    .inq_moves_mode = answer_0,
    .keyframer_get_warp_mesh_state = own_identity_mesh,
    .inq_keyframer_color_update = answer_1,
    .inq_keyframer_set_fill_part = fill_part_on,
    .inq_keyframer_set_outline_part = outline_part_on,
    .inq_keyframer_set_dropshadow_part = dropshadow_part_on,
    .set_keyframer_set_fill_part = set_fill_part_on,
    .set_keyframer_set_outline_part = set_outline_part_on,
    .set_keyframer_set_dropshadow_part = set_dropshadow_part_on,
    .anim_get_end_time = answer_0,
    .anim_get_curr_time = answer_0,
    .get_keyframer_camera = no_camera,
    .keyframer_camera_moving = answer_0,
    .inq_previewing = answer_0,
    .keyframer_get_look_at = no_look_at,
    .update_object_geometry_data = nothing,
    .update_keyframer_tangent_agents = no_handles,
    .destroy_keyframer_tangent_agents_time = nothing_at,
    .keyframer_forget_object = no_forget,
    .add_keyframer = no_panel,
    .anim_get_start_time = answer_0,
    .keyframer_resize = resize_nothing,
    .keyframer_update = nothing,
    .keyframer_update_draw = nothing,
    .keyframer_update_time = nothing_at,
    .keyframer_reset_keyframes = nothing,
    .get_curr_keyframe_object = no_object,
    .update_object_keyframe_data = no_keyframe_data,
    .destroy_keyframer_tangent_agents = nothing_at,
    .erase_all_keyframes = nothing,
    .keyframer_new_keyframe = nothing,
    .keyframer_get_camera = nothing,
    .keyframer_put_camera = nothing,
    .push_motion_control_menu = nothing,
    .push_numeric_control_menu = nothing,
    .push_keyframe_edit_menu = nothing,
    .set_keyframer_part_button = no_part_button,
    .set_keyframer_style_menu = no_style_menu,
    .update_all_but = nothing_but,
    .keyframer_get_record = answer_1,
    .keyframer_get_delete = delete_allowed,
    .keyframer_light_change_time = nothing,
    .keyframer_background_change_time = nothing,
};

keyframer_services& table() {
  static keyframer_services k = kStandIns;
  return k;
}

template <typename T>
void take(T& slot, T given, T stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

keyframer_services install_keyframer_services(const keyframer_services& s) {
  keyframer_services previous = table();
  const keyframer_services& d = kStandIns;
  keyframer_services& k = table();
  take(k.inq_warp_mesh_on, s.inq_warp_mesh_on, d.inq_warp_mesh_on);
  take(k.inq_moves_mode, s.inq_moves_mode, d.inq_moves_mode);
  take(k.keyframer_get_warp_mesh_state, s.keyframer_get_warp_mesh_state, d.keyframer_get_warp_mesh_state);
  take(k.inq_keyframer_color_update, s.inq_keyframer_color_update, d.inq_keyframer_color_update);
  take(k.inq_keyframer_set_fill_part, s.inq_keyframer_set_fill_part, d.inq_keyframer_set_fill_part);
  take(k.inq_keyframer_set_outline_part, s.inq_keyframer_set_outline_part, d.inq_keyframer_set_outline_part);
  take(k.inq_keyframer_set_dropshadow_part, s.inq_keyframer_set_dropshadow_part,
       d.inq_keyframer_set_dropshadow_part);
  take(k.set_keyframer_set_fill_part, s.set_keyframer_set_fill_part, d.set_keyframer_set_fill_part);
  take(k.set_keyframer_set_outline_part, s.set_keyframer_set_outline_part, d.set_keyframer_set_outline_part);
  take(k.set_keyframer_set_dropshadow_part, s.set_keyframer_set_dropshadow_part,
       d.set_keyframer_set_dropshadow_part);
  take(k.anim_get_end_time, s.anim_get_end_time, d.anim_get_end_time);
  take(k.anim_get_curr_time, s.anim_get_curr_time, d.anim_get_curr_time);
  take(k.get_keyframer_camera, s.get_keyframer_camera, d.get_keyframer_camera);
  take(k.keyframer_camera_moving, s.keyframer_camera_moving, d.keyframer_camera_moving);
  take(k.inq_previewing, s.inq_previewing, d.inq_previewing);
  take(k.keyframer_get_look_at, s.keyframer_get_look_at, d.keyframer_get_look_at);
  take(k.update_object_geometry_data, s.update_object_geometry_data, d.update_object_geometry_data);
  take(k.update_keyframer_tangent_agents, s.update_keyframer_tangent_agents, d.update_keyframer_tangent_agents);
  take(k.destroy_keyframer_tangent_agents_time, s.destroy_keyframer_tangent_agents_time,
       d.destroy_keyframer_tangent_agents_time);
  take(k.keyframer_forget_object, s.keyframer_forget_object, d.keyframer_forget_object);
  take(k.add_keyframer, s.add_keyframer, d.add_keyframer);
  take(k.anim_get_start_time, s.anim_get_start_time, d.anim_get_start_time);
  take(k.keyframer_resize, s.keyframer_resize, d.keyframer_resize);
  take(k.keyframer_update, s.keyframer_update, d.keyframer_update);
  take(k.keyframer_update_draw, s.keyframer_update_draw, d.keyframer_update_draw);
  take(k.keyframer_update_time, s.keyframer_update_time, d.keyframer_update_time);
  take(k.keyframer_reset_keyframes, s.keyframer_reset_keyframes, d.keyframer_reset_keyframes);
  take(k.get_curr_keyframe_object, s.get_curr_keyframe_object, d.get_curr_keyframe_object);
  take(k.update_object_keyframe_data, s.update_object_keyframe_data, d.update_object_keyframe_data);
  take(k.destroy_keyframer_tangent_agents, s.destroy_keyframer_tangent_agents, d.destroy_keyframer_tangent_agents);
  take(k.erase_all_keyframes, s.erase_all_keyframes, d.erase_all_keyframes);
  take(k.keyframer_new_keyframe, s.keyframer_new_keyframe, d.keyframer_new_keyframe);
  take(k.keyframer_get_camera, s.keyframer_get_camera, d.keyframer_get_camera);
  take(k.keyframer_put_camera, s.keyframer_put_camera, d.keyframer_put_camera);
  take(k.push_motion_control_menu, s.push_motion_control_menu, d.push_motion_control_menu);
  take(k.push_numeric_control_menu, s.push_numeric_control_menu, d.push_numeric_control_menu);
  take(k.push_keyframe_edit_menu, s.push_keyframe_edit_menu, d.push_keyframe_edit_menu);
  take(k.set_keyframer_part_button, s.set_keyframer_part_button, d.set_keyframer_part_button);
  take(k.set_keyframer_style_menu, s.set_keyframer_style_menu, d.set_keyframer_style_menu);
  take(k.update_all_but, s.update_all_but, d.update_all_but);
  take(k.keyframer_get_record, s.keyframer_get_record, d.keyframer_get_record);
  take(k.keyframer_get_delete, s.keyframer_get_delete, d.keyframer_get_delete);
  take(k.keyframer_light_change_time, s.keyframer_light_change_time, d.keyframer_light_change_time);
  take(k.keyframer_background_change_time, s.keyframer_background_change_time,
       d.keyframer_background_change_time);
  return previous;
}

const keyframer_services& current_keyframer_services() { return table(); }

int inq_warp_mesh_on() { return table().inq_warp_mesh_on(); }
int inq_moves_mode() { return table().inq_moves_mode(); }
warp_mesh_state* keyframer_get_warp_mesh_state() { return table().keyframer_get_warp_mesh_state(); }

int inq_keyframer_color_update() { return table().inq_keyframer_color_update(); }
int inq_keyframer_set_fill_part() { return table().inq_keyframer_set_fill_part(); }
int inq_keyframer_set_outline_part() { return table().inq_keyframer_set_outline_part(); }
int inq_keyframer_set_dropshadow_part() { return table().inq_keyframer_set_dropshadow_part(); }
void set_keyframer_set_fill_part(int on) { table().set_keyframer_set_fill_part(on); }
void set_keyframer_set_outline_part(int on) { table().set_keyframer_set_outline_part(on); }
void set_keyframer_set_dropshadow_part(int on) { table().set_keyframer_set_dropshadow_part(on); }
int anim_get_end_time() { return table().anim_get_end_time(); }
int anim_get_curr_time() { return table().anim_get_curr_time(); }
camera* get_keyframer_camera() { return table().get_keyframer_camera(); }
int keyframer_camera_moving() { return table().keyframer_camera_moving(); }
int inq_previewing() { return table().inq_previewing(); }
int keyframer_get_look_at(object3d* block, vector* point) { return table().keyframer_get_look_at(block, point); }
void update_object_geometry_data() { table().update_object_geometry_data(); }
void update_keyframer_tangent_agents(demon* origin_handle) { table().update_keyframer_tangent_agents(origin_handle); }
void destroy_keyframer_tangent_agents_time(int time) { table().destroy_keyframer_tangent_agents_time(time); }
void keyframer_forget_object(object* o) { table().keyframer_forget_object(o); }

demon* add_keyframer(demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,
                     view_demon* view, titler* t) {
  return table().add_keyframer(parent, x, y, width, height, edit_camera, block_set, view, t);
}
int anim_get_start_time() { return table().anim_get_start_time(); }
void keyframer_resize(float scale, float aspect) { table().keyframer_resize(scale, aspect); }
void keyframer_update() { table().keyframer_update(); }
void keyframer_update_draw() { table().keyframer_update_draw(); }
void keyframer_update_time(int cell) { table().keyframer_update_time(cell); }
void keyframer_reset_keyframes() { table().keyframer_reset_keyframes(); }
object* get_curr_keyframe_object() { return table().get_curr_keyframe_object(); }
void update_object_keyframe_data(object* o, int flag) { table().update_object_keyframe_data(o, flag); }
void destroy_keyframer_tangent_agents(int all) { table().destroy_keyframer_tangent_agents(all); }
void erase_all_keyframes() { table().erase_all_keyframes(); }
void keyframer_new_keyframe() { table().keyframer_new_keyframe(); }
void keyframer_get_camera() { table().keyframer_get_camera(); }
void keyframer_put_camera() { table().keyframer_put_camera(); }
void push_motion_control_menu() { table().push_motion_control_menu(); }
void push_numeric_control_menu() { table().push_numeric_control_menu(); }
void push_keyframe_edit_menu() { table().push_keyframe_edit_menu(); }
void set_keyframer_part_button(demon* button, int part) { table().set_keyframer_part_button(button, part); }
void set_keyframer_style_menu(demon* panel) { table().set_keyframer_style_menu(panel); }
void update_all_but(int kind, int cell) { table().update_all_but(kind, cell); }
int keyframer_get_record() { return table().keyframer_get_record(); }
int keyframer_get_delete(int keep, int kind) { return table().keyframer_get_delete(keep, kind); }
void keyframer_light_change_time() { table().keyframer_light_change_time(); }
void keyframer_background_change_time() { table().keyframer_background_change_time(); }

}  // namespace orvane
