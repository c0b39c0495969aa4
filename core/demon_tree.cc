/*
 * Links demons into a tree under demon_god and carries visibility, windows, moves and drawing
 * through it. A parent heads two lists, ordinary kids and pushed ones, and both chain through
 * next_sibling, so a demon may be in only one of them at a time. Adding puts a demon at the head
 * of its list. The recursive walks start at the demon given and go on to its later siblings, not
 * just its kids.
 */
#include <cstring>

#include "core/demon.h"

namespace orvane {

demon* demon_god = nullptr;

demon* inq_demon_god() { return demon_god; }

void note_kid_change(demon* parent) {
  // One counter serves all parents, so a stamp is not reused and a changed value shows that the
  // list was touched.
  static uint64_t last = 0;
  if (parent) parent->kid_changes = ++last;
}

namespace {

event quiet_record(int code, int32_t value) {
  event e{};
  e.code = code;
  e.value = value;
  e.propagate = 0;
  return e;
}

bool in_list(demon* first, demon* d) {
  for (demon* k = first; k; k = k->next_sibling)
    if (k == d) return true;
  return false;
}

void unlink(demon** head, demon* d) {
  for (demon** p = head; *p; p = &(*p)->next_sibling) {
    if (*p == d) {
      *p = d->next_sibling;
      // Cleared so that the removed demon no longer leads into its old list.
      d->next_sibling = nullptr;
      return;
    }
  }
}

int attach(demon* d, demon* parent, bool search) {
  if (!d || !parent) return 0;
  event vis = quiet_record(27, (parent->flags & kFlagVisible) ? 255 : 0);
  send_message(d, kMsgSetVisibility, nullptr, &vis);
  event input = quiet_record(51, (parent->flags & kFlagInputEnabled) ? 255 : 0);
  const int result = send_message(d, kMsgSetInputEnable, nullptr, &input);
  note_kid_change(parent);
  // Linking a demon twice could close the list into a ring. With search false the caller must know
  // that it is not listed yet.
  if (!search || !in_list(parent->first_kid, d)) {
    d->parent = parent;
    d->next_sibling = parent->first_kid;
    parent->first_kid = d;
  }
  if (d->window == -1 && parent->window != -1) d->window = parent->window;
  return result;
}

}  // namespace

int add_demon(demon* d, demon* parent) { return attach(d, parent, true); }
int add_unlisted_demon(demon* d, demon* parent) { return attach(d, parent, false); }

void delete_demon(demon* d) {
  if (!d) return;
  event vis = quiet_record(27, 0);
  send_message(d, kMsgSetVisibility, nullptr, &vis);
  event input = quiet_record(51, 0);
  send_message(d, kMsgSetInputEnable, nullptr, &input);
  if (demon* p = d->parent) {
    // Otherwise the cursor path set by relink_demon would still lead to the removed demon.
    if (p->kid_under_cursor == d) p->kid_under_cursor = nullptr;
    note_kid_change(p);
    unlink(&p->first_kid, d);
  }
}

void add_pop_demon(demon* d, demon* parent) {
  if (!d || !parent) return;
  event vis = quiet_record(27, 0);
  send_message(d, kMsgSetVisibility, nullptr, &vis);
  if (!in_list(parent->first_pushed, d)) {
    d->parent = parent;
    d->next_sibling = parent->first_pushed;
    parent->first_pushed = d;
  }
  if (parent->window != -1) {
    d->window = parent->window;
    if (d->delegate) d->delegate->window = parent->window;
    // Kids copy the window from their parent, so d must have its own before this call.
    demon_gl_window_assign(d->first_kid);
  }
}

void delete_pop_demon(demon* d) {
  if (!d || !d->parent) return;
  unlink(&d->parent->first_pushed, d);
}

void append_demon(demon* d, demon* first) {
  if (!d || !first) return;
  note_kid_change(first->parent);
  demon* last = first;
  while (last->next_sibling) last = last->next_sibling;
  last->next_sibling = d;
  d->next_sibling = nullptr;
}

void relink_demon(demon* d) {
  // Marks the path from the top down to d, one link per parent.
  for (demon* k = d; k && k->parent; k = k->parent) k->parent->kid_under_cursor = k;
}

void demon_gl_window_assign(demon* d) {
  for (; d; d = d->next_sibling) {
    if (d->parent) {
      d->window = d->parent->window;
      if (d->delegate) d->delegate->window = d->parent->window;
    }
    demon_gl_window_assign(d->first_kid);
  }
}

void do_demon_tree(demon* d, void (*function)(demon*)) {
  for (; d; d = d->next_sibling) {
    // The links of d are read after this call, so the function must not free or unlink it.
    function(d);
    do_demon_tree(d->first_kid, function);
    do_demon_tree(d->first_pushed, function);
  }
}

void move_demon(demon* d, int16_t dx, int16_t dy) {
  d->box[0] = static_cast<int16_t>(d->box[0] + dx);
  d->box[1] = static_cast<int16_t>(d->box[1] + dy);
  // The delegate gets a bare pair of 16-bit numbers, the form move_me in the display objects
  // reads.
  int16_t delta[2] = {dx, dy};
  if (d->delegate) send_message(d->delegate, kMsgMoveBy, nullptr, delta);
}

void recursive_move_demon(demon* d, int16_t dx, int16_t dy) {
  for (; d; d = d->next_sibling) {
    move_demon(d, dx, dy);
    recursive_move_demon(d->first_kid, dx, dy);
  }
}

void draw_ui() {
  if (!demon_god) return;
  event out{};
  out.code = kMsgBoxOut;
  out.propagate = 255;
  send_message(demon_god, kMsgBoxOut, nullptr, &out);
  event draw{};
  draw.code = kMsgDemonDraw;
  draw.propagate = 255;
  send_message(demon_god, kMsgDemonDraw, nullptr, &draw);
}

int draw_demons_in_window(demon* d, int window) {
  int result = 0;
  for (; d; d = d->next_sibling) {
    if (d == demon_god || d->window != window) {
      result = draw_demons_in_window(d->first_kid, window);
    } else {
      // Propagation is off because this loop visits the siblings itself. The kids of a demon in
      // the window are left to its draw method.
      event draw = quiet_record(19, 0);
      result = send_message(d, kMsgDemonDraw, nullptr, &draw);
    }
  }
  return result;
}

int draw_ui_window(int window) { return draw_demons_in_window(demon_god, window); }

}  // namespace orvane
