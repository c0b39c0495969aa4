#pragma once
// The video standard the titler works in: cells per second of the time
// line, the digital disk recorder's frame size and which field comes first.
// One record for the program; the Video Setup dialog and the preferences
// file edit it, the render pipeline reads it.
#include <cstdint>

namespace orvane {

struct video_state {
  int32_t frame_rate;       // cells per second
  int32_t rate_preset;      // 0 NTSC (30), 1 PAL (25), 2 film (24), 3 another rate
  int32_t recorder_mode;    // 0 720 x 486 frames, 1 720 x 576
  int32_t field_dominance;  // 1 odd field first, 0 even field first
};

video_state* get_video_state();
// 30, NTSC (30), recorder NTSC, odd first.
void init_video_state(video_state* state);

}  // namespace orvane
