#pragma once
// The camera through which the edit window shows the scene and the renderer
// frames the title: a parallel projection of a window of w x h view units,
// centred on the camera's axis, onto a pixel box of the whole screen (the
// box of the view plus the origin of the window device that shows it).
// Depth is carried along unchanged.
//
// The record is plain data: callers copy a camera whole and restore it.
#include <cstdint>

#include "core/gl.h"
#include "scene/object3d.h"

namespace orvane {

// Camera messages beyond the scene family.
enum camera_message : int {
  kMsgCameraSetView = 61,
  kMsgCameraGetView = 62,
  kMsgCameraSetType = 63,
  kMsgCameraGetType = 64,
  kMsgCameraSetFocalLength = 65,
  kMsgCameraGetFocalLength = 66,
  kMsgCameraSetWindow = 67,
  kMsgCameraGetWindow = 68,
};

// Window record: x, y, z of the near corner, width, height, depth. Only the
// width and height enter the matrices.
enum camera_window_field : int { kWindowX, kWindowY, kWindowZ, kWindowWidth, kWindowHeight, kWindowDepth };

struct camera {
  object3d base;  // keyframes: the camera_keyframe list
  float focal_length;
  float window[6];
  int16_t type;  // 0: the parallel projection every camera of the system has
  matrix screen_to_view;
  matrix view_to_screen;
  matrix world_to_view;
  matrix view_to_world;
  camera_view view;
};

// A camera key: position and window size at a frame. The list runs by frame,
// one key per frame; the camera's list owns its keys.
struct camera_keyframe {
  camera_keyframe* next;
  camera_keyframe* prev;
  int32_t reserved0;
  int32_t frame;
  int32_t reserved1;
  int32_t auto_speed;  // non-zero: the speed is computed
  float speed;         // world units per frame through the key
  float position_ease_start;
  float position_ease_end;
  vector position;
  float window_ease_start;
  float window_ease_end;
  float window[6];
};

extern object_class* Camera_Class;
extern set* Camera_Set;

object_class* create_camera_class();
void init_camera_class(object_class* cls);

// window: {w, h}. The camera stands at (0, 0, focal length) looking down -z,
// so its image plane is the world plane z = 0. A null set means Camera_Set.
camera* create_camera(set* s, int type, const float* window, double focal_length,
                      const camera_view* view);
// Rebuilds the four matrices from position, forward, focal length, window
// and view; call it after changing the fields directly.
void set_camera_transforms(camera* c);
// The point's z is ignored: the result lies on the image plane.
void camera_screen_to_world(const vector* point, const camera* c, vector* out);
// The result's z is the view-space depth.
void camera_world_to_screen(const vector* point, const camera* c, vector* out);
// 0 when a type-0 camera's window rectangle misses the object's world extent.
int visible_2d_object(object* o, camera* c);

// Keys are zero-filled when made; the camera frees those it drops.
camera_keyframe* alloc_camera_keyframe();
void free_camera_keyframe(camera_keyframe* key);
// The ease of a segment with end slopes a and b at linear time t.
float camera_ease(float a, float b, float t);
void camera_set_interpolants(camera* c);
void camera_set_interpolant(camera* c, camera_keyframe* key);

// Handlers (self, sender, argument). 24, 26: the 3D object's, then the
// matrices. 61-68: address of the value.
int camera_set_position(object* self, void* sender, void* argument, void* extra);
int camera_set_orientation(object* self, void* sender, void* argument, void* extra);
int camera_set_view(object* self, void* sender, void* argument, void* extra);
int camera_get_view(object* self, void* sender, void* argument, void* extra);
int camera_set_type(object* self, void* sender, void* argument, void* extra);
int camera_get_type(object* self, void* sender, void* argument, void* extra);
int camera_set_focal_length(object* self, void* sender, void* argument, void* extra);
int camera_get_focal_length(object* self, void* sender, void* argument, void* extra);
int camera_set_window(object* self, void* sender, void* argument, void* extra);
int camera_get_window(object* self, void* sender, void* argument, void* extra);

// Key messages. 36: the key record, which the list takes. 37: the frame as
// the argument itself. 38: the address of a double time. 39: address of
// {old frame, new frame}. 48-52: the frame as the sender itself; 48 takes a
// float speed (finite and at least 0, others are refused), 49 gives one
// (-1 without a key or for the only key), 50 takes an int flag, 51 and 52
// give one.
int camera_add_keyframe(object* self, void* sender, void* argument, void* extra);
int camera_del_keyframe(object* self, void* sender, void* argument, void* extra);
int camera_int_keyframe(object* self, void* sender, void* argument, void* extra);
int camera_reset_keyframe(object* self, void* sender, void* argument, void* extra);
int camera_set_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int camera_get_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int camera_set_auto_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int camera_get_auto_keyframe_speed(object* self, void* sender, void* argument, void* extra);
int camera_get_on_keyframe(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
