// The demon class: routing of pointer, button and key messages down the
// kid-under-cursor chain, broadcasts of drawing and state to whole subtrees,
// pop and push, locks, cursors and the design space.

#include <algorithm>
#include <cstring>

#include "core/demon.h"
#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/gl.h"
#include "core/plane_geometry.h"

namespace orvane {

object_class* Demon_Class = nullptr;
set* Demon_Set = nullptr;

namespace {

event* rec(void* argument) { return static_cast<event*>(argument); }
demon* as_demon(object* o) { return static_cast<demon*>(o); }
bool visible(const demon* d) { return (d->flags & kFlagVisible) != 0; }
bool input_on(const demon* d) { return (d->flags & kFlagInputEnabled) != 0; }
bool propagates(const event* e) { return e && e->propagate; }

// The broadcasts that reach every demon of a view (destroy, visibility,
// input) pass along a row of siblings as a loop, not as one nested call per
// sibling, so that a view of tens of thousands of agents needs no deeper
// stack than a small one. A handler the loop is sending to hands its next
// sibling back to the loop as its last act; messages to kids, and anything
// else a handler sends, start loops of their own.
struct sibling_row {
  demon* current;
  int code;
  event* record;
  demon* next;
};
// The innermost loop running on this thread, or null when none runs.
thread_local sibling_row* active_row = nullptr;

// For siblings A, B, C: A's handler calls with B and starts the loop; B's handler then calls with
// C while the row's current is B, so C is only noted in next and the loop sends to it after B has
// returned. A hand-back returns 0 at once, a new loop the result of its last sibling.
int pass_along(demon* from, demon* next, int code, event* record) {
  if (!next) return 0;
  if (sibling_row* row = active_row; row && row->current == from && row->code == code && row->record == record) {
    row->next = next;
    return 0;
  }
  sibling_row* const outer = active_row;
  sibling_row mine = {next, code, record, nullptr};
  active_row = &mine;
  demon* sender = from;
  int result = 0;
  while (mine.current) {
    demon* at = mine.current;
    // Cleared before the send, so a handler that hands nothing back ends the row.
    mine.next = nullptr;
    result = send_message(at, code, sender, record);
    sender = at;
    mine.current = mine.next;
  }
  active_row = outer;
  return result;
}

// The code must match the message the record is sent with, because demon_pass_on and demon_next_do
// resend record->code. Coordinates and value start at 0.
event broadcast(int code) {
  event e{};
  e.code = code;
  e.propagate = 255;
  return e;
}

void set_flag(demon* d, uint16_t flag, bool on) {
  if (on)
    d->flags |= flag;
  else
    d->flags &= static_cast<uint16_t>(~flag);
}

void store_position(demon* d, const int16_t* position) {
  d->old_cursor_pos[0] = d->cursor_pos[0];
  d->old_cursor_pos[1] = d->cursor_pos[1];
  d->cursor_pos[0] = position[0];
  d->cursor_pos[1] = position[1];
}

void line(int x0, int y0, int x1, int y1) {
  const int16_t a[2] = {static_cast<int16_t>(x0), static_cast<int16_t>(y0)};
  const int16_t b[2] = {static_cast<int16_t>(x1), static_cast<int16_t>(y1)};
  gl_draw_line(a, b);
}

int cross(demon* d, int arm) {
  const int x = d->cursor_pos[0], y = d->cursor_pos[1];
  line(x - arm, y, x + arm, y);
  line(x, y - arm, x, y + arm);
  return 0;
}

}  // namespace

// ---- class and construction ----

object_class* create_demon_class() {
  object_class* cls = create_display_object_class();
  if (!cls) return nullptr;
  set_class_name(cls, "demon_class");
  cls->superclass = Display_Object_Class;
  cls->slots[kMsgDestroy] = demon_destroy;
  cls->slots[kMsgInit] = demon_init;
  cls->slots[kMsgDemonDraw] = demon_draw;
  cls->slots[kMsgDemonErase] = erase_me;
  cls->slots[kMsgPick] = demon_pick;
  cls->slots[kMsgDemonHilite] = demon_hilite;
  cls->slots[kMsgDemonDehilite] = demon_dehilite;
  cls->slots[kMsgMoveBy] = demon_move;
  cls->slots[kMsgSetVisibility] = demon_set_visibility;
  cls->slots[kMsgGetVisibility] = demon_get_visibility;
  cls->slots[kMsgIdle] = demon_none;
  // One handler can serve this range because it forwards record->code instead of a fixed message.
  for (int code = 37; code <= 42; ++code) cls->slots[code] = demon_generic;
  cls->slots[kMsgBoxIn] = demon_box_in;
  cls->slots[kMsgBoxOut] = demon_box_out;
  cls->slots[kMsgLocatorMoved] = demon_loc_move;
  cls->slots[kMsgPop] = demon_pop;
  cls->slots[kMsgPush] = demon_push;
  cls->slots[kMsgKeystroke] = demon_generic;
  cls->slots[kMsgAddKid] = demon_add;
  cls->slots[kMsgDeleteKid] = demon_delete;
  cls->slots[kMsgSetInputEnable] = demon_set_enable_input;
  cls->slots[kMsgGetInputEnable] = demon_get_enable_input;
  cls->slots[kMsgSetKeyboardClient] = demon_set_keyboard_client;
  cls->slots[kMsgGetKeyboardClient] = demon_get_keyboard_client;
  for (int code = 56; code <= 58; ++code) cls->slots[code] = demon_generic;
  return cls;
}

demon* create_demon(set* s, int width, int height, display_object* delegate) {
  if (!Demon_Class) {
    register_class_globals(&Demon_Class, &Demon_Set);
    Demon_Class = create_demon_class();
  }
  if (!Demon_Set && Demon_Class) Demon_Set = create_set(sizeof(demon), 10, 10, Demon_Class);
  if (!s) s = Demon_Set;
  auto* d = static_cast<demon*>(create_display_object(s));
  if (!d) return nullptr;
  init_demon(d);
  d->box[2] = design_x(width);
  d->box[3] = design_y(height);
  d->delegate = delegate;
  return d;
}

void init_demon(demon* d) {
  init_display_object(d);
  d->draw = draw_box_dark_gray;
  d->erase = erase_box_dark_gray;
  d->first_pushed = d->next_sibling = d->parent = d->first_kid = d->kid_under_cursor = nullptr;
  d->delegate = nullptr;
  d->push_when_left = d->popped = d->lock = 0;
  d->saved_rect = nullptr;
  d->cursor_pos[0] = d->cursor_pos[1] = 0;
  d->old_cursor_pos[0] = d->old_cursor_pos[1] = 0;
  d->cursor_draw = x_cursor;
  d->cursor_erase = nullptr;
  d->cursor_shown = 0;
  d->blink[0] = d->blink[1] = d->blink[2] = 0;
  d->user_data = nullptr;
  note_kid_change(d);
  d->help_id = nullptr;
}

// Scales a design space 1280 wide to the screen and truncates toward zero. On a screen 640 wide,
// 100 gives 100 * 640.5 / 1280 = 50.04, stored as 50.
int16_t design_x(int v) {
  int16_t size[2];
  gl_inq_screen_size(size);
  return static_cast<int16_t>(static_cast<int>(v * (size[0] + 0.5) / 1280.0));
}

int16_t design_y(int v) {
  int16_t size[2];
  gl_inq_screen_size(size);
  return static_cast<int16_t>(static_cast<int>(v * (size[1] + 0.5) / 1024.0));
}

// ---- placement ----

int set_demon(demon* d, demon* reference, int x, int y) {
  // Box origins are absolute, so kids have to be shifted by the same distance. On a screen 1280
  // wide, a reference at 100 and an x of 20 give 120; a demon that stood at 50 moves its kids by
  // 70.
  if (!d || !reference) return 0;
  const int16_t nx = static_cast<int16_t>(reference->box[0] + design_x(x));
  const int16_t ny = static_cast<int16_t>(reference->box[1] + design_y(y));
  int16_t delta[2] = {static_cast<int16_t>(nx - d->box[0]), static_cast<int16_t>(ny - d->box[1])};
  d->box[0] = nx;
  d->box[1] = ny;
  recursive_move_demon(d->first_kid, delta[0], delta[1]);
  if (d->delegate) send_message(d->delegate, kMsgMoveBy, nullptr, delta);
  return 1;
}

// A box is origin and size. Kids at x 10 with width 20 and at x 40 with width 10 span 10 to 50; a
// margin of 5 gives an origin of 5 and a width of 50.
void size_demon_kids(demon* d, int margin) {
  if (!d || !d->first_kid) return;
  int x0 = d->first_kid->box[0], y0 = d->first_kid->box[1];
  int x1 = x0 + d->first_kid->box[2], y1 = y0 + d->first_kid->box[3];
  for (demon* k = d->first_kid; k; k = k->next_sibling) {
    x0 = std::min(x0, static_cast<int>(k->box[0]));
    y0 = std::min(y0, static_cast<int>(k->box[1]));
    x1 = std::max(x1, k->box[0] + k->box[2]);
    y1 = std::max(y1, k->box[1] + k->box[3]);
  }
  d->box[0] = static_cast<int16_t>(x0 - margin);
  d->box[1] = static_cast<int16_t>(y0 - margin);
  d->box[2] = static_cast<int16_t>(x1 - x0 + 2 * margin);
  d->box[3] = static_cast<int16_t>(y1 - y0 + 2 * margin);
}

// Sends box out to the siblings from first onward whose boxes overlap d; demon_pop uses it to have
// them take their cursors away first. An increase of 0 does nothing.
void overlap_demons(demon* d, demon* first, int increase) {
  if (!d || !increase) return;
  for (demon* k = first; k; k = k->next_sibling) {
    if (!overlap_box(d->box, k->box)) continue;
    event out = broadcast(44);
    send_message(k, kMsgBoxOut, d, &out);
  }
}

// Marks the whole path up to the root, because picking goes level by level and a locked demon
// answers a pick even for a point outside its box.
void lock_me(demon* d) {
  for (; d; d = d->parent) d->lock = 255;
}

// The lock is a flag, not a count: one unlock clears the path however often it was locked.
void unlock_me(demon* d) {
  for (; d; d = d->parent) d->lock = 0;
}

// For broadcasts that run as a loop: a handler calls it as its last step, since the sibling may
// not have been served yet on return.
int demon_pass_on(demon* d, event* record) {
  if (!d || !propagates(record)) return 0;
  return pass_along(d, d->next_sibling, record->code, record);
}

// Unlike demon_pass_on, this nests a call per sibling and returns only after the sibling has
// finished, which demon_draw needs to paint a popped demon last.
int demon_next_do(demon* d, void* sender, event* record) {
  (void)sender;
  if (!d || !record || !record->propagate || !d->next_sibling) return 0;
  return send_message(d->next_sibling, record->code, d, record);
}

// Covers a demon whose input is off with a gray veil. The transparency is drawing state that
// outlasts the fill, so it goes back to 0 afterwards.
void demon_draw_sensitive(demon* d) {
  if (!d || input_on(d)) return;
  gl_set_transparency_value(0.65);
  gl_set_rgb_value(128, 128, 128);
  gl_fill_box_curr(d->box);
  gl_set_transparency_value(0.0);
}

void set_demon_fill_color(demon* d, int r, int g, int b) {
  // A demon filled before keeps its block.
  const int block = d->draw == draw_demon_fill_color ? d->color_block : gl_create_color_block(nullptr, 1);
  if (block == -1) return;
  d->color_block = block;
  uint32_t packed = 0;
  gl_pack_color(&packed, r, g, b);
  gl_set_color_map_entry(nullptr, gl_get_color_map_index(nullptr, block), packed);
  // This routine also marks color_block as the demon's own: a later call reuses the block, and
  // demon_destroy releases it.
  d->draw = draw_demon_fill_color;
  d->erase = erase_demon_fill_color;
}

int draw_demon_fill_color(display_object* o) {
  gl_fill_box(o->box, gl_get_color_map_index(nullptr, o->color_block));
  gl_draw_box(o->box);
  return 0;
}

int erase_demon_fill_color(display_object* o) {
  gl_fill_box(o->box, gl_get_color_map_index(nullptr, o->color_block));
  return 0;
}

// ---- cursors ----

int x_cursor(demon* d) { return cross(d, 4); }
int big_x_cursor(demon* d) { return cross(d, 8); }

// Spans the box one pixel inside its edges: with an origin of 10 and a width of 100 the box covers
// 10 to 109 and the line runs from 11 to 108.
int xhair_cursor(demon* d) {
  const int x = d->cursor_pos[0], y = d->cursor_pos[1];
  const int x0 = d->box[0] + 1, x1 = d->box[0] + d->box[2] - 2;
  const int y0 = d->box[1] + 1, y1 = d->box[1] + d->box[3] - 2;
  line(x0, y, x1, y);
  line(x, y0, x, y1);
  return 0;
}

// Modes 1 and 2 put the cursor at position; any other mode takes it away and leaves the stored
// position alone.
void demon_cursor(demon* d, const int16_t* position, int mode) {
  if (!d) return;
  set_win_do(d);
  // The default x_cursor serves as a marker here: the choice goes to gl_set_cursor, its drawing
  // routine is not called, and cursor_shown stays as it is.
  if (d->cursor_draw == x_cursor) {
    if (mode == 1 || mode == 2) store_position(d, position);
    gl_set_cursor(2);
    return;
  }
  gl_set_cursor(1);
  if (d->cursor_draw == nullcur || !d->cursor_draw) return;
  auto erase = [d] {
    if (d->cursor_erase) d->cursor_erase(d);
  };
  switch (mode) {
    case 2:
      // The old cursor is erased before the new position is stored, so that cursor_erase still
      // finds the drawn place in cursor_pos.
      if (d->cursor_shown) erase();
      store_position(d, position);
      d->cursor_draw(d);
      d->cursor_shown = 255;
      break;
    case 1:
      if (d->cursor_shown)
        erase();
      else
        d->cursor_shown = 255;
      store_position(d, position);
      d->cursor_draw(d);
      break;
    default:
      if (d->cursor_shown) erase();
      d->cursor_shown = 0;
      break;
  }
}

void set_demon_god() {}

// ---- methods ----

int demon_d_o_draw(demon* d, void*, event*) {
  if (!visible(d)) return 0;
  if (d->delegate) {
    send_message(d->delegate, kMsgDemonErase);
    return send_message(d->delegate, kMsgDemonDraw);
  }
  erase_me(d);
  return draw_me(d);
}

// Takes the whole subtree along: kids and pushed kids hang in separate rows, so each row gets its
// own broadcast. Siblings follow only if the record propagates.
int demon_destroy(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  if (!d) return 0;
  event* record = rec(argument);
  // Unlinking clears the sibling link, which the broadcast still needs.
  demon* next = d->next_sibling;
  if (d->delegate) send_message(d->delegate, kMsgDestroy);
  d->delegate = nullptr;
  forget_demon_name(d);
  if (d->draw == draw_demon_fill_color) {
    // Size 0 gives the slot back to gl_create_color_block.
    local_color_map* map = default_color_map;
    if (map && d->color_block >= 0 && d->color_block < map->block_count) map->blocks[d->color_block].size = 0;
    d->color_block = -1;
  }
  delete_object(d);
  delete_demon(d);
  delete_pop_demon(d);
  if (d->first_kid) {
    event e = broadcast(1);
    send_message(d->first_kid, kMsgDestroy, d, &e);
  }
  if (d->first_pushed) {
    event e = broadcast(1);
    send_message(d->first_pushed, kMsgDestroy, d, &e);
  }
  d->first_kid = d->first_pushed = d->kid_under_cursor = nullptr;
  note_kid_change(d);
  gl_delete_rect(d->saved_rect);
  d->saved_rect = nullptr;
  if (propagates(record)) return pass_along(d, next, 1, record);
  return 0;
}

// The same record goes first to the kids and then to the siblings, so one propagating record
// reaches this subtree and the rest of the row. Without propagation nothing happens.
int demon_init(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !propagates(record)) return 0;
  if (d->first_kid) send_message(d->first_kid, kMsgInit, d, record);
  return demon_next_do(d, nullptr, record);
}

