// Toggle switches: push buttons, on/off switches, selectors and hold
// buttons; colour switches show a colour patch in place of the label.

#include <cstring>

#include "core/demon_draw.h"
#include "core/event_loop.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Runs labelled switches whose mode decides what a press does, and colour switches that reuse the
// same mouse handling. Mode 0 fires on_list at each press, mode 1 flips between on and off, mode 2
// is only turned on by a press, and mode 3 stays on until release or until the pointer leaves. The
// state field holds 0 or 255, and hilited separately tracks the lit look. Mouse and value messages
// change these fields, run the matching callback list and repaint through ts_draw. The demon class
// must exist before the switch class, and the switch class before the colour class.
object_class* Toggleswitch_Class = nullptr;
set* Toggleswitch_Set = nullptr;
object_class* Color_Toggleswitch_Class = nullptr;
set* Color_Toggleswitch_Set = nullptr;

namespace {

toggleswitch* as_switch(object* o) { return static_cast<toggleswitch*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }

// The zeroed event gives the handler a real record carrying the same code as the message, where a
// plain send would leave it without one.
void send_quiet(toggleswitch* t, int code) {
  event e{};
  e.code = code;
  send_message(t, code, nullptr, &e);
}

void draw_mark_and_label(toggleswitch* t) {
  // An empty label suppresses the mark and the off label as well as the text.
  if (!t->label[0]) return;
  const int entry = t->hilited ? 7 : 1;
  set_color_d_o(t, entry);
  int16_t text_box[4] = {t->box[0], t->box[1], t->box[2], t->box[3]};
  if ((t->mode == 1 || t->mode == 2) && !t->off_label[0]) {
    const int x = t->box[0], y = t->box[1], h = t->box[3];
    // The mark is a square of side h - 18, held between 6 and 12. A height of 28 gives 10 and
    // keeps the 9 pixel margin; a height of 40 gives 22, which is cut to 12 and centred at y + 14.
    int b = h - 18;
    int16_t mark[4] = {static_cast<int16_t>(x + 9), static_cast<int16_t>(y + 9),
                       static_cast<int16_t>(b), static_cast<int16_t>(b)};
    if (b < 6) {
      mark[0] = static_cast<int16_t>(x + h / 2 - 3);
      mark[1] = static_cast<int16_t>(y + h / 2 - 3);
      mark[2] = mark[3] = 6;
    } else if (b > 12) {
      mark[1] = static_cast<int16_t>(y + h / 2 - 6);
      mark[2] = mark[3] = 12;
      b = 12;
    }
    if (t->state) {
      gl_set_draw_value(127);
      if (t->mode == 1)
        gl_fill_box_curr(mark);
      else
        gl_fill_circ(mark);
      // Filling the mark changed the drawing colour, so the entry is set again for the outline and
      // the label.
      set_color_d_o(t, entry);
    }
    if (t->mode == 1)
      gl_draw_box_curr(mark);
    else
      gl_draw_circ(mark);
    text_box[0] = static_cast<int16_t>(x + 9 + b + 1);
    // Keeps the right edge where it was: with width 100 and a 12 pixel mark the text starts at x +
    // 22 and has 78 left.
    text_box[2] = static_cast<int16_t>(t->box[0] + t->box[2] - text_box[0]);
  }
  // A switch with an off label swaps its text to show the state, which is why it gets no mark.
  const char* text = (t->off_label[0] && !t->state) ? t->off_label : t->label;
  set_clip_box(text_box);
  draw_text_box(t->font, text, text_box);
  // The clip box has to be lifted here, or it would go on limiting whatever is drawn next.
  reset_clip_box();
}

int ts_draw(object* o, void*, void* argument, void*) {
  toggleswitch* t = as_switch(o);
  event* record = rec(argument);
  if (!widget_visible(t)) return demon_next_do(t, nullptr, record);
  set_win_do(t);
  if (t->delegate) {
    display_object* d = t->delegate;
    // The delegate is painted in this switch's window and position, so both are copied before it
    // receives any message.
    d->window = t->window;
    d->box[0] = t->box[0];
    d->box[1] = t->box[1];
    int16_t zero[2] = {0, 0};
    send_message(d, kMsgMoveBy, nullptr, zero);
    demon_next_do(t, nullptr, record);
    send_message(d, t->hilited ? 22 : 23);
    // Copies just the input bit and leaves the delegate's other flags as they were.
    d->flags = static_cast<uint16_t>((d->flags & ~kFlagInputEnabled) | (t->flags & kFlagInputEnabled));
    if (!widget_input_on(t)) {
      gl_set_transparency_value(0.65);
      gl_set_rgb_value(128, 128, 128);
      gl_fill_box_curr(d->box);
      // Transparency stays set between calls, so it goes back to 0 to keep later drawing solid.
      gl_set_transparency_value(0.0);
    }
    return 0;
  }
  demon_next_do(t, nullptr, record);
  if (t->hilited) {
    // Hilite routines such as hilite_color_bn return at once if the flag is set, so it is cleared
    // to force a repaint. They set it to 255 again, and draw_mark_and_label then reads it for the
    // colour.
    t->hilited = 0;
    if (t->hilite) t->hilite(t);
  } else if (t->draw) {
    t->draw(t);
  }
  draw_mark_and_label(t);
  demon_draw_sensitive(t);
  return 0;
}

int ts_hilite(object* o, void*, void* argument, void*) {
  toggleswitch* t = as_switch(o);
  if (!widget_visible(t)) return demon_next_do(t, nullptr, rec(argument));
  // Acts only on a change of the flag, so repeated messages cause no extra repaint.
  if (!t->hilited) {
    t->hilited = 255;
    draw_self(t);
  }
  return 0;
}

int ts_dehilite(object* o, void*, void* argument, void*) {
  toggleswitch* t = as_switch(o);
  if (!widget_visible(t)) return demon_next_do(t, nullptr, rec(argument));
  if (t->hilited) {
    t->hilited = 0;
    draw_self(t);
  }
  return 0;
}

int ts_set(object* o, void* sender, void* argument, void*) {
  // The argument points to an int16_t; null counts as 0 and any other value means on. Mode 3
  // ignores both requests, since toggleswitch_on and toggleswitch_off handle modes 0 to 2.
  const int16_t v = argument ? *static_cast<const int16_t*>(argument) : 0;
  return v ? toggleswitch_on(o, sender, nullptr) : toggleswitch_off(o, sender, nullptr);
}

int ts_get(object* o, void*, void* argument, void*) {
  // Yields 0 or 255, so a switch set with 1 reads back as 255.
  if (argument) *static_cast<int16_t*>(argument) = as_switch(o)->state;
  return 0;
}

int ts_update(object* o, void* sender, void* argument, void*) {
  toggleswitch* t = as_switch(o);
  const int16_t v = argument ? *static_cast<const int16_t*>(argument) : 0;
  // Changes the state without running callbacks: the list that ts_set would fire is detached for
  // the call and put back afterwards. The switch is still redrawn if its state changes.
  ic** list = v ? &t->on_list : &t->off_list;
  ic* kept = *list;
  *list = nullptr;
  ts_set(o, sender, argument, nullptr);
  *list = kept;
  return 0;
}

int ts_destroy(object* o, void* sender, void* argument, void* extra) {
  toggleswitch* t = as_switch(o);
  // A switch already marked deleted is left alone, so its lists are not freed twice.
  if (t->flags & kFlagDeleted) return 0;
  // The switch owns both lists, and they are freed while its fields can still be read, before
  // demon_destroy runs.
  destroy_iclist(&t->on_list);
  destroy_iclist(&t->off_list);
  const int result = demon_destroy(o, sender, argument, extra);
  dereference_object_callbacks(o);
  return result;
}

// ---- colour switches ----

int draw_patch(display_object* o) {
  auto* c = static_cast<color_toggleswitch*>(o);
  if (!(c->flags & kFlagVisible)) return 0;
  // The patch sits 8 pixels inside each edge, so a 40 by 30 box gives a 24 by 14 patch.
  int16_t patch[4] = {static_cast<int16_t>(c->box[0] + 8), static_cast<int16_t>(c->box[1] + 8),
                      static_cast<int16_t>(c->box[2] - 16), static_cast<int16_t>(c->box[3] - 16)};
  if (GL_AlternativeDrawStyle) {
    ++patch[0];
    ++patch[1];
  }
  // Maps 0 to 1 onto 0 to 255 by cutting off the fraction, so 0.5 becomes 127. Nothing is clamped,
  // so components are expected to lie within 0 to 1.
  auto channel = [](float v) { return static_cast<uint16_t>(static_cast<int>(v * 255.0f)); };
  gl_set_rgb_value(channel(c->color[0]), channel(c->color[1]), channel(c->color[2]));
  gl_fill_box_curr(patch);
  gl_draw_box(patch);
  return 0;
}

int draw_color_bn(display_object* o) {
  draw_bn(o);
  return draw_patch(o);
}
int hilite_color_bn(display_object* o) {
  if (o->hilited) return 0;
  o->hilited = 255;
  gl_bevelled_box(nullptr, o->box, o->color_block, 255);
  // The bevelled box covers the whole area, so the patch is painted again on top of it.
  return draw_patch(o);
}
int dehilite_color_bn(display_object* o) {
  if (!o->hilited) return 0;
  o->hilited = 0;
  gl_bevelled_box(nullptr, o->box, o->color_block, 0);
  return draw_patch(o);
}

int color_update(object* o, void*, void* argument, void*) {
  auto* c = static_cast<color_toggleswitch*>(o);
  // A null argument keeps the present colour and just repaints the patch.
  if (argument) std::memcpy(c->color, argument, sizeof c->color);
  // The patch is painted directly and not by way of ts_draw, so the window must be selected here.
  set_win_do(c);
  draw_patch(c);
  return 0;
}
int color_set(object* o, void* sender, void* argument, void*) {
  color_update(o, sender, argument, nullptr);
  // The list runs at each set, even when the colour is the same as before; color_update is the
  // silent way to change it.
  telegraph(&as_switch(o)->on_list, static_cast<object*>(sender));
  return 0;
}
int color_get(object* o, void*, void* argument, void*) {
  // The caller's buffer needs room for 16 bytes.
  if (argument) std::memcpy(argument, static_cast<color_toggleswitch*>(o)->color, 16);
  return 0;
}

}  // namespace

