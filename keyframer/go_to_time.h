#pragma once
// Bringing the scene to a cell: the camera, the warp mesh, the lights, every
// block and the view's agents, then the key label and the time widgets.
// The partial variants move everything except what is being edited.
#include "keyframer/keyframer.h"

namespace orvane::keyframing {

// key null: nothing is interpolated, the view is only redrawn. direct: the
// blocks are drawn straight into the double-buffered view (slider drags and
// playback). keep: the agents keep their order.
void keyframer_show_time(master_keyframe* key, int cell, int direct, int keep);
// Everything but one keyframe kind (3 lights, 4 background in practice).
void update_all_but(int kind, int cell);
// Everything but the kinds whose edit toggles are on.
void update_all_but_edited(int cell);
// The key time field or the time slider changed (compared with the
// widgets record's two demons).
void keyframer_time_changed(demon* widget);
void keyframer_step_forward();
void keyframer_step_back();
void keyframe_slider_changed();
void keyframer_next_keyframe_button();
void keyframer_prev_keyframe_button();
void keyframer_update_key_label();
int keyframer_update_time_widgets(int no_menus);
// (cell - start) / (end - start), 0.5 when they are equal.
float time_slider_value(int cell);

}  // namespace orvane::keyframing
