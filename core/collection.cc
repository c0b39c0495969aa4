/*
 * Implements a base collection class and a doubly linked list derived from it. The base answers
 * destroy and count; the list fills in the remaining messages. New elements go in at the front,
 * and removed nodes wait on the collection's own free_nodes chain for the next add or insert.
 * First, next and previous share one cursor with add and delete, so a list carries one walk at a
 * time.
 */
#include "core/collection.h"

#include <cstdlib>
#include <initializer_list>

namespace orvane {

object_class* Collection_Class = nullptr;
set* Collection_Set = nullptr;
object_class* List_Double_Class = nullptr;
set* List_Double_Set = nullptr;

namespace {

list_double* as_list(object* o) { return static_cast<list_double*>(o); }

// Hands out a node with null links whether it is recycled or new; null means the allocation
// failed.
list_node* take_node(collection* c) {
  list_node* n = c->free_nodes;
  if (n) {
    c->free_nodes = n->next;
    *n = {};
    return n;
  }
  return static_cast<list_node*>(std::calloc(1, sizeof(list_node)));
}

void free_chain(list_node*& head) {
  for (list_node* n = head; n;) {
    list_node* next = n->next;
    std::free(n);
    n = next;
  }
  head = nullptr;
}

// The first of at most `count` nodes from the front that holds the element.
list_node* find_node(collection* c, void* element) {
  list_node* n = c->first;
  for (int i = 0; n && i < c->count; ++i, n = n->next)
    if (n->element == element) return n;
  return nullptr;
}

}  // namespace

object_class* create_collection_class() {
  object_class* cls = create_object_class();
  if (!cls) return nullptr;
  set_class_name(cls, "collection_class");
  cls->superclass = Object_Class;
  cls->slots[kMsgDestroy] = destroy_collection;
  cls->slots[kMsgCountElements] = get_num_objs;
  // The base has no way to store elements, so these codes go to null_method until a derived class
  // replaces them.
  for (int code : {kMsgAddElement, kMsgDeleteElement, kMsgFirstElement, kMsgNextElement, kMsgDestroyElements}) cls->slots[code] = null_method;
  return cls;
}

object_class* create_list_double_class() {
  object_class* cls = create_collection_class();
  if (!cls) return nullptr;
  set_class_name(cls, "list_double_class");
  cls->superclass = Collection_Class;
  cls->slots[kMsgDestroy] = destroy_list_double;
  cls->slots[kMsgAddElement] = add_obj_list_double;
  cls->slots[kMsgDeleteElement] = del_obj_list_double;
  cls->slots[kMsgFirstElement] = get_first_obj;
  cls->slots[kMsgNextElement] = get_next_object_list_double;
  cls->slots[kMsgDestroyElements] = destroy_elements_double_list;
  cls->slots[kMsgInsertElement] = insert_in_double_list;
  cls->slots[kMsgPreviousElement] = get_preview_object_list_double;
  return cls;
}

void init_collection(collection* c) {
  c->count = 0;
  c->first = nullptr;
  c->change_list = nullptr;
  c->free_nodes = nullptr;
}

void init_list_double(list_double* l) { l->cursor = l->first; }

collection* create_collection(set* s, ic* change_list) {
  if (!Collection_Class) {
    register_class_globals(&Collection_Class, &Collection_Set);
    Collection_Class = create_collection_class();
  }
  if (!Collection_Set) Collection_Set = create_set(sizeof(collection), 10, 10, Collection_Class);
  auto* c = static_cast<collection*>(create_object(s ? s : Collection_Set));
  if (!c) return nullptr;
  init_collection(c);
  c->change_list = change_list;
  return c;
}

list_double* create_list_double(set* s, ic* change_list) {
  if (!List_Double_Class) {
    register_class_globals(&List_Double_Class, &List_Double_Set);
    List_Double_Class = create_list_double_class();
  }
  if (!List_Double_Set)
    List_Double_Set = create_set(sizeof(list_double), 10, 10, List_Double_Class);
  auto* l = static_cast<list_double*>(create_object(s ? s : List_Double_Set));
  if (!l) return nullptr;
  init_collection(l);
  l->change_list = change_list;
  // Must follow init_collection, because the cursor is copied from first.
  init_list_double(l);
  return l;
}

int get_num_objs(object* c, void*, void* out, void*) {
  if (out) *static_cast<int32_t*>(out) = static_cast<collection*>(c)->count;
  return 0;
}

int destroy_collection(object* o, void*, void*, void*) {
  if (o->flags & kFlagDeleted) return 0;
  destroy_iclist(&static_cast<collection*>(o)->change_list);
  return delete_object(o);
}

// Frees the live and the recycled chain, which share no node, then leaves the change list and the
// object itself to the base handler. An object already flagged as deleted is left alone.
int destroy_list_double(object* o, void*, void*, void*) {
  if (o->flags & kFlagDeleted) return 0;
  list_double* l = as_list(o);
  free_chain(l->first);
  free_chain(l->free_nodes);
  l->cursor = nullptr;
  l->count = 0;
  return destroy_collection(o);
}

// Adding A, B, C gives the order C, B, A. The cursor moves only when the list was empty, so an add
// does not disturb a walk. A failed allocation leaves the list unchanged and the change list
// untold.
int add_obj_list_double(object* o, void*, void* element, void*) {
  list_double* l = as_list(o);
  list_node* n = take_node(l);
  if (!n) return 0;
  n->element = element;
  n->next = l->first;
  if (l->first) l->first->previous = n;
  const bool was_empty = l->first == nullptr;
  l->first = n;
  l->count++;
  if (was_empty) l->cursor = n;
  changes(&l->change_list);
  return 0;
}

// Removes the frontmost match only, so a duplicate added earlier stays. Deleting the first node
// puts the cursor on the new first, wherever it stood. The change list is told even when nothing
// matched, but not for a null element.
int del_obj_list_double(object* o, void*, void* element, void*) {
  if (!element) return 0;
  list_double* l = as_list(o);
  if (list_node* n = find_node(l, element)) {
    if (n->previous) n->previous->next = n->next;
    if (n->next) n->next->previous = n->previous;
    if (l->first == n) {
      l->first = n->next;
      l->cursor = n->next;
    } else if (l->cursor == n) {
      // The cursor must never stand on a recycled node.
      l->cursor = n->next ? n->next : n->previous;
    }
    n->element = nullptr;
    n->previous = nullptr;
    n->next = l->free_nodes;
    l->free_nodes = n;
    l->count--;
  }
  changes(&l->change_list);
  return 0;
}

int get_first_obj(object* o, void*, void* out, void*) {
  list_double* l = as_list(o);
  void* element = nullptr;
  if (l->first) {
    element = l->first->element;
    l->cursor = l->first;
  }
  if (out) *static_cast<void**>(out) = element;
  return 0;
}

// An empty list answers a null element.
int get_next_object_list_double(object* o, void*, void* out, void*) {
  // At the last node the cursor stays and its element is answered again, so a caller must end its
  // walk by the count, not by waiting for null.
  list_double* l = as_list(o);
  if (!l->cursor)
    l->cursor = l->first;
  else if (l->cursor->next)
    l->cursor = l->cursor->next;
  if (out) *static_cast<void**>(out) = l->cursor ? l->cursor->element : nullptr;
  return 0;
}

int get_preview_object_list_double(object* o, void*, void* out, void*) {
  list_double* l = as_list(o);
  if (!l->cursor)
    l->cursor = l->first;
  else if (l->cursor->previous)
    l->cursor = l->cursor->previous;
  if (out) *static_cast<void**>(out) = l->cursor ? l->cursor->element : nullptr;
  return 0;
}

// An empty list ignores the position and takes the element as its first. A null or absent position
// inserts nothing and tells nobody.
int insert_in_double_list(object* o, void* after, void* element, void*) {
  list_double* l = as_list(o);
  if (!l->first) return add_obj_list_double(o, nullptr, element);
  if (!after) return 0;
  list_node* at = find_node(l, after);
  if (!at) return 0;
  list_node* n = take_node(l);
  if (!n) return 0;
  n->element = element;
  n->previous = at;
  n->next = at->next;
  // The old successor is reached through at->next, so this must come before at->next is
  // overwritten.
  if (at->next) at->next->previous = n;
  at->next = n;
  l->count++;
  changes(&l->change_list);
  return 0;
}

int destroy_elements_double_list(object* o, void*, void*, void*) {
  list_double* l = as_list(o);
  // Splices the whole chain onto the recycled nodes instead of freeing it; take_node clears the
  // old elements and links later. The change list is not told.
  if (list_node* last = l->first) {
    while (last->next) last = last->next;
    last->next = l->free_nodes;
    l->free_nodes = l->first;
  }
  l->first = nullptr;
  l->cursor = nullptr;
  l->count = 0;
  return 0;
}

}  // namespace orvane
