#pragma once
// The render output setup editor: the panel that sets up a render to
// numbered image files (output size, directory, format, file naming and the
// control script run after each file). Two builds share the value record
// and the code: a stand-alone window with an optional title bar, and a
// panel embedded in a parent that the caller gives (the Target dialog's).
//
// Use:
//  1. Make it with add_disk_render_editor or add_orvane_disk_render_editor.
//  2. Drive it with messages: 9 get the value, 8 set it (then the change
//     callback), 14 update it quietly, 46 pop (save the undo point), 1 close.
//  3. Every change made in its widgets ends in the change callback, called
//     with the user data.
#include <cstdint>
#include <string>
#include <vector>

#include "render_output/disk_output.h"

namespace orvane {
struct demon;
struct object;
struct iris_window_demon;
}  // namespace orvane

namespace orvane::rendering {

typedef int (*render_editor_change)(void* user_data);
// The number of frames to be rendered.
typedef int (*render_editor_duration)();

struct render_editor_state;

// A pull-down choice's argument: the editor and the row or code it stands for.
struct render_editor_choice {
  render_editor_state* state;
  int code;
};

struct render_editor_state {
  render_editor_value value;
  render_editor_value undo;
  render_editor_duration duration;
  render_editor_change change;
  void* user_data;
  int embedded;  // the generic demon build inside a parent
  int titled;    // the stand-alone build with its title bar

  demon* window;  // the window, or the embedded panel
  demon* title_bar;

  demon* resolution_label;
  demon* resolution_bar;  // the menu bar holding the switch
  demon* resolution_switch;
  demon* resolution_menu;
  demon* print_choice;
  demon* custom_choice;
  render_editor_choice preset_choices[15];

  iris_window_demon* print_window;
  demon* print_resolution_field;
  demon* print_width_field;
  demon* print_height_field;
  demon* print_width_units;
  demon* print_height_units;
  demon* print_units_switch;
  render_editor_choice units_choices[2];

  iris_window_demon* custom_window;
  demon* custom_x_field;
  demon* custom_y_field;

  demon* path_label;
  demon* path_field;
  demon* path_tool;  // the directory browser; its window is its parent
  demon* path_button;

  demon* format_label;
  demon* format_bar;
  demon* format_switch;
  demon* format_menu;
  std::vector<render_editor_choice> format_choices;

  demon* prefix_label;
  demon* prefix_field;
  demon* padding_label;
  demon* padding_bar;
  demon* padding_switch;
  demon* padding_menu;
  render_editor_choice padding_choices[6];
  demon* suffix_label;
  demon* suffix_field;
  demon* start_label;
  demon* start_field;
  demon* range_display;

  demon* script_label;
  demon* script_field;
  demon* script_tool;
  demon* script_button;
};

// ---- builds ----
// A window 440 wide at (x, y) titled "Render Setup ", hidden; the title bar
// only when no_title (as 16 bits) is 0. Null when the format table is empty.
demon* add_disk_render_editor(int x, int y, render_editor_change change, void* user_data,
                              const render_editor_value* initial, render_editor_duration duration,
                              int no_title);
// A generic demon 440 wide whose parent link is the parent, placed at (x, y)
// inside it on every update; no title bar. Null when the format table is
// empty.
demon* add_orvane_disk_render_editor(int x, int y, demon* parent, render_editor_change change, void* user_data,
                                     const render_editor_value* initial, render_editor_duration duration);
// The editor's state (null for anything else).
render_editor_state* render_editor_state_of(demon* editor);

// ---- procedures (get 9, set 8, update 14, pop 46, destroy 1) ----
int render_editor_get(object* editor, void* sender, void* out, void* extra = nullptr);
int render_editor_update(object* editor, void* sender, void* value, void* extra = nullptr);
int render_editor_set(object* editor, void* sender, void* value, void* extra = nullptr);
int render_editor_pop(object* editor, void* sender, void* event, void* extra = nullptr);
int kill_render_editor(object* editor, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);
int orvane_render_editor_update(object* editor, void* sender, void* value, void* extra = nullptr);
int orvane_render_editor_set(object* editor, void* sender, void* value, void* extra = nullptr);
int orvane_render_editor_pop(object* editor, void* sender, void* event, void* extra = nullptr);
// Closes the print and custom size pop-ups and the file tools it opened:
// nothing of the editor stays on the screen once the window or panel that
// holds it goes.
void render_editor_close_popups(render_editor_state* state);
// The title bar's check and x buttons.
void render_editor_check(void* state);
void render_editor_undo(void* state);

// ---- queries and reports ----
// Keeps the state's preset and size as the last output resolution, then
// the change callback's result (0 without one).
int render_editor_dialog_callback(render_editor_state* state);
// Rebuilds the range display, then reports.
void update_file_naming_td(render_editor_state* state);
void get_render_output_resolution(int* width, int* height);
void get_render_output_resolution_type(int* type);
// Fills a value from an output path and a post-write script, printing what
// it set; length is the number of frames (set to 1 for a name without a
// number).
void OverrideRenderSetup(const char* path, const char* script, int* length, render_editor_value* value);

// ---- small procedures no widget calls ----
void render_editor_naming_follows_format(render_editor_state* state);
void render_editor_naming_kept(render_editor_state* state);
void render_editor_nothing(void* argument);
void render_editor_time_smpte(void* field);
void render_editor_time_cells(void* field);
// Prints its line and returns.
void render_editor_pop_field_setup_tool();

// ---- format table ----
struct render_format_row {
  std::string name;
  int hook;
  std::string prefix;
  std::string suffix;
  int digits;  // negative: one file, not a numbered set
};
// Where the editor reads the output format table; tests replace it. Null
// restores the image tools' table. Returns the previous reader.
typedef void (*render_format_reader)(std::vector<render_format_row>* rows);
render_format_reader set_render_format_reader(render_format_reader reader);
// The rows the last construction read.
const std::vector<render_format_row>& render_format_rows();

// Forgets every editor's state, the format lists and the last output
// resolution (a new run in the same process).
void render_editor_forget();

}  // namespace orvane::rendering
