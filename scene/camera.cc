/*
 * Implements the camera as a message-driven class on top of the 3D object and keeps its four
 * matrices in step with its fields. create_camera makes the class and the default set on first
 * use, fills the fields and builds the matrices. After that the setters store a value and call
 * set_camera_transforms, while the getters copy a field out. The point conversions chain two
 * stored matrices, so they are right only after a rebuild.
 */
#include "scene/camera.h"
#include "core/truth.h"

#include <cstring>

namespace orvane {

object_class* Camera_Class = nullptr;
set* Camera_Set = nullptr;

namespace {

camera* self_of(object* o) { return reinterpret_cast<camera*>(o); }

}  // namespace

object_class* create_camera_class() {
  object_class* cls = create_object3d_class();
  if (cls != nullptr) init_camera_class(cls);
  return cls;
}

void init_camera_class(object_class* cls) {
  set_class_name(cls, "Camera ");
  cls->superclass = Object3d_Class;
  cls->slots[kMsgSetPosition] = camera_set_position;
  cls->slots[kMsgSetOrientation] = camera_set_orientation;
  cls->slots[kMsgAddKeyframe] = camera_add_keyframe;
  cls->slots[kMsgDeleteKeyframe] = camera_del_keyframe;
  cls->slots[kMsgInterpolateKeyframe] = camera_int_keyframe;
  cls->slots[kMsgResetKeyframe] = camera_reset_keyframe;
  cls->slots[kMsgSetKeyframeSpeed] = camera_set_keyframe_speed;
  cls->slots[kMsgGetKeyframeSpeed] = camera_get_keyframe_speed;
  cls->slots[kMsgSetAutoKeyframeSpeed] = camera_set_auto_keyframe_speed;
  cls->slots[kMsgGetAutoKeyframeSpeed] = camera_get_auto_keyframe_speed;
  cls->slots[kMsgGetOnKeyframe] = camera_get_on_keyframe;
  cls->slots[kMsgCameraSetView] = camera_set_view;
  cls->slots[kMsgCameraGetView] = camera_get_view;
  cls->slots[kMsgCameraSetType] = camera_set_type;
  cls->slots[kMsgCameraGetType] = camera_get_type;
  cls->slots[kMsgCameraSetFocalLength] = camera_set_focal_length;
  cls->slots[kMsgCameraGetFocalLength] = camera_get_focal_length;
  cls->slots[kMsgCameraSetWindow] = camera_set_window;
  cls->slots[kMsgCameraGetWindow] = camera_get_window;
}

namespace {

struct camera_fields {
  int16_t type;
  camera_view view;
  float focal_length;
  float window[6];
};

// Callback for create_object3d_prepared. The cast relies on base being the first member of camera.
// It fills only the camera's own fields; the matrices wait until create_camera has the finished
// object.
void prepare_camera(object3d* o, const void* data) {
  camera* c = reinterpret_cast<camera*>(o);
  const auto* given = static_cast<const camera_fields*>(data);
  c->type = given->type;
  c->view = given->view;
  c->focal_length = given->focal_length;
  std::memcpy(c->window, given->window, sizeof c->window);
}

}  // namespace

camera* create_camera(set* s, int type, const float* window, double focal_length,
                      const camera_view* view) {
  if (Camera_Class == nullptr) {
    Camera_Class = create_camera_class();
    register_class_globals(&Camera_Class, &Camera_Set);
  }
  // Tested apart from the class, so a set that could not be made earlier is tried again on the
  // next call.
  if (Camera_Set == nullptr && Camera_Class != nullptr)
    Camera_Set = create_set(sizeof(camera), 1, 1, Camera_Class);
  if (s == nullptr) s = Camera_Set;
  if (s == nullptr) return nullptr;
  camera_fields fields{};
  fields.type = static_cast<int16_t>(type);
  if (view) fields.view = *view;
  fields.focal_length = static_cast<float>(focal_length);
  const float w = window ? window[0] : 0.0f, h = window ? window[1] : 0.0f;
  // The near corner is placed so that the window is centred on the axis: 640 x 480 with focal
  // length 1000 gives {-320, -240, -1000, 640, 480, 0}.
  const float made[6] = {-w / 2, -h / 2, -fields.focal_length, w, h, 0.0f};
  std::memcpy(fields.window, made, sizeof made);
  const vector position = {0.0f, 0.0f, fields.focal_length};
  const orientation facing = {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}};
  camera* c = reinterpret_cast<camera*>(create_object3d_prepared(
      s, nullptr, &position, &facing, nullptr, nullptr, prepare_camera, &fields));
  if (c != nullptr) set_camera_transforms(c);
  return c;
}

