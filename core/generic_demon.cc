/*
 * Builds a demon class whose slots are shared by all its objects, while each object carries its
 * own table of procedure words. A message reaches a generic_demon method here, which looks up the
 * word for that message in the object. Most methods go through one of three helpers: input checks
 * the input flag and otherwise routes through demon_generic, fallback uses the plain demon method,
 * and only does nothing without a word. Draw, idle and init have rules of their own.
 * create_generic_demon makes the class and its set on first use and returns an object with no
 * words set.
 */
#include "core/generic_demon.h"

#include <cstdio>

#include "core/gl.h"

namespace orvane {

object_class* Generic_Demon_Class = nullptr;
set* Generic_Demon_Set = nullptr;

namespace {

// The cast is unchecked: the object must really be a generic_demon, or reading procedures goes
// past its end. Null stays null, which the callers test for.
generic_demon* as_generic(object* o) { return static_cast<generic_demon*>(o); }
bool input_on(const object* o) { return (o->flags & kFlagInputEnabled) != 0; }

// Input messages: nothing while input is off, else the word or the routing.
int input(object* o, generic_word word, void* sender, void* argument, void* extra) {
  generic_demon* d = as_generic(o);
  // With input off, demon_generic is skipped too, so this demon does not route the message any
  // further.
  if (!d || !input_on(d)) return 0;
  // A word replaces the routing completely. One that still wants it has to call demon_generic
  // itself.
  if (method m = d->procedures[word]) return m(o, sender, argument, extra);
  return demon_generic(o, sender, argument, extra);
}

// The word, or the plain demon method of the same code.
int fallback(object* o, generic_word word, method plain, void* sender, void* argument, void* extra) {
  generic_demon* d = as_generic(o);
  if (!d) return 0;
  // The input flag plays no part here, so these messages arrive even while input is off. The plain
  // method is skipped when a word is set, so the word must do whatever part of that work is still
  // needed.
  if (method m = d->procedures[word]) return m(o, sender, argument, extra);
  return plain(o, sender, argument, extra);
}

// The word when set, else nothing.
int only(object* o, generic_word word, void* sender, void* argument, void* extra) {
  generic_demon* d = as_generic(o);
  if (!d) return 0;
  if (method m = d->procedures[word]) return m(o, sender, argument, extra);
  return 0;
}

}  // namespace

object_class* create_generic_demon_class() {
  // The superclass chain must reach the demon class, or the name table
  // refuses the root demon and every window demon.
  if (!Demon_Class) {
    register_class_globals(&Demon_Class, &Demon_Set);
    Demon_Class = create_demon_class();
  }
  // A second demon class is the starting point, so slots not assigned below keep the entries
  // create_demon_class gave them.
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "generic_demon_class");
  cls->superclass = Demon_Class;
  // The slots hold the dispatching methods, never a word itself, because the class is shared and
  // the words differ from object to object.
  cls->slots[kMsgIdle] = generic_demon_none;
  cls->slots[kMsgButton1Up] = generic_demon_b1_up;
  cls->slots[kMsgButton1Down] = generic_demon_b1_down;
  cls->slots[kMsgButton2Up] = generic_demon_b2_up;
  cls->slots[kMsgButton2Down] = generic_demon_b2_down;
  cls->slots[kMsgButton3Up] = generic_demon_b3_up;
  cls->slots[kMsgButton3Down] = generic_demon_b3_down;
  cls->slots[kMsgButton1DoubleClick] = generic_demon_b1_double_click;
  cls->slots[kMsgButton2DoubleClick] = generic_demon_b2_double_click;
  cls->slots[kMsgButton3DoubleClick] = generic_demon_b3_double_click;
  cls->slots[kMsgBoxIn] = generic_demon_box_in;
  cls->slots[kMsgBoxOut] = generic_demon_box_out;
  cls->slots[kMsgLocatorMoved] = generic_demon_locmove;
  cls->slots[kMsgPop] = generic_demon_pop;
  cls->slots[kMsgPush] = generic_demon_push;
  cls->slots[kMsgDemonDraw] = generic_demon_draw;
  cls->slots[kMsgKeystroke] = generic_demon_keystroke;
  cls->slots[kMsgInit] = generic_demon_init;
  cls->slots[kMsgDestroy] = generic_demon_destroy;
  cls->slots[kMsgSpecial] = generic_demon_special;
  cls->slots[kMsgSetValue] = generic_demon_set;
  cls->slots[kMsgGetValue] = generic_demon_get;
  cls->slots[kMsgUpdateValue] = generic_demon_update;
  cls->slots[kMsgLoad] = generic_demon_load;
  cls->slots[kMsgSave] = generic_demon_save;
  cls->slots[kMsgMoveBy] = generic_demon_move;
  cls->slots[kMsgSetName] = generic_demon_set_name;
  cls->slots[kMsgGetName] = generic_demon_get_name;
  cls->slots[kMsgPick] = generic_demon_pick;
  // Hilite and dehilite go straight to the plain demon methods; no word can replace them through
  // these slots.
  cls->slots[kMsgDemonHilite] = demon_hilite;
  cls->slots[kMsgDemonDehilite] = demon_dehilite;
  return cls;
}