int demon_draw(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  if (!d || gl_drawing_held()) return 0;
  event* record = rec(argument);
  auto self_and_kids = [d] {
    const int result = demon_d_o_draw(d, nullptr, nullptr);
    if (visible(d) && d->first_kid) {
      // A fresh propagating record reaches the whole row of kids even when the caller's record is
      // null or meant for this demon alone.
      event e = broadcast(19);
      send_message(d->first_kid, kMsgDemonDraw, d, &e);
    }
    return result;
  };
  if (!d->popped) {
    const int result = self_and_kids();
    demon_next_do(d, nullptr, record);
    return result;
  }
  // A popped demon lies over its siblings, so they are drawn first.
  demon_next_do(d, nullptr, record);
  return self_and_kids();
}

// A parent sends this to its first kid, which tests itself and then asks its siblings one by one
// with themselves as sender; that sender tells a sibling to test only itself. The first match in
// sibling order wins, and a miss leaves picked null.
int demon_pick(object* o, void* sender, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record) return 0;
  record->picked = nullptr;
  const int16_t point[2] = {record->x, record->y};
  if (d->lock || in_box(d->box, point)) {
    record->picked = d;
    return 0;
  }
  if (sender == d) return 0;
  for (demon* k = d->next_sibling; k && !record->picked; k = k->next_sibling)
    send_message(k, kMsgPick, k, record);
  return 0;
}

