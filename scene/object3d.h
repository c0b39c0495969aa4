#pragma once
// The base class of everything placed in the 3D scene. An object keeps its
// world position and orientation as last set, its scale, its extent in its own
// frame and a local matrix to its parent's frame (to the world for a root).
// Drawing, highlighting, rendering and erasing belong to subclasses.
//
// A scene class is made by the pattern of this file: create_<stem>_class
// calls its parent's creator (a fresh record with every inherited slot filled)
// and applies init_<stem>_class, which names it, sets the superclass to the
// parent's shared global and fills the overridden slots. The object creator
// makes the class (and its default set) on first use.
#include <cstdint>

#include "core/object.h"
#include "core/vector.h"

namespace orvane {

// Header flag: the rotation of an orientation is put into the local matrix
// only when the object or its parent has it.
inline constexpr uint16_t kFlagOriented = 0x10;

// Scene-family message codes.
enum object3d_message : int {
  kMsgDraw = 19,
  kMsgHilite = 20,
  kMsgRender = 21,
  kMsgErase = 22,
  kMsgGetPosition = 23,
  kMsgSetPosition = 24,
  kMsgGetOrientation = 25,
  kMsgSetOrientation = 26,
  kMsgGetTransform = 27,
  kMsgSetTransform = 28,
  kMsgGetScale = 29,
  kMsgSetScale = 30,
  kMsgGetExtent = 31,
  kMsgSetExtent = 32,
  kMsgScaleBy = 34,
  kMsgTranslateBy = 35,
  kMsgAddKeyframe = 36,
  kMsgDeleteKeyframe = 37,
  kMsgInterpolateKeyframe = 38,
  kMsgResetKeyframe = 39,  // reset or retime
  kMsgSetParent = 40,
  kMsgGetParent = 41,
  kMsgGetAttributes = 42,
  kMsgSetAttributes = 43,
  kMsgGetWorldTransform = 44,
  kMsgGetObjectTransform = 45,
  kMsgDehilite = 46,
  kMsgDrawExtent = 47,  // text blocks
  kMsgSetKeyframeSpeed = 48,
  kMsgGetKeyframeSpeed = 49,
  kMsgSetAutoKeyframeSpeed = 50,
  kMsgGetAutoKeyframeSpeed = 51,
  kMsgGetOnKeyframe = 52,
  kMsgSetSelected = 53,
  kMsgGetSelected = 54,
  kMsgGetAngle = 55,
  kMsgSetAngle = 56,
};

// Argument of kMsgGetOrientation and kMsgSetOrientation.
struct orientation {
  vector forward;
  vector up;
};

struct object3d {
  object header;
  vector position;   // world position of the origin, as last set
  vector forward;    // world direction faced, as last set
  vector up;         // world up, as last set
  float angle;       // roll: atan2f(-up.x, up.y) after an orientation is set
  vector scale;      // along the object's own axes
  extent bounds;     // in the object's own frame
  matrix local;      // object frame to parent frame
  object3d* parent;  // null for a root
  void* attributes;  // owned by whoever set it
  void* keyframes;   // head of the subclass's keyframe list
  int32_t selected;  // editor's selection mark
  // A fresh number whenever this object's geometry, parent or attributes,
  // or those of an object below it, change: what a line or block keeps of
  // its letters' measures is good while this number stands.
  uint64_t revision;
};

extern const vector z_axis;  // (0, 0, 1)
extern const vector y_axis;  // (0, 1, 0)
extern const vector origin;  // (0, 0, 0)

// Shared record that subclasses name as their superclass; never handed out.
extern object_class* Object3d_Class;

object_class* create_object3d_class();
void init_object3d_class(object_class* cls);

// Null when the set is null (plain 3D objects have no default set). Scale,
// orientation and position, where given, are sent in that order through the
// object's own class, so that subclass setters run.
object3d* create_object3d(set* s, object3d* parent, const vector* position,
                          const orientation* orient, const vector* scale, void* attributes);
// As create_object3d; prepare fills the subclass's own fields of the fresh
// object (which may hold a recycled entry's bytes) before the sends, so that
// the subclass's setters see them.
typedef void (*object3d_prepare)(object3d* o, const void* data);
object3d* create_object3d_prepared(set* s, object3d* parent, const vector* position,
                                   const orientation* orient, const vector* scale,
                                   void* attributes, object3d_prepare prepare, const void* data);
void init_object3d(object3d* o);
// Resets position, orientation, angle, scale, extent and matrix and clears the
// oriented flag; parent, attributes, keyframes and selection stay.
void init_object3d_geometry(object3d* o);
// Gives the object and each of its ancestors a fresh revision. The
// messages call it; code that writes an object's fields directly calls it
// too.
void object3d_touch(object3d* o);
// The world extent (kMsgGetExtent) the object would have detached at the origin.
void object3d_get_local_extent(object3d* o, void* sender, extent* out);

// Message handlers, called as handler(self, sender, argument). The argument is
// the address of the value, except for 40 and 43 (the pointer itself) and 53
// (the int itself).
int object3d_get_position(object* self, void* sender, void* argument, void* extra);
int object3d_set_position(object* self, void* sender, void* argument, void* extra);
int object3d_get_orientation(object* self, void* sender, void* argument, void* extra);
int object3d_set_orientation(object* self, void* sender, void* argument, void* extra);
int object3d_get_transform(object* self, void* sender, void* argument, void* extra);
int object3d_set_transform(object* self, void* sender, void* argument, void* extra);
int object3d_get_scale(object* self, void* sender, void* argument, void* extra);
// Divides by the current scale; from a zero component the matrix is rebuilt
// from the new scale and the stored orientation instead.
int object3d_set_scale(object* self, void* sender, void* argument, void* extra);
// The box around all eight corners of the local extent in world space.
int object3d_get_extent(object* self, void* sender, void* argument, void* extra);
int object3d_set_extent(object* self, void* sender, void* argument, void* extra);
int object3d_scale(object* self, void* sender, void* argument, void* extra);
int object3d_translate(object* self, void* sender, void* argument, void* extra);
// Answers 0 and changes nothing when the new parent is the object itself or
// one of its descendants; 255 otherwise.
int object3d_set_parent(object* self, void* sender, void* argument, void* extra);
int object3d_get_parent(object* self, void* sender, void* argument, void* extra);
int object3d_get_attributes(object* self, void* sender, void* argument, void* extra);
int object3d_set_attributes(object* self, void* sender, void* argument, void* extra);
int object3d_get_world_transform(object* self, void* sender, void* argument, void* extra);
int object3d_get_object_transform(object* self, void* sender, void* argument, void* extra);
int object3d_set_selected(object* self, void* sender, void* argument, void* extra);
int object3d_get_selected(object* self, void* sender, void* argument, void* extra);
int object3d_get_angle(object* self, void* sender, void* argument, void* extra);
int object3d_set_angle(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
