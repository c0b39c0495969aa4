// Edit values: numeric edit strings that take number keys only, keep their
// value inside a range and say so when an entry was out of it.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/key_codes.h"
#include "core/widget_services.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

// Turns typed text into a range-checked number on top of the edit string widget. Keystrokes that
// pass the filter change the text buffer, while the stored value waits for Enter, a change of
// keyboard client or a value message. The text is then parsed, limited, written back by
// edit_value_demon_update and sent to the listeners on value_list. That function brings value,
// text and accepted back into step, so code that stores a value directly has to call it
// afterwards. The class is an edit string class with some slots replaced, built on first use.
object_class* Edit_Value_Demon_Class = nullptr;
set* Edit_Value_Demon_Set = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;

edit_value_demon* as_ev(object* o) { return static_cast<edit_value_demon*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }

// A custom format gets no buffer size, so its output must fit kEditStringSize bytes. The default
// keeps five significant digits: 3.14159 becomes "3.1416" and 123456 becomes "1.2346e+05".
void format_of(const edit_value_demon* f, double v, char* text) {
  if (f->format)
    f->format(v, text);
  else
    std::snprintf(text, kEditStringSize, "%.5g", v);
}

float parse_of(const edit_value_demon* f, const char* text) {
  // Starts at zero so that a parse callback that writes nothing still yields a defined value.
  float v = 0;
  if (f->parse)
    f->parse(text, &v);
  else
    v = static_cast<float>(std::atof(text));
  return v;
}

// Equal bounds mean no limit, which is also the state init_edit_value_demon leaves behind.
bool ranged(const edit_value_demon* f) { return f->minimum != f->maximum; }

// A typed "nan" or "inf" is no number: it leaves the stored value.
float limited(const edit_value_demon* f, float v) {
  if (!std::isfinite(v)) return f->value;
  if (!ranged(f)) return v;
  return v < f->minimum ? f->minimum : (v > f->maximum ? f->maximum : v);
}

// Walks the listener list and sends each entry its own argument, or default_argument when it has
// none. Naming a receiver in sender_to_skip keeps a value from being echoed to the object it came
// from; null skips nobody.
void fire(edit_value_demon* f, void* sender_to_skip, void* default_argument) {
  for (ic* e = f->value_list; e;) {
    // The link is read before sending, because the receiver may remove its own entry while
    // handling the message.
    ic* next = e->next;
    if (!sender_to_skip || e->receiver != sender_to_skip)
      send_message(e->receiver, e->code, e->sender, e->argument ? e->argument : default_argument);
    e = next;
  }
}

bool kid_under_cursor(const edit_value_demon* f) { return f->parent && f->parent->kid_under_cursor == f; }

// Tells the user that an entry was out of range and which bound replaced it. It stays silent for
// an unlimited field, for a value inside the bounds and for a non-finite one. With a maximum of
// 10, typing 12 gives "12 exceeds maximum 10.  Reset to 10." when there is no prompt.
void range_message(edit_value_demon* f, float v, const char* typed, const char* prompt) {
  if (!ranged(f) || (v <= f->maximum && v >= f->minimum) || !std::isfinite(v)) return;
  char entered[kEditStringSize], bound[kEditStringSize];
  // val_to_intstring cuts large numbers to 10000000, so for integer fields the message quotes the
  // typed text: 123456789 is shown as typed.
  if (f->format == val_to_intstring)
    std::snprintf(entered, sizeof entered, "%s", typed);
  else
    format_of(f, v, entered);
  const bool above = v > f->maximum;
  format_of(f, above ? f->maximum : f->minimum, bound);
  const char* what = above ? "exceeds maximum" : "is less than minimum";
  std::string text;
  char buffer[4 * kEditStringSize];
  if (prompt[0])
    std::snprintf(buffer, sizeof buffer, "%s %s %s of \"%s\".  \"%s\" set to %s.", entered, what, bound, prompt,
                  prompt, bound);
  else
    std::snprintf(buffer, sizeof buffer, "%s %s %s.  Reset to %s.", entered, what, bound, bound);
  // The field gives up the keyboard before the message appears. Clearing kid_under_cursor first
  // makes ev_set_keyboard_client send the dehilite message. Callers have already rewritten the
  // text with a limited value by now, so the nested call finds nothing out of range and reports
  // nothing a second time.
  if (kid_under_cursor(f)) {
    f->parent->kid_under_cursor = nullptr;
    send_message(f, kMsgSetKeyboardClient, nullptr, nullptr);
  }
  message(buffer);
}

