// One-ofs: cycling choice buttons; each click advances to the next state
// and fires that state's listeners.

#include <cstdlib>

#include "core/demon_draw.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Implements a button with a growable array of named states, of which current is the one shown. A
// press steps to the next state, redraws and fires that state's listeners; a set message jumps to
// an index and fires too, while an update only stores the index. The class and its default set are
// made by the first create_one_of and shared afterwards. States are added after creation, so the
// handlers must cope with a button that has none.
object_class* One_Of_Class = nullptr;
set* One_Of_Set = nullptr;

namespace {

one_of* as_one_of(object* o) { return static_cast<one_of*>(o); }
one_of_state* state_at(const one_of* o, int i) {
  return static_cast<one_of_state*>(read_dynamic_array(o->states, i));
}
int16_t s16(int v) { return static_cast<int16_t>(v); }

void advance(one_of* o) {
  // The last state wraps to the first: with three states, 2 goes to 0. Callers must turn away a
  // count of zero first, or current would become 1 and name no state.
  o->current = o->current + 1 == o->count ? 0 : o->current + 1;
}

// Indices arrive from title files and preferences too: refuse what names no
// state.
bool valid_index(const one_of* o, const void* argument, const char* what) {
  if (!argument) return false;
  const int i = *static_cast<const int*>(argument);
  if (i >= 0 && i < o->count) return true;
  std::fprintf(stderr, "ERROR: one-of %s index %d outside 0..%d\n", what, i, o->count - 1);
  return false;
}

int oo_set(object* obj, void*, void* argument, void*) {
  one_of* o = as_one_of(obj);
  if (!valid_index(o, argument, "set")) return 0;
  o->current = *static_cast<const int*>(argument);
  // The index is stored before the listeners run, because a callback added without an argument is
  // handed a pointer to current.
  changes(&state_at(o, o->current)->listeners);
  draw_self(o);
  return 0;
}

int oo_get(object* obj, void*, void* argument, void*) {
  if (argument) *static_cast<int*>(argument) = as_one_of(obj)->current;
  return 0;
}

int oo_update(object* obj, void*, void* argument, void*) {
  one_of* o = as_one_of(obj);
  // Nothing is drawn or fired here; a caller who wants the new state on screen has to ask for a
  // redraw.
  if (valid_index(o, argument, "update")) o->current = *static_cast<const int*>(argument);
  return 0;
}

int oo_draw(object* obj, void*, void* argument, void*) {
  one_of* o = as_one_of(obj);
  auto* record = static_cast<event*>(argument);
  if (!widget_visible(o)) return demon_next_do(o, nullptr, record);
  one_of_state* st = o->count > 0 ? state_at(o, o->current) : nullptr;
  if (st && st->owned) return 0;
  set_win_do(o);
  gl_bevelled_box(nullptr, o->box, o->color_block, o->hilited ? 255 : 0);
  const int x = o->box[0], y = o->box[1], w = o->box[2], h = o->box[3];
  // The number of bars follows the height: 30 gives 24 / 8 = 3, 60 gives 6 and is capped at 3, and
  // 12 gives 0 and is raised to 1.
  int n = (h - 6) / 8;
  if (n > 3) n = 3;
  if (n <= 0) n = 1;
  // Bars are 5 high at a pitch of 8, so n of them take 8n - 3 pixels. With height 30 and three
  // bars, 9 / 2 = 4 pixels stay below and 5 above.
  const int lowest = y + (h - 8 * n + 3) / 2;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) {
      const int16_t bar[4] = {s16(x + 10), s16(lowest + 8 * i), 15, 5};
      if (pass == 0) {
        gl_fill_box(bar, 127);
      } else {
        set_color_d_o(o, o->hilited ? 7 : 1);
        gl_draw_box_curr(bar);
      }
    }
  }
  set_color_d_o(o, o->hilited ? 7 : 1);
  const char* name = st ? st->name : "";
  // A title shares the button with the state name: at width 200 the title gets 70 pixels from
  // offset 30, and the name the right half.
  if (o->title[0]) {
    const int16_t left[4] = {s16(x + 30), s16(y), s16(w / 2 - 30), s16(h)};
    draw_text_box(o->font, o->title, left);
    const int16_t right[4] = {s16(x + w / 2), s16(y), s16(w / 2), s16(h)};
    draw_text_box(o->font, name, right);
  } else {
    const int16_t box[4] = {s16(x + 30), s16(y), s16(w - 30), s16(h)};
    draw_text_box(o->font, name, box);
  }
  demon_draw_sensitive(o);
  return demon_next_do(o, nullptr, record);
}

int oo_destroy(object* obj, void* sender, void*, void*) {
  one_of* o = as_one_of(obj);
  if (o->flags & kFlagDeleted) return 0;
  // The states go while the array and count still describe them. Both are then cleared, so later
  // messages during the teardown find an empty button.
  for (int i = 0; i < o->count; ++i) one_of_state_destroy(state_at(o, i));
  free_dynamic_array(o->states);
  o->states = nullptr;
  o->count = 0;
  if (o->companion) {
    send_message(o->companion, kMsgDestroy);
    o->companion = nullptr;
  }
  event e{};
  e.code = kMsgDestroy;
  const int result = demon_destroy(o, sender, &e);
  dereference_object_callbacks(o);
  return result;
}