void ensure_toggleswitch_class() {
  ensure_demon_class();
  if (!Toggleswitch_Class) {
    register_class_globals(&Toggleswitch_Class, &Toggleswitch_Set);
    Toggleswitch_Class = create_toggleswitch_class();
  }
}

int toggleswitch_on(object* o, void* sender, void*, void*) {
  toggleswitch* t = as_switch(o);
  // Mode 0 has no lasting state, so each call fires the list and nothing is redrawn.
  if (t->mode == 0) {
    telegraph(&t->on_list, static_cast<object*>(sender));
  } else if ((t->mode == 1 || t->mode == 2) && !t->state) {
    // The state is stored before the callbacks run, so they read the new value. A switch that is
    // already on fires nothing.
    t->state = 255;
    telegraph(&t->on_list, static_cast<object*>(sender));
    draw_self(t);
  }
  return 0;
}

int toggleswitch_off(object* o, void* sender, void*, void*) {
  toggleswitch* t = as_switch(o);
  if (t->mode == 0) {
    // Setting a mode 0 switch to 0 ends up here and fires off_list, which a mouse press in that
    // mode does not do.
    telegraph(&t->off_list, static_cast<object*>(sender));
  } else if ((t->mode == 1 || t->mode == 2) && t->state) {
    t->state = 0;
    telegraph(&t->off_list, static_cast<object*>(sender));
    draw_self(t);
  }
  return 0;
}

