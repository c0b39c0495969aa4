/*
 * Window demons move between three states, all read from d->window: -1 for no window, a parent's
 * window held while hidden, or a window whose entry names the demon. The three creators share
 * build and differ in whether they open at once and in what the destroy procedure does. Popping
 * opens a window if the demon lacks its own and puts it into the tree; pushing down closes it and
 * files the demon with its parent for the next pop. Drawing first shifts the demon to where its
 * window now lies. Keystrokes go through the class slots to the keyboard client.
 */
#include "core/window_demon.h"

#include <cstring>

#include "core/gl.h"
#include "core/key_codes.h"
#include "core/plane_geometry.h"

namespace orvane {

object_class* Iris_Window_Demon_Class = nullptr;
set* Iris_Window_Demon_Set = nullptr;

namespace {

iris_window_demon* as_window(object* o) { return static_cast<iris_window_demon*>(o); }

// An empty title reaches gl_win_open as null, not as an empty string.
const char* title_or_null(const iris_window_demon* d) { return d->title[0] ? d->title : nullptr; }

// Fills in everything but the window number, which each creator must settle by open_now or by
// storing -1. The destroy procedure set here only hides the demon; a creator wanting a real end
// replaces it.
iris_window_demon* build(set* s, int x, int y, int width, int height, const char* title,
                         callback_function close, void* close_argument) {
  if (!Iris_Window_Demon_Class) {
    register_class_globals(&Iris_Window_Demon_Class, &Iris_Window_Demon_Set);
    Iris_Window_Demon_Class = create_iris_window_demon_class();
  }
  // Tested apart from the class, and after it, because the set is created for that class.
  if (!Iris_Window_Demon_Set && Iris_Window_Demon_Class)
    Iris_Window_Demon_Set = create_set(sizeof(iris_window_demon), 4, 4, Iris_Window_Demon_Class);
  if (!s) s = Iris_Window_Demon_Set;
  auto* d = static_cast<iris_window_demon*>(create_generic_demon(s, width, height));
  if (!d) return nullptr;
  d->box[0] = static_cast<int16_t>(x);
  d->box[1] = static_cast<int16_t>(y);
  d->close_callback = close ? create_callback(nullptr, close, close_argument) : nullptr;
  d->keyboard_client = nullptr;
  set_iris_window_title(d, title);
  d->draw = iris_demon_fill;
  d->procedures[kGenBoxIn] = iris_demon_box_in;
  d->procedures[kGenBoxOut] = iris_demon_box_out;
  d->procedures[kGenDraw] = iris_demon_draw;
  d->procedures[kGenPick] = iris_demon_pick;
  d->procedures[kGenPop] = popup_iris_window;
  d->procedures[kGenPush] = pushdown_iris_window;
  d->procedures[kGenDestroy] = pushdown_iris_window;
  return d;
}

void open_now(iris_window_demon* d) { d->window = gl_win_open(title_or_null(d), d, nullptr); }

// A window demon hidden under a parent holds the parent's window until it
// is shown: only a window entry that names the demon is its own.
bool owns_window(const iris_window_demon* d) { return d->window >= 0 && gl_get_wid_demon(d->window) == d; }

// A window opened under the pointer takes it, as a move onto it would: what
// lay there is left (a switch pressed to open it keeps no hilite while its
// release goes to the window), and the next move reaches the window's kids.
void take_pointer(iris_window_demon* d, demon* parent) {
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  const int16_t at[2] = {x, y};
  demon* k = parent->kid_under_cursor;
  if (!k || k == d || !in_box(d->box, at)) return;
  event out{};
  out.code = kMsgBoxOut;
  out.x = x;
  out.y = y;
  send_message(k, kMsgBoxOut, parent, &out);
  // Assigned after the message, so it overrides whatever the box-out handling left there. No
  // box-in is sent to d here.
  parent->kid_under_cursor = d;
}

// A demon already popped is only raised, with no redraw and no change of parent. Otherwise the
// steps run in order: window, tree, pointer, drawing.
int popup(iris_window_demon* d, demon* parent, bool draw) {
  if (d->popped) {
    gl_win_pop(d->window);
    return 0;
  }
  if (!parent) parent = inq_demon_god();
  // A demon made open keeps its window: popping only brings it into the
  // tree. One that holds a parent's window opens its own.
  if (!owns_window(d)) open_now(d);
  // Must follow the opening: until then d->window may be -1 or still the parent's.
  demon_gl_window_assign(d->first_kid);
  // Undoes the add_pop_demon of an earlier pushdown before the demon joins the tree proper.
  delete_pop_demon(d);
  add_demon(d, parent);
  d->popped = 255;
  take_pointer(d, parent);
  if (!draw) return 0;
  event e{};
  e.code = kMsgDemonDraw;
  return send_message(d, kMsgDemonDraw, d, &e);
}

}  // namespace

object_class* create_iris_window_demon_class() {
  object_class* cls = create_generic_demon_class();
  if (cls) init_iris_window_demon_class(cls);
  return cls;
}

void init_iris_window_demon_class(object_class* cls) {
  set_class_name(cls, "iris window demon class");
  // The chain must reach the demon class for the name table (see the
  // generic demon class).
  if (!Generic_Demon_Class) {
    register_class_globals(&Generic_Demon_Class, &Generic_Demon_Set);
    Generic_Demon_Class = create_generic_demon_class();
  }
  cls->superclass = Generic_Demon_Class;
  // These slots serve the whole class, while the procedures set in build belong to one demon. The
  // keystroke slot still looks at the demon's own procedure first.
  cls->slots[kMsgKeystroke] = iris_demon_keystroke;
  cls->slots[kMsgSetKeyboardClient] = iris_demon_set_keyboard_client;
  cls->slots[kMsgGetKeyboardClient] = iris_demon_get_keyboard_client;
}

// Clearing the whole array and copying at most its size less one keeps the terminator. The
// argument must not point into d->title, which is wiped before the copy. A window already open is
// not told; the title is read when one is opened.
void set_iris_window_title(iris_window_demon* d, const char* title) {
  std::memset(d->title, 0, sizeof d->title);
  if (title) std::strncpy(d->title, title, sizeof d->title - 1);
}

iris_window_demon* create_iris_window_demon(set* s, int x, int y, int width, int height,
                                            const char* title, callback_function close,
                                            void* close_argument) {
  iris_window_demon* d = build(s, x, y, width, height, title, close, close_argument);
  if (!d) return nullptr;
  // Replaces the hiding procedure from build, so a destroy message ends this demon for good.
  d->procedures[kGenDestroy] = iris_demon_destroy;
  open_now(d);
  return d;
}

// Opens the window at once but keeps pushdown as its destroy procedure, so a destroy message hides
// it and it can be popped again. The popped flag is not set here, so the first popup still adds it
// to the tree.
iris_window_demon* create_iris_window_demon_popped(set* s, int x, int y, int width, int height,
                                                   const char* title, callback_function close,
                                                   void* close_argument) {
  iris_window_demon* d = build(s, x, y, width, height, title, close, close_argument);
  if (d) open_now(d);
  return d;
}

iris_window_demon* create_iris_window_demon_pushed(set* s, int x, int y, int width, int height,
                                                   const char* title, callback_function close,
                                                   void* close_argument) {
  iris_window_demon* d = build(s, x, y, width, height, title, close, close_argument);
  if (d) d->window = -1;
  return d;
}

// The sender of the message is taken as the parent to pop under; null means the demon god.
int popup_iris_window(object* o, void* parent, void*, void*) {
  if (!o) return 0;
  return popup(as_window(o), static_cast<demon*>(parent), true);
}

int popup_iris_window_no_draw(object* o, void* parent, void*, void*) {
  if (!o) return 0;
  return popup(as_window(o), static_cast<demon*>(parent), false);
}

int pushdown_iris_window(object* o, void*, void*, void*) {
  iris_window_demon* d = as_window(o);
  if (!d) return 0;
  event out{};
  out.code = kMsgBoxOut;
  out.propagate = 255;
  // Sent while the window number still stands, because iris_demon_box_out does nothing once it is
  // negative.
  send_message(d, kMsgBoxOut, d, &out);
  // Never the parent's window it was hidden under.
  if (owns_window(d)) {
    // The entry stops naming the demon before the close, so owns_window is false from here on.
    gl_set_wid_demon(d->window, nullptr);
    gl_win_close(d->window);
  }
  d->window = -1;
  d->popped = 0;
  // Looked up before delete_demon takes the demon out of the tree; the same parent then keeps it
  // for the next pop.
  demon* parent = d->parent ? d->parent : inq_demon_god();
  delete_demon(d);
  if (parent) add_pop_demon(d, parent);
  return 0;
}

int iris_demon_destroy(object* o, void*, void* record, void*) {
  iris_window_demon* d = as_window(o);
  if (!d) return 0;
  d->keyboard_client = nullptr;
  if (d->flags & kFlagDeleted) return 0;
  // Set before the callback runs, so a close callback that destroys the same demon returns at the
  // test above. The callback is detached first as well and so fires once, while the window and
  // kids still exist.
  d->flags |= kFlagDeleted;
  if (callback* cb = d->close_callback) {
    d->close_callback = nullptr;
    send_message(cb, kMsgInvoke);
    send_message(cb, kMsgDestroy);
  }
  // Ownership is settled before demon_destroy, and the window is closed only after it.
  const bool own = owns_window(d);
  demon_destroy(d, nullptr, record);
  if (own) gl_win_close(d->window);
  // Give the memory back once nothing refers to it: no window entry (a
  // refused close keeps the window and its owner) and no other holder.
  if (gl_window_demon_destroyed(d) && d->refs <= 1) {
    d->flags &= static_cast<uint16_t>(~kFlagDeleted);
    delete_object(d);
  }
  return 0;
}

int iris_demon_draw(object* o, void* sender, void* record, void*) {
  iris_window_demon* d = as_window(o);
  if (!d || gl_drawing_held()) return 0;
  gl_set_win(d->window);
  int x = 0, y = 0;
  gl_win_orig(&x, &y);
  // The window may have been moved since the last draw. With the box at (100, 100) and the window
  // at (140, 90), the demon is moved by (40, -10) before it is drawn.
  if (d->window >= 0 && (x != d->box[0] || y != d->box[1])) {
    event move{};
    move.code = kMsgMoveBy;
    move.x = static_cast<int16_t>(x - d->box[0]);
    move.y = static_cast<int16_t>(y - d->box[1]);
    demon_move(d, nullptr, &move);
  }
  gl_clear_over();
  return demon_draw(d, sender, record);
}

int iris_demon_fill(display_object* o) {
  gl_set_win(o->window);
  gl_draw_box(o->box);
  // One pixel is left on each side for the outline: a box of 10, 20, 100, 50 is filled as 11, 21,
  // 98, 48.
  const int16_t inside[4] = {static_cast<int16_t>(o->box[0] + 1), static_cast<int16_t>(o->box[1] + 1),
                             static_cast<int16_t>(o->box[2] - 2), static_cast<int16_t>(o->box[3] - 2)};
  gl_fill_box(inside, 154);
  return 0;
}

int iris_demon_pick(object* o, void* sender, void* argument, void*) {
  demon* d = static_cast<demon*>(o);
  auto* record = static_cast<event*>(argument);
  if (!d || !record) return 0;
  record->picked = nullptr;
  const int16_t point[2] = {record->x, record->y};
  // A locked demon takes the pick wherever the point lies. Otherwise the point must be in the box
  // and the window found at that point must be this one, so a window covering it wins.
  if (d->lock || (in_box(d->box, point) && gl_get_win_pos(point) == d->window)) {
    record->picked = d;
    return 0;
  }
  // The loop below sends each sibling the pick with itself as sender, and such a call stops here.
  // With siblings A, B and C, a pick on A asks B and C once each, and B does not go on to ask C
  // again.
  if (sender == d) return 0;
  for (demon* k = d->next_sibling; k && !record->picked; k = k->next_sibling)
    send_message(k, kMsgPick, k, record);
  return 0;
}

int iris_demon_box_in(object* o, void* sender, void* record, void*) {
  demon* d = static_cast<demon*>(o);
  if (!d) return 0;
  if (d->window >= 0) gl_set_win(d->window);
  return demon_box_in(d, sender, record);
}

// Unlike box-in, this skips the common handling when there is no window, and afterwards makes the
// god's window current again.
int iris_demon_box_out(object* o, void* sender, void* record, void*) {
  demon* d = static_cast<demon*>(o);
  if (!d || d->window < 0) return 0;
  gl_set_win(d->window);
  const int result = demon_box_out(d, sender, record);
  gl_set_win(inq_god_wid());
  return result;
}

// Drops the key when input is disabled. Otherwise the demon's own procedure comes first, then the
// keyboard client, then the generic handling.
int iris_demon_keystroke(object* o, void* sender, void* record, void* extra) {
  iris_window_demon* d = as_window(o);
  if (!d || !(d->flags & kFlagInputEnabled)) return 0;
  if (method m = d->procedures[kGenKeystroke]) return m(o, sender, record, extra);
  // The wheel scrolls what lies under the pointer, not the keyboard's field.
  const event* e = static_cast<const event*>(record);
  if (d->keyboard_client && !(e && is_page_key(e->keystroke)))
    return send_message(d->keyboard_client, kMsgKeystroke, nullptr, record);
  return demon_generic(o, sender, record, extra);
}

int iris_demon_set_keyboard_client(object* o, void* sender, void* client, void*) {
  iris_window_demon* d = as_window(o);
  if (!d) return 0;
  demon* old = d->keyboard_client;
  // Stays null while the messages go out, so a handler asking for the client meanwhile gets null.
  // The final assignment overrides any client set during them.
  d->keyboard_client = nullptr;
  auto* fresh = static_cast<demon*>(client);
  // The old client is told with a null argument, the new one with itself. Whichever of them sent
  // the request is skipped, so it does not get its own change back.
  if (old && old != sender) send_message(old, kMsgSetKeyboardClient, old, nullptr);
  if (fresh && fresh != sender) send_message(fresh, kMsgSetKeyboardClient, fresh, fresh);
  d->keyboard_client = fresh;
  return 0;
}

// Writes the answer through out, null when there is no client; out is untouched when o is null.
int iris_demon_get_keyboard_client(object* o, void*, void* out, void*) {
  iris_window_demon* d = as_window(o);
  if (d && out) *static_cast<demon**>(out) = d->keyboard_client;
  return 0;
}

}  // namespace orvane
