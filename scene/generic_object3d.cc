/*
 * Gives each 3D object its own table of procedures for drawing and geometry messages. Every
 * handler goes through word_or, which prefers the instance's word and otherwise calls the plain
 * object3d routine, or answers 0 where there is none. Creation clears the table through a hook
 * given to the object3d constructor, and the creator fills in words afterwards. The class and the
 * default set are made on first use.
 */
#include "scene/generic_object3d.h"

namespace orvane {

object_class* Generic_Object3d_Class = nullptr;
set* Generic_Object3d_Set = nullptr;

namespace {

// The cast relies on base being the first member of generic_object3d, so nothing may be placed
// before it.
generic_object3d* self_of(object* o) { return reinterpret_cast<generic_object3d*>(o); }

// Passed to create_object3d_prepared as its hook. Any set position, orientation or scale message
// sent during creation lands in this class's handlers, which read the table, so the words have to
// be null by then for the plain routines to run.
void prepare_generic_object3d(object3d* o, const void*) {
  generic_object3d* g = reinterpret_cast<generic_object3d*>(o);
  g->user_data = nullptr;
  for (method& m : g->procedures) m = nullptr;
}

int word_or(object* self, generic_object3d_word w, method plain, void* sender, void* argument,
            void* extra) {
  // A word replaces the plain routine completely; one that only wants to add to it must call the
  // object3d function itself.
  if (method m = self_of(self)->procedures[w]) return m(self, sender, argument, extra);
  return plain ? plain(self, sender, argument, extra) : 0;
}

}  // namespace

object_class* create_generic_object3d_class() {
  object_class* cls = create_object3d_class();
  if (cls) init_generic_object3d_class(cls);
  return cls;
}

void init_generic_object3d_class(object_class* cls) {
  set_class_name(cls, "Generic 3d Object ");
  // The pointer is copied as it stands now, so Object3d_Class must already be set for the
  // superclass link to hold.
  cls->superclass = Object3d_Class;
  cls->slots[kMsgDraw] = generic_object3d_draw;
  cls->slots[kMsgHilite] = generic_object3d_hilite;
  cls->slots[kMsgErase] = generic_object3d_erase;
  cls->slots[kMsgDehilite] = generic_object3d_dehilite;
  cls->slots[kMsgObjectSpecial] = generic_object3d_special;
  cls->slots[kMsgGetPosition] = generic_object3d_get_position;
  cls->slots[kMsgSetPosition] = generic_object3d_set_position;
  cls->slots[kMsgGetOrientation] = generic_object3d_get_orientation;
  cls->slots[kMsgSetOrientation] = generic_object3d_set_orientation;
  cls->slots[kMsgGetTransform] = generic_object3d_get_transform;
  cls->slots[kMsgSetTransform] = generic_object3d_set_transform;
  cls->slots[kMsgGetScale] = generic_object3d_get_scale;
  cls->slots[kMsgSetScale] = generic_object3d_set_scale;
  cls->slots[kMsgGetExtent] = generic_object3d_get_extent;
  cls->slots[kMsgSetExtent] = generic_object3d_set_extent;
}

generic_object3d* create_generic_object3d(set* s, object3d* parent, const vector* position,
                                          const orientation* orient, const vector* scale,
                                          void* attributes) {
  if (!Generic_Object3d_Class) {
    Generic_Object3d_Class = create_generic_object3d_class();
    register_class_globals(&Generic_Object3d_Class, &Generic_Object3d_Set);
  }
  // The set has its own test, so it can be made again after being reset to null while the class
  // stays. Its record size covers the user data and the table as well as the base.
  if (!Generic_Object3d_Set && Generic_Object3d_Class)
    Generic_Object3d_Set = create_set(sizeof(generic_object3d), 10, 5, Generic_Object3d_Class);
  // A set supplied by the caller must have room for a whole generic_object3d, since the hook
  // writes past the object3d part.
  if (!s) s = Generic_Object3d_Set;
  return reinterpret_cast<generic_object3d*>(create_object3d_prepared(
      s, parent, position, orient, scale, attributes, prepare_generic_object3d, nullptr));
}

// The drawing handlers and the special one have no plain routine, so an object without a draw word
// shows nothing and answers 0.
int generic_object3d_draw(object* o, void* s, void* a, void* x) { return word_or(o, kObjDraw, nullptr, s, a, x); }
int generic_object3d_hilite(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjHilite, nullptr, s, a, x);
}
int generic_object3d_erase(object* o, void* s, void* a, void* x) { return word_or(o, kObjErase, nullptr, s, a, x); }
int generic_object3d_dehilite(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjDehilite, nullptr, s, a, x);
}
int generic_object3d_special(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjSpecial, nullptr, s, a, x);
}
// From here on each word falls back on its own, so get and set are independent: an object with
// only a get position word still stores new positions through object3d_set_position.
int generic_object3d_get_position(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjGetPosition, object3d_get_position, s, a, x);
}
int generic_object3d_set_position(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjSetPosition, object3d_set_position, s, a, x);
}
int generic_object3d_get_orientation(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjGetOrientation, object3d_get_orientation, s, a, x);
}
int generic_object3d_set_orientation(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjSetOrientation, object3d_set_orientation, s, a, x);
}
int generic_object3d_get_transform(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjGetTransform, object3d_get_transform, s, a, x);
}
int generic_object3d_set_transform(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjSetTransform, object3d_set_transform, s, a, x);
}
int generic_object3d_get_scale(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjGetScale, object3d_get_scale, s, a, x);
}
int generic_object3d_set_scale(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjSetScale, object3d_set_scale, s, a, x);
}
// An object whose size is worked out on demand can supply just this word; requests then bypass
// object3d_get_extent.
int generic_object3d_get_extent(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjGetExtent, object3d_get_extent, s, a, x);
}
int generic_object3d_set_extent(object* o, void* s, void* a, void* x) {
  return word_or(o, kObjSetExtent, object3d_set_extent, s, a, x);
}

}  // namespace orvane