int toggleswitch_toggle(object* o, void* sender, void* argument, void*) {
  toggleswitch* t = as_switch(o);
  // Only mode 1 can flip; for the other modes a toggle is the same as a request to turn on.
  if (t->mode != 1) return toggleswitch_on(o, sender, argument);
  t->state = t->state ? 0 : 255;
  // Redraws before the callbacks, the reverse of the order in toggleswitch_on and
  // toggleswitch_off.
  draw_self(t);
  telegraph(t->state ? &t->on_list : &t->off_list, static_cast<object*>(sender));
  return 0;
}

int toggleswitch_b1_down(object* o, void*, void*, void*) {
  toggleswitch* t = as_switch(o);
  if (!widget_input_on(t)) return 0;
  int16_t x = 0, y = 0;
  // Uses the pointer position at this moment, not one from the event, and drops the press if the
  // pointer is outside the box. The far edges count as outside.
  gl_get_valuator(&x, &y);
  if (x < t->box[0] || x >= t->box[0] + t->box[2] || y < t->box[1] || y >= t->box[1] + t->box[3])
    return 0;
  t->hilited = 255;
  switch (t->mode) {
    case 0:
      // The state is 255 only while the switch is repainted and the callbacks run, so a callback
      // can tell that the button is down.
      t->state = 255;
      send_quiet(t, 23);
      changes(&t->on_list);
      t->state = 0;
      break;
    case 1:
      if (t->state) {
        t->state = 0;
        send_quiet(t, 23);
        changes(&t->off_list);
      } else {
        t->state = 255;
        send_quiet(t, 23);
        changes(&t->on_list);
      }
      break;
    case 2:
    case 3:
      // A second press on a lit switch repaints it but fires nothing. In mode 2 turning off takes
      // a message, while mode 3 goes off on release or when the pointer leaves.
      if (t->state) {
        send_quiet(t, 23);
      } else {
        t->state = 255;
        send_quiet(t, 23);
        changes(&t->on_list);
      }
      break;
    default:
      break;
  }
  return 0;
}