// A caller's own set must have elements of at least sizeof(generic_demon), because the procedure
// table is written into the new object. Null picks the shared set. The result is null when no
// object could be created.
generic_demon* create_generic_demon(set* s, int width, int height) {
  if (!Generic_Demon_Class) {
    register_class_globals(&Generic_Demon_Class, &Generic_Demon_Set);
    Generic_Demon_Class = create_generic_demon_class();
  }
  // The set may already exist, and is then kept. Its element size covers the procedure table as
  // well as the demon part.
  if (!Generic_Demon_Set && Generic_Demon_Class)
    Generic_Demon_Set = create_set(sizeof(generic_demon), 10, 10, Generic_Demon_Class);
  if (!s) s = Generic_Demon_Set;
  auto* d = static_cast<generic_demon*>(create_display_object(s));
  if (!d) return nullptr;
  init_generic_demon(d);
  // The box holds int16 values, so sizes must stay within 32767; 40000 would be stored as -25536.
  d->box[2] = static_cast<int16_t>(width);
  d->box[3] = static_cast<int16_t>(height);
  d->cursor_draw = x_cursor;
  d->cursor_erase = x_cursor;
  return d;
}

// Clears the words after the demon part is set up. Any word has to be stored after this call,
// since one set earlier is erased.
void init_generic_demon(generic_demon* d) {
  init_demon(d);
  for (method& m : d->procedures) m = nullptr;
}

// Draws nothing itself but keeps the message moving: first to the first kid, then on through
// demon_next_do, whose result is returned. The argument must be an event record or null, and a
// record with propagate at 0 stops here.
int no_draw(object* o, void*, void* argument, void*) {
  auto* d = static_cast<demon*>(o);
  auto* record = static_cast<event*>(argument);
  if (!d || !record || !record->propagate) return 0;
  // The message number comes from the record, so the kid gets the same message that is being
  // passed along, not a fixed draw code.
  if (d->first_kid) send_message(d->first_kid, record->code, d, record);
  return demon_next_do(d, nullptr, record);
}

// The button and keystroke methods differ only in the word they name; input applies the same flag
// test and routing to each.
int generic_demon_b1_up(object* o, void* s, void* a, void* x) { return input(o, kGenB1Up, s, a, x); }
int generic_demon_b1_down(object* o, void* s, void* a, void* x) { return input(o, kGenB1Down, s, a, x); }
int generic_demon_b2_up(object* o, void* s, void* a, void* x) { return input(o, kGenB2Up, s, a, x); }
int generic_demon_b2_down(object* o, void* s, void* a, void* x) { return input(o, kGenB2Down, s, a, x); }
int generic_demon_b3_up(object* o, void* s, void* a, void* x) { return input(o, kGenB3Up, s, a, x); }
int generic_demon_b3_down(object* o, void* s, void* a, void* x) { return input(o, kGenB3Down, s, a, x); }
int generic_demon_b1_double_click(object* o, void* s, void* a, void* x) {
  return input(o, kGenB1Double, s, a, x);
}
int generic_demon_b2_double_click(object* o, void* s, void* a, void* x) {
  return input(o, kGenB2Double, s, a, x);
}
int generic_demon_b3_double_click(object* o, void* s, void* a, void* x) {
  return input(o, kGenB3Double, s, a, x);
}
int generic_demon_keystroke(object* o, void* s, void* a, void* x) { return input(o, kGenKeystroke, s, a, x); }

