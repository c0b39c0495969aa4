#pragma once
// Keyframe work on the time line: the keyframe edit window's actions (set,
// delete, copy, paste, set time) over the six kinds, retiming one kind,
// the animation's duration and the clean-up after blocks go; the current
// keyframe object with its numeric and motion controls; motion paths with
// their handles and orientation modes; block draw order and colour update.
//
// Every action keeps the time line's rule: a master keyframe stands at
// every cell where something is keyed, and at no other.
#include <cstdint>

#include "core/vector.h"
#include "keyframer/keyframer.h"

namespace orvane {

struct demon;
struct event;
struct object;
struct object3d;
struct text_block;
struct iris_window_demon;

namespace keyframing {

// ---- keyframe edit actions ----
void keyframe_edit_set();
void keyframe_edit_delete();
void keyframe_edit_copy();
void keyframe_edit_paste();
void keyframe_edit_set_time();
// The recording step that "set" and "paste" share.
void keyframer_set_keyframe();
// A camera key from the master keyframe's camera snapshot.
void add_camera_keyframe(master_keyframe* key);
// Moves one kind's keys from cells[0] to cells[1]; nothing while its edit
// toggle is off.
void reset_keyframe_type(int type, const int cells[2]);
void keyframer_set_motion_keyframe();

// ---- retiming, duration, clean-up ----
int keyframer_light_change_time();
int keyframer_background_change_time();
void change_time_style_action();
// 0: the caller must not delete. kind 3 lights, 4 background, 5 warp.
int keyframer_get_delete(int keep, int kind);
int keyframer_reset_keyframes();
void set_animation_duration();
// Entering moves mode zeroes the copy lists' counts; leaving frees them.
void zero_keyframe_copy_lists();
void free_keyframe_copy_lists();

// A block or an agent is being destroyed: nothing the keyframer keeps may
// match it again once its pool slot is reused (the copy lists and the path
// copy's source).
void keyframer_forget_object(object* o);
void forget_copied_object(object* o);  // the keyframe copy lists
void forget_path_source(object* o);    // the motion path copy

// ---- current keyframe object and numeric control ----
object* get_curr_keyframe_object();
void update_object_keyframe_data(object* o, int redraw);
void update_object_geometry_data();
void update_object_surface_data();
void update_camera_geometry_data();
void turn_on_update_camera();
void turn_off_update_camera();
void set_x_position_keyframe_object();
void set_y_position_keyframe_object();
void set_angle_keyframe_object();
void set_x_scale_keyframe_object();
void set_y_scale_keyframe_object();
iris_window_demon* create_numeric_control_menu(demon* parent);
int inq_keyframer_set_fill_part();
int inq_keyframer_set_outline_part();
int inq_keyframer_set_dropshadow_part();
void set_keyframer_set_fill_part(int on);
void set_keyframer_set_outline_part(int on);
void set_keyframer_set_dropshadow_part(int on);
void toggle_set_fill_part();
void toggle_set_outline_part();
void toggle_set_dropshadow_part();

// ---- motion control window and keyframe speed ----
iris_window_demon* create_motion_control_menu(demon* parent);
void set_keyframe_speed();
void toggle_keyframe_auto_speed();
void speed_v_to_s(float value, char* text);
int speed_s_to_v(const char* text, float* value);
int speed_vd_b1_dn(object* panel, void* sender, void* record, void* extra = nullptr);
int speed_vd_locmove(object* panel, void* sender, void* record, void* extra = nullptr);
int motion_control_b1_down(object* window, void* sender, void* record, void* extra = nullptr);
int pop_control_menu(object* window, void* parent, void* record, void* extra = nullptr);

// ---- motion paths and orientation modes ----
extern const char* const orientation_mode_labels[16];
extern void (*const orientation_mode_functions[16])();
void get_keyframer_motion_path_on_off(int* on);
void keyframer_motion_path_on();
void keyframer_motion_path_off();
void set_motion_paths_shown(int on);
void set_orientation_mode(int mode);
int keyframer_get_look_at(object3d* block, vector* point);
void destroy_keyframer_tangent_agents(int all);
void destroy_keyframer_tangent_agents_time(int cell);
void update_keyframer_tangent_agents(demon* handle, int rebuild, int redraw);
void keyframer_tangent_display_on();
void keyframer_tangent_display_off();
void keyframer_motion_path_reverse();
void keyframer_motion_path_copy();
void keyframer_motion_path_paste();
void keyframer_motion_path_open();
void keyframer_motion_path_close();
int16_t inq_moves_mode();
int16_t inq_text_mode();
// Leaving moves mode: the point handles were placed for no cell or object.
void forget_tangent_placement();

// ---- block order, colour update, style menu ----
void bring_blocks_to_front();
void send_blocks_to_back();
int inq_keyframer_color_update();
void toggle_color_update();
void set_keyframer_style_menu(demon* menu);
void button_pop_style_animation_menu();

}  // namespace keyframing
}  // namespace orvane
