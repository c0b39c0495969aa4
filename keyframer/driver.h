#pragma once
// The per-frame driver a render calls: expand_keyframes once, then for every
// frame (and field) get_keyframe, position_camera and interpolate_objects.
// In KEYFRAME mode every object follows its own keys at frame + 0.5 x field
// x step; in ROLL and CRAWL modes only the camera moves, along a straight
// path over the text.
#include <cstdint>

#include "core/vector.h"
#include "keyframer/keyframer.h"

namespace orvane::keyframing {

// Not in the time line: get_keyframe fills its position, window and
// orientation in ROLL and CRAWL modes.
extern master_keyframe canned_keyframe;
extern int32_t expanded_offset;
extern int32_t expanded_count;

// 0 in KEYFRAME mode with an empty time line (nothing written); else 255.
int expand_keyframes();
master_keyframe* get_keyframe(int frame, int field, int step);
void position_camera(master_keyframe* key, camera* c, void* ignored);
void interpolate_objects(int frame, int field, int step);
void compute_roll_crawl_path(vector* start, vector* end);

}  // namespace orvane::keyframing
