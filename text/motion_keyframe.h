#pragma once
// Motion keys: a block's keyed pose (and its pose on the motion path) at a
// frame, in a time-sorted list that the block owns, with per segment the
// path tangents and the two ease rates that make the block leave and reach
// each key at the key's speed. A closed path repeats with the period of its
// keys; its last key mirrors its first.
#include <cstdint>

#include "core/vector.h"
#include "scene/transform_key.h"

namespace orvane {

struct text_block;
struct object;

struct object_keyframe {
  object_keyframe* next;
  object_keyframe* prev;
  int32_t spare1;
  int32_t time;  // unique within a block
  int32_t spare2;
  float start_rate;  // ease slope at the segment's start
  float end_rate;    // and at its end
  int32_t auto_speed;  // 1: speed comes from the neighbouring segments
  float speed;         // units per frame at the key
  transform_state path_state;  // its position is the key's path point
  vector path_origin;
  vector start_tangent;  // of the segment starting here, at this key
  vector end_tangent;    // of the same segment, arriving at the next key
  int32_t auto_start_tangent;
  int32_t auto_end_tangent;
  transform_state state;
  vector local_origin;  // the block's pivot in its own frame
};

// Zero-filled, for the caller to fill and hand to kMsgAddKeyframe; freed with free.
object_keyframe* alloc_object_keyframe();

// 36: the key itself; the block takes it. 37: the time as the argument
// itself. 38: address of a double time. 39: address of {old, new}.
// 48-52 and 100: the key time as the sender itself; 48 takes the address of
// a float speed (finite and at least 0), 50 of an int flag; 49, 51, 52 and
// 100 write to the address given.
int text_block_add_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_del_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_int_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_change_time_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_set_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int text_block_get_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int text_block_set_auto_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int text_block_get_auto_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int text_block_get_on_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_get_on_style_keyframe(object* self, void* sender, void* argument, void* extra);

void text_block_lock_tangents_keyframe(text_block* b);
void text_block_unlock_tangents_keyframe(text_block* b);
int get_first_key_block(text_block* b, vector* point, int* time);
int get_next_key_block(text_block* b, vector* point, int* time);
void text_block_free_motion_keyframes(text_block* b);

// ---- interpolation ----
void text_block_set_interpolants(text_block* b);
// 1 when the motion path is on (its rates are then set too).
int text_block_set_tangents(text_block* b);
void text_block_set_path_interpolant(text_block* b, object_keyframe* k);
void text_block_set_interpolant(text_block* b, object_keyframe* k);
// The 19 chords of the segment from a to b's path point (the last twentieth
// is not counted).
float segment_arc_length(const object_keyframe* a, const object_keyframe* b);
void text_block_interpolate_geometry_keyframe(text_block* b, float time);
void interpolate_mid_point(const object_keyframe* k, void* ignored, double t, const vector* local, vector* out);
void interpolate_contact_point(const object_keyframe* k, void* ignored, double t, vector* out);
void interpolate_contact_point_tangents(const object_keyframe* k, void* ignored, double t, vector* out);
// The monotonicity pass that ends set_interpolants: a segment whose ease
// would stall or run backwards gets rates 1.
void text_block_monotone_rates(text_block* b);
// 1 when the ease slope of rates i0, i1 has a zero in [0, 1].
int motion_ease_stalls(float i0, float i1);
// u of the segment's ease curve at linear s, clamped to [0, 1].
float motion_ease(float start_rate, float end_rate, float s);

}  // namespace orvane
