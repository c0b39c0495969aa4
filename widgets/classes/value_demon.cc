// Value demons: numeric string fields that parse on Enter and keep a value
// inside a range, dropping what lies outside.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "widgets/classes/widgets.h"

namespace orvane {

// Keeps a number behind an editable string field and holds typed or set values to a range. Text
// confirmed by the user reaches value_demon_intercept through change_list, is parsed and checked,
// and goes to show, which stores the number, rewrites the text and redraws. fire then tells the
// receivers on value_list. Set messages follow the same path, while update messages go straight to
// show, with no check and no callbacks. The string demon class has to exist before the value class
// is built on it.
object_class* Value_Demon_Class = nullptr;
set* Value_Demon_Set = nullptr;

namespace {

value_demon* as_vd(object* o) { return static_cast<value_demon*>(o); }

void show(value_demon* f, float v) {
  f->value = v;
  // A custom format writes straight into the field's text, so its output must fit in
  // kStringDemonSize. Without one, 2.5 becomes "2.500".
  if (f->format)
    f->format(v, f->text);
  else
    std::snprintf(f->text, kStringDemonSize, "%.3f", static_cast<double>(v));
  // The length must be refreshed with each new text, or the string field would work with the old
  // count.
  f->length = static_cast<int32_t>(std::strlen(f->text));
  if (widget_visible(f)) draw_self(f);
}

void fire(value_demon* f, void* skip, void* default_argument) {
  for (ic* e = f->value_list; e;) {
    // The next entry is read before sending, because a receiver may remove its own entry from the
    // list.
    ic* next = e->next;
    // A receiver equal to skip is passed over, so an object that sets the value is not told of its
    // own change. An entry's own argument takes precedence over the default.
    if (!skip || e->receiver != skip)
      send_message(e->receiver, e->code, e->sender, e->argument ? e->argument : default_argument);
    e = next;
  }
}

int vd_update(object* o, void*, void* argument, void*) {
  if (argument) show(as_vd(o), *static_cast<const float*>(argument));
  return 0;
}

int vd_set(object* o, void* sender, void* argument, void*) {
  value_demon* f = as_vd(o);
  if (!f->enabled || !argument) return 0;
  const float given = *static_cast<const float*>(argument);
  // A refused value leaves the old one in place: with a range of 0 to 10 and a value of 4, setting
  // 12 shows 4 again.
  show(f, value_demon_bounds_check(f, nullptr, given) ? given : f->value);
  fire(f, sender, argument);
  return 0;
}

int vd_get(object* o, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = as_vd(o)->value;
  return 0;
}

int vd_add_to(object* o, void*, void* argument, void*) {
  if (!argument) return 0;
  // The increment is a double, whereas set and get use float. The sum goes through vd_set, so the
  // range and the enabled flag apply to it too.
  float sum = static_cast<float>(as_vd(o)->value + *static_cast<const double*>(argument));
  return vd_set(o, o, &sum, nullptr);
}

int vd_enable(object* o, void*, void*, void*) {
  as_vd(o)->enabled = 255;
  return 0;
}
int vd_disable(object* o, void*, void*, void*) {
  // Only vd_set tests this flag, so kMsgUpdateValue still changes a disabled field.
  as_vd(o)->enabled = 0;
  return 0;
}

int vd_destroy(object* o, void* sender, void* argument, void* extra) {
  value_demon* f = as_vd(o);
  // Only value_list is freed here; the rest is left to the string demon's handler, which is called
  // in either case.
  if (!(f->flags & kFlagDeleted)) destroy_iclist(&f->value_list);
  return String_Demon_Class->slots[kMsgDestroy](o, sender, argument, extra);
}

value_demon* add_menu(demon* parent, int x, int y, int w, int h, double minimum, double maximum, double value,
                      const char* label, int font, callback_function fn, void* arg, value_format format,
                      value_parse parse) {
  // The width is split evenly between label and field, so an odd width loses a pixel: 101 gives 50
  // and 50.
  value_demon* f = create_value_demon(nullptr, nullptr, format, parse, minimum, maximum, value, label, font, w / 2,
                                      w / 2, h);
  if (!f) return nullptr;
  if (fn) add_callback_entry(&f->value_list, f, fn, arg);
  place_widget(f, parent, x, y);
  return f;
}

}  // namespace

int value_demon_bounds_check(value_demon* f, void*, double value) {
  // NaN and infinities are refused even when the field has no limits.
  if (!std::isfinite(value)) return 0;
  // Equal limits mean no range at all; otherwise both ends are allowed. A minimum above the
  // maximum lets nothing through.
  return (f->minimum == f->maximum || (f->minimum <= value && value <= f->maximum)) ? 255 : 0;
}

void value_demon_intercept(void* field) {
  value_demon* f = static_cast<value_demon*>(field);
  float v = 0;
  if (f->parse)
    f->parse(f->text, &v);
  else
    v = static_cast<float>(std::atof(f->text));
  show(f, value_demon_bounds_check(f, nullptr, v) ? v : f->value);
  // No receiver is skipped, and the default argument points to the value actually kept, not to the
  // one typed.
  fire(f, nullptr, &f->value);
}

object_class* create_value_demon_class() {
  // vd_destroy calls through String_Demon_Class, so that class must be in place before any value
  // demon exists.
  if (!String_Demon_Class) {
    register_class_globals(&String_Demon_Class, &String_Demon_Set);
    String_Demon_Class = create_string_demon_class();
  }
  object_class* cls = create_string_demon_class();
  if (!cls) return nullptr;
  cls->slots[kMsgDestroy] = vd_destroy;
  cls->slots[kMsgSetValue] = vd_set;
  cls->slots[kMsgGetValue] = vd_get;
  cls->slots[kMsgUpdateValue] = vd_update;
  cls->slots[kMsgValueDemonAddTo] = vd_add_to;
  cls->slots[kMsgValueDemonEnable] = vd_enable;
  cls->slots[kMsgValueDemonDisable] = vd_disable;
  return cls;
}

void ensure_value_demon_class() {
  if (Value_Demon_Class) return;
  register_class_globals(&Value_Demon_Class, &Value_Demon_Set);
  Value_Demon_Class = create_value_demon_class();
}

void init_value_demon(value_demon* f) {
  f->format = nullptr;
  f->parse = nullptr;
  // Equal limits leave a new field unbounded until its creator sets a range.
  f->minimum = f->maximum = f->value = 0;
  f->enabled = 255;
}

value_demon* create_value_demon(set* s, ic* value_list, value_format format, value_parse parse,
                                double minimum, double maximum, double value, const char* label,
                                int font, int label_width, int field_width, int height) {
  char text[kStringDemonSize];
  // The first text is made from the value as given, without a range check.
  if (format)
    format(value, text);
  else
    std::snprintf(text, sizeof text, "%.3f", value);
  ensure_value_demon_class();
  if (!Value_Demon_Set) Value_Demon_Set = create_set(sizeof(value_demon), 20, 10, Value_Demon_Class);
  auto* f = reinterpret_cast<value_demon*>(
      create_string_demon(s ? s : Value_Demon_Set, label, text, font, label_width + field_width, height, nullptr));
  if (!f) return nullptr;
  callback* cb = create_callback(Callback_Set, value_demon_intercept, f);
  // Links the string field's change list to value_demon_intercept, with the field itself as the
  // argument.
  add_ic(&f->change_list, f, cb, kMsgInvoke, f);
  reference_callback(cb, f);
  // Must come before the assignments below, since it resets the limits, the value and both
  // conversion functions.
  init_value_demon(f);
  f->minimum = static_cast<float>(minimum);
  f->maximum = static_cast<float>(maximum);
  f->value = static_cast<float>(value);
  f->format = format;
  f->parse = parse;
  f->value_list = value_list;
  f->label_width = static_cast<int16_t>(label_width ? label_width : 4);
  return f;
}

value_demon* add_integer_value_demon_menu(demon* parent, int x, int y, int w, int h, double minimum,
                                          double maximum, double value, const char* label, int font,
                                          callback_function fn, void* arg) {
  return add_menu(parent, x, y, w, h, minimum, maximum, value, label, font, fn, arg, val_to_intstring,
                  intstring_to_val);
}

value_demon* add_float_value_demon_menu(demon* parent, int x, int y, int w, int h, double minimum,
                                        double maximum, double value, const char* label, int font,
                                        callback_function fn, void* arg) {
  // With no conversion functions the field falls back on three decimals for display and atof for
  // reading.
  return add_menu(parent, x, y, w, h, minimum, maximum, value, label, font, fn, arg, nullptr, nullptr);
}

// LED value demons join once they exist.
void update_all_value_demons() {
  // Covers only fields in the shared set; those created in a caller's own set are not visited.
  if (!Value_Demon_Set) return;
  for (object* o = get_first_object(Value_Demon_Set); o; o = get_next_object(Value_Demon_Set)) {
    float v = 0;
    // Each value is read and sent back as an update, which rebuilds the text and redraws visible
    // fields without firing value_list.
    send_message(o, kMsgGetValue, nullptr, &v);
    send_message(o, kMsgUpdateValue, nullptr, &v);
  }
}

}  // namespace orvane