// Sets the value from a float sent by another object. A disabled field, a null argument and a
// non-finite number leave everything unchanged. The field is updated before the listeners run, so
// one that asks for the value gets the new one.
int ev_set(object* o, void* sender, void* argument, void*) {
  edit_value_demon* f = as_ev(o);
  if (!f->enabled || !argument) return 0;
  const float v = *static_cast<const float*>(argument);
  if (!std::isfinite(v)) return 0;
  edit_value_demon_update(f, limited(f, v));
  fire(f, sender, argument);
  return 0;
}

int ev_get(object* o, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = as_ev(o)->value;
  return 0;
}

// Stores and shows a value without the range limit, the enabled test or a message to the
// listeners; ev_set is the path that has them.
int ev_update(object* o, void*, void* argument, void*) {
  if (argument) edit_value_demon_update(as_ev(o), *static_cast<const float*>(argument));
  return 0;
}

// Passes number and editing keys on to the edit string and drops other characters. Enter (13)
// commits the text: parse, limit, redraw, report, notify, then release the keyboard. Enter is
// ignored unless this field holds the keyboard.
int ev_keystroke(object* o, void* sender, void* argument, void*) {
  edit_value_demon* f = as_ev(o);
  event* record = rec(argument);
  if (!record || !widget_input_on(f)) return 0;
  const int key = record->keystroke;
  if (key != 13) {
    if ((key >= '0' && key <= '9') || key == '.' || key == '-' || key == 8 || key == 9 || is_edit_key(key))
      return edit_string_demon_keystroke(o, sender, argument);
    return 0;
  }
  if (!edit_string_holds_keyboard(f)) return 0;
  char typed[kEditStringSize];
  // The typed text is copied because edit_value_demon_update overwrites f->text, while
  // range_message may still need to quote it.
  std::strcpy(typed, f->text);
  const float v = parse_of(f, typed);
  const float c = limited(f, v);
  char prompt[kEditStringSize] = "";
  // The label text is fetched when limiting changed the number, as it is needed for the range
  // message alone.
  if (c != v) esd_prompt(f->label, prompt);
  edit_value_demon_update(f, c);
  range_message(f, v, typed, prompt);
  fire(f, nullptr, &f->value);
  std::strcpy(f->accepted, f->text);
  // The visible bit is off while the keyboard is released, so ev_set_keyboard_client does not
  // treat the field as one on screen. Afterwards that one bit is put back from the saved copy, and
  // changes the message made to other flags survive.
  const uint16_t flags = f->flags;
  f->flags &= static_cast<uint16_t>(~kFlagVisible);
  send_message(f, kMsgSetKeyboardClient, nullptr, nullptr);
  f->flags = static_cast<uint16_t>((f->flags & ~kFlagVisible) | (flags & kFlagVisible));
  if (!kid_under_cursor(f)) send_message(f, kMsgDemonDehilite);
  return 0;
}

// Lets the edit string class do the work, then copies the outcome into enabled. Typing is gated by
// widget_input_on and ev_set by enabled, so this keeps the two in step. The enable and disable
// messages below change enabled alone.
int ev_enable_input(object* o, void* sender, void* argument, void*) {
  const int result = Edit_String_Demon_Class->slots[kMsgSetInputEnable](o, sender, argument, nullptr);
  as_ev(o)->enabled = widget_input_on(as_ev(o)) ? 255 : 0;
  return result;
}

