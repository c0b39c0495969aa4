/*
 * Builds class records, calls methods through their slot tables and tears the records down again.
 * create_object_class links a root record with default methods into Class_List, and send_message
 * calls whatever the receiver's class holds in the slot. Deleting a class also clears the
 * registered globals that point at it, so a lazy constructor sees null and builds a new one.
 */
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/object.h"

namespace orvane {

object_class* Class_List = nullptr;
object_class* Object_Class = nullptr;
set* Object_Set = nullptr;
edit_hook edit_object_fptr = nullptr;

object_class* create_object_class() {
  register_class_globals(&Object_Class, &Object_Set);
  auto* cls = static_cast<object_class*>(std::calloc(1, sizeof(object_class)));
  if (!cls) return nullptr;
  set_class_name(cls, "object class ");
  // A full table lets send_message call a slot without testing it for null.
  for (method& m : cls->slots) m = null_method;
  cls->slots[kMsgDestroy] = delete_object;
  cls->slots[kMsgEdit] = edit_object;
  cls->slots[kMsgGetName] = get_name_object;
  cls->next_class = Class_List;
  Class_List = cls;
  return cls;
}

int null_method(object*, void*, void*, void*) { return 0; }

int edit_object(object* receiver, void* sender, void* argument, void* extra) {
  if (edit_object_fptr) return edit_object_fptr(receiver, sender, argument, extra);
  return 0;
}

void set_edit_object_fptr(edit_hook hook) { edit_object_fptr = hook; }

int get_name_object(object* receiver, void*, void* buffer, void*) {
  if (!receiver || !buffer) return 0;
  // The ordinal counts from the tail of the live list, and new objects enter at the head: of three
  // never reordered, the oldest is 1 and the newest 3. Counting moves the set's cursor, which
  // disturbs a get_next_object walk in progress.
  std::snprintf(static_cast<char*>(buffer), kObjectNameSize, "%s %d", receiver->cls->name,
                get_number_object(receiver));
  return 0;
}

void set_class_name(object_class* cls, const char* name) {
  std::snprintf(cls->name, sizeof cls->name, "%s", name);
}

int send_message(object* receiver, int code, void* sender, void* argument, void* extra) {
  if (!receiver || code < 0 || code >= kMethodSlots) return 0;
  return receiver->cls->slots[code](receiver, sender, argument, extra);
}

void tabulate_classes(FILE* file, const char* format, int a, int b) {
  std::fprintf(file, format, a, b);
  int total = 0;
  for (object_class* cls = Class_List; cls; cls = cls->next_class) {
    int n = 0;
    for (set* s = cls->sets; s; s = s->next_set) n += num_objects_set(s);
    std::fprintf(file, "Class [%s] has %d instances\n", cls->name, n);
    total += n;
  }
  std::fprintf(file, "------------- %d objects in all ---------------------\n", total);
}

namespace {
std::vector<std::pair<object_class**, set**>>& class_globals() {
  static std::vector<std::pair<object_class**, set**>> globals;
  return globals;
}
}  // namespace

void register_class_globals(object_class** class_global, set** set_global) {
  // create_object_class registers the same pair on every call, so repeats are dropped here.
  for (auto& g : class_globals())
    if (g.first == class_global) return;
  class_globals().emplace_back(class_global, set_global);
}

// The sets go first, because destroying their objects still calls methods through this record.
// delete_set unlinks each set from cls->sets, which ends the loop.
void delete_class(object_class* cls) {
  if (!cls) return;
  while (cls->sets) delete_set(cls->sets);
  for (auto& [class_global, set_global] : class_globals()) {
    if (*class_global == cls) {
      *class_global = nullptr;
      if (set_global) *set_global = nullptr;
    }
  }
  for (object_class** p = &Class_List; *p; p = &(*p)->next_class) {
    if (*p == cls) {
      *p = cls->next_class;
      break;
    }
  }
  std::free(cls);
}

void free_all_classes() {
  while (Class_List) delete_class(Class_List);
}

}  // namespace orvane