int generic_demon_draw(object* o, void* s, void* a, void* x) {
  generic_demon* d = as_generic(o);
  // While drawing is held, nothing is passed to the kids either.
  if (!d || gl_drawing_held()) return 0;
  // An invisible demon does not run its draw word; the message goes to demon_draw instead, just as
  // when no word is set.
  if (d->procedures[kGenDraw] && (d->flags & kFlagVisible)) return d->procedures[kGenDraw](o, s, a, x);
  return demon_draw(o, s, a, x);
}

int generic_demon_none(object* o, void* s, void* a, void* x) {
  generic_demon* d = as_generic(o);
  if (!d) return 0;
  int result;
  // The word stands in for demon_none, but not for the send to the kid under the cursor below.
  // That kid is looked up after the word has run, so a change the word makes to it counts. The
  // kid's own result is dropped.
  if (method m = d->procedures[kGenIdle])
    result = m(o, s, a, x);
  else
    result = demon_none(o, s, a, x);
  // The plain method already passed the tick to the kid under the cursor:
  // that kid hears it twice, as callers of this class have always seen.
  if (d->kid_under_cursor) send_message(d->kid_under_cursor, kMsgIdle, d, a, x);
  return result;
}

int generic_demon_init(object* o, void* s, void* a, void* x) {
  generic_demon* d = as_generic(o);
  // There is no plain method behind this one: without a word, init answers 0 and prints nothing.
  if (!d || !d->procedures[kGenInit]) return 0;
  std::printf("self init\n");
  return d->procedures[kGenInit](o, s, a, x);
}

int generic_demon_box_in(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenBoxIn, demon_box_in, s, a, x);
}
int generic_demon_box_out(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenBoxOut, demon_box_out, s, a, x);
}
int generic_demon_locmove(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenLocMove, demon_loc_move, s, a, x);
}
int generic_demon_pop(object* o, void* s, void* a, void* x) { return fallback(o, kGenPop, demon_pop, s, a, x); }
int generic_demon_push(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenPush, demon_push, s, a, x);
}
// With a destroy word set, demon_destroy does not run from here, so the word has to call it if the
// plain teardown is wanted.
int generic_demon_destroy(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenDestroy, demon_destroy, s, a, x);
}
int generic_demon_move(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenMove, demon_move, s, a, x);
}
int generic_demon_pick(object* o, void* s, void* a, void* x) {
  return fallback(o, kGenPick, demon_pick, s, a, x);
}

// From here on a missing word gives 0, which a caller cannot tell from a word that answered 0.
int generic_demon_special(object* o, void* s, void* a, void* x) { return only(o, kGenSpecial, s, a, x); }
int generic_demon_set(object* o, void* s, void* a, void* x) { return only(o, kGenSet, s, a, x); }
int generic_demon_get(object* o, void* s, void* a, void* x) { return only(o, kGenGet, s, a, x); }
int generic_demon_update(object* o, void* s, void* a, void* x) { return only(o, kGenUpdate, s, a, x); }
int generic_demon_load(object* o, void* s, void* a, void* x) { return only(o, kGenLoad, s, a, x); }
int generic_demon_save(object* o, void* s, void* a, void* x) { return only(o, kGenSave, s, a, x); }
int generic_demon_set_name(object* o, void* s, void* a, void* x) { return only(o, kGenSetName, s, a, x); }
int generic_demon_get_name(object* o, void* s, void* a, void* x) { return only(o, kGenGetName, s, a, x); }

}  // namespace orvane