void set_camera_transforms(camera* c) {
  const vector p = c->base.position;
  const vector f = c->base.forward;
  const float w = c->window[kWindowWidth], h = c->window[kWindowHeight];
  const float F = c->focal_length;

  matrix t, r;
  // Moves the camera to the origin first and then turns its forward onto -z; the other order would
  // rotate about the wrong point. Only forward is read, so the up vector has no effect on the
  // matrices.
  translate_matrix(t, -p.x, -p.y, -p.z);
  vector_vector_matrix(&f, &minus_z_vector, r);
  matrix_mult(t, r, c->world_to_view);

  // The way back in reverse order, turn and then move, which avoids a general matrix inversion.
  vector_vector_matrix(&minus_z_vector, &f, c->view_to_world);
  concat_translate(&p, c->view_to_world);

  const float wp = static_cast<float>(static_cast<double>(c->view.box[2]) + 0.5);
  const float hp = static_cast<float>(static_cast<double>(c->view.box[3]) + 0.5);
  float x0 = c->view.box[0], y0 = c->view.box[1];
  // The device origin is read here and baked into the matrices, so moving the device takes effect
  // only at the next rebuild.
  if (c->view.device) {
    x0 += c->view.device->box[0];
    y0 += c->view.device->box[1];
  }

  identity_matrix(c->view_to_screen);
  c->view_to_screen[0] = wp / w;
  c->view_to_screen[5] = hp / h;
  // Puts the view's left edge, -w/2, on x0 and its right edge on x0 + wp. With w = 200 and wp =
  // 400.5 the scale is 2.0025 and the offset x0 + 200.25. Both w and wp serve as divisors, so
  // neither may be 0.
  c->view_to_screen[12] = x0 - (-w / 2) * wp / w;
  c->view_to_screen[13] = y0 - (-h / 2) * hp / h;

  identity_matrix(c->screen_to_view);
  c->screen_to_view[0] = w / wp;
  c->screen_to_view[5] = h / hp;
  // Drops the incoming z, and slot 14 then puts the point at depth -F. In depth this matrix is
  // therefore no inverse of view_to_screen, which passes z through.
  c->screen_to_view[10] = 0.0f;
  c->screen_to_view[12] = -w / 2 - x0 * w / wp;
  c->screen_to_view[13] = -h / 2 - y0 * h / hp;
  c->screen_to_view[14] = -F;
}

void camera_screen_to_world(const vector* point, const camera* c, vector* out) {
  vector v;
  matrix_multiply_vector(c->screen_to_view, point, &v);
  matrix_multiply_vector(c->view_to_world, &v, out);
}

void camera_world_to_screen(const vector* point, const camera* c, vector* out) {
  vector v;
  matrix_multiply_vector(c->world_to_view, point, &v);
  matrix_multiply_vector(c->view_to_screen, &v, out);
}

int visible_2d_object(object* o, camera* c) {
  int16_t type = 0;
  send_message(&c->base.header, kMsgCameraGetType, nullptr, &type);
  if (type != 0) return kTrue;
  float window[6];
  vector p;
  extent e;
  send_message(&c->base.header, kMsgCameraGetWindow, nullptr, window);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &p);
  send_message(o, kMsgGetExtent, nullptr, &e);
  const float w = window[kWindowWidth], h = window[kWindowHeight];
  // The window is centred on the camera's position, and orientation is not considered. The
  // comparisons are strict, so touching counts as visible: with p.x = 50 and w = 200, an object
  // starting at x = 150 is still seen.
  if (e.min_y > p.y + h / 2 || e.max_y < p.y - h / 2 || e.min_x > p.x + w / 2 ||
      e.max_x < p.x - w / 2)
    return 0;
  return kTrue;
}

int camera_set_position(object* self, void* sender, void* argument, void* extra) {
  // The base handler runs first because the matrices are built from the position it stores.
  const int result = object3d_set_position(self, sender, argument, extra);
  set_camera_transforms(self_of(self));
  return result;
}

int camera_set_orientation(object* self, void* sender, void* argument, void* extra) {
  const int result = object3d_set_orientation(self, sender, argument, extra);
  set_camera_transforms(self_of(self));
  return result;
}

int camera_set_view(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  self_of(self)->view = *static_cast<const camera_view*>(argument);
  set_camera_transforms(self_of(self));
  return 0;
}

int camera_get_view(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<camera_view*>(argument) = self_of(self)->view;
  return 0;
}

int camera_set_type(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  self_of(self)->type = *static_cast<const int16_t*>(argument);
  set_camera_transforms(self_of(self));
  return 0;
}

int camera_get_type(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<int16_t*>(argument) = self_of(self)->type;
  return 0;
}

int camera_set_focal_length(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  // The position stays put, so the image plane moves: a camera created with 1000 and then set to
  // 800 has its plane at world z = 200.
  self_of(self)->focal_length = *static_cast<const float*>(argument);
  set_camera_transforms(self_of(self));
  return 0;
}

int camera_get_focal_length(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = self_of(self)->focal_length;
  return 0;
}

int camera_set_window(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  // Takes all six floats, not the {w, h} pair of create_camera. memmove allows the argument to be
  // the camera's own window.
  std::memmove(self_of(self)->window, argument, sizeof(float[6]));
  set_camera_transforms(self_of(self));
  return 0;
}

int camera_get_window(object* self, void*, void* argument, void*) {
  if (argument) std::memmove(argument, self_of(self)->window, sizeof(float[6]));
  return 0;
}

}  // namespace orvane
