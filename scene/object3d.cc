/*
 * Keeps a scene object's stored world placement and its local matrix in step while messages move,
 * turn, scale or reparent it. Class creation fills a message table with the handlers, and object
 * creation then places the object by sending through that table, so overriding setters take part.
 * The orientation handler is central: reparenting and the zero-scale case rebuild the matrix
 * through it, and it sends the position again to restore the translation. World matrices are not
 * stored but multiplied up the parent chain on request. Handlers that change the matrix, extent,
 * parent or attributes also renew revisions along that chain.
 */
#include "scene/object3d.h"
#include "core/truth.h"

#include <cmath>
#include <cstdint>

namespace orvane {

// The header's extern declarations give these constants external linkage; a const at namespace
// scope would otherwise be local to its own source file.
const vector z_axis = {0.0f, 0.0f, 1.0f};
const vector y_axis = {0.0f, 1.0f, 0.0f};
const vector origin = {0.0f, 0.0f, 0.0f};

// Null until create_object3d_class first succeeds in making the shared record.
object_class* Object3d_Class = nullptr;

namespace {

object3d* self_of(object* o) { return reinterpret_cast<object3d*>(o); }

bool is_oriented(const object3d* o) { return (o->header.flags & kFlagOriented) != 0; }

// Asks by message instead of reading the field, so a subclass that overrides the getter is heeded.
// The result starts unset, so the handler has to fill it.
vector position_of(object3d* o) {
  vector p;
  send_message(&o->header, kMsgGetPosition, nullptr, &p);
  return p;
}

orientation orientation_of(object3d* o) {
  orientation r;
  send_message(&o->header, kMsgGetOrientation, nullptr, &r);
  return r;
}

void world_transform_of(object3d* o, matrix out) {
  send_message(&o->header, kMsgGetWorldTransform, nullptr, out);
}

// Zero for an up of (0, 1, 0); an up of (-1, 0, 0) gives atan2(1, 0), a quarter turn. The z
// component plays no part.
float roll_of(const vector& up) { return std::atan2(-up.x, up.y); }

}  // namespace

// Makes the shared record once, then a separate one for the caller on each call, so a subclass can
// overwrite slots without altering what Object3d_Class holds.
object_class* create_object3d_class() {
  if (Object3d_Class == nullptr) {
    object_class* shared = create_object_class();
    if (shared == nullptr) return nullptr;
    init_object3d_class(shared);
    Object3d_Class = shared;
    register_class_globals(&Object3d_Class, nullptr);
  }
  object_class* cls = create_object_class();
  if (cls != nullptr) init_object3d_class(cls);
  return cls;
}

void init_object3d_class(object_class* cls) {
  set_class_name(cls, "3d object ");
  cls->superclass = Object_Class;
  cls->slots[kMsgGetPosition] = object3d_get_position;
  cls->slots[kMsgSetPosition] = object3d_set_position;
  cls->slots[kMsgGetOrientation] = object3d_get_orientation;
  cls->slots[kMsgSetOrientation] = object3d_set_orientation;
  cls->slots[kMsgGetTransform] = object3d_get_transform;
  cls->slots[kMsgSetTransform] = object3d_set_transform;
  cls->slots[kMsgGetScale] = object3d_get_scale;
  cls->slots[kMsgSetScale] = object3d_set_scale;
  cls->slots[kMsgGetExtent] = object3d_get_extent;
  cls->slots[kMsgSetExtent] = object3d_set_extent;
  cls->slots[kMsgScaleBy] = object3d_scale;
  cls->slots[kMsgTranslateBy] = object3d_translate;
  cls->slots[kMsgSetParent] = object3d_set_parent;
  cls->slots[kMsgGetParent] = object3d_get_parent;
  cls->slots[kMsgGetAttributes] = object3d_get_attributes;
  cls->slots[kMsgSetAttributes] = object3d_set_attributes;
  cls->slots[kMsgGetWorldTransform] = object3d_get_world_transform;
  cls->slots[kMsgGetObjectTransform] = object3d_get_object_transform;
  cls->slots[kMsgSetSelected] = object3d_set_selected;
  cls->slots[kMsgGetSelected] = object3d_get_selected;
  cls->slots[kMsgGetAngle] = object3d_get_angle;
  cls->slots[kMsgSetAngle] = object3d_set_angle;
}

object3d* create_object3d(set* s, object3d* parent, const vector* position,
                          const orientation* orient, const vector* scale, void* attributes) {
  return create_object3d_prepared(s, parent, position, orient, scale, attributes, nullptr, nullptr);
}

// Parent and attributes are stored directly, not sent, so their setters do not run here.
// init_object3d clears the oriented flag, so prepare is the place to set it if the first
// orientation send is to rotate a root's matrix.
object3d* create_object3d_prepared(set* s, object3d* parent, const vector* position,
                                   const orientation* orient, const vector* scale,
                                   void* attributes, object3d_prepare prepare, const void* data) {
  if (s == nullptr) return nullptr;
  object3d* o = reinterpret_cast<object3d*>(create_object(s));
  if (o == nullptr) return nullptr;
  init_object3d(o);
  // init_object3d leaves these two fields alone, and a recycled entry may still hold old values in
  // them.
  o->keyframes = nullptr;
  o->selected = 0;
  o->parent = parent;
  o->attributes = attributes;
  if (prepare) prepare(o, data);
  // Copies: the sends may not write through the caller's storage.
  if (scale) {
    vector v = *scale;
    send_message(&o->header, kMsgSetScale, nullptr, &v);
  }
  if (orient) {
    orientation r = *orient;
    send_message(&o->header, kMsgSetOrientation, nullptr, &r);
  }
  if (position) {
    vector v = *position;
    send_message(&o->header, kMsgSetPosition, nullptr, &v);
  }
  return o;
}

void object3d_touch(object3d* o) {
  // One counter for all objects: a number once used never comes back, also
  // to an object whose slot is taken again.
  static uint64_t last = 0;
  // The parent chain ends at a root (set_parent refuses cycles), but a
  // struct written around the messages could still close one.
  int depth = 0;
  // Numbers rise along the chain: if the last one used was 7, the object gets 8 and its parent 9.
  // A holder of kept measures need only compare for equality.
  for (; o && depth < 64; o = o->parent, ++depth) o->revision = ++last;
}

void init_object3d(object3d* o) {
  // A taken slot may still name its last parent: cleared before the touch.
  o->parent = nullptr;
  o->attributes = nullptr;
  init_object3d_geometry(o);
}

void init_object3d_geometry(object3d* o) {
  // Walks the parent chain, so the parent must already be null or a live object when this is
  // called.
  object3d_touch(o);
  o->header.flags &= static_cast<uint16_t>(~kFlagOriented);
  o->position = origin;
  o->forward = z_axis;
  o->up = y_axis;
  o->angle = 0.0f;
  o->scale = {1.0f, 1.0f, 1.0f};
  // A single point at the object's own origin until an extent is set.
  o->bounds = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  identity_matrix(o->local);
}

// Detaches the object for one extent query and then puts everything back, so no revision is
// raised. The identity matrix also removes scale: with the base handler, bounds of 0 to 2 on an
// object scaled by 3 are reported as 0 to 2.
void object3d_get_local_extent(object3d* o, void* sender, extent* out) {
  object3d* parent = o->parent;
  bool oriented = is_oriented(o);
  matrix saved;
  copy_matrix(o->local, saved);
  o->parent = nullptr;
  o->header.flags &= static_cast<uint16_t>(~kFlagOriented);
  identity_matrix(o->local);
  // Sent as a message so that a subclass's own way of measuring is used; its handler sees the
  // object without parent, rotation or offset.
  send_message(&o->header, kMsgGetExtent, sender, out);
  if (oriented) o->header.flags |= kFlagOriented;
  copy_matrix(saved, o->local);
  o->parent = parent;
}

int object3d_get_position(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<vector*>(argument) = self_of(self)->position;
  return 0;
}

// Stores the world position and derives the local translation as the difference from the parent's
// position: (5, 2, 0) under a parent at (3, 2, 0) gives (2, 0, 0). A root takes the position as it
// is.
int object3d_set_position(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  vector p = *static_cast<const vector*>(argument);
  vector t = p;
  if (o->parent) {
    vector pp = position_of(o->parent);
    vector_subtract(&p, &pp, &t);
  }
  // Put where it stands (a justified line, its letters), nothing changes
  // and what is kept of it holds.
  const bool same = o->local[12] == t.x && o->local[13] == t.y && o->local[14] == t.z && o->position.x == p.x &&
                    o->position.y == p.y && o->position.z == p.z;
  o->local[12] = t.x;
  o->local[13] = t.y;
  o->local[14] = t.z;
  o->position = p;
  if (!same) object3d_touch(o);
  return 0;
}

int object3d_get_orientation(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  *static_cast<orientation*>(argument) = {o->forward, o->up};
  return 0;
}

// Rebuilds the local matrix as scale, then rotation, then translation. If neither the object nor
// its parent is oriented, forward, up and angle are still stored but the matrix gets no rotation.
int object3d_set_orientation(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  object3d_touch(o);
  const orientation given = *static_cast<const orientation*>(argument);

  matrix r;
  bool rotated = false;
  if (o->parent && (is_oriented(o->parent) || is_oriented(o))) {
    // Relative to the parent's frame: its forward onto ours, then its up
    // (carried along) onto ours.
    orientation base = orientation_of(o->parent);
    matrix r1, r2;
    vector_vector_matrix(&base.forward, &given.forward, r1);
    vector turned_up;
    // The first rotation moves the parent's up as well, so the second must start from where that
    // up has landed, not from the original.
    matrix_multiply_vector(r1, &base.up, &turned_up);
    vector_vector_matrix(&turned_up, &given.up, r2);
    matrix_mult(r1, r2, r);
    rotated = true;
  } else if (!o->parent && is_oriented(o)) {
    z_out_y_up_orig_pos_matrix(&given.forward, &given.up, &origin, r);
    rotated = true;
  }

  // Read before the next step, because scale_matrix overwrites the whole matrix, translation
  // included; the position send below puts it back.
  vector p = position_of(o);
  scale_matrix(o->local, o->scale.x, o->scale.y, o->scale.z);
  if (rotated) matrix_mult(o->local, r, o->local);
  send_message(self, kMsgSetPosition, nullptr, &p);

  // Stored only after the position send, so a position setter run by that send still sees the
  // previous forward and up.
  o->forward = given.forward;
  o->up = given.up;
  o->angle = roll_of(given.up);
  return 0;
}

int object3d_get_transform(object* self, void*, void* argument, void*) {
  if (argument) copy_matrix(self_of(self)->local, static_cast<float*>(argument));
  return 0;
}

// Takes the matrix as the new local one and derives the stored world values from it and the
// parent's. The angle is left as it was.
int object3d_set_transform(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  object3d_touch(o);
  matrix m;
  copy_matrix(static_cast<const float*>(argument), m);
  copy_matrix(m, o->local);

  matrix r;
  copy_matrix(m, r);
  // Directions must turn without being shifted, so they go through a copy that has no translation.
  r[12] = r[13] = r[14] = 0.0f;

  orientation base = {z_axis, y_axis};
  vector base_position = origin;
  if (o->parent) {
    base = orientation_of(o->parent);
    base_position = position_of(o->parent);
  }
  matrix_multiply_vector(r, &base.forward, &o->forward);
  matrix_multiply_vector(r, &base.up, &o->up);
  matrix_multiply_vector(m, &base_position, &o->position);
  // Scaling inside the given matrix is not separated out; it counts as the new unit. A later scale
  // of 2 therefore doubles what the matrix already does, while a later orientation send rebuilds
  // from this stored scale and drops it.
  o->scale = {1.0f, 1.0f, 1.0f};
  return 0;
}

int object3d_get_scale(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<vector*>(argument) = self_of(self)->scale;
  return 0;
}

int object3d_set_scale(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  object3d_touch(o);
  vector s = *static_cast<const vector*>(argument);
  if (o->scale.x == 0.0f || o->scale.y == 0.0f || o->scale.z == 0.0f) {
    // No ratio can be formed from a zero factor: rebuild scale, rotation and
    // translation from what is stored.
    o->scale = s;
    orientation r = {o->forward, o->up};
    send_message(self, kMsgSetOrientation, nullptr, &r);
    return 0;
  }
  matrix ratio;
  // Only the change is applied: going from 2 to 3 multiplies by 1.5.
  scale_matrix(ratio, s.x / o->scale.x, s.y / o->scale.y, s.z / o->scale.z);
  o->scale = s;
  // With the ratio as first factor, scaling happens in the object's own frame, before rotation,
  // and the translation stays as it is.
  matrix_mult(ratio, o->local, o->local);
  return 0;
}

int object3d_get_extent(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  matrix world;
  world_transform_of(o, world);
  const extent& b = o->bounds;
  extent out = {};
  // The bits of i pick the corner: i = 5, binary 101, takes max_x, min_y and max_z. All eight are
  // needed because after a rotation any of them may be the outermost.
  for (int i = 0; i < 8; ++i) {
    vector corner = {(i & 1) ? b.max_x : b.min_x, (i & 2) ? b.max_y : b.min_y,
                     (i & 4) ? b.max_z : b.min_z};
    vector w;
    matrix_multiply_vector(world, &corner, &w);
    // The first corner seeds the box. Starting from zeros would draw the world origin in, so that
    // a span of 10 to 12 would come out as 0 to 12.
    if (i == 0) {
      out = {w.x, w.y, w.z, w.x, w.y, w.z};
      continue;
    }
    out.min_x = std::fmin(out.min_x, w.x);
    out.min_y = std::fmin(out.min_y, w.y);
    out.min_z = std::fmin(out.min_z, w.z);
    out.max_x = std::fmax(out.max_x, w.x);
    out.max_y = std::fmax(out.max_y, w.y);
    out.max_z = std::fmax(out.max_z, w.z);
  }
  *static_cast<extent*>(argument) = out;
  return 0;
}

int object3d_set_extent(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  self_of(self)->bounds = *static_cast<const extent*>(argument);
  object3d_touch(self_of(self));
  return 0;
}

int object3d_scale(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  object3d_touch(o);
  vector f = *static_cast<const vector*>(argument);
  o->scale = {o->scale.x * f.x, o->scale.y * f.y, o->scale.z * f.z};
  matrix s;
  scale_matrix(s, f.x, f.y, f.z);
  // Here the factor comes second, so it acts along the parent's axes and scales the translation
  // too: an offset of 4 with factor 2 becomes 8.
  matrix_mult(o->local, s, o->local);
  return 0;
}

// Adds the same step to the stored position and to the matrix directly, so a subclass's position
// setter does not run.
int object3d_translate(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  object3d_touch(o);
  vector d = *static_cast<const vector*>(argument);
  vector_add(&o->position, &d, &o->position);
  concat_translate(&d, o->local);
  return 0;
}

int object3d_set_parent(object* self, void*, void* argument, void*) {
  object3d* o = self_of(self);
  object3d* parent = static_cast<object3d*>(argument);
  // A parent chain must end at a root; the world transform and the attribute
  // lookup walk it without a bound.
  for (object3d* p = parent; p; p = p->parent)
    if (p == o) return 0;
  // The old parent's measures lose this object.
  object3d_touch(o);
  // The stored world orientation and position outlive the switch, and sending them again rebuilds
  // the matrix against the new parent. The base orientation handler touches unconditionally, which
  // gives the new chain its fresh revisions.
  identity_matrix(o->local);
  o->parent = parent;
  orientation r = orientation_of(o);
  send_message(self, kMsgSetOrientation, nullptr, &r);
  vector p = position_of(o);
  send_message(self, kMsgSetPosition, nullptr, &p);
  return kTrue;
}

int object3d_get_parent(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<object3d**>(argument) = self_of(self)->parent;
  return 0;
}

// The nearest non-null attributes on the way to the root win, so an object without its own
// inherits its parent's. The result is null if the whole chain has none.
int object3d_get_attributes(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  void* found = nullptr;
  for (object3d* o = self_of(self); o && !found; o = o->parent) found = o->attributes;
  *static_cast<void**>(argument) = found;
  return 0;
}

int object3d_set_attributes(object* self, void*, void* argument, void*) {
  self_of(self)->attributes = argument;
  object3d_touch(self_of(self));
  return 0;
}

// The object's own matrix is applied first and the root's last. The output must not be the local
// matrix of an object on the chain, because it is cleared before the chain is read.
int object3d_get_world_transform(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  float* out = static_cast<float*>(argument);
  identity_matrix(out);
  for (object3d* o = self_of(self); o; o = o->parent) matrix_mult(out, o->local, out);
  return 0;
}

// The inverse of the world transform, taking world coordinates into the object's frame.
int object3d_get_object_transform(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  matrix world;
  world_transform_of(self_of(self), world);
  matrix_inv(world, static_cast<float*>(argument));
  return 0;
}

// The value travels in the pointer itself, so null means 0. Selection does not affect measures,
// hence no touch.
int object3d_set_selected(object* self, void*, void* argument, void*) {
  self_of(self)->selected = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
  return 0;
}

int object3d_get_selected(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<int32_t*>(argument) = self_of(self)->selected;
  return 0;
}

int object3d_get_angle(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = self_of(self)->angle;
  return 0;
}

// Turns the y axis by the angle and copies only x and y into up, whose z component is kept.
int object3d_set_angle(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  object3d* o = self_of(self);
  float a = *static_cast<const float*>(argument);
  o->angle = a;
  vector turned;
  vector_rotate_angle(&y_axis, a, &turned);
  o->up.x = turned.x;
  o->up.y = turned.y;
  return 0;
}

}  // namespace orvane