// Handles both gaining the keyboard (argument is this field) and losing it (argument is null or
// another demon). On a loss accept_mode decides about text not confirmed with Enter: 0 takes it, 2
// asks first, and other modes drop it. A field without a parent does nothing.
int ev_set_keyboard_client(object* o, void* sender, void* argument, void*) {
  edit_value_demon* f = as_ev(o);
  if (!f->parent) return 0;
  auto* fresh = static_cast<demon*>(argument);
  const bool holds = edit_string_holds_keyboard(f);
  if (fresh == f && holds) return 0;
  char typed[kEditStringSize];
  std::strcpy(typed, f->text);
  float v = parse_of(f, typed);
  char prompt[kEditStringSize] = "";
  if (fresh == f) {
    // Remembers the text as it stood at entry, the reference against which mode 2 looks for
    // unconfirmed edits.
    std::strcpy(f->accepted, f->text);
    send_message(f, kMsgDemonHilite);
    // The field passes itself as sender here, and a call that already names it as sender skips
    // this step, which stops the two from calling each other without end.
    if (sender != f) demon_set_keyboard_client(f, f, f);
  } else {
    esd_prompt(f->label, prompt);
    const float c = limited(f, v);
    if (!kid_under_cursor(f)) send_message(f, kMsgDemonDehilite);
    if (f->accept_mode == 0) {
      // Listeners hear about a loss of keyboard only if the limited number differs from the stored
      // one, so passing through an unchanged field stays quiet.
      if (c != f->value) {
        f->value = c;
        fire(f, nullptr, &f->value);
      }
    } else if (f->accept_mode == 2 && std::strcmp(f->text, f->accepted) != 0) {
      // An invisible field asks nothing and counts as a no, so its edit is dropped.
      bool yes = false;
      if (widget_visible(f)) {
        std::string question = std::string("You did not press enter to accept \"") + f->text + "\"";
        if (prompt[0]) question += std::string(" for \"") + prompt + "\"";
        question += ".  Do you want to accept it now?";
        esd_entered_dialog(255);
        yes = ask_yes_no(question.c_str()) != 0;
        relink_demon(f);
      }
      if (yes) {
        f->value = c;
        fire(f, nullptr, &f->value);
      } else {
        // After a no the entry is discarded, so v is replaced by the limited value and the range
        // message below has nothing to report.
        v = c;
      }
    }
    if (sender != f && !fresh && edit_string_holds_keyboard(f)) demon_set_keyboard_client(f, f, nullptr);
    edit_string_draw_marker(f);
  }
  // Rewrites the text from the stored value. This shows an accepted number in its standard format
  // and wipes out a rejected one.
  edit_value_demon_update(f, f->value);
  if (fresh != f && widget_visible(f)) range_message(f, v, typed, prompt);
  return 0;
}

int ev_add_to(object* o, void*, void* argument, void*) {
  edit_value_demon* f = as_ev(o);
  if (!argument) return 0;
  // The step arrives as a double, the sum goes on as a float. It passes through ev_set, so the
  // enabled test and the range apply: 9 plus 5 with a maximum of 10 stores 10. Naming the field as
  // sender skips list entries whose receiver is the field itself.
  float sum = static_cast<float>(f->value + *static_cast<const double*>(argument));
  return ev_set(o, f, &sum, nullptr);
}

int ev_enable(object* o, void*, void*, void*) {
  as_ev(o)->enabled = 255;
  return 0;
}
int ev_disable(object* o, void*, void*, void*) {
  as_ev(o)->enabled = 0;
  return 0;
}

// The deleted flag guards the listener list against being freed again when a destroy message
// arrives for an object already deleted.
int ev_destroy(object* o, void* sender, void* argument, void* extra) {
  edit_value_demon* f = as_ev(o);
  if (!(f->flags & kFlagDeleted)) destroy_iclist(&f->value_list);
  return edit_string_demon_destroy(o, sender, argument, extra);
}