int oo_cycle(object* obj, void* sender, void*, void*) {
  one_of* o = as_one_of(obj);
  if (o->count == 0) return 0;
  advance(o);
  draw_self(o);
  // Unlike a press, a cycle message is not held back by widget_input_on, and it passes its sender
  // along.
  telegraph(&state_at(o, o->current)->listeners, static_cast<object*>(sender));
  return 0;
}

}  // namespace

int one_of_b1_down(object* obj, void*, void*, void*) {
  one_of* o = as_one_of(obj);
  if (!widget_input_on(o) || o->count == 0) return 0;
  advance(o);
  draw_self(o);
  changes(&state_at(o, o->current)->listeners);
  return 0;
}

int one_of_box_in(object* obj, void*, void*, void*) {
  one_of* o = as_one_of(obj);
  if (!widget_visible(o) || !widget_input_on(o) || o->hilited) return 0;
  o->hilited = 255;
  if (o->delegate)
    send_message(o->delegate, kMsgDemonHilite);
  else
    draw_self(o);
  return 0;
}

int one_of_box_out(object* obj, void*, void*, void*) {
  one_of* o = as_one_of(obj);
  // Input is not tested here, so a button switched off while highlighted can still lose its
  // highlight.
  if (!widget_visible(o) || !o->hilited) return 0;
  o->hilited = 0;
  if (o->delegate)
    send_message(o->delegate, kMsgDemonDehilite);
  else
    draw_self(o);
  set_win_do(o);
  demon_draw_sensitive(o);
  return 0;
}

one_of* create_one_of(set* s, int w, int h, const char* title, int font) {
  if (!One_Of_Class) {
    ensure_demon_class();
    register_class_globals(&One_Of_Class, &One_Of_Set);
    object_class* cls = create_demon_class();
    set_class_name(cls, "one_of class ");
    cls->superclass = Demon_Class;
    cls->slots[kMsgDestroy] = oo_destroy;
    cls->slots[kMsgSetValue] = oo_set;
    cls->slots[kMsgGetValue] = oo_get;
    cls->slots[kMsgUpdateValue] = oo_update;
    cls->slots[kMsgDemonDraw] = oo_draw;
    cls->slots[kMsgSetVisibility] = demon_set_visibility;
    cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = one_of_b1_down;
    cls->slots[kMsgBoxIn] = one_of_box_in;
    cls->slots[kMsgBoxOut] = one_of_box_out;
    cls->slots[kMsgOneOfCycle] = oo_cycle;
    One_Of_Class = cls;
  }
  if (!One_Of_Set) One_Of_Set = create_set(sizeof(one_of), 10, 10, One_Of_Class);
  auto* o = static_cast<one_of*>(create_display_object(s ? s : One_Of_Set));
  if (!o) return nullptr;
  // This clears the font, states and title, so it has to run before those are filled in below.
  init_one_of(o);
  o->draw = draw_bn;
  o->hilite = hilite_bn;
  o->dehilite = dehilite_bn;
  o->box[2] = s16(w);
  o->box[3] = s16(h);
  o->font = s16(font);
  o->states = create_dynamic_array(3);
  copy_bounded(o->title, kLabelSize, title);
  return o;
}

void init_one_of(one_of* o) {
  init_demon(o);
  o->states = nullptr;
  o->count = 0;
  o->current = 0;
  o->font = 0;
  o->companion = nullptr;
  o->title[0] = 0;
}

int add_one_of(one_of* o, const char* name, object* owned, callback* cb, void* sender,
               object* receiver, int code, void* argument) {
  auto* st = static_cast<one_of_state*>(std::calloc(1, sizeof(one_of_state)));
  const int index = o->count;
  write_dynamic_array(&o->states, index, st);
  o->count = index + 1;
  // A callback wins over a receiver when both are given; with neither, the state has no listeners
  // and a press just shows its name.
  if (cb)
    add_ic(&st->listeners, o, cb, kMsgInvoke, argument ? argument : &o->current);
  else if (receiver)
    add_ic(&st->listeners, sender, receiver, code, argument);
  copy_bounded(st->name, kLabelSize, name);
  st->owned = owned;
  return index;
}

int add_one_of_state(one_of* o, const char* name, callback_function fn, void* argument) {
  if (!fn) return add_one_of(o, name, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  callback* cb = create_callback(Callback_Set, fn, argument);
  reference_callback(cb, o);
  return add_one_of(o, name, nullptr, cb, nullptr, nullptr, 0, argument);
}

// The state takes its owned object with it. The array slot is not cleared, so the caller must drop
// the array or the entry.
void one_of_state_destroy(one_of_state* st) {
  if (!st) return;
  destroy_iclist(&st->listeners);
  if (st->owned) send_message(st->owned, kMsgDestroy);
  std::free(st);
}

}  // namespace orvane
