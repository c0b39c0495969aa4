// Stand-ins of the motion paths and their handles until they are built.
#include "keyframer/keyframe_ops.h"

namespace orvane::keyframing {

namespace {
// Holds the keyframer's motion path switches and gives its path and tangent calls something to
// link to. The on, off and set functions write only to the shared state(), where a shown flag is 0
// or 255. The path editing and tangent agent calls have empty bodies, so calling them in any order
// changes nothing.
void no_mode() {}
}  // namespace

// Parallel to orientation_mode_functions: one index picks the label and its function, so both
// tables must keep the same order and length.
const char* const orientation_mode_labels[16] = {
    "Interpolate",        "Interpolate Angles",   "Right leads",          "Top leads",
    "Left leads",         "Bottom leads",         "Right leads best up",  "Top leads best up",
    "Left leads best up", "Bottom leads best up", "Letters follow right", "Letters follow left",
    "Right look at",      "Top look at",          "Left look at",         "Bottom look at"};
// Filled with no_mode rather than null, so a call through any of the 16 entries needs no check.
void (*const orientation_mode_functions[16])() = {no_mode, no_mode, no_mode, no_mode, no_mode, no_mode,
                                                  no_mode, no_mode, no_mode, no_mode, no_mode, no_mode,
                                                  no_mode, no_mode, no_mode, no_mode};
void get_keyframer_motion_path_on_off(int* on) {
  if (on) *on = state().motion_paths_shown;
}
void keyframer_motion_path_on() { state().motion_paths_shown = 255; }
void keyframer_motion_path_off() { state().motion_paths_shown = 0; }
// Any nonzero argument is stored as 255, the same value keyframer_motion_path_on writes.
void set_motion_paths_shown(int on) { state().motion_paths_shown = static_cast<int16_t>(on ? 255 : 0); }
void set_orientation_mode(int mode) { state().orientation_mode = mode; }
// Returns 0 and leaves the vector as the caller set it.
int keyframer_get_look_at(object3d*, vector*) { return 0; }
void destroy_keyframer_tangent_agents(int) {}
void destroy_keyframer_tangent_agents_time(int) {}
void update_keyframer_tangent_agents(demon*, int, int) {}
void keyframer_tangent_display_on() { state().tangent_display = 255; }
void keyframer_tangent_display_off() { state().tangent_display = 0; }
void keyframer_motion_path_reverse() {}
void keyframer_motion_path_copy() {}
void keyframer_motion_path_paste() {}
void keyframer_motion_path_open() {}
void keyframer_motion_path_close() {}
void forget_tangent_placement() {}
void forget_path_source(object*) {}

}  // namespace orvane::keyframing
