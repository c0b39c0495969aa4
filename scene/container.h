#pragma once
// Containers: 3D objects holding an ordered list of child scene objects.
// They answer the list messages, pass drawing on to their children, report
// the union of the children's world boxes and move the children with them.
// Text lines and blocks are containers; the view of a title is a tree of
// them whose leaves are letters.
#include "scene/camera.h"
#include "scene/object3d.h"

namespace orvane {

// Header flag: the container draws in the overlay planes.
inline constexpr uint16_t kFlagOverlay = 0x1;

enum container_message : int {
  kMsgInsert = 61,   // argument: the child; sender: the child it goes after
  kMsgDelete = 62,   // argument: the child
  kMsgGetFirst = 63, // out object*
  kMsgGetLast = 64,  // out object*
  kMsgGetNext = 65,  // in/out object*
  kMsgGetPrev = 66,  // in/out object*
};

struct link {
  link* next;
  link* previous;
  orvane::object* object;
};

struct container {
  object3d base;
  link* children;  // null when empty
  link* cursor;    // the link last reached by first, last or next
};

extern object_class* Container_Class;
extern set* Container_Set;

object_class* create_container_class();
void init_container_class(object_class* cls);
// A null set means Container_Set.
container* create_container(set* s, object3d* parent, const vector* position,
                            const orientation* orient, const vector* scale, void* attributes);
link* create_link();
void destroy_link(link* l);

// The children's extent in the container's own frame (parent left in place).
void container_get_local_extent(container* c, void* sender, extent* out);
// Moves the container's origin while its children keep their world places.
void container_set_origin(container* c, void* sender, const vector* origin);

// Handlers (self, sender, argument). Draw, hilite and erase take the drawing
// camera as the argument; a camera as the sender also sets up its view.
int container_destroy(object* self, void* sender, void* argument, void* extra);
int container_draw(object* self, void* sender, void* argument, void* extra);
int container_hilite(object* self, void* sender, void* argument, void* extra);
int container_erase(object* self, void* sender, void* argument, void* extra);
int container_set_position(object* self, void* sender, void* argument, void* extra);
int container_extent(object* self, void* sender, void* argument, void* extra);
// Refuses (changes nothing) a child that is the container or one of its
// ancestors, which would make the tree a cycle.
int container_insert(object* self, void* sender, void* argument, void* extra);
int container_delete(object* self, void* sender, void* argument, void* extra);
int container_get_first(object* self, void* sender, void* argument, void* extra);
int container_get_last(object* self, void* sender, void* argument, void* extra);
int container_get_next(object* self, void* sender, void* argument, void* extra);
int container_get_prev(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
