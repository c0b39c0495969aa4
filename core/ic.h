#pragma once
// Interconnection lists: an owner tells whoever registered that something
// changed by sending each entry's code to its receiver, in the order added.
// A list is the address of its head pointer; an empty list is a null head.

#include <cstdint>

#include "core/object.h"

namespace orvane {

struct ic {
  int32_t code;
  void* sender;
  object* receiver;
  void* argument;
  ic* next;
};

void add_ic(ic** list, void* sender, object* receiver, int code, void* argument);
// Delivers every entry whose receiver is not `except`.
void telegraph(ic** list, object* except);
void changes(ic** list);
void remove_ics_to(ic** list, object* receiver);
void destroy_iclist(ic** list);
void copy_iclist(ic** destination, ic* source);

}  // namespace orvane