int demon_hilite(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  if (!d) return 0;
  if (visible(d)) {
    if (!d->hilited) {
      if (d->delegate)
        send_message(d->delegate, kMsgDemonHilite);
      else
        hilite_me(d);
      d->hilited = 255;
    }
    if (d->first_kid) {
      event e = broadcast(22);
      send_message(d->first_kid, kMsgDemonHilite, d, &e);
    }
  }
  return demon_next_do(d, nullptr, rec(argument));
}

int demon_dehilite(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  if (!d) return 0;
  if (visible(d)) {
    if (d->hilited) {
      if (d->delegate)
        send_message(d->delegate, kMsgDemonDehilite);
      else
        dehilite_me(d);
      d->hilited = 0;
    }
    if (d->first_kid) {
      event e = broadcast(23);
      send_message(d->first_kid, kMsgDemonDehilite, d, &e);
    }
  }
  return demon_next_do(d, nullptr, rec(argument));
}

int demon_move(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record) return 0;
  int16_t delta[2] = {record->x, record->y};
  move_me(d, nullptr, delta);
  if (d->delegate) send_message(d->delegate, kMsgMoveBy, nullptr, delta);
  // Pushed kids are moved too, so that a later pop shows them at the right place relative to this
  // demon.
  for (demon* k : {d->first_kid, d->first_pushed}) {
    if (!k) continue;
    event e = broadcast(24);
    e.x = delta[0];
    e.y = delta[1];
    send_message(k, kMsgMoveBy, d, &e);
  }
  return demon_next_do(d, nullptr, record);
}

