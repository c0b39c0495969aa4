// Stand-ins of the keyframe edit actions and retiming until they are built.
#include "keyframer/keyframe_ops.h"

namespace orvane::keyframing {

void keyframe_edit_set() {}
void keyframe_edit_delete() {}
void keyframe_edit_copy() {}
void keyframe_edit_paste() {}
void keyframe_edit_set_time() {}
void keyframer_set_keyframe() {}
void add_camera_keyframe(master_keyframe*) {}
void reset_keyframe_type(int, const int*) {}
void keyframer_set_motion_keyframe() {}
// From here to set_animation_duration, retime.cc defines the same functions, so a program can link
// only one of the two files.
int keyframer_light_change_time() { return 0; }
int keyframer_background_change_time() { return 0; }
void change_time_style_action() {}
// Tells the caller to go ahead with its deletion whatever the arguments, and leaves the master
// keyframes alone.
int keyframer_get_delete(int, int) { return 1; }
int keyframer_reset_keyframes() { return 0; }
void set_animation_duration() {}
void zero_keyframe_copy_lists() {}
void free_keyframe_copy_lists() {}
void forget_copied_object(object*) {}

}  // namespace orvane::keyframing
