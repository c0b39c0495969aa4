#pragma once
// Small helpers the keyframer's modules share: the titler's block set, the
// camera and blocks as objects, ints passed as message words, the answers
// of blocks and the camera at a cell, and redraws.
#include <cstdint>

#include "core/demon.h"
#include "core/vector.h"
#include "core/widget_services.h"
#include "keyframer/keyframer.h"
#include "widgets/dialogs/dialogs.h"
#include "scene/camera.h"
#include "scene/container.h"
#include "text/text_block.h"

namespace orvane::keyframing {

inline set* blocks() { return state().block_set ? *state().block_set : nullptr; }
inline object* camera_object() { return state().cam ? &state().cam->base.header : nullptr; }
inline bool is_camera(const object* o) { return o && o == camera_object(); }
inline bool is_text_block(const object* o) {
  for (const object_class* c = o ? o->cls : nullptr; c; c = c->superclass)
    if (c == Text_Block_Class) return true;
  return false;
}
inline text_block* as_text_block(object* o) { return is_text_block(o) ? reinterpret_cast<text_block*>(o) : nullptr; }
// The middle of the block's extent in x and y, in its parent's frame.
inline vector block_centre(text_block* b) {
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  const vector mid = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, 0};
  vector out;
  matrix_multiply_vector(b->base.base.local, &mid, &out);
  return out;
}
// An int passed as a message word itself (the cell of the speed messages,
// the mode of the orientation setter).
inline void* int_word(int v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
inline void* cell_argument(int cell) { return int_word(cell); }
// The int32 an object answers to a question about a cell (52 on a key,
// 100 on a style key, 51 auto speed, ...).
inline int answers(object* o, int code, int cell) {
  int32_t on = 0;
  send_message(o, code, int_word(cell), &on);
  return on;
}
inline int selected(object* o) {
  int32_t on = 0;
  send_message(o, kMsgGetSelected, nullptr, &on);
  return on;
}
inline void draw_widget(demon* d) {
  if (d) send_message(d, kMsgDemonDraw);
}
// The edit window with its agents.
inline void redraw_edit_window() { draw_widget(keyframer_agent_group()); }

inline int ask_question(const char* text) {
  return ask_yes_no(text) ? 1 : 0;
}

// The speed a field shows: none below 0, and 0 for a speed too small to
// tell from it.
inline float shown_speed(float speed) { return speed >= 0 && speed <= 1e-9f ? 0.0f : speed; }

}  // namespace orvane::keyframing
