// Control adders: sliders, buttons, radio groups, one-ofs and labels, each
// placed in a panel, wired to an application function and run through the
// event wrappers.

#include <cstring>

#include "widgets/api/widget_api.h"

namespace orvane {

namespace {

// Read when a button is added, so switching it affects later buttons and not existing ones.
int marlingrove_switch = 0;

// Generates a method with the signature of a class slot. It passes true so the handler draws in
// the widget's own window, and drops the fourth argument, as run_wrapped gives the handler null
// there.
#define WIDGET_WRAPPER(name, handler, hook)                            \
  int name(object* o, void* sender, void* record, void*) {             \
    return run_wrapped(handler, true, hook, o, sender, record);         \
  }

// The hook kind decides what the application hears: releasing button 1 on either slider type
// reaches the b1_up hook, while releasing it on a button does not.
WIDGET_WRAPPER(integerSliderWidgetB1Up, integer_slider_b1_up, kHookB1Up)
WIDGET_WRAPPER(integerSliderWidgetLocMove, integer_slider_loc_move, kHookNone)
WIDGET_WRAPPER(oneOfWidgetBoxIn, one_of_box_in, kHookBoxIn)
WIDGET_WRAPPER(oneOfWidgetBoxOut, one_of_box_out, kHookBoxOut)
WIDGET_WRAPPER(oneOfWidgetB1Down, one_of_b1_down, kHookNone)
WIDGET_WRAPPER(buttonWidgetBoxIn, toggleswitch_box_in, kHookBoxIn)
WIDGET_WRAPPER(buttonWidgetBoxOut, toggleswitch_box_out, kHookBoxOut)
WIDGET_WRAPPER(buttonWidgetB1Down, toggleswitch_b1_down, kHookNone)
WIDGET_WRAPPER(buttonWidgetB1Up, toggleswitch_b1_up, kHookNone)
WIDGET_WRAPPER(labelWidgetBoxIn, text_demon_box_in, kHookBoxIn)
WIDGET_WRAPPER(labelWidgetBoxOut, text_demon_box_out, kHookBoxOut)

void wrap_buttons(object_class* cls) {
  // The slots belong to the class, so this changes the behaviour of all its instances, not just
  // the newest. Repeating it on each add is harmless because the same values are written.
  cls->slots[kMsgBoxIn] = buttonWidgetBoxIn;
  cls->slots[kMsgBoxOut] = buttonWidgetBoxOut;
  cls->slots[kMsgButton1Down] = buttonWidgetB1Down;
  cls->slots[kMsgButton1Up] = buttonWidgetB1Up;
}

// The callback object on the first entry of a list gets the bracket flag.
void bracket_first(ic* list) {
  // The exact class is tested because receivers on a list can be other objects, for which the flag
  // would mean something else.
  if (list && list->receiver && list->receiver->cls == Callback_Class)
    list->receiver->flags |= kFlagVisible;
}

// For callbacks attached to a widget that already exists. Sliders do these steps by hand, because
// their callback has to be made before the slider.
callback* bracketed_callback(widget_callback fn, void* arg, demon* widget) {
  callback* cb = create_callback(Callback_Set, fn, arg);
  cb->flags |= kFlagVisible;
  reference_callback(cb, widget);
  return cb;
}

bool is_switch(const demon* w) {
  // Climbs the superclasses, so classes derived from Toggleswitch_Class are accepted too. The
  // widget itself must not be null.
  for (object_class* c = w->cls; c; c = c->superclass)
    if (c == Toggleswitch_Class) return true;
  return false;
}

void start_marlingrove_callback(void* button) { start_marlingrove(static_cast<demon*>(button)); }

int null_procedure(display_object*) { return 0; }
// Records the hilite state without drawing, so a transparent label still reports whether it is
// hilited.
int flag_hilite(display_object* o) {
  o->hilited = 255;
  return 0;
}
int flag_dehilite(display_object* o) {
  o->hilited = 0;
  return 0;
}

}  // namespace

WIDGET_WRAPPER(sliderWidgetBoxIn, slider_box_in, kHookBoxIn)
WIDGET_WRAPPER(sliderWidgetBoxOut, slider_box_out, kHookBoxOut)
WIDGET_WRAPPER(sliderWidgetB1Up, slider_b1_up, kHookB1Up)
WIDGET_WRAPPER(sliderWidgetLocMove, slider_loc_move, kHookNone)

Widget addSlider(Widget parent, int x, int y, int w, int h, int orientation, float min, float max,
                 float value, widget_callback fn, void* arg) {
  // Comes first because the lines after it use the slider classes.
  ensure_integer_slider_class();
  if (!Slider_Set) Slider_Set = create_set(sizeof(slider), 5, 5, Slider_Class);
  Slider_Class->slots[kMsgBoxIn] = sliderWidgetBoxIn;
  Slider_Class->slots[kMsgBoxOut] = sliderWidgetBoxOut;
  Slider_Class->slots[kMsgButton1Up] = sliderWidgetB1Up;
  Slider_Class->slots[kMsgLocatorMoved] = sliderWidgetLocMove;
  callback* cb = nullptr;
  ic* list = nullptr;
  // Without a function the list stays empty and the slider is created with no callback.
  if (fn) {
    cb = create_callback(Callback_Set, fn, arg);
    cb->flags |= kFlagVisible;
    add_ic(&list, nullptr, cb, kMsgInvoke, arg);
  }
  slider* s = create_slider(Slider_Set, w, h, 0, min, max, value, 0, orientation, list, nullptr);
  s->help_id = help_word_for(arg);
  // The callback goes into the slider's constructor, so it can be tied to the slider only once
  // that exists.
  if (cb) reference_callback(cb, s);
  // Without a parent the slider is returned unplaced, and the caller has to position and add it.
  if (parent) {
    set_demon(s, parent, x, y);
    add_demon(s, parent);
  }
  return s;
}

Widget addIntegerSlider(Widget parent, int x, int y, int w, int h, int orientation, int min,
                        int max, int value, widget_callback fn, void* arg) {
  ensure_integer_slider_class();
  if (!Integer_Slider_Set) Integer_Slider_Set = create_set(sizeof(slider), 5, 5, Integer_Slider_Class);
  Integer_Slider_Class->slots[kMsgBoxIn] = sliderWidgetBoxIn;
  Integer_Slider_Class->slots[kMsgBoxOut] = sliderWidgetBoxOut;
  // Only release and movement need integer versions; the box events share the wrappers of the
  // float slider.
  Integer_Slider_Class->slots[kMsgButton1Up] = integerSliderWidgetB1Up;
  Integer_Slider_Class->slots[kMsgLocatorMoved] = integerSliderWidgetLocMove;
  callback* cb = nullptr;
  ic* list = nullptr;
  if (fn) {
    cb = create_callback(Callback_Set, fn, arg);
    cb->flags |= kFlagVisible;
    add_ic(&list, nullptr, cb, kMsgInvoke, arg);
  }
  slider* s = create_integer_slider(Integer_Slider_Set, w, h, min, max, value, 0, orientation, list,
                                    nullptr);
  s->help_id = help_word_for(arg);
  if (cb) reference_callback(cb, s);
  if (parent) {
    set_demon(s, parent, x, y);
    add_demon(s, parent);
  }
  return s;
}

Widget addOneOf(Widget parent, int x, int y, int w, int h, const char* label, void* help_data) {
  one_of* o = create_one_of(nullptr, w, h, label, 1);
  // One_Of_Class is used only after create_one_of has run. Keep that order, as nothing here sets
  // the class up separately.
  One_Of_Class->slots[kMsgBoxIn] = oneOfWidgetBoxIn;
  One_Of_Class->slots[kMsgBoxOut] = oneOfWidgetBoxOut;
  One_Of_Class->slots[kMsgButton1Down] = oneOfWidgetB1Down;
  o->help_id = help_word_for(help_data);
  place_widget(o, parent, x, y);
  return o;
}

int addOneOfState(Widget one, const char* label, widget_callback fn, void* arg) {
  callback* cb = bracketed_callback(fn, arg, one);
  // The cast is unchecked, so the widget must be one returned by addOneOf.
  return add_one_of(static_cast<one_of*>(one), label, nullptr, cb, nullptr, nullptr, 0, arg);
}

Widget widget_add_button(Widget parent, int x, int y, int w, int h, const char* label, int mode,
                         int state, widget_callback on, widget_callback off, void* on_arg,
                         void* off_arg) {
  // The label is tested for null before strcmp, which cannot take one. Matching is exact and
  // case-sensitive: "Render" takes the other path, "render" does not.
  if (marlingrove_switch && label &&
      (!std::strcmp(label, "Preview") || !std::strcmp(label, "Render") ||
       !std::strcmp(label, "sketch Prev") || !std::strcmp(label, "sketch Rend")))
    return addMarlingroveStartButton(parent, x, y, w, h, label, mode, state, on, off, on_arg, off_arg);
  toggleswitch* t = add_toggleswitch_menu(parent, x, y, w, h, label, 1, mode, on, off, on_arg, off_arg);
  wrap_buttons(Toggleswitch_Class);
  bracket_first(t->on_list);
  bracket_first(t->off_list);
  // The help word comes from the argument of the on callback; off_arg is not used for it.
  t->help_id = help_word_for(on_arg);
  // Writes the initial state directly, so neither the on nor the off callback runs for it.
  t->state = static_cast<int16_t>(state);
  return t;
}

Widget addMarlingroveStartButton(Widget parent, int x, int y, int w, int h, const char* label,
                                 int mode, int state, widget_callback on, widget_callback off,
                                 void* on_arg, void* off_arg) {
  toggleswitch* t = add_toggleswitch_menu(parent, x, y, w, h, label, 1, mode, on, off, on_arg, off_arg);
  wrap_buttons(Toggleswitch_Class);
  // Has to happen before the start callback is put in front, because bracket_first marks only the
  // first entry and would then miss the application's callback.
  bracket_first(t->on_list);
  bracket_first(t->off_list);
  callback* cb = bracketed_callback(start_marlingrove_callback, t, t);
  // Detaches the list so that the new entry is certain to become its head, then hangs the old
  // entries behind it. A list holding the application's callback becomes start callback, then
  // application callback; an empty one ends after the start callback.
  ic* rest = t->on_list;
  t->on_list = nullptr;
  add_ic(&t->on_list, t, cb, kMsgInvoke, t);
  t->on_list->next = rest;
  t->help_id = help_word_for(on_arg);
  t->state = static_cast<int16_t>(state);
  return t;
}

Widget addColorButton(Widget parent, int x, int y, int w, int h, const float* colour,
                      widget_callback fn, void* arg) {
  color_toggleswitch* c = add_color_toggleswitch_menu(parent, x, y, w, h, colour, fn, arg);
  // The colour class has a slot table of its own, so wrapping Toggleswitch_Class would not cover
  // it.
  wrap_buttons(Color_Toggleswitch_Class);
  bracket_first(c->on_list);
  c->help_id = help_word_for(arg);
  return c;
}

Widget addRadioButtonWidget(Widget parent, int x, int y, int orientation, int spacing) {
  radio_button* g = create_radio_button(nullptr, orientation, spacing);
  set_demon(g, parent, x, y);
  add_demon(g, parent);
  return g;
}

void addRadioButton(Widget button, Widget group) {
  auto* b = static_cast<toggleswitch*>(button);
  auto* g = static_cast<radio_button*>(group);
  // A button that is already on becomes the group's current one before it joins. If several are
  // added in that state, the last one added is current.
  if (b->state) g->current = b;
  add_button(b, g);
}

Widget addLabelWidget(Widget parent, const char* text, int x, int y, int w, int h, int style,
                      int centred, int big_font, int transparent, void* help_data) {
  // The flag is tested after narrowing to 16 bits, as is the transparent flag below.
  const int font = static_cast<int16_t>(big_font) ? 11 : 1;
  text_demon* t = create_text_demon(nullptr, font, text, w, h, style, centred);
  Text_Demon_Class->slots[kMsgBoxIn] = labelWidgetBoxIn;
  Text_Demon_Class->slots[kMsgBoxOut] = labelWidgetBoxOut;
  t->help_id = help_word_for(help_data);
  place_widget(t, parent, x, y);
  if (static_cast<int16_t>(transparent)) {
    // Replaces the procedures on this one object, leaving other labels of the class drawing
    // normally. With draw and erase doing nothing, the label paints nothing but still receives box
    // events through the class slots.
    t->draw = t->erase = null_procedure;
    t->hilite = flag_hilite;
    t->dehilite = flag_dehilite;
  }
  return t;
}

void setLabelWidgetFont(Widget label, int font) {
  // Only stores the number: the label is neither measured again nor redrawn here. The widget must
  // be a text_demon.
  static_cast<text_demon*>(label)->font = static_cast<int16_t>(font);
}

void setButtonOffLabel(Widget button, const char* text) {
  // The copy is limited to kLabelSize, the bound given for the label's fixed buffer.
  copy_bounded(static_cast<toggleswitch*>(button)->off_label, kLabelSize, text);
}

void addCallbackButton(Widget button, widget_callback fn, void* arg) {
  // Other widget types are ignored silently, since casting them to toggleswitch would reach fields
  // they do not have.
  if (!is_switch(button)) return;
  callback* cb = bracketed_callback(fn, arg, button);
  add_ic(&static_cast<toggleswitch*>(button)->on_list, button, cb, kMsgInvoke, arg);
}

void addOffCallbackButton(Widget button, widget_callback fn, void* arg) {
  if (!is_switch(button)) return;
  callback* cb = bracketed_callback(fn, arg, button);
  add_ic(&static_cast<toggleswitch*>(button)->off_list, button, cb, kMsgInvoke, arg);
}

void setMarlingroveButtonHack(int on) { marlingrove_switch = on; }

void start_marlingrove(Widget button) { send_message(button, kMsgSetKeyboardClient, nullptr, nullptr); }

void wrap_button_cursors() {
  // Does nothing before the class exists. Only the box slots are replaced, so presses and releases
  // keep their current handlers until a button is added through this API.
  if (!Toggleswitch_Class) return;
  Toggleswitch_Class->slots[kMsgBoxIn] = buttonWidgetBoxIn;
  Toggleswitch_Class->slots[kMsgBoxOut] = buttonWidgetBoxOut;
}

}  // namespace orvane
