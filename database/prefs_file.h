#pragma once
// The user preferences file: the 24 interface colours, the video section,
// the five rendering and display options and the File Tool paths, loaded at
// start-up and by the Preferences window, written only on request.
#include <cstdint>

#include "core/demon.h"
#include "widgets/classes/widgets.h"

namespace orvane::preferences {

inline constexpr int kUprefColors = 24;

struct upref_color_entry {
  const char* name;
  int32_t index;  // the colour-map number it drives
  float red, green, blue;              // being edited
  float saved_red, saved_green, saved_blue;  // to go back to
  demon* swatch;
  toggleswitch* swatch_toggle;
};

upref_color_entry* upref_color_table();

// What the file writes and loads besides the colours: the widgets of the
// Preferences window (null until it is built).
struct upref_widgets {
  one_of* snapshot_choice;
  one_of* render_choice;
  one_of* final_choice;
  toggleswitch* home_view_button;
  toggleswitch* warp_check_button;
  demon* set_label;
  // The open browsers' windows and browsers (null when closed).
  demon* load_window;
  demon* load_browser;
  demon* save_window;
  demon* save_browser;
};
upref_widgets& upref_panel();

// Null name: the open save browser's path (nothing without one). "~..."
// names "$HOME/<rest>.prefs", any other name "<name>.prefs". Answers 1 when
// the file was written; on failure "Unable to write %s." shows and the old
// file and the set name stay.
int write_prefs_file(const char* name);
// Null path: the open load browser's. ".prefs" is appended unless the path
// ends in ".color" or ".prefs". Answers 1 when the file was read.
int load_prefs_file(const char* path);
// The start-up load: "$HOME/.orvane.color", else "$HOME/.orvane.prefs".
// Reports of invalid lines go to standard error.
void upref_initialize();

void upref_apply_colors();
void upref_revert_colors();
void upref_grab_colors();
void upref_show_set_name(const char* name);

// The loaders' report of the lines that gave no valid value goes to a
// message box (0, the default) or standard error (1).
void upref_report_to_stderr(int on);

}  // namespace orvane::preferences
