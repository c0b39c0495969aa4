/*
 * Keeps singly linked lists of messages to send when something changes. add_ic appends entries at
 * the tail, and telegraph and changes walk from the head and send each one on. The entries belong
 * to the list: they come from calloc and are released with free by remove_ics_to and
 * destroy_iclist.
 */
#include "core/ic.h"

#include <cstdlib>

namespace orvane {

void add_ic(ic** list, void* sender, object* receiver, int code, void* argument) {
  if (!list) return;
  auto* e = static_cast<ic*>(std::calloc(1, sizeof(ic)));
  if (!e) return;
  e->code = code;
  e->sender = sender;
  e->receiver = receiver;
  e->argument = argument;
  ic** tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
}

void telegraph(ic** list, object* except) {
  if (!list) return;
  for (ic* e = *list; e; e = e->next)
    if (e->receiver != except) send_message(e->receiver, e->code, e->sender, e->argument);
}

void changes(ic** list) {
  if (!list) return;
  // The next link is read after the message returns, so a receiver must not remove this entry
  // while handling it.
  for (ic* e = *list; e; e = e->next) send_message(e->receiver, e->code, e->sender, e->argument);
}

void remove_ics_to(ic** list, object* receiver) {
  if (!list) return;
  ic** p = list;
  while (ic* e = *p) {
    if (e->receiver == receiver) {
      *p = e->next;
      std::free(e);
    } else {
      p = &e->next;
    }
  }
}

void destroy_iclist(ic** list) {
  if (!list) return;
  for (ic* e = *list; e;) {
    ic* next = e->next;
    std::free(e);
    e = next;
  }
  *list = nullptr;
}

void copy_iclist(ic** destination, ic* source) {
  if (!destination || !source) return;
  ic* head = nullptr;
  for (ic* e = source; e; e = e->next) add_ic(&head, e->sender, e->receiver, e->code, e->argument);
  *destination = head;
}

}  // namespace orvane
