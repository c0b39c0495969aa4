/*
 * Keeps an ordered, doubly linked list of child objects and answers messages by walking it.
 * init_container_class puts the handlers into the slots of a class record, and callers then reach
 * them through send_message. Drawing and moving step through the children with the get-first and
 * get-next messages, which share the container's cursor, while extent, origin and destroy follow
 * the links directly. The shared class has to exist before the shared set, and the set before a
 * container that names no set; create_container keeps that order.
 */
#include "scene/container.h"

#include <cstdlib>

namespace orvane {

object_class* Container_Class = nullptr;
set* Container_Set = nullptr;

namespace {

// The cast holds only while base stays the first member of container and the header starts
// object3d.
container* self_of(object* o) { return reinterpret_cast<container*>(o); }

// Passed to create_object3d_prepared so that the list starts out empty. Insert and the walks test
// children for null and would otherwise follow a stray pointer.
void prepare_container(object3d* o, const void*) {
  container* c = reinterpret_cast<container*>(o);
  c->children = nullptr;
  c->cursor = nullptr;
}

// Compares addresses from the front of the list, so the cost grows with the number of children.
// Null means the object is not a child here.
link* find(container* c, const object* child) {
  for (link* l = c->children; l; l = l->next)
    if (l->object == child) return l;
  return nullptr;
}

// Draw (19), hilite (20) and erase: the children drawn in one colour.
void draw_children(container* c, camera* view_camera, camera* device_camera, int child_code,
                   int overlay_index, int colour) {
  if (!c->children || !device_camera) return;
  // Only a camera given as the sender sets up and clears a viewport. Children are sent a null
  // sender below, so a nested container draws into the view already set up instead of clearing it
  // again.
  virtual_device* setup = view_camera ? view_camera->view.device : nullptr;
  if (setup) {
    setup->set_viewport(&view_camera->view);
    const float centre[3] = {view_camera->base.position.x, view_camera->base.position.y,
                             view_camera->base.position.z};
    const float size[2] = {view_camera->window[kWindowWidth], view_camera->window[kWindowHeight]};
    setup->set_projection(centre, size, view_camera->type);
    setup->clear_viewport();
  }
  const bool overlay = (c->base.header.flags & kFlagOverlay) != 0;
  if (overlay) gl_set_draw_mode(0, 1);
  if (virtual_device* d = device_camera->view.device) d->set_draw_value(overlay ? overlay_index : colour);
  object* self = &c->base.header;
  object* child = nullptr;
  // Walking by message rather than by link lets a subclass that replaces these slots decide which
  // children are drawn.
  send_message(self, kMsgGetFirst, nullptr, &child);
  while (child) {
    send_message(child, child_code, nullptr, device_camera);
    send_message(self, kMsgGetNext, nullptr, &child);
  }
  if (overlay) gl_set_draw_mode(0, 0);
  if (setup) setup->unset_viewport();
}

// Subclasses name the shared record as their superclass, so it exists
// before any of them is made.
void make_shared_container_class() {
  // Later calls return here. After a failed attempt the pointer is still null, so the next call
  // tries again.
  if (Container_Class != nullptr) return;
  object_class* shared = create_object3d_class();
  if (shared == nullptr) return;
  init_container_class(shared);
  Container_Class = shared;
  register_class_globals(&Container_Class, &Container_Set);
}

}  // namespace

object_class* create_container_class() {
  make_shared_container_class();
  object_class* cls = create_object3d_class();
  if (cls != nullptr) init_container_class(cls);
  return cls;
}

// Replaces only the slots listed; the rest stay as create_object3d_class left them. Object3d_Class
// is read at this moment, so it has to be set first; both callers here call create_object3d_class
// before this.
void init_container_class(object_class* cls) {
  set_class_name(cls, "Container ");
  cls->superclass = Object3d_Class;
  cls->slots[kMsgDestroy] = container_destroy;
  cls->slots[kMsgDraw] = container_draw;
  cls->slots[kMsgHilite] = container_hilite;
  cls->slots[kMsgErase] = container_erase;
  cls->slots[kMsgSetPosition] = container_set_position;
  cls->slots[kMsgGetExtent] = container_extent;
  cls->slots[kMsgInsert] = container_insert;
  cls->slots[kMsgDelete] = container_delete;
  cls->slots[kMsgGetFirst] = container_get_first;
  cls->slots[kMsgGetLast] = container_get_last;
  cls->slots[kMsgGetNext] = container_get_next;
  cls->slots[kMsgGetPrev] = container_get_prev;
}

// A set passed in by the caller needs elements of at least sizeof(container), because
// prepare_container writes the two list fields behind the object3d part.
container* create_container(set* s, object3d* parent, const vector* position,
                            const orientation* orient, const vector* scale, void* attributes) {
  make_shared_container_class();
  if (Container_Set == nullptr && Container_Class != nullptr)
    Container_Set = create_set(sizeof(container), 5, 5, Container_Class);
  if (s == nullptr) s = Container_Set;
  return reinterpret_cast<container*>(create_object3d_prepared(
      s, parent, position, orient, scale, attributes, prepare_container, nullptr));
}

// The zeroed memory gives null neighbours, so the first link of a list needs no further setup.
// Returns null when memory runs out, which container_insert checks.
link* create_link() { return static_cast<link*>(std::calloc(1, sizeof(link))); }

void destroy_link(link* l) { std::free(l); }

void container_get_local_extent(container* c, void* sender, extent* out) {
  (void)sender;
  // Remembered so that the flag is put back only if it was set. The matrix and the flag are
  // changed just for the one call below, and both must be restored before returning.
  const bool oriented = (c->base.header.flags & kFlagOriented) != 0;
  matrix saved;
  copy_matrix(c->base.local, saved);
  c->base.header.flags &= static_cast<uint16_t>(~kFlagOriented);
  identity_matrix(c->base.local);
  container_extent(&c->base.header, nullptr, out, nullptr);
  copy_matrix(saved, c->base.local);
  if (oriented) c->base.header.flags |= kFlagOriented;
}

void container_set_origin(container* c, void* sender, const vector* origin) {
  // The container's own matrix must carry the new origin, or its children,
  // re-placed relative to it, would move in the world.
  vector o = *origin;
  // Calls the object3d version directly, because container_set_position would shift the children
  // along with the container.
  object3d_set_position(&c->base.header, sender, &o, nullptr);
  for (link* l = c->children; l; l = l->next) {
    vector p;
    send_message(l->object, kMsgGetPosition, nullptr, &p);
    send_message(l->object, kMsgSetPosition, nullptr, &p);
  }
}

int container_destroy(object* self, void*, void*, void*) {
  container* c = self_of(self);
  // Each link leaves the list before its child goes: a child that deletes
  // itself from its parent on destroy then finds nothing to delete.
  while (link* l = c->children) {
    c->children = l->next;
    if (l->next) l->next->previous = nullptr;
    if (c->cursor == l) c->cursor = nullptr;
    object* child = l->object;
    destroy_link(l);
    send_message(child, kMsgDestroy);
  }
  c->cursor = nullptr;
  // Comes last, since c is the same memory as self and may not be touched afterwards.
  return delete_object(self);
}

int container_draw(object* self, void* sender, void* argument, void*) {
  draw_children(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument), kMsgDraw,
                1, 135);
  return 0;
}