int demon_set_visibility(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record) return 0;
  const bool on = record->value != 0;
  note_kid_change(d->parent);
  if (d->first_kid) note_kid_change(d);
  set_flag(d, kFlagVisible, on);
  // Here the argument is the value itself, 255 or 0, carried in the pointer, not an event.
  if (d->delegate)
    send_message(d->delegate, kMsgSetVisibility, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on ? 255 : 0)));
  if (d->first_kid) {
    event e = broadcast(27);
    e.value = record->value;
    send_message(d->first_kid, kMsgSetVisibility, d, &e);
  }
  return demon_pass_on(d, record);
}

int demon_get_visibility(object* o, void*, void* argument, void*) {
  event* record = rec(argument);
  if (!o || !record) return 0;
  record->value = (o->flags & kFlagVisible) ? 255 : 0;
  return 0;
}

int demon_none(object* o, void*, void* argument, void* extra) {
  demon* d = as_demon(o);
  if (!d) return 0;
  if (d->kid_under_cursor) return send_message(d->kid_under_cursor, kMsgIdle, d, argument, extra);
  // blink[2] counts down from blink[1], and a count of 0 flips the cursor. With blink[1] at 2 the
  // counts seen are 2, 1, 0, so every third idle message flips it.
  if (visible(d) && d->blink[0]) {
    const int16_t was = d->blink[2];
    d->blink[2] = static_cast<int16_t>(was - 1);
    if (was <= 0) {
      d->blink[2] = d->blink[1];
      demon_cursor(d, d->cursor_pos, d->cursor_shown ? 0 : 1);
    }
  }
  return 0;
}

