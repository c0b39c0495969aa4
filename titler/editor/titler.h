#pragma once
// The editor's one record: the editing state (mode, cursor, marked letters,
// current block, line and attribute), the style new text takes, snap
// settings, the edit window's camera and view, the handles of the controls
// the editor reads, the hidden background objects and the five sets that own
// every font, letter, line, block and attribute of the title.
//
// It is no object of the object system: one exists per process, made zeroed
// by the control window's builder and never freed. Flags are 255 or 0.
#include <cstdint>

#include "core/ic.h"
#include "core/object.h"
#include "core/vector.h"
#include "geometry/font.h"
#include "text_style/surface.h"

namespace orvane {

struct demon;
struct generic_object3d;
struct font;
struct letter;
struct text_line;
struct text_block;
struct text_attribute;
struct camera;
struct view_demon;
struct agent;

using Widget = demon*;

struct titler {
  // Mode and control-window handles.
  Widget text_toggle;
  demon* keyboard_mode_menu;
  int16_t keyboard_mode;  // 1 TEXT mode, 0 moves mode
  demon* font_menu;
  demon* font_tool;
  font* current_font;
  demon* style_menu;

  // Text style of new text.
  Widget point_size_value;
  float point_size;
  Widget tabs_value;
  float tab_size;
  Widget leading_value;
  float leading;
  int16_t show_margins;
  Widget justify_menu;
  Widget test_value_demon;
  float block_gap;
  Widget word_wrap_toggle;
  int16_t word_wrap;
  int16_t assign_on_change;
  float left_margin_offset;
  float right_margin_offset;
  float left_margin;
  float right_margin;
  int splat_part;
  demon* editors_menu;
  int edit_part;

  // Edit window.
  demon* event_demon;
  camera* edit_camera;
  camera* saved_camera;  // owned copy, or null
  view_demon* edit_view_demon;
  int16_t title_safe_on;
  Widget title_safe_toggle;

  // Hidden background objects: their own sets, so walks of the main sets
  // never see them.
  set* background_block_set;
  set* background_line_set;
  set* background_letter_set;
  set* background_font_set;
  set* background_attribute_set;
  text_block* background_block;
  text_line* background_line;
  font* background_font;
  text_attribute* background_attribute;
  qel_font background_font_data;
  character background_character;  // the one unit square of that font

  // Title and file controls.
  demon* text_block_menu;
  demon* io_menu;
  demon* read_text_tool;
  demon* write_text_tool;
  demon* load_titles_tool;
  demon* save_titles_tool;
  demon* title_name_demon;
  Widget save_titles_toggle;
  Widget load_titles_toggle;
  Widget clear_toggle;
  Widget new_block_toggle;

  // Cursor and drag geometry.
  vector drag_origin;
  vector insertion_point;
  vector saved_insertion_point;

  surface current_surface;

  // Snap.
  int16_t grid_snap;
  int16_t grid_draw;
  int16_t rotation_snap;
  float grid_size;
  float rotation_step;  // degrees
  Widget grid_snap_toggle;
  Widget grid_draw_toggle;
  Widget rotation_snap_toggle;
  Widget center_pin_toggle;
  Widget grid_size_value;
  Widget rotation_value;

  // Tools.
  generic_object3d* marker;
  agent* marker_agent;
  generic_object3d* baseline;
  agent* baseline_agent;
  demon* noun_verb_menu;
  int select_level;  // 0 letters, 1 blocks (4 words, 5 lines: no control sets them)
  Widget select_block_toggle;
  int verb;  // 0 drag, 1 kern
  Widget kern_toggle;

  // Selection and cursor.
  letter* mark_first;
  letter* mark_last;
  object* marker_object;  // a letter, word, line or block
  demon* saved_event_kids;
  set* moves_positions;
  int16_t sketch_mode;
  int16_t dragged;
  letter* prev_letter;
  letter* next_letter;
  text_line* current_line;
  text_block* current_block;
  text_attribute* current_attribute;
  generic_object3d* margin_object;

  // Each holds one entry, code 19, to a callback with the titler.
  ic* marker_select_ics;
  ic* baseline_select_ics;
  ic* margin_select_ics;
  ic* letter_select_ics;

  // The five sets that own the title.
  set* font_set;
  set* letter_set;
  set* line_set;
  set* block_set;
  set* attribute_set;
};

// The one record, set at the end of start-up (null before).
extern titler* the_titler;

// 0 normally; 1 or the given level in debug runs.
extern int Debug_level;
// The application's own arguments (after "--"); 0 and null without them.
extern int app_argc;
extern char** app_argv;
// The control window; the background code reaches the titler through its
// user data.
extern demon* background_win;

int16_t titler_keyboard_mode(titler* t);

}  // namespace orvane