int container_hilite(object* self, void* sender, void* argument, void*) {
  draw_children(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument),
                kMsgHilite, 2, 150);
  return 0;
}

// Children receive the draw message here, not an erase message; only the colour and overlay index
// differ from container_draw.
int container_erase(object* self, void* sender, void* argument, void*) {
  // Erasing draws the children over in the erase colour.
  draw_children(self_of(self), static_cast<camera*>(sender), static_cast<camera*>(argument), kMsgDraw,
                0, 130);
  return 0;
}

int container_set_position(object* self, void* sender, void* argument, void* extra) {
  if (!argument) return 0;
  container* c = self_of(self);
  // A copy, so an argument that points at this container's own position does not change during the
  // move.
  const vector to = *static_cast<const vector*>(argument);
  vector offset;
  // Must be taken before object3d_set_position overwrites the old position. Moving from (1,0,0) to
  // (4,0,0) gives (3,0,0), and a child at (2,5,0) then goes to (5,5,0). A child that is itself a
  // container passes the shift on to its own children.
  vector_subtract(&to, &c->base.position, &offset);
  vector p = to;
  const int result = object3d_set_position(self, sender, &p, extra);
  object* child = nullptr;
  send_message(self, kMsgGetFirst, nullptr, &child);
  while (child) {
    vector at;
    send_message(child, kMsgGetPosition, nullptr, &at);
    vector_add(&at, &offset, &at);
    send_message(child, kMsgSetPosition, nullptr, &at);
    send_message(self, kMsgGetNext, nullptr, &child);
  }
  return result;
}

int container_extent(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  container* c = self_of(self);
  extent* out = static_cast<extent*>(argument);
  // An empty container reports a box of no size at its own position rather than the inverted start
  // values below.
  if (!c->children) {
    const vector p = c->base.position;
    *out = {p.x, p.y, p.z, p.x, p.y, p.z};
    return 0;
  }
  // Starts inverted, with each minimum above its maximum, so the first child's box replaces the
  // start values and later ones only widen it.
  extent box = {1.7e38f, 1.7e38f, 1.7e38f, -2.9e37f, -2.9e37f, -2.9e37f};
  for (link* l = c->children; l; l = l->next) {
    extent e;
    send_message(l->object, kMsgGetExtent, self, &e);
    if (e.min_x < box.min_x) box.min_x = e.min_x;
    if (e.min_y < box.min_y) box.min_y = e.min_y;
    if (e.min_z < box.min_z) box.min_z = e.min_z;
    if (e.max_x > box.max_x) box.max_x = e.max_x;
    if (e.max_y > box.max_y) box.max_y = e.max_y;
    if (e.max_z > box.max_z) box.max_z = e.max_z;
  }
  *out = box;
  return 0;
}