// Two ways of travel: a propagating record goes through the kids and then the siblings, any other
// goes down the kid-under-cursor chain and ends at the demon that has no such kid. A demon with
// input off stops it at itself.
int demon_generic(object* o, void*, void* argument, void* extra) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record || !input_on(d)) return 0;
  if (record->propagate) {
    int result = 0;
    if (d->first_kid) result = demon_generic(d->first_kid, d, record, extra);
    demon_next_do(d, nullptr, record);
    return result;
  }
  if (d->kid_under_cursor) return send_message(d->kid_under_cursor, record->code, d, record, extra);
  return 0;
}

int demon_box_in(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record) return 0;
  if (d->kid_under_cursor) return send_message(d->kid_under_cursor, kMsgBoxIn, d, record);
  const int16_t position[2] = {record->x, record->y};
  demon_cursor(d, position, 1);
  return 0;
}

int demon_box_out(object* o, void* sender, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d) return 0;
  const int16_t position[2] = {record ? record->x : d->cursor_pos[0], record ? record->y : d->cursor_pos[1]};
  // The cursor goes before the push, which puts the saved pixels back over this area.
  if (d->push_when_left) {
    demon_cursor(d, position, 0);
    return send_message(d, kMsgPush, sender, record);
  }
  if (d->kid_under_cursor && record) {
    record->code = kMsgBoxOut;
    send_message(d->kid_under_cursor, kMsgBoxOut, d, record);
    d->kid_under_cursor = nullptr;
  }
  demon_cursor(d, position, 0);
  return 0;
}

