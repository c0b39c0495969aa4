/*
 * Keeps one static record, all zero until init_video_state fills it, and hands out its address.
 */
#include "output_format/video_state.h"

namespace orvane {

video_state* get_video_state() {
  static video_state state{};
  return &state;
}

void init_video_state(video_state* state) {
  if (!state) return;
  state->frame_rate = 30;
  state->rate_preset = 0;
  state->recorder_mode = 0;
  state->field_dominance = 1;
}

}  // namespace orvane