int toggleswitch_b1_up(object* o, void*, void*, void*) {
  toggleswitch* t = as_switch(o);
  if (!widget_input_on(t)) return 0;
  t->hilited = 0;
  send_quiet(t, 22);
  // Callbacks still see the state as 255, and it is cleared afterwards. Because
  // toggleswitch_box_out tests the same field, a release followed by leaving fires off_list once.
  if (t->mode == 3 && t->state) {
    changes(&t->off_list);
    t->state = 0;
  }
  return 0;
}

int toggleswitch_box_in(object* o, void* sender, void*, void*) {
  toggleswitch* t = as_switch(o);
  if (widget_input_on(t) && !t->hilited) ts_hilite(o, sender, nullptr, nullptr);
  return 0;
}

int toggleswitch_box_out(object* o, void* sender, void*, void*) {
  toggleswitch* t = as_switch(o);
  if (t->hilited) {
    ts_dehilite(o, sender, nullptr, nullptr);
    demon_draw_sensitive(t);
  }
  // Input is not tested here, so a held switch that gets disabled before its release is still let
  // go when the pointer leaves.
  if (t->mode == 3 && t->state) {
    changes(&t->off_list);
    t->state = 0;
  }
  return 0;
}

object_class* create_toggleswitch_class() {
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "toggleswitch class ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = ts_destroy;
  cls->slots[kMsgSetValue] = ts_set;
  cls->slots[kMsgGetValue] = ts_get;
  cls->slots[kMsgUpdateValue] = ts_update;
  cls->slots[kMsgDemonDraw] = ts_draw;
  cls->slots[kMsgDemonHilite] = ts_hilite;
  cls->slots[kMsgDemonDehilite] = ts_dehilite;
  cls->slots[kMsgButton1Up] = toggleswitch_b1_up;
  // A double click counts as another press, so quick clicking does not lose every second one.
  cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = toggleswitch_b1_down;
  cls->slots[kMsgBoxIn] = toggleswitch_box_in;
  cls->slots[kMsgBoxOut] = toggleswitch_box_out;
  cls->slots[kMsgToggleOn] = toggleswitch_on;
  cls->slots[kMsgToggleOff] = toggleswitch_off;
  cls->slots[kMsgToggle] = toggleswitch_toggle;
  return cls;
}

object_class* create_color_toggleswitch_class() {
  ensure_toggleswitch_class();
  // Starts from a full switch table and replaces just the value slots, so presses, hiliting and
  // destruction work as for a plain switch.
  object_class* cls = create_toggleswitch_class();
  if (!cls) return nullptr;
  set_class_name(cls, "color toggleswitch class ");
  cls->superclass = Toggleswitch_Class;
  cls->slots[kMsgSetValue] = color_set;
  cls->slots[kMsgGetValue] = color_get;
  cls->slots[kMsgUpdateValue] = color_update;
  return cls;
}

void init_toggleswitch(toggleswitch* t) {
  init_demon(t);
  // Existing lists are dropped without being freed, so this is for newly created objects only.
  t->on_list = t->off_list = nullptr;
  t->mode = 0;
  t->state = 0;
  t->label[0] = t->off_label[0] = 0;
  t->font = 0;
}

namespace {
void init_switch(toggleswitch* t, int w, int h, const char* label, int font, int mode, ic* on,
                 ic* off) {
  init_toggleswitch(t);
  // Width and height arrive in design units and are converted here, so callers should not scale
  // them first.
  t->box[2] = design_x(w);
  t->box[3] = design_y(h);
  // The lists now belong to the switch and are freed by ts_destroy, so a caller must not share
  // them between switches.
  t->on_list = on;
  t->off_list = off;
  t->mode = static_cast<int16_t>(mode);
  t->state = 0;
  copy_bounded(t->label, kLabelSize, label);
  t->off_label[0] = 0;
  t->font = static_cast<int16_t>(font);
}
}  // namespace

