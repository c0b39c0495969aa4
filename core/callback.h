#pragma once
// Callback objects: a plain function and its argument as an object, so that
// an interconnection entry with code kMsgInvoke can call it. Widgets that share one
// callback reference it; the last dereference destroys it.

#include <cstdint>

#include "core/object.h"

namespace orvane {

// Callback-object codes.
enum callback_message : int {
  kMsgSetArgument = 8,
  kMsgInvoke = 19,
};

typedef void (*callback_function)(void* argument);

struct callback : object {
  callback_function function;
  void* argument;
  void** referring;  // dynamic array of the objects that use this callback
  int32_t reference_count;
};

extern object_class* Callback_Class;
extern set* Callback_Set;

object_class* create_callback_class();
callback* create_callback(set* s, callback_function function, void* argument);
// kMsgInvoke: calls the function with the message's argument, or the stored
// one when that is null. With flag 0x10 the call runs inside the graphics
// state the widget library saved (restored before, saved again after).
int callback_invoke(object* cb, void* sender, void* argument, void* extra = nullptr);
int callback_set_arg(object* cb, void* sender, void* argument, void* extra = nullptr);
int callback_destroy(object* cb, void* sender = nullptr, void* argument = nullptr,
                     void* extra = nullptr);
void reference_callback(callback* cb, object* referrer);
void dereference_object_callbacks(object* referrer);

}  // namespace orvane
