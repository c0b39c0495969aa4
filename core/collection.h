#pragma once
// Collections: objects that hold elements and tell a change list after each
// add, delete or insert. list_double keeps them in a doubly linked list with
// its own cursor and recycles its nodes. All operations are messages:
// 19 add, 20 delete, 21 count, 22 first, 23 next, 24 empty, 25 insert,
// 26 previous.

#include <cstdint>

#include "core/ic.h"
#include "core/object.h"

namespace orvane {

// Collection-family codes.
enum collection_message : int {
  kMsgAddElement = 19,
  kMsgDeleteElement = 20,
  kMsgCountElements = 21,
  kMsgFirstElement = 22,
  kMsgNextElement = 23,
  kMsgDestroyElements = 24,
  kMsgInsertElement = 25,    // lists
  kMsgPreviousElement = 26,  // lists
};

struct list_node {
  void* element;
  list_node* next;
  list_node* previous;
};

struct collection : object {
  int32_t count;
  list_node* first;
  ic* change_list;
  list_node* free_nodes;
};

struct list_double : collection {
  list_node* cursor;
};

extern object_class* Collection_Class;
extern set* Collection_Set;
extern object_class* List_Double_Class;
extern set* List_Double_Set;

object_class* create_collection_class();
object_class* create_list_double_class();

collection* create_collection(set* s, ic* change_list);
list_double* create_list_double(set* s, ic* change_list);
void init_collection(collection* c);
void init_list_double(list_double* l);

int get_num_objs(object* c, void* sender, void* out, void* extra = nullptr);
int destroy_collection(object* c, void* sender = nullptr, void* argument = nullptr,
                       void* extra = nullptr);
int destroy_list_double(object* l, void* sender = nullptr, void* argument = nullptr,
                        void* extra = nullptr);
int add_obj_list_double(object* l, void* sender, void* element, void* extra = nullptr);
int del_obj_list_double(object* l, void* sender, void* element, void* extra = nullptr);
int get_first_obj(object* l, void* sender, void* out, void* extra = nullptr);
int get_next_object_list_double(object* l, void* sender, void* out, void* extra = nullptr);
int get_preview_object_list_double(object* l, void* sender, void* out, void* extra = nullptr);
// kMsgInsertElement: the second argument is the element to insert behind.
int insert_in_double_list(object* l, void* after, void* element, void* extra = nullptr);
int destroy_elements_double_list(object* l, void* sender = nullptr, void* argument = nullptr,
                                 void* extra = nullptr);

}  // namespace orvane