toggleswitch* create_toggleswitch(set* s, int w, int h, const char* label, int font, int mode,
                                  ic* on_list, ic* off_list, int rounded) {
  ensure_toggleswitch_class();
  if (!Toggleswitch_Set) Toggleswitch_Set = create_set(sizeof(toggleswitch), 20, 20, Toggleswitch_Class);
  auto* t = static_cast<toggleswitch*>(create_display_object(s ? s : Toggleswitch_Set));
  if (!t) return nullptr;
  init_switch(t, w, h, label, font, mode, on_list, off_list);
  if (rounded) {
    t->draw = rounded_box;
    t->hilite = hilite_rounded_box;
    t->dehilite = dehilite_rounded_box;
    // Only the rounded look replaces erase; the plain one keeps what init_demon left there.
    t->erase = erase_rounded_box;
  } else {
    t->draw = draw_bn;
    t->hilite = hilite_bn;
    t->dehilite = dehilite_bn;
  }
  return t;
}

toggleswitch* add_toggleswitch_menu(demon* parent, int x, int y, int w, int h, const char* label,
                                    int font, int mode, callback_function on,
                                    callback_function off, void* on_argument,
                                    void* off_argument) {
  toggleswitch* t = create_toggleswitch(nullptr, w, h, label, font, mode, nullptr, nullptr, 0);
  if (!t) return nullptr;
  if (on) add_callback_entry(&t->on_list, t, on, on_argument);
  if (off) add_callback_entry(&t->off_list, t, off, off_argument);
  place_widget(t, parent, x, y);
  return t;
}

toggleswitch* add_menu_popping_toggleswitch(demon* window, demon* parent, demon* pop_parent, int x,
                                            int y, int w, int h, const char* label, int font,
                                            int mode) {
  if (!window) return nullptr;
  toggleswitch* t = add_toggleswitch_menu(parent, x, y, w, h, label, font, mode, nullptr, nullptr,
                                          nullptr, nullptr);
  if (!t) return nullptr;
  // Without a given parent the window is popped under the demon returned by inq_demon_god.
  if (!pop_parent) pop_parent = inq_demon_god();
  add_pop_demon(window, pop_parent);
  add_ic(&t->on_list, pop_parent, window, kMsgPop, nullptr);
  // A press in mode 0 never fires off_list, so only the other modes get an entry that sends
  // kMsgPush on switching off.
  if (mode) add_ic(&t->off_list, pop_parent, window, kMsgPush, nullptr);
  return t;
}

color_toggleswitch* create_color_toggleswitch(set* s, int w, int h, const float* color) {
  if (!Color_Toggleswitch_Class) {
    ensure_toggleswitch_class();
    register_class_globals(&Color_Toggleswitch_Class, &Color_Toggleswitch_Set);
    Color_Toggleswitch_Class = create_color_toggleswitch_class();
  }
  if (!Color_Toggleswitch_Set)
    Color_Toggleswitch_Set =
        create_set(sizeof(color_toggleswitch), 20, 20, Color_Toggleswitch_Class);
  auto* c = static_cast<color_toggleswitch*>(create_display_object(s ? s : Color_Toggleswitch_Set));
  if (!c) return nullptr;
  // Mode 0 makes the colour switch a push button: a press fires on_list and leaves the colour
  // alone.
  init_switch(c, w, h, nullptr, 0, 0, nullptr, nullptr);
  if (color)
    std::memcpy(c->color, color, sizeof c->color);
  else
    std::memset(c->color, 0, sizeof c->color);
  c->draw = draw_color_bn;
  c->hilite = hilite_color_bn;
  c->dehilite = dehilite_color_bn;
  return c;
}

color_toggleswitch* add_color_toggleswitch_menu(demon* parent, int x, int y, int w, int h,
                                                const float* color, callback_function fn,
                                                void* argument) {
  color_toggleswitch* c = create_color_toggleswitch(nullptr, w, h, color);
  if (!c) return nullptr;
  // The callback sits on on_list, so it runs both for a press and for a colour set through
  // color_set.
  if (fn) add_callback_entry(&c->on_list, c, fn, argument);
  place_widget(c, parent, x, y);
  return c;
}

}  // namespace orvane