edit_value_demon* add_menu(demon* parent, int x, int y, int w, int h, double minimum, double maximum,
                           double value, const char* label, int font, callback_function fn, void* arg,
                           value_format format, value_parse parse) {
  // Label and input field share the width equally; an odd pixel is lost, so 101 becomes 50 and 50.
  const int half = w / 2;
  edit_value_demon* f = create_edit_value_demon(nullptr, nullptr, format, parse, minimum, maximum, value, label,
                                                font, half, half, h);
  if (!f) return nullptr;
  if (fn) add_callback_entry(&f->value_list, f, fn, arg);
  place_widget(f, parent, x, y);
  return f;
}

}  // namespace

int edit_value_demon_keystroke(object* o, void* sender, void* record, void* extra) {
  return ev_keystroke(o, sender, record, extra);
}

object_class* create_edit_value_demon_class() {
  // ev_enable_input calls through Edit_String_Demon_Class, so that class must exist before a field
  // of this class can receive messages.
  if (!Edit_String_Demon_Class) {
    register_class_globals(&Edit_String_Demon_Class, &Edit_String_Demon_Set);
    Edit_String_Demon_Class = create_edit_string_demon_class();
  }
  object_class* cls = create_edit_string_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "Edit Value Demon Class");
  cls->slots[kMsgDestroy] = ev_destroy;
  cls->slots[kMsgSetValue] = ev_set;
  cls->slots[kMsgGetValue] = ev_get;
  cls->slots[kMsgUpdateValue] = ev_update;
  cls->slots[kMsgKeystroke] = ev_keystroke;
  cls->slots[kMsgSetInputEnable] = ev_enable_input;
  cls->slots[kMsgSetKeyboardClient] = ev_set_keyboard_client;
  cls->slots[kMsgEditValueAddTo] = ev_add_to;
  cls->slots[kMsgEditValueEnable] = ev_enable;
  cls->slots[kMsgEditValueDisable] = ev_disable;
  return cls;
}

// Safe to call repeatedly: once the class pointer is set, later calls return at once.
void ensure_edit_value_class() {
  if (Edit_Value_Demon_Class) return;
  register_class_globals(&Edit_Value_Demon_Class, &Edit_Value_Demon_Set);
  Edit_Value_Demon_Class = create_edit_value_demon_class();
}

void init_edit_value_demon(edit_value_demon* f) {
  f->value_list = nullptr;
  f->format = nullptr;
  f->parse = nullptr;
  f->minimum = f->maximum = f->value = 0;
  f->enabled = 255;
}

// Builds the edit string first with the start value as its text, then fills in the numeric part.
// The widget takes over value_list, which ev_destroy frees, so a caller must not free it or share
// it between fields.
edit_value_demon* create_edit_value_demon(set* s, ic* value_list, value_format format,
                                          value_parse parse, double minimum, double maximum,
                                          double value, const char* label, int font,
                                          int label_width, int field_width, int height) {
  ensure_edit_value_class();
  if (!Edit_Value_Demon_Set)
    Edit_Value_Demon_Set = create_set(sizeof(edit_value_demon), 20, 10, Edit_Value_Demon_Class);
  char text[kEditStringSize];
  if (format)
    format(value, text);
  else
    std::snprintf(text, sizeof text, "%.5g", value);
  auto* f = reinterpret_cast<edit_value_demon*>(create_edit_string_demon(
      s ? s : Edit_Value_Demon_Set, label, text, font, label_width + field_width, height, nullptr, 0));
  if (!f) return nullptr;
  // Must come before the assignments below, since it resets the same fields.
  init_edit_value_demon(f);
  f->minimum = static_cast<float>(minimum);
  f->maximum = static_cast<float>(maximum);
  f->value = static_cast<float>(value);
  f->format = format;
  f->parse = parse;
  f->value_list = value_list;
  f->label_width = static_cast<int16_t>(label_width ? label_width : 4);
  return f;
}

edit_value_demon* add_integer_edit_value_demon_menu(demon* parent, int x, int y, int w, int h,
                                                    double minimum, double maximum, double value,
                                                    const char* label, int font,
                                                    callback_function fn, void* arg, int) {
  // Integer bounds stay within seven digits because intstring_to_val turns larger input into
  // 10000000 or -10000000. Such an entry then lies outside the range and is reported, and these
  // numbers are still exact in a float.
  if (minimum < -9999999) minimum = -9999999;
  if (maximum > 9999999) maximum = 9999999;
  return add_menu(parent, x, y, w, h, minimum, maximum, value, label, font, fn, arg, val_to_intstring,
                  intstring_to_val);
}

