#pragma once
// The "Lights" dialog: a colour chit, a toggle and an angle field per
// light, the ambient chit and toggle, and the soft-shadow fields. It edits
// the light state (light_keys.h); its check button makes that the current
// lighting. Also the light toggles of the keyframe edit menu and the
// light keyframe actions of the keyframer's own menus.
//
// Use:
//  1. create_lights_menu once at start-up (the control window's "lights"
//     button pops it up).
//  2. The keyframer calls init_light_select_menu while building its edit
//     menu, and update_lights_data after every interpolation.
#include "core/demon.h"

namespace orvane {

struct titler;
struct callback;
struct ic;
struct radio_button;
using Widget = demon*;

struct lights_panel {
  demon* colour_tool;  // "Light Colors", or null when closed
  radio_button* group;
  Widget light_toggles[4];
  Widget ambient_toggle;
  demon* window;
  Widget angle_fields[4];
  Widget size_field;
  Widget intensity_field;
  demon* light_chits[4];
  demon* ambient_chit;
  demon* edited_chit;
  callback* change_callback;
  ic* change_list;
  Widget size_label;
  Widget intensity_label;
  Widget menu_ambient;
  Widget menu_lights[4];
  Widget menu_shadow;
};
extern lights_panel the_lights_panel;

demon* create_lights_menu(titler* t);
void create_lights_menu_guts(demon* window, int x, int y, int w, int h, void* panel);
int lights_menu_get(object* window, void* sender, void* out, void* extra = nullptr);
int lights_menu_set(object* window, void* sender, void* in, void* extra = nullptr);
int lights_menu_pop(object* window, void* parent, void* message, void* extra = nullptr);
int lights_menu_push(object* window, void* parent, void* message, void* extra = nullptr);
void titler_put_lights(int answer, void* panel);
void update_lights_letters(titler* t);
void update_lights_data();

// A chit shows the three floats it points at.
demon* create_light_chit(int x, int y, int w, int h, float* colour, demon* parent);
int draw_light_chit(object* chit, void* sender, void* message, void* extra = nullptr);
int light_chit_b1_down(object* chit, void* sender, void* message, void* extra = nullptr);
// chit: the address of a chit slot of the panel.
void select_edit_light(void* chit);
void update_light_chit(void* colour);
void light_color_demon_destroy(void* unused);
// light: 1..4, the light index + 1.
void update_angle_state(void* light);
void set_soft_shadow(void* unused);

// The keyframe edit menu's "L1".."L4", "ambient" and "shadow" toggles, h
// high at (x, y) across w; answers the last one built.
Widget init_light_select_menu(demon* parent, int x, int y, int w);
void select_part(void* flag);
void deselect_part(void* flag);

// ---- light keyframe actions (no control of the program calls them) ----
// At the current cell.
void record_light_keyframe();
// At a time keyframer_get_record asks for.
void record_light_keyframe_asked();
void copy_light_keyframe();
void paste_light_keyframe();
void delete_light_keyframe();
// The cell moved to, or the start (end) cell when no key lies before
// (after) the current cell.
int prev_light_keyframe();
int next_light_keyframe();
void change_light_keyframe_time();

}  // namespace orvane
