#pragma once
// The image file tool: a file browser with a naming panel, for image
// sources that are single files or numbered sets. Picking one file of a set
// guesses its prefix, padding and suffix, finds the whole set among the
// names the browser lists and shows its first and last names.
//
// Use:
//  1. add_image_file_tool makes it as a "File Tool" window and pops it up;
//     add_orvane_image_file_tool makes the same panel as a generic demon
//     inside a parent (pop it with kMsgPop and the parent as sender).
//  2. kMsgGetValue (image_file_tool_get) copies its image_file_load_argument
//     out; kMsgSetValue copies one in (the embedded build also points its
//     browser at the value's first file).
//  3. Patterns write a literal "%" as "%%"; expand them with
//     formatFramePattern.
#include <cstdint>

#include "core/object.h"
#include "render_output/image_file_load_argument.h"
#include "widgets/api/widget_api.h"

namespace orvane {
struct demon;
struct generic_demon;
struct directory_demon_record;
}  // namespace orvane

namespace orvane::rendering {

struct image_file_tool_state;
struct image_file_tool_choice {
  image_file_tool_state* state;
  int code;  // padding code
};

inline constexpr int kImageFileToolPrefixSize = 256;
inline constexpr int kImageFileToolSuffixSize = 260;

struct image_file_tool_state {
  image_file_load_argument value;
  int32_t padding;  // 0-5 as the render editor's padding codes; 5 no numbering
  char prefix[kImageFileToolPrefixSize];
  char suffix[kImageFileToolSuffixSize];
  demon* padding_label;
  demon* prefix_label;
  demon* suffix_label;
  demon* selected_files;
  demon* padding_switch;
  demon* padding_menu;
  demon* prefix_field;
  demon* suffix_field;
  demon* script_field;
  demon* script_button;
  toggleswitch* select_segment;
  generic_demon* browser;
  demon* script_tool;  // the "Control Scripts" browser; its window is its parent
  // Beyond the panel's own record.
  demon* tool;        // the window, or the embedded demon
  demon* padding_bar;  // the bar that holds the padding switch
  int16_t embedded;
  int16_t quiet;  // set while the tool points its own browser: no guess
  image_file_tool_choice padding_choices[6];
};

// Arguments of both builds: start directory, x, y, width, height, the
// prompt of the browser's bar (stand-alone) or the parent (embedded), the
// list's visible rows, the browser's accept function and its data, two
// words that are not used, the path list's notify function and its
// argument (given to the browser's path list when the path-list flag and
// the function are set), the path-list flag, a word that is not used, and
// a flag that makes the browser accept only existing files. Null when the
// tool could not be made.
demon* add_image_file_tool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                           widget_callback accept, void* accept_data, int unused1, int unused2,
                           string_list_notify notify, void* notify_arg, int16_t path_lists, int16_t unused3,
                           int16_t existing_only);
demon* add_orvane_image_file_tool(const char* start, int x, int y, int w, int h, demon* parent, int rows,
                                  widget_callback accept, void* accept_data, int unused1, int unused2,
                                  string_list_notify notify, void* notify_arg, int16_t path_lists,
                                  int16_t unused3, int16_t existing_only);

// The defaults of every field but the format.
void init_image_file_load_argument(image_file_load_argument* value);

// The state of a tool made here (or of a demon whose set or get procedure
// is the tool's, with its state as user data); null for anything else.
image_file_tool_state* image_file_tool_state_of(demon* tool);
// The browser of a tool, null for anything else.
generic_demon* image_file_tool_browser(demon* tool);

// Procedures. Get and set copy the whole value.
int image_file_tool_get(object* tool, void* sender, void* out, void* extra = nullptr);
int image_file_tool_set(object* tool, void* sender, void* value, void* extra = nullptr);
// Copies the value in, points the browser at its directory and first file
// (without guessing again) and shows its control script.
int orvane_image_file_tool_set(object* tool, void* sender, void* value, void* extra = nullptr);
int image_file_tool_pop(object* tool, void* sender, void* record, void* extra = nullptr);
int orvane_image_file_tool_pop(object* tool, void* sender, void* record, void* extra = nullptr);
// The stand-alone window's close function: does nothing.
void image_file_tool_push(void* argument);

// Points the browser at the path and accepts it as if the operator had;
// "Select Segment" is on for a length over 1.
void SegedTryFileNames(demon* tool, const char* path, int length);
// Guesses prefix, padding and suffix from one file name of a set.
void guess_naming_pattern(image_file_tool_state* state, const char* name);
// The pattern, directory and file name from the panel, then the set shown.
void rebuild_image_file_pattern(image_file_tool_state* state);
void show_selected_files(image_file_tool_state* state);
// The pattern printed with the first number into the browser's file field
// and the file name.
void show_first_file_name(image_file_tool_state* state);
// Padding choice k of the pull-down; the argument is an
// image_file_tool_choice.
void choose_image_file_padding(void* choice, void* sender, void* record);
// The "Select Segment" toggle, either way.
void select_segment_toggled(void* state);
// The control-script field's entry and the "Control Scripts" tool's answer.
void control_script_entered(void* state);
void control_script_chosen(void* state);

// There is no field setup tool: both print their line and return.
void pop_field_setup_tool(void* argument);
void field_setup_callback(void* argument);

// Frees every tool's state (a new run in the same process; tests use it).
void image_file_tool_forget();

}  // namespace orvane::rendering
