// Value sliders: a number field with a slider to its right, each moving
// the other and both reporting to one function.

#include <cstdio>
#include <cstring>

#include "widgets/classes/widgets.h"

namespace orvane {

// Ties an edit field and a slider together through two change lists and two overridden class
// slots. The field keeps the slider in user_data and takes it down when destroyed. Each list sends
// the other widget an update carrying the address of the sender's value, and evs_update uses the
// sender to tell the slider's own reports from values the slider still has to receive.
object_class* Edit_Value_Slider_Demon_Class = nullptr;

namespace {

set* value_slider_set = nullptr;

edit_value_demon* as_ev(object* o) { return static_cast<edit_value_demon*>(o); }
slider* slider_of(edit_value_demon* f) { return static_cast<slider*>(f->user_data); }

int evs_update(object* o, void* sender, void* argument, void*) {
  edit_value_demon* f = as_ev(o);
  if (!argument) return 0;
  const float v = *static_cast<const float*>(argument);
  slider* s = slider_of(f);
  // A value from anywhere but the slider goes to the slider first, with this field as sender, then
  // through the parent class's update. The slider's own report skips both, so it is not echoed
  // back.
  if (sender != s) {
    if (s) send_message(s, kMsgUpdateValue, f, argument);
    return Edit_Value_Demon_Class->slots[kMsgUpdateValue](o, sender, argument, nullptr);
  }
  f->value = v;
  f->cursor = 0;
  f->marker_offset = 0;
  // Without a formatter five significant digits are kept: 0.123456 shows as 0.12346 and 123456 as
  // 1.2346e+05.
  if (f->format)
    f->format(v, f->text);
  else
    std::snprintf(f->text, kEditStringSize, "%.5g", static_cast<double>(v));
  f->length = static_cast<int32_t>(std::strlen(f->text));
  // Value and text are already current here, so a hidden or windowless field skips only the
  // painting.
  if (!widget_visible(f) || f->window < 0) return 0;
  set_win_do(f);
  const int16_t area[4] = {static_cast<int16_t>(f->box[0] + f->label_width), static_cast<int16_t>(f->box[1] + 3),
                           static_cast<int16_t>(f->box[2] - f->label_width - 8),
                           static_cast<int16_t>(f->box[3] - 6)};
  set_color_d_o(f, f->hilited ? 6 : 0);
  gl_fill_box_curr(area);
  edit_string_demon_draw_text(f);
  return 0;
}

int evs_destroy(object* o, void* sender, void* argument, void* extra) {
  edit_value_demon* f = as_ev(o);
  // The flag test and the cleared pointer keep a repeated destroy from reaching the slider twice.
  if (!(f->flags & kFlagDeleted) && slider_of(f)) {
    send_message(slider_of(f), kMsgDestroy);
    f->user_data = nullptr;
  }
  return Edit_Value_Demon_Class->slots[kMsgDestroy](o, sender, argument, extra);
}

}  // namespace

object_class* create_edit_value_slider_demon_class() {
  object_class* cls = create_edit_value_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "Edit Value Slider Demon Class");
  cls->slots[kMsgDestroy] = evs_destroy;
  cls->slots[kMsgUpdateValue] = evs_update;
  return cls;
}

edit_value_demon* add_value_slider(demon* parent, int x, int y, int w, int h, int slider_width,
                                   const char* label, int, double minimum, double maximum,
                                   double value, value_parse parse, value_format format,
                                   callback_function fn, void* arg, int) {
  ensure_edit_value_class();
  if (!Edit_Value_Slider_Demon_Class) {
    register_class_globals(&Edit_Value_Slider_Demon_Class, &value_slider_set);
    Edit_Value_Slider_Demon_Class = create_edit_value_slider_demon_class();
  }
  if (!value_slider_set)
    value_slider_set = create_set(sizeof(edit_value_demon), 20, 10, Edit_Value_Slider_Demon_Class);
  // Label and entry each get half of what the slider leaves: w 301 with slider_width 100 gives m =
  // 100, while the slider's offset is 201, so an odd remainder becomes a one-unit gap.
  const int m = (w - slider_width) / 2;
  edit_value_demon* f = create_edit_value_demon(value_slider_set, nullptr, format, parse, minimum, maximum, value,
                                                label, 1, m, m, h);
  if (!f) return nullptr;
  slider* s = create_slider(nullptr, slider_width, h, 0, minimum, maximum, value, 0, 0, nullptr, nullptr);
  f->user_data = s;
  add_ic(&f->value_list, f, s, kMsgUpdateValue, &f->value);
  add_ic(&s->list, s, f, kMsgUpdateValue, &s->value);
  if (fn) {
    callback* cb = create_callback(Callback_Set, fn, nullptr);
    reference_callback(cb, f);
    add_ic(&f->value_list, f, cb, kMsgInvoke, arg);
    add_ic(&s->list, s, cb, kMsgInvoke, arg);
  }
  place_widget(f, parent, x, y);
  set_demon(s, f, w - slider_width, 0);
  // The slider is positioned relative to the field but added to the parent, as its sibling.
  if (parent) add_demon(s, parent);
  return f;
}

}  // namespace orvane
