#pragma once
// Motion paths: a planar curve through the path points of a block's motion
// keys, one Hermite segment per pair of keys, which the block (and in two
// modes its first line's letters) follows with one of sixteen orientation
// modes. Also the path's drawing in the edit window and picking near it.
#include <cstdint>

#include "core/vector.h"

namespace orvane {

struct text_block;
struct object_keyframe;
struct object;
struct camera;
struct letter;

enum motion_path_message : int {
  kMsgBlockSetMotionPath = 88,            // int on, the argument itself
  kMsgBlockGetMotionPath = 89,            // out int
  kMsgBlockGetMotionPathTangents = 90,    // path_key_tangents
  kMsgBlockSetMotionPathTangents = 91,    // path_key_tangents
  kMsgBlockGetMotionPathOriMode = 92,     // out int
  kMsgBlockSetMotionPathOriMode = 93,     // int mode, the argument itself
  kMsgBlockGetMotionPathOpen = 95,        // sender: out int last key time; argument: out int open
  kMsgBlockSetMotionPathOpen = 96,        // argument: int open itself; sender: the closing key's time itself
};

enum path_orientation : int {
  kPathInterpolate = 0,
  kPathInterpolateAngles = 1,
  kPathRightLeads = 2,
  kPathTopLeads = 3,
  kPathLeftLeads = 4,
  kPathBottomLeads = 5,
  kPathRightLeadsBestUp = 6,
  kPathBottomLeadsBestUp = 9,
  kPathLettersFollowRight = 10,
  kPathLettersFollowLeft = 11,
  kPathRightLookAt = 12,
  kPathBottomLookAt = 15,
};

struct path_key_tangents {
  vector out_tangent;
  vector in_tangent;
  vector point;  // the key's path point
  int32_t has_out;
  int32_t has_in;
  int32_t time;  // the key addressed
};

int text_block_get_angle(object* self, void* sender, void* argument, void* extra);
int text_block_set_motion_path(object* self, void* sender, void* argument, void* extra);
int text_block_get_motion_path(object* self, void* sender, void* argument, void* extra);
int text_block_get_motion_path_tangents(object* self, void* sender, void* argument, void* extra);
int text_block_set_motion_path_tangents(object* self, void* sender, void* argument, void* extra);
int text_block_get_motion_path_ori_mode(object* self, void* sender, void* argument, void* extra);
int text_block_set_motion_path_ori_mode(object* self, void* sender, void* argument, void* extra);
int text_block_reverse_motion_path(object* self, void* sender, void* argument, void* extra);
int text_block_get_motion_path_open(object* self, void* sender, void* argument, void* extra);
int text_block_set_motion_path_open(object* self, void* sender, void* argument, void* extra);

// The point at u of the key's segment; the key's own point when the
// segment is missing or has coinciding ends. The block is not read.
void get_position_on_path(text_block* b, float u, const object_keyframe* k, vector* out);
void get_position_motion_path(const object_keyframe* k, void* ignored, double u, vector* out);
int path_points_coincide(const vector* a, const vector* b);
// The block's transform on the path at a time inside the key's segment.
void text_block_int_motion_path_key(text_block* b, object_keyframe* k, double time);
// Modes 2-15; a look-at mode without a look-at point leaves up alone.
void path_up_vector(text_block* b, const vector* direction, int mode, vector* up);
// 1 when the block's centre is where its keys put it at the time.
void text_block_get_on_path(text_block* b, int time, int* out);

// ---- letters along the path ----
void position_right_letter_on_path(letter* l, text_block* b, float u, object_keyframe* k);
void position_left_letter_on_path(letter* l, text_block* b, float u, object_keyframe* k);
void get_previous_key_u_at_distance(text_block* b, float* u, object_keyframe** k, const vector* start,
                                    float distance);
// Modes 10 and 11, after the block's own transform is set.
void text_block_letters_follow_path(text_block* b, float u, object_keyframe* k);

// ---- display and picking ----
// setup: the camera that sets viewport and projection, or null; drawing:
// the camera whose device draws and that measures screen distances.
void text_block_display_motion_path(text_block* b, camera* setup, camera* drawing, int highlight);
void text_block_draw_motion_path(text_block* b, camera* setup, camera* drawing);
void text_block_hilite_motion_path(text_block* b, camera* setup, camera* drawing);
int point_near_motion_path(const float point[2], text_block* b, double tolerance);
int segment_near_point(const object_keyframe* k, const float point[2], float tolerance, int axis);

}  // namespace orvane