// Tracks which kid is under the pointer. Moving from kid A to kid B sends box out to A, then box
// in and the move to B; leaving A for bare ground brings back this demon's own cursor.
// record->code is rewritten before each such send, because it must match the message.
int demon_loc_move(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record) return 0;
  const int16_t position[2] = {record->x, record->y};
  int result = 0;
  auto pick = [d, record]() -> demon* {
    if (!d->first_kid) return nullptr;
    send_message(d->first_kid, kMsgPick, d, record);
    return record->picked;
  };
  if (demon* k = d->kid_under_cursor) {
    demon* picked = pick();
    if (picked == k) {
      result = send_message(k, record->code, d, record);
    } else {
      record->code = kMsgBoxOut;
      send_message(k, kMsgBoxOut, d, record);
      d->kid_under_cursor = picked;
      if (picked) {
        record->code = kMsgBoxIn;
        result = send_message(picked, kMsgBoxIn, d, record);
        // The box-in alone leaves the new kid's own parts unpicked until
        // the next move: the first press there would be lost.
        if (d->kid_under_cursor == picked) {
          record->code = kMsgLocatorMoved;
          result = send_message(picked, kMsgLocatorMoved, d, record);
        }
      } else {
        demon_cursor(d, position, 1);
      }
    }
  } else {
    d->kid_under_cursor = pick();
    if (demon* nk = d->kid_under_cursor) {
      // This demon's cursor is taken away before the kid shows its own.
      demon_cursor(d, position, 0);
      record->code = kMsgBoxIn;
      send_message(nk, kMsgBoxIn, d, record);
      record->code = kMsgLocatorMoved;
      result = send_message(nk, kMsgLocatorMoved, d, record);
    } else {
      demon_cursor(d, position, 2);
    }
  }
  // Kept up to date even when a kid took the move, as box out without a record and blinking fall
  // back on this position.
  d->cursor_pos[0] = position[0];
  d->cursor_pos[1] = position[1];
  return result;
}