edit_value_demon* add_float_edit_value_demon_menu(demon* parent, int x, int y, int w, int h,
                                                  double minimum, double maximum, double value,
                                                  const char* label, int font,
                                                  callback_function fn, void* arg, int) {
  return add_menu(parent, x, y, w, h, minimum, maximum, value, label, font, fn, arg, nullptr, nullptr);
}

// Answers 255 for yes and 0 for no. Both bounds belong to the range, and equal bounds let
// everything through.
int edit_value_demon_bounds_check(edit_value_demon* f, void*, double value) {
  return (f->minimum == f->maximum || (f->minimum <= value && value <= f->maximum)) ? 255 : 0;
}

// Stores the value as given and rebuilds text, accepted copy, cursor and selection from it. It
// neither limits nor notifies, so callers do that themselves. Selection ends of -1 mean nothing is
// selected.
void edit_value_demon_update(edit_value_demon* f, float value) {
  f->value = value;
  f->selection_start = f->selection_end = -1;
  f->marker_offset = 0;
  f->cursor = f->anchor = 0;
  format_of(f, value, f->text);
  std::strcpy(f->accepted, f->text);
  f->length = static_cast<int32_t>(std::strlen(f->text));
  f->first_visible = 0;
  // Index of the last character, hence -1 when the text is empty.
  f->last_visible = f->length - 1;
  if (widget_visible(f)) draw_self(f);
}

void val_to_intstring(double value, char* text) {
  // Large values are cut before the cast, which would be undefined for numbers a long cannot hold.
  // The cast drops the fraction towards zero: 2.9 gives "2" and -2.9 gives "-2".
  long v = value > 9999999 ? 10000000 : (value < -9999999 ? -10000000 : static_cast<long>(value));
  std::sprintf(text, "%ld", v);
}

void intstring_to_val(const char* text, float* out) {
  double v = std::atof(text);
  if (v < -9999999) v = -10000000;
  if (v > 9999999) v = 10000000;
  *out = static_cast<float>(v);
}

// Shows radians as degrees with six significant digits, so half of pi becomes "90";
// degstring_to_rad is the way back.
void rad_to_degstring(double value, char* text) { std::sprintf(text, "%g", value * 180.0 / kPi); }
void degstring_to_rad(const char* text, float* out) { *out = static_cast<float>(std::atof(text) * kPi / 180.0); }
void val_to_boolstring(double value, char* text) { std::strcpy(text, value != 0 ? "ON" : "OFF"); }
// Decides by the second letter: "OFF" and "off" give 0, while "ON" and an empty string give 1. The
// first character is tested so that an empty string is not read past its end.
void boolstring_to_val(const char* text, float* out) {
  *out = (text[0] && (text[1] == 'F' || text[1] == 'f')) ? 0.0f : 1.0f;
}

// Looks at the start of the text only, so "12abc" and "3.5" both count as integers.
int is_an_int(const char* text) {
  int v;
  return std::sscanf(text, "%d", &v) == 1 ? 255 : 0;
}
int is_a_float(const char* text) {
  float v;
  return std::sscanf(text, "%f", &v) == 1 ? 255 : 0;
}
// Needs three numbers in a row, such as "1 2 3".
int is_a_vector(const char* text) {
  float a, b, c;
  return std::sscanf(text, "%f%f%f", &a, &b, &c) == 3 ? 255 : 0;
}
// A name is a word that does not begin like a number: "box7" passes, "7box" does not. The scan
// width of 255 requires kEditStringSize to be at least 256.
int is_a_name(const char* text) {
  char word[kEditStringSize];
  if (is_an_int(text) || is_a_float(text) || is_a_vector(text)) return 0;
  return std::sscanf(text, "%255s", word) == 1 ? 255 : 0;
}

}  // namespace orvane
