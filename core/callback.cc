/*
 * Builds callback objects on demand and records which objects use each one. reference_callback
 * adds a user to a callback's list; dereference_object_callbacks walks Callback_Set, strikes one
 * user from the lists it finds there and sends kMsgDestroy to a callback left without users. The
 * destroy handler frees the list, then the object. The class and its set are made by the first
 * create_callback.
 */
#include "core/callback.h"

#include "core/dynamic_array.h"
#include "core/widget_services.h"

namespace orvane {

object_class* Callback_Class = nullptr;
set* Callback_Set = nullptr;

object_class* create_callback_class() {
  object_class* cls = create_object_class();
  if (!cls) return nullptr;
  set_class_name(cls, "callback class ");
  cls->superclass = Object_Class;
  cls->slots[kMsgDestroy] = callback_destroy;
  cls->slots[kMsgSetArgument] = callback_set_arg;
  cls->slots[kMsgInvoke] = callback_invoke;
  return cls;
}

callback* create_callback(set* s, callback_function function, void* argument) {
  if (!Callback_Class) {
    register_class_globals(&Callback_Class, &Callback_Set);
    Callback_Class = create_callback_class();
  }
  if (!Callback_Set) Callback_Set = create_set(sizeof(callback), 10, 10, Callback_Class);
  auto* cb = static_cast<callback*>(create_object(s ? s : Callback_Set));
  if (!cb) return nullptr;
  cb->function = function;
  cb->argument = argument;
  cb->referring = nullptr;
  cb->reference_count = 0;
  return cb;
}

int callback_invoke(object* o, void*, void* argument, void*) {
  auto* cb = static_cast<callback*>(o);
  if (!cb->function) return 0;
  const bool bracket = cb->flags & kFlagVisible;
  if (bracket) putGraphics();
  cb->function(argument ? argument : cb->argument);
  if (bracket) getGraphics();
  return 0;
}

int callback_set_arg(object* o, void*, void* argument, void*) {
  static_cast<callback*>(o)->argument = argument;
  return 0;
}

int callback_destroy(object* o, void*, void*, void*) {
  auto* cb = static_cast<callback*>(o);
  if (cb->referring) {
    free_dynamic_array(cb->referring);
    cb->referring = nullptr;
    cb->reference_count = 0;
  }
  return delete_object(o);
}

// The count rises only when the write returned 0, so it covers just the stored entries. An object
// that registers twice takes two entries; one dereference removes both.
void reference_callback(callback* cb, object* referrer) {
  if (!cb) return;
  if (!cb->referring) cb->referring = create_dynamic_array(10);
  if (write_dynamic_array(&cb->referring, cb->reference_count, referrer) == 0)
    cb->reference_count++;
}

void dereference_object_callbacks(object* referrer) {
  if (!Callback_Set) return;
  object* next = nullptr;
  for (object* o = get_first_object(Callback_Set); o; o = next) {
    // The successor is fetched before the message, because kMsgDestroy may delete o during the
    // walk.
    next = get_next_object(Callback_Set);
    auto* cb = static_cast<callback*>(o);
    if (!cb->referring) continue;
    // Keeps the other users packed at the front: A, B, A without A becomes B, null, null with a
    // count of 1.
    int kept = 0;
    for (int i = 0; i < cb->reference_count; ++i) {
      void* entry = read_dynamic_array(cb->referring, i);
      if (entry != referrer) cb->referring[kept++] = entry;
    }
    for (int i = kept; i < cb->reference_count; ++i) cb->referring[i] = nullptr;
    cb->reference_count = kept;
    if (kept == 0) send_message(cb, kMsgDestroy);
  }
}

}  // namespace orvane