// The sender, if given, names the parent to pop up in; a demon already popped stays as it is.
int demon_pop(object* o, void* sender, void*, void*) {
  demon* d = as_demon(o);
  if (!d || d->popped) return 0;
  demon* parent = sender ? static_cast<demon*>(sender) : d->parent;
  if (!parent) return 0;
  overlap_demons(d, parent->first_kid, 1);
  set_win_do(d);
  // The pixels are saved after the overlapped siblings were told to drop their cursors and before
  // the first draw, so the push restores a background without either.
  d->saved_rect = gl_save_rect(d->box);
  delete_pop_demon(d);
  add_demon(d, parent);
  d->popped = 255;
  // propagate stays 0, so this demon and its kids are drawn but no siblings.
  event draw{};
  draw.code = kMsgDemonDraw;
  return send_message(d, kMsgDemonDraw, d, &draw);
}

int demon_push(object* o, void*, void*, void*) {
  demon* d = as_demon(o);
  if (!d) return 0;
  // Pushed from the top down: a popped kid restores its pixels before this demon restores what lay
  // below both.
  if (d->first_kid && d->first_kid->popped) {
    event e{};
    e.code = kMsgPush;
    send_message(d->first_kid, kMsgPush, d, &e);
  }
  // A push-when-left demon answers box out by pushing itself: not again here.
  const int16_t push_when_left = d->push_when_left;
  d->push_when_left = 0;
  event out = broadcast(44);
  send_message(d, kMsgBoxOut, d, &out);
  d->push_when_left = push_when_left;
  d->popped = 0;
  demon* parent = d->parent;
  delete_demon(d);
  if (parent) add_pop_demon(d, parent);
  gl_draw_rect(d->saved_rect);
  gl_delete_rect(d->saved_rect);
  // Nulled so that demon_destroy does not release the same pixels again.
  d->saved_rect = nullptr;
  return 0;
}

// The message goes to the new kid, with the parent as sender.
int demon_add(object* o, void* sender, void*, void*) {
  return add_demon(as_demon(o), static_cast<demon*>(sender));
}

int demon_delete(object* o, void*, void*, void*) {
  delete_demon(as_demon(o));
  return 0;
}

int demon_set_enable_input(object* o, void*, void* argument, void*) {
  demon* d = as_demon(o);
  event* record = rec(argument);
  if (!d || !record) return 0;
  set_flag(d, kFlagInputEnabled, record->value != 0);
  if (d->first_kid) {
    event e = broadcast(51);
    e.value = record->value;
    send_message(d->first_kid, kMsgSetInputEnable, d, &e);
  }
  demon_pass_on(d, record);
  // Answers the demon's own new state, not the result of the broadcast.
  return input_on(d) ? 255 : 0;
}

int demon_get_enable_input(object* o, void*, void* argument, void*) {
  event* record = rec(argument);
  if (!o || !record) return 0;
  record->value = (o->flags & kFlagInputEnabled) ? 255 : 0;
  return 0;
}

// Nothing is stored here: the request climbs until a handler above answers it, and a root of this
// class drops it. It stops early if this demon asks for itself and is the client already.
int demon_set_keyboard_client(object* o, void* sender, void* argument, void*) {
  demon* d = as_demon(o);
  if (!d) return 0;
  demon* current = nullptr;
  send_message(d, kMsgGetKeyboardClient, d, &current);
  if (argument == d && current == d) return 0;
  if (!d->parent) return 0;
  return send_message(d->parent, kMsgSetKeyboardClient, sender, argument);
}

// The argument is the address of a demon pointer, not an event. A root of this class writes null
// there: no client.
int demon_get_keyboard_client(object* o, void* sender, void* argument, void*) {
  demon* d = as_demon(o);
  if (!d) return 0;
  if (!d->parent) {
    if (argument) *static_cast<demon**>(argument) = nullptr;
    return 0;
  }
  return send_message(d->parent, kMsgGetKeyboardClient, sender, argument);
}

}  // namespace orvane
