#pragma once
// Small helpers shared by the keyframer's numeric and motion controls and
// the block order buttons.
#include <cstdint>

#include "core/demon.h"
#include "keyframer/keyframer.h"
#include "scene/camera.h"
#include "text/text_block.h"

namespace orvane::keyframing {

inline object* camera_object() { return state().cam ? &state().cam->base.header : nullptr; }
inline bool is_camera(const object* o) { return o && o == camera_object(); }
inline text_block* as_text_block(object* o) {
  return o && Text_Block_Class && o->cls == Text_Block_Class ? reinterpret_cast<text_block*>(o) : nullptr;
}
// An int passed as a message word itself (the cell of the speed messages,
// the mode of the orientation setter).
inline void* int_word(int v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
inline void draw_widget(demon* d) {
  if (d) send_message(d, 19);
}
// The edit window with its agents.
inline void redraw_edit_window() { draw_widget(keyframer_agent_group()); }

// The speed a field shows: none below 0, and 0 for a speed too small to
// tell from it.
inline float shown_speed(float speed) { return speed >= 0 && speed <= 1e-9f ? 0.0f : speed; }

}  // namespace orvane::keyframing
