#pragma once
// Generic 3D objects: scene objects whose drawing and, optionally, geometry
// come from procedures stored in the instance. Handles, warp-mesh control
// points, margins, the selection marker and the baseline are made of them,
// each usually with a generic agent so that the user can pick it.
#include "scene/object3d.h"

namespace orvane {

// The fifteen procedure words, in record order.
enum generic_object3d_word {
  kObjGetExtent, kObjSetExtent, kObjGetPosition, kObjSetPosition, kObjGetOrientation,
  kObjSetOrientation, kObjGetScale, kObjSetScale, kObjGetTransform, kObjSetTransform, kObjDraw,
  kObjHilite, kObjDehilite, kObjErase, kObjSpecial, kObjWordCount
};

// Scene-family code of its own: the special word.
enum generic_object3d_message : int {
  kMsgObjectSpecial = 61,
};

struct generic_object3d {
  object3d base;
  void* user_data;  // the creator's record; not freed by this class
  method procedures[kObjWordCount];
};

extern object_class* Generic_Object3d_Class;
extern set* Generic_Object3d_Set;

object_class* create_generic_object3d_class();
void init_generic_object3d_class(object_class* cls);
// A null set means Generic_Object3d_Set. Scale, orientation and position
// are applied before any procedure word can be set.
generic_object3d* create_generic_object3d(set* s, object3d* parent, const vector* position,
                                          const orientation* orient, const vector* scale,
                                          void* attributes);

int generic_object3d_draw(object* self, void* sender, void* argument, void* extra);
int generic_object3d_hilite(object* self, void* sender, void* argument, void* extra);
int generic_object3d_erase(object* self, void* sender, void* argument, void* extra);
int generic_object3d_dehilite(object* self, void* sender, void* argument, void* extra);
int generic_object3d_special(object* self, void* sender, void* argument, void* extra);
int generic_object3d_get_position(object* self, void* sender, void* argument, void* extra);
int generic_object3d_set_position(object* self, void* sender, void* argument, void* extra);
int generic_object3d_get_orientation(object* self, void* sender, void* argument, void* extra);
int generic_object3d_set_orientation(object* self, void* sender, void* argument, void* extra);
int generic_object3d_get_transform(object* self, void* sender, void* argument, void* extra);
int generic_object3d_set_transform(object* self, void* sender, void* argument, void* extra);
int generic_object3d_get_scale(object* self, void* sender, void* argument, void* extra);
int generic_object3d_set_scale(object* self, void* sender, void* argument, void* extra);
int generic_object3d_get_extent(object* self, void* sender, void* argument, void* extra);
int generic_object3d_set_extent(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
