#pragma once
// Everything a final render needs besides the scene: the frame range, the
// background, the renderer choice and the output target, in one record,
// and the flags that describe the render in progress.
//
// Use:
//  1. add_renderer fills the label links, the widgets and the defaults.
//  2. The Time, Background and Target dialogs write their parts.
//  3. start_render reads the whole record.
#include <atomic>
#include <cstdint>

#include "render_output/disk_output.h"
#include "letters/render_records.h"

namespace orvane {
struct toggleswitch;
}

namespace orvane::rendering {

typedef int (*label_setter)(toggleswitch* label, const char* text);

struct time_state {
  float start;
  float end;
  int32_t step;
  demon* start_field;
  demon* end_field;
  demon* step_field;
  toggleswitch* auto_toggle;  // "auto start/end"
  label_setter set_label;
  toggleswitch* label;
};

struct render_state {
  int32_t renderer;  // 1 the anti-aliased scanline renderer
  demon* chooser;
  label_setter set_label;
  toggleswitch* label;
};

enum target_kind : int32_t {
  kTargetWindow = 0,
  kTargetDisk = 1,
  kTargetRecorder = 2,
  kTargetVideoFramer = 4,
};

struct target_state {
  int32_t kind;
  demon* panel_manager;
  demon* kind_group;
  demon* window_button;
  demon* disk_button;
  demon* recorder_button;
  demon* video_framer_button;  // never made
  toggleswitch* field_toggle;
  toggleswitch* matte_toggle;
  toggleswitch* reel_toggle;
  toggleswitch* full_size_toggle;
  demon* reel_name_field;
  int16_t field_rendering;  // 255 on, 0 off
  int16_t matte_file;
  int16_t make_reel;
  int16_t full_size;
  char reel_name[1024];
  demon* feedback_slider;
  float feedback;  // 0 .. 1, 0 none
  // window
  demon* window_panel;
  demon* window_x_field;
  demon* window_y_field;
  int32_t window_width;
  int32_t window_height;
  int32_t window_origin[2];
  demon* window_script_field;
  char window_script[128];
  // disk
  demon* disk_editor;
  render_editor_value disk;
  int32_t format_index;  // the image file type the render writes (copy)
  // digital disk recorder
  demon* recorder_panel;
  demon* recorder_offset_field;
  int32_t recorder_offset;
  demon* host_field;
  char host[128];
  demon* recorder_buttons[4];
  int32_t recorder_model;  // 0 a60, 1 Accom, 2 a66, 3 Diskus
  // video framer: carried by title files, never rendered to
  demon* video_framer_panel;
  demon* video_framer_offset_field;
  int32_t video_framer_offset;
  demon* video_framer_script_field;
  char video_framer_script[128];
  int32_t video_framer_width;
  int32_t video_framer_height;
  label_setter set_label;
  toggleswitch* label;
};

struct render_setup {
  time_state time;
  toggleswitch* time_switch;
  background_state background;
  toggleswitch* background_switch;
  render_state render;
  toggleswitch* render_switch;  // none
  target_state target;
  toggleswitch* target_switch;
  titler* t;
};

extern render_setup patchbay;

extern int16_t renderer_bevelling;      // 255 at start
extern int16_t bitmap_rendering;        // 0 at start
extern int32_t render_feedback_on;
// Written by the program thread, read by the frames rendering on workers.
extern std::atomic<int32_t> render_running;
extern int32_t render_making_bitmaps;
extern int16_t target_setting_resolution;
extern int32_t block_user_cancel;
extern int32_t def_target_xsize;  // 720
extern int32_t def_target_ysize;  // 486
inline constexpr int32_t vfr_target_xsize = 646;
inline constexpr int32_t vfr_target_ysize = 486;

time_state* get_time_state();
target_state* get_target_state();
background_state* get_background_state();
background_state* get_background_surface();
ImageObject* get_background_image();
void set_background_surface(const surface_color* surface);
int surface_bounds_equal_background(const surface_color* surface);
int surface_is_background(const surface_color* surface);
int16_t inq_matte_alpha_target();
int render_patchbay_use_input_res();
void render_patchbay_get_resolution(int* width, int* height);
void init_render_state(render_state* state);
void init_target_state(target_state* state);
int inq_rendering();
int inq_make_bitmaps();
int setting_target();
void toggle_renderer_bevelling();
void toggle_bitmap_rendering();

// Back to program start (tests): the record zero but the background's image
// source, the flags as at start.
void render_setup_forget();

}  // namespace orvane::rendering
