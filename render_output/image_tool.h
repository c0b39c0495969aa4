#pragma once
// The Image Tool: a window in which the operator edits an image state, with
// one machine menu per machine (disk files or a digital disk recorder) and a
// Y bar that ends the editing. Also the recorder machine menu, a second disk
// menu over a directory browser and its format table, and the image
// operations that do nothing.
#include "core/object.h"
#include "letters/render_records.h"

namespace orvane {
struct demon;
struct generic_demon;
struct image_state;
struct toggleswitch;
struct radio_button;
struct edit_string_demon;
struct pulldown_choice;
}  // namespace orvane

namespace orvane::rendering {

inline constexpr int kImageToolMachines = 2;

// The tool's data block (the window's user data).
struct image_tool_data {
  toggleswitch* toggles[kImageToolMachines];
  demon* menus[kImageToolMachines];
  image_state* state;
  image_tool_accept_function special;
  void* special_argument;
};

// Set (8) with an image_state or null, get (9) into an image_state, special
// (71) from the Y bar, destroy (1). The caller adds the window to a parent
// and shows it. The text argument is not used.
demon* create_image_tool(int x, int y, int width, int height, const char* label, image_tool_close_function close,
                         void* close_argument, image_tool_accept_function special, void* special_argument,
                         const char* text, const image_state* initial);
int image_tool_get(object* tool, void* sender, void* out, void* = nullptr);
int image_tool_set(object* tool, void* sender, void* state, void* = nullptr);
int image_tool_destroy(object* tool, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);
int image_tool_special(object* tool, void* sender, void* data, void* other = nullptr);
// The machine toggles' on and off actions, with the menu as argument.
void image_tool_pop_machine_menu(void* menu);
void image_tool_push_machine_menu(void* menu);
image_tool_data* image_tool_data_of(demon* tool);

// ---- the recorder menu ----
struct abekas_menu_data {
  demon* start_field;
  demon* length_field;
  edit_string_demon* host_field;
  toggleswitch* buttons[4];
  image_state* state;
  radio_button* group;
};
int create_abekas_machine_menu(demon** out, demon* tool, image_state* state);
int abekas_image_menu_set(object* menu, void* sender, void* state, void* = nullptr);
int abekas_image_menu_get(object* menu, void* sender, void* out, void* = nullptr);
int abekas_image_menu_pop(object* menu, void* sender, void* record, void* extra = nullptr);
int abekas_image_menu_destroy(object* menu, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);
// The recorder buttons' actions, with the menu as argument.
void set_host_a60(void* menu);
void set_host_accom(void* menu);
void set_host_a66(void* menu);
void set_host_diskus(void* menu);

// ---- the second disk menu ----
// Built by nobody in the system; its operations work on this record, the
// menu demon's user data (made with new; disk_machine_menu_destroy frees
// it). The current row is the state's format.
inline constexpr int kDiskFormatRows = 9;
inline constexpr int kDiskFormatSuffixSize = 32;
struct disk_image_menu {
  demon* suffix_field;  // an edit string
  demon* browser;       // a directory browser
  image_state* state;
  pulldown_choice* choices[kDiskFormatRows];  // one per format row
};
// The row setters, pull-down functions with the menu demon as argument.
void set_sgi_format(void* menu, void* = nullptr, void* = nullptr);
void set_tga_format(void* menu, void* = nullptr, void* = nullptr);
void set_rla_format(void* menu, void* = nullptr, void* = nullptr);
void set_omf_format(void* menu, void* = nullptr, void* = nullptr);
void set_omfc_format(void* menu, void* = nullptr, void* = nullptr);
void set_tiff_format(void* menu, void* = nullptr, void* = nullptr);
void set_alias_format(void* menu, void* = nullptr, void* = nullptr);
void set_pic_format(void* menu, void* = nullptr, void* = nullptr);
void set_yuv_format(void* menu, void* = nullptr, void* = nullptr);
void image_format_set_menu(demon* menu, int row);
void disk_image_set_suffix(void* menu);
int disk_machine_menu_pop(object* menu, void* sender, void* record, void* extra = nullptr);
int disk_machine_menu_destroy(object* menu, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);
// The row's label and suffix (the suffix follows disk_image_set_suffix).
const char* disk_format_label(int row);
const char* disk_format_suffix(int row);

// ---- operations that do nothing ----
void IsImage(...);
void GetImage(...);
void PutImage(...);
void vfr_map_mode_to_nominal_width(...);
void vfr_map_mode_to_nominal_height(...);
void vfr_softopen(...);
void vfr_close(...);

}  // namespace orvane::rendering