// Puts the child after the sender if that is a child here, otherwise at the front. With A, B in
// the list, inserting X with sender A gives A, X, B; with a null or unknown sender it gives X, A,
// B. Every path returns 0, so a refusal cannot be told from success.
int container_insert(object* self, void* sender, void* argument, void*) {
  container* c = self_of(self);
  object* child = static_cast<object*>(argument);
  if (!c || !child) return 0;
  // Children are scene objects; one that is this container or holds it
  // would make every walk up or down the tree endless.
  for (object3d* a = &c->base; a; a = a->parent)
    if (&a->header == child) return 0;
  link* fresh = create_link();
  if (!fresh) return 0;
  fresh->object = child;
  if (!c->children) {
    c->children = fresh;
  } else {
    reinterpret_cast<object3d*>(child)->parent = &c->base;
    link* after = nullptr;
    // Tries the cursor first, which saves the search when the sender is the child last reached by
    // a walk.
    if (sender) after = (c->cursor && c->cursor->object == sender) ? c->cursor : find(c, static_cast<object*>(sender));
    if (after) {
      fresh->previous = after;
      fresh->next = after->next;
      if (after->next) after->next->previous = fresh;
      after->next = fresh;
    } else {
      fresh->next = c->children;
      c->children->previous = fresh;
      c->children = fresh;
    }
  }
  send_message(child, kMsgSetParent, nullptr, &c->base);
  return 0;
}

// Unlinks the child and frees only the link; the child object itself stays alive. An object that
// is not in the list is ignored.
int container_delete(object* self, void*, void* argument, void*) {
  container* c = self_of(self);
  if (!c || !c->children) return 0;
  link* l = find(c, static_cast<object*>(argument));
  if (!l) return 0;
  // The link is about to be freed, and get-next would otherwise read it through the cursor.
  if (c->cursor == l) c->cursor = nullptr;
  if (l->previous)
    l->previous->next = l->next;
  else
    c->children = l->next;
  if (l->next) l->next->previous = l->previous;
  destroy_link(l);
  return 0;
}

int container_get_first(object* self, void*, void* argument, void*) {
  container* c = self_of(self);
  auto* out = static_cast<object**>(argument);
  if (!out) return 0;
  *out = nullptr;
  c->cursor = c->children;
  if (c->children) *out = c->children->object;
  return 0;
}

// Follows the links to the end, as no tail pointer is kept, and leaves the cursor there.
int container_get_last(object* self, void*, void* argument, void*) {
  container* c = self_of(self);
  auto* out = static_cast<object**>(argument);
  if (!out) return 0;
  *out = nullptr;
  if (!c->children) return 0;
  link* l = c->children;
  while (l->next) l = l->next;
  c->cursor = l;
  *out = l->object;
  return 0;
}

// Replaces the child in *argument by the one after it, or by null at the end or when it is no
// longer in the list. So a walk stops if its current child is deleted before the next step.
int container_get_next(object* self, void*, void* argument, void*) {
  container* c = self_of(self);
  auto* io = static_cast<object**>(argument);
  if (!io) return 0;
  object* current = *io;
  *io = nullptr;
  if (!c->children) return 0;
  // The usual case in a walk: one step from the cursor, without a search. At the last child the
  // cursor stays where it is.
  if (c->cursor && c->cursor->object == current) {
    if (c->cursor->next) {
      c->cursor = c->cursor->next;
      *io = c->cursor->object;
    }
    return 0;
  }
  // Another walk has moved the cursor, so the place is found again by search. The cursor is left
  // alone, which lets nested walks over one container each go on correctly.
  if (link* l = find(c, current)) *io = l->next ? l->next->object : nullptr;
  return 0;
}

// Looks for the link whose successor holds the current child, so the first child and an unknown
// one both give null. The cursor is neither used nor moved.
int container_get_prev(object* self, void*, void* argument, void*) {
  container* c = self_of(self);
  auto* io = static_cast<object**>(argument);
  if (!io) return 0;
  object* current = *io;
  *io = nullptr;
  for (link* l = c->children; l && l->next; l = l->next)
    if (l->next->object == current) {
      *io = l->object;
      break;
    }
  return 0;
}

}  // namespace orvane
