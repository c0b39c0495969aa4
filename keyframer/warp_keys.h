#pragma once
// The keyframer's side of the warp mesh: the current mesh that the handles
// edit, the "warp active" switch, and the time-ordered warp keyframes with
// their interpolation at a cell or a field time.
#include "warp/warp.h"

namespace orvane::keyframing {

struct warp_keyframe {
  warp_mesh_state mesh;
  int cell;
  warp_keyframe* prev;
  warp_keyframe* next;
};

void set_warp_mesh_on(int on);
// The switch on and the titler not in TEXT mode: only then are letters warped.
int inq_warp_mesh_on();
int inq_warp_mesh_on_text_mode();
warp_mesh_state* keyframer_get_warp_mesh_state();
warp_keyframe* keyframer_get_warp_mesh_keyframe_list();
// The list's own head, for insert_warp_keyframe.
warp_keyframe** keyframer_warp_keyframe_head();
// Frees the current list, then installs the given one.
void set_warp_keyframe_list(warp_keyframe* first);
void insert_warp_keyframe(warp_keyframe** head, const warp_mesh_state* mesh, int cell);
void reset_warp_keyframe_time(const int cells[2]);
int at_warp_keyframe(int cell);
void keyframer_interpolate_warp_mesh(int cell);
void keyframer_interpolate_warp_mesh_at(float time);
// The per-frame entry: the mesh at the time, then the grid for the
// keyframer camera.
void keyframer_warp_mesh_at_time(const float* time);
void interpolate_warp_mesh_state(const warp_keyframe* k0, const warp_keyframe* k1, const warp_keyframe* k2,
                                 const warp_keyframe* k3, float t, warp_mesh_state* out);
// Cells rescaled about the origin, clamped to 0..2147483647; 0 and nothing
// done while the mesh is not in effect.
int change_duration_warp_keyframes(const float* scale, const int* origin);
void next_mesh_keyframe();
void prev_mesh_keyframe();
// Before a render: 1 when the operator chose to stop because the animated
// mesh folds. A step below 1 walks by 1.
int check_warp_mesh_animation(int fields, int step);
void reset_warp_mesh();

}  // namespace orvane::keyframing
