#pragma once
// The keyframer's time line: master keyframes sorted by cell, the current key
// and cell, the mode (KEYFRAME, ROLL, CRAWL) with its roll and crawl
// settings, the camera buffers, and the queries the rest of the program asks.
//
// The functions live in orvane::keyframing because the layers below already
// reach the keyframer through its record (warp/keyframer_services.h), whose
// thin wrappers carry the same names in orvane; install_keyframer puts
// these into it.
//
// Use:
//   1. init_keyframer_state with the edit camera, the titler's block set
//      address, the view and the titler (the panel does this when built);
//   2. install_keyframer_widgets with the panel's widgets as they exist;
//   3. everything else runs inside the event loop, one thread.
#include <cstdint>

#include "core/vector.h"

namespace orvane {

struct camera;
struct demon;
struct set;
struct titler;
struct view_demon;
struct text_block;
struct object;

namespace keyframing {

enum keyframer_mode : int32_t { kModeKeyframe = 0, kModeRoll = 1, kModeCrawl = 2 };
enum playback_kind : int32_t { kPlaybackNormal = 0, kPlaybackLoop = 1, kPlaybackSwing = 2 };
// Keyframe kinds; the edit toggles and key icons are indexed by them.
enum keyframe_kind : int { kKindCamera, kKindMotion, kKindStyle, kKindLights, kKindBackground, kKindWarp, kKindCount };

struct master_keyframe {
  master_keyframe* next;
  master_keyframe* prev;
  int32_t index;
  int32_t cell;
  int32_t duration;
  vector position;
  vector second_vector;
  float window[6];
  float second_window[6];
  float orientation[6];  // forward, then up
  float speed;
  int32_t auto_speed;
};

// Laid over the first words of a master_keyframe so that a walk can start
// here as if at a key whose next is the first key.
struct animation_info {
  master_keyframe* first;
  master_keyframe* current;
  int32_t current_cell;
  int32_t count;
  int32_t reserved[3];
};

// The panel's widgets as the time line and go-to-time reach them. Every slot
// may be null: the keyframer then keeps the value in its state only (tests
// and a program without the panel read it there).
struct keyframer_widgets {
  // The key time field (9, 14). Without it the key time is the current cell.
  demon* key_time_field;
  int (*get_key_time)();
  void (*show_key_time)(int cell);
  // The time slider (14), value 0..1, and the demon whose presence on the
  // cursor path means it is being dragged.
  void (*show_time_slider)(float value);
  float (*get_time_slider)();
  demon* time_slider;
  // The keyframe slider: range and lock, and its shown and read value.
  void (*set_keyframe_slider_range)(float low, float high, int locked);
  void (*show_keyframe_slider)(int value);
  int (*get_keyframe_slider)();
  // The key label (8) and the six key icons (icon name per kind).
  void (*set_key_label)(const char* text);
  void (*set_key_icon)(int kind, const char* name);
  // The mode radio buttons: turning one on (71) runs its procedure, which
  // sets the mode; without it the mode is set directly.
  void (*turn_on_mode_button)(int mode);
  // The "Roll:" and "Crawl:" choices, the four off-screen toggles (0 roll
  // start, 1 roll end, 2 crawl start, 3 crawl end) and the two duration
  // fields, shown without notification.
  void (*show_roll_direction)(int direction);
  void (*show_crawl_direction)(int direction);
  void (*show_off_screen_toggle)(int which, int on);
  void (*show_roll_duration)(int cells);
  void (*show_crawl_duration)(int cells);
  // The "warp active" switch shown without running its actions.
  void (*show_warp_active)(int on);
  // The key time dialog: edits *cell, 1 on OK, 0 on cancel. Without it
  // the cell stays and the answer is 1.
  int (*ask_keyframe_time)(const char* prompt, int* cell, int keep_images);
  // Roll and crawl placing of the camera for a cell (preview playback);
  // non-zero in ROLL and CRAWL modes. Without it: 0.
  int (*play_roll_crawl)(int flag, int cell);
};
// Returns the previous record.
keyframer_widgets install_keyframer_widgets(const keyframer_widgets& widgets);
const keyframer_widgets& widgets();

struct keyframer_state {
  keyframer_mode mode;
  camera* cam;
  set** block_set;
  view_demon* view;
  titler* t;
  int16_t camera_animation;
  int16_t real_time;
  playback_kind playback;
  int16_t update_images;
  int32_t previewing;
  int16_t warp_was_on;
  int32_t roll_direction;   // 0 up, 1 down
  int32_t crawl_direction;  // 0 left, 1 right
  // roll start, roll end, crawl start, crawl end
  int16_t off_screen[4];
  int32_t roll_duration;
  int32_t crawl_duration;
  vector path_start;
  vector path_end;
  int32_t page_mode;
  int32_t fade_time;
  camera* moves_camera;  // the MOVES camera buffer, or null
  camera* copy_camera;   // the camera copy buffer, or null
  int16_t store_camera;
  // What the keyframe edit menu's controls hold; the menu writes them.
  int16_t edit_toggles[kKindCount];
  // The keyframe slider as last set, and the last label and icons shown.
  float keyframe_slider_low;
  float keyframe_slider_high;
  int keyframe_slider_locked;
  int keyframe_slider_value;
  char key_label[64];
  const char* key_icons[kKindCount];
  // Keyframe work (keyframe_ops.h). While style_parts_held is set the
  // style part switches (fill, outline, drop shadow) are not refreshed from
  // the current style key.
  int32_t style_parts_held;
  int32_t style_parts[3] = {1, 1, 1};  // all on, from before the first start
  int32_t orientation_mode;
  int16_t motion_paths_shown;
  int16_t tangent_display;
  demon* style_menu;
};

animation_info& anim();
keyframer_state& state();

// Fresh state: empty time line, KEYFRAME, camera animation on, real time and
// update images on, Normal playback, roll up, crawl left, all four
// off-screen toggles on, durations 0, Camera and Motion edit toggles on.
// Frees a previous time line and the camera buffers.
void init_keyframer_state(camera* edit_camera, set** block_set, view_demon* view, titler* t);

// ---- time queries ----
int anim_get_start_time();
int anim_get_curr_time();
int anim_get_end_time();

// ---- time line editing ----
master_keyframe* alloc_master_keyframe();
int keyframer_new_keyframe();
void insert_master_keyframe(master_keyframe* key);
void insert_master_keyframe_with_camera_key(master_keyframe* key);
void delete_master_keyframe(master_keyframe* key);
void renumber_keyframes();
// The first key whose successor lies after the cell, else the last key.
master_keyframe* master_keyframe_for_cell(int cell);

// ---- moving through time ----
int keyframer_update_time(int cell);
int keyframer_get_record();
void goto_next_master_keyframe();
void goto_previous_master_keyframe();
int keyframer_update_draw();
void keyframer_update();
void keyframer_update_geometry_object(text_block* block);
void keyframer_set_image_time(int cell, int time);

// ---- roll and crawl settings ----
void keyframer_set_roll_crawl(int16_t roll_on, int16_t crawl_on, int16_t roll_up, int16_t crawl_right,
                              int16_t roll_start_off, int16_t roll_end_off, int16_t crawl_start_off,
                              int16_t crawl_end_off, float roll_duration, float crawl_duration);
void keyframer_get_roll_crawl(int16_t* roll_on, int16_t* crawl_on, int16_t* roll_up, int16_t* crawl_right,
                              int16_t* roll_start_off, int16_t* roll_end_off, int16_t* crawl_start_off,
                              int16_t* crawl_end_off, float* roll_duration, float* crawl_duration);
// A duration from a title file as whole cells: truncated, clamped to
// 0..2147483647, NaN 0.
int32_t clamp_cells(double value);
int keyframer_is_page_mode();
int keyframer_get_fade_time();

// ---- state queries ----
int inq_previewing();
camera* get_keyframer_camera();
int keyframer_camera_moving();
int keyframer_camera_window_animated();
int keyframer_get_window_visibility();
void keyframer_set_window_visibility(int visible);
void set_keyframer_part_button(demon* toggle, int part);
demon* keyframer_part_button(int part);
// The view's agent group (its kids are the agents) and its first agent.
demon* keyframer_agent_group();
demon* keyframer_first_agent();

// ---- camera buffers ----
void keyframer_camera_to_buffer(camera** buffer);
int keyframer_buffer_to_camera(camera* buffer);
void keyframer_get_camera();
int keyframer_put_camera();
int keyframer_save_camera(camera* out);
// While ROLL or CRAWL moves the camera along its path: where it stood when
// the mode was chosen from KEYFRAME (1), which is what a title file keeps
// as its place; else 0.
int keyframer_still_camera_position(vector* out);
int keyframer_load_camera(const camera* buffer);
void copy_camera_buffer();
void paste_camera_buffer();

// ---- resize and toggles ----
void keyframer_resize(double scale, double aspect);
void toggle_camera_animation();

// ---- erase ----
void erase_all_keyframes();

}  // namespace keyframing
}  // namespace orvane
