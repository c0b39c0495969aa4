// Stand-ins of the numeric and motion controls, block order and colour
// update until they are built.
#include "core/demon_names.h"
#include "core/window_demon.h"
#include "keyframer/panel.h"

namespace orvane::keyframing {

namespace {
// The title doubles as the object's name, so changing it also changes the name the window is
// registered under. The window is created without a parent, and a failed creation is passed on as
// null.
iris_window_demon* control_window(const char* title) {
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, 200, 200, 400, 300, title, nullptr, nullptr);
  if (w) name_object(title, w);
  return w;
}
// Turns any nonzero value into 0, so a toggle leaves exactly 0 or 1.
int flip(int on) { return on ? 0 : 1; }
}  // namespace

object* get_curr_keyframe_object() { return panel().current_object; }
// Remembers the object for get_curr_keyframe_object. A null object keeps the previous one, so
// passing the current object back, as the preview does when it ends, changes nothing.
void update_object_keyframe_data(object* o, int) {
  if (o) panel().current_object = o;
}
void update_object_geometry_data() {}
void update_object_surface_data() {}
void update_camera_geometry_data() {}
void turn_on_update_camera() {}
void turn_off_update_camera() {}
void set_x_position_keyframe_object() {}
void set_y_position_keyframe_object() {}
void set_angle_keyframe_object() {}
void set_x_scale_keyframe_object() {}
void set_y_scale_keyframe_object() {}
iris_window_demon* create_numeric_control_menu(demon*) { return control_window("Numeric Control"); }
// The three style parts share one array: 0 is fill, 1 outline and 2 dropshadow. The setters store
// the value as given.
int inq_keyframer_set_fill_part() { return state().style_parts[0]; }
int inq_keyframer_set_outline_part() { return state().style_parts[1]; }
int inq_keyframer_set_dropshadow_part() { return state().style_parts[2]; }
void set_keyframer_set_fill_part(int on) { state().style_parts[0] = on; }
void set_keyframer_set_outline_part(int on) { state().style_parts[1] = on; }
void set_keyframer_set_dropshadow_part(int on) { state().style_parts[2] = on; }
void toggle_set_fill_part() { state().style_parts[0] = flip(state().style_parts[0]); }
void toggle_set_outline_part() { state().style_parts[1] = flip(state().style_parts[1]); }
void toggle_set_dropshadow_part() { state().style_parts[2] = flip(state().style_parts[2]); }

iris_window_demon* create_motion_control_menu(demon*) { return control_window("Motion Control"); }
void set_keyframe_speed() {}
void toggle_keyframe_auto_speed() {}
// Ends the text at its first character, so the buffer needs room for at least one.
void speed_v_to_s(float, char* text) {
  if (text) text[0] = 0;
}
// Ignores the text: the result is 0 and the value, if wanted, is -1.
int speed_s_to_v(const char*, float* value) {
  if (value) *value = -1.0f;
  return 0;
}
int speed_vd_b1_dn(object*, void*, void*, void*) { return 0; }
int speed_vd_locmove(object*, void*, void*, void*) { return 0; }
int motion_control_b1_down(object*, void*, void*, void*) { return 0; }
int pop_control_menu(object*, void*, void*, void*) { return 0; }

void bring_blocks_to_front() {}
void send_blocks_to_back() {}
int inq_keyframer_color_update() { return panel().color_update; }
// The flag lives in the panel and starts at 1, so the first toggle switches it off.
void toggle_color_update() { panel().color_update = panel().color_update ? 0 : 1; }
void set_keyframer_style_menu(demon* menu) { state().style_menu = menu; }
void button_pop_style_animation_menu() {}

}  // namespace orvane::keyframing
