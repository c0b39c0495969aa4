#pragma once
// The keyframer panel of the control window: the time controls, the
// preview controls, the time display choice, the KEYFRAME / ROLL / CRAWL
// buttons over one of three mode panels; the key time dialog; the
// keyframe edit window; and preview playback in the edit window.
//
// Use:
//   1. install_keyframer () at start-up, before the titler builds its
//      control window: the lower layers' add_keyframer is then this one;
//   2. add_keyframer builds everything (hidden) and starts the keyframer
//      state;
//   3. the panel's widgets run inside the event loop; playback runs inside
//      the preview button's procedure until it ends.
#include <cstdint>

#include "core/demon.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"

namespace orvane {

struct toggleswitch;
struct radio_button;
struct edit_time_demon;
struct slider;
struct iris_window_demon;
struct generic_demon;

namespace keyframing {

struct keyframer_panel {
  generic_demon* panel;
  int row;    // r: row height
  int width;  // w: usable width
  toggleswitch* step_back;
  toggleswitch* step_forward;
  edit_time_demon* key_time;
  generic_demon* slider_window;
  slider* time_slider;
  toggleswitch* preview;
  demon* playback_choice;
  toggleswitch* real_time;
  toggleswitch* update_images;
  demon* time_display;
  radio_button* modes;
  toggleswitch* mode_buttons[3];
  toggleswitch* moves;
  demon* keyframe_panel;
  demon* roll_panel;
  demon* crawl_panel;
  demon* current_mode_panel;
  // The roll and crawl panels.
  demon* roll_choice;
  demon* crawl_choice;
  toggleswitch* off_screen[4];  // roll start, roll end, crawl start, crawl end
  edit_time_demon* roll_duration;
  edit_time_demon* crawl_duration;
  // The keyframe panel's pop-up windows.
  iris_window_demon* edit_menu;
  iris_window_demon* motion_control;
  iris_window_demon* numeric_control;
  // On in a fresh panel and before any panel exists.
  int16_t color_update = 1;
  // The keyframe edit window.
  toggleswitch* edit_toggles[kKindCount];
  demon* key_icons[kKindCount];
  demon* key_label;
  generic_demon* keyframe_slider_window;
  slider* keyframe_slider;
  toggleswitch* warp_active;
  toggleswitch* warp_reset;
  toggleswitch* camera_animation;
  // The borrowed surface-editor toggles' homes while the edit window holds
  // them.
  demon* part_home[3];
  int16_t part_box[3][4];
  int32_t part_window[3];
  // The keyframe object the numeric and motion controls show.
  object* current_object;
  // The motion control window's widgets.
  toggleswitch* motion_path_switch;
  demon* orientation_pulldown;
  toggleswitch* reverse_path;
  toggleswitch* close_path;
  toggleswitch* copy_path;
  toggleswitch* paste_path;
  toggleswitch* auto_speed;
  demon* speed_panel;
  demon* speed_field;
  // The numeric control window's heading and its fields: x position,
  // y position, angle, x scale, y scale.
  demon* numeric_heading;
  demon* numeric_fields[5];
  // The "set" buttons beside the borrowed part toggles, made on first show.
  toggleswitch* set_buttons[3];
  iris_window_demon* style_animation;
};
keyframer_panel& panel();

// ---- install ----
// The keyframer's record of the layers below it (warp/keyframer_services.h).
void install_keyframer();

// ---- the panel ----
demon* add_keyframer(demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,
                     view_demon* view, titler* t);
int keyframe_panel_pop(object* panel, void* sender, void* record, void* extra = nullptr);
void keyframer_enable_blocks();
void leave_moves_mode();
void restore_warp_mesh_agents();
void select_keyframe_mode();
void select_roll_mode();
void select_crawl_mode();
void suspend_warp_mesh();
void resume_warp_mesh();
void show_times_as_timecode();
void show_times_as_cells();
int make_tc_label(char* buffer, const char* label, int cell);
int ask_keyframe_time(const char* prompt, int keep_images);
// 1 accepted, 2 cancelled.
int create_keytime_dialog(demon* root, int x, int y, const char* prompt, int* cell);
int ignore_value_locmove(object* window, void* sender, void* record, void* extra = nullptr);
void keytime_step_forward(void* field);
void keytime_step_back(void* field);
int cell_slider_boxin(object* window, void* sender, void* record, void* extra = nullptr);
int cell_slider_locmove(object* window, void* sender, void* record, void* extra = nullptr);
int cell_slider_b1_dn(object* window, void* sender, void* record, void* extra = nullptr);
int cell_slider_b1_up(object* window, void* sender, void* record, void* extra = nullptr);
int cell_slider_keystroke(object* window, void* sender, void* record, void* extra = nullptr);
int curr_keyframe_slider_b1_dn(object* window, void* sender, void* record, void* extra = nullptr);
int curr_keyframe_slider_b1_up(object* window, void* sender, void* record, void* extra = nullptr);

// ---- mode panels ----
demon* add_keyframe_panel(demon* parent, int x, int y, int width, int height);
demon* add_roll_panel(demon* parent, int x, int y, int width, int height);
demon* add_crawl_panel(demon* parent, int x, int y, int width, int height);
void set_roll_up();
void set_roll_down();
void set_crawl_left();
void set_crawl_right();
void select_all_blocks();
void push_motion_control_menu();
void push_numeric_control_menu();
void push_keyframe_edit_menu();
void button_pop_keyframe_edit_menu();
void button_pop_motion_control_menu();
void button_pop_numeric_control_menu();
void warp_mesh_handles_on();
void warp_mesh_handles_off();

// ---- keyframe edit window ----
iris_window_demon* create_keyframe_edit_menu(demon* parent);

// ---- preview ----
void play_keyframes();
int play_roll_crawl(int position_only, int cell);
int preview_stop_requested();
void toggle_update_images();
void toggle_real_time();
void set_playback_kind(int kind);

}  // namespace keyframing
}  // namespace orvane
