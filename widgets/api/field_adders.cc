// Field adders: text, number, list and time-code fields. Their labels take
// the label's own width, their callbacks run without the graphics bracket,
// and their keystrokes go through the wrappers as well as cursor entry and
// exit.

#include <cstdio>

#include "widgets/api/widget_api.h"

namespace orvane {

namespace {

// The adders here ask a demon creator for the field, return null if there is none, and then put
// wrappers built on run_wrapped into the box-in, box-out and keystroke slots. Slots belong to the
// class, so adding one field affects the others of its class. The plain setters write straight
// into the demon through an unchecked cast, so the handle must be of the right kind. Timecode
// state travels by messages instead, and a new frame rate is followed by a read and an update of
// the value.
#define FIELD_WRAPPER(name, handler, hook)                       \
  int name(object* o, void* sender, void* record, void*) {       \
    return run_wrapped(handler, true, hook, o, sender, record);  \
  }

FIELD_WRAPPER(editStringWidgetBoxIn, edit_string_demon_boxin, kHookBoxIn)
FIELD_WRAPPER(editStringWidgetBoxOut, edit_string_demon_boxout, kHookBoxOut)
FIELD_WRAPPER(editStringWidgetKeystroke, edit_string_demon_keystroke, kHookNone)
FIELD_WRAPPER(editValueWidgetKeystroke, edit_value_demon_keystroke, kHookNone)
FIELD_WRAPPER(editTimeWidgetKeystroke, edit_time_demon_keystroke, kHookNone)
FIELD_WRAPPER(editFileListWidgetKeystroke, edit_file_list_demon_keystroke, kHookNone)

constexpr const char* kTimeCodeHelp =
    "--- Time Code Switch---\nClick on this button to display time in\ntimecode.  The timecode reads\n"
    "hours:min:sec:frames.  To set the number of\nframes in a second, select \"Frame Rate\" from\nthe \"Splice\" "
    "menu.";

// Fields of the same class that were made elsewhere run these wrappers too. Cursor entry and exit
// are shared by the text, number, list and time fields; only the keystroke wrapper differs.
void wrap(object* o, method keystroke) {
  object_class* cls = o->cls;
  cls->slots[kMsgBoxIn] = editStringWidgetBoxIn;
  cls->slots[kMsgBoxOut] = editStringWidgetBoxOut;
  cls->slots[kMsgKeystroke] = keystroke;
}

// Text 40 wide gives a label width of 48; a null or empty label is not measured and gives 8.
void label_extent(edit_string_demon* f, const char* label) {
  int16_t extent[2] = {0, 0};
  if (label && label[0]) gl_inq_text_extent(label, extent, 1);
  f->label_width = static_cast<int16_t>(extent[0] + 8);
}

// Ending shared by number and time fields, whose creators are given neither parent nor callback:
// both are attached here. f must not be null.
template <typename F>
F* finish_value_field(F* f, Widget parent, int x, int y, const char* label, widget_callback fn, void* arg,
                      method keystroke) {
  // Set before the field is placed, so that placement already finds the final label width.
  label_extent(f, label);
  if (fn) add_callback_entry(&f->value_list, f, fn, arg);
  place_widget(f, parent, x, y);
  f->help_id = help_word_for(arg);
  wrap(f, keystroke);
  return f;
}

}  // namespace

Widget addStringWidget(Widget parent, int x, int y, int w, int h, const char* label, const char* text,
                       widget_callback fn, void* arg) {
  edit_string_demon* f = add_edit_string_demon_menu(parent, label, text, 1, x, y, w, h, 255, fn, arg);
  if (!f) return nullptr;
  // Measured after creation, so this width replaces whatever the creator stored.
  label_extent(f, label);
  f->help_id = help_word_for(arg);
  wrap(f, editStringWidgetKeystroke);
  return f;
}

Widget addValueWidget(Widget parent, int x, int y, int w, int h, const char* label, float min, float max,
                      float value, value_parse parse, value_format format, widget_callback fn, void* arg, int) {
  // Two equal widths go to the creator, rounded down: w = 101 gives 50 and 50, one short of w.
  const int half = w / 2;
  edit_value_demon* f =
      create_edit_value_demon(nullptr, nullptr, format, parse, min, max, value, label, 1, half, half, h);
  if (!f) return nullptr;
  return finish_value_field(f, parent, x, y, label, fn, arg, editValueWidgetKeystroke);
}

// add_value_slider takes parent, position and callback itself, so finish_value_field is not used.
// The label width stays as the creator left it.
Widget addValueSliderWidget(Widget parent, int x, int y, int w, int h, int slider_width, const char* label,
                            float min, float max, float value, value_parse parse, value_format format,
                            widget_callback fn, void* arg, int flag) {
  edit_value_demon* f =
      add_value_slider(parent, x, y, w, h, slider_width, label, 0, min, max, value, parse, format, fn, arg, flag);
  if (!f) return nullptr;
  f->help_id = help_word_for(arg);
  wrap(f, editValueWidgetKeystroke);
  // The new field's user_data holds its slider, which gets the same help word and wrapped slots of
  // its own class. If the word is null, just the field is wired.
  if (auto* s = static_cast<demon*>(f->user_data)) {
    s->help_id = help_word_for(arg);
    s->cls->slots[kMsgBoxIn] = sliderWidgetBoxIn;
    s->cls->slots[kMsgBoxOut] = sliderWidgetBoxOut;
    s->cls->slots[kMsgButton1Up] = sliderWidgetB1Up;
    s->cls->slots[kMsgLocatorMoved] = sliderWidgetLocMove;
  }
  return f;
}

void setFToSValueWidget(Widget field, value_format fn) { static_cast<edit_value_demon*>(field)->format = fn; }
void setSToFValueWidget(Widget field, value_parse fn) { static_cast<edit_value_demon*>(field)->parse = fn; }
// Stores the limit only; the current value is neither compared with it nor redrawn here.
void setMinValueWidget(Widget field, float min) { static_cast<edit_value_demon*>(field)->minimum = min; }
void setMaxValueWidget(Widget field, float max) { static_cast<edit_value_demon*>(field)->maximum = max; }
// Overrides the measured width. The cast also suits number, list and time fields, which derive
// from edit_string_demon.
void setStringWidgetLabelExtent(Widget field, int width) {
  static_cast<edit_string_demon*>(field)->label_width = static_cast<int16_t>(width);
}

Widget addStringListWidget(Widget parent, int x, int y, int w, int h, int arrow_width, const char* label,
                           const char* text, widget_callback fn, void* arg, int ignored, const char* add_label,
                           const char* remove_label, string_list_notify notify, void* notify_arg) {
  edit_string_list_demon* f = add_edit_string_list_demon(nullptr, parent, label, text, x, y, w, h, arrow_width, fn,
                                                         arg, ignored, add_label, remove_label, notify, notify_arg, 0);
  if (!f) return nullptr;
  label_extent(f, label);
  wrap(f, editStringWidgetKeystroke);
  return f;
}

// Has the same argument list as addStringListWidget, but the two unnamed label arguments are
// dropped.
Widget addFileListWidget(Widget parent, int x, int y, int w, int h, int arrow_width, const char* label,
                         const char* text, widget_callback fn, void* arg, int ignored, const char*, const char*,
                         string_list_notify notify, void* notify_arg) {
  edit_string_list_demon* f = add_edit_file_list_demon(nullptr, parent, label, text, x, y, w, h, arrow_width, fn, arg,
                                                       ignored, notify, notify_arg);
  if (!f) return nullptr;
  label_extent(f, label);
  wrap(f, editFileListWidgetKeystroke);
  return f;
}

void addStringToStringListWidget(const char* text, Widget list) {
  add_string_to_list(static_cast<edit_string_list_demon*>(list), text);
}

void deleteStringFromStringListWidget(const char* text, Widget list) {
  delete_string_from_list(static_cast<edit_string_list_demon*>(list), text);
}

Widget addTimeCodeEditor(Widget parent, int x, int y, int w, int h, const char* label, int min, int max, int value,
                         widget_callback fn, void* arg, int flag, int smpte) {
  const int half = w / 2;
  edit_time_demon* f = create_edit_time_demon(nullptr, min, max, value, label, 0, half, half, h, flag, smpte);
  if (!f) return nullptr;
  return finish_value_field(f, parent, x, y, label, fn, arg, editTimeWidgetKeystroke);
}

Widget addTimeWidget(Widget parent, int x, int y, int w, int h, const char* label, int min, int max, int value,
                     widget_callback fn, void* arg, int flag, int smpte) {
  // The button is h square and stands right of the field, so the pair spans w + h: x = 10, w =
  // 200, h = 30 puts the button at 210 and its right edge at 240.
  auto* f = static_cast<edit_time_demon*>(addTimeCodeEditor(parent, x, y, w, h, label, min, max, value, fn, arg,
                                                            flag, smpte));
  if (!f) return nullptr;
  // The caller's help setting is saved, held at 0 while the button is built, and put back at the
  // end; a return added in between would leave it at 0.
  int16_t help = 0;
  getHelp(&help);
  setHelp(0);
  // Both callbacks get the field as their argument: one turns timecode on, the other turns it off.
  Widget button = addButton(parent, x + w, y, h, h, "TC", 1, static_cast<int16_t>(smpte), set_time_widget_smpte,
                            set_time_widget_cells, f, f);
  f->first_companion = button;
  f->second_companion = nullptr;
  if (button) {
    setButtonOffLabel(button, "F");
    setHelpWidget(button, kTimeCodeHelp);
  }
  setHelp(help);
  return f;
}

void setTimeWidgetSmpte(Widget field, int on) {
  // The flag is sent as the pointer word itself, not as an address. It is cut to 16 bits first,
  // and then non-zero becomes 255: 1 gives 255, 65536 gives 0.
  send_message(field, kMsgEditTimeSetSmpte, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int16_t>(on) ? 255 : 0)));
}

void getTimeWidgetSmpte(Widget field, int16_t* out) {
  // Unlike the set message, this one passes an address to write to. Starting from 0 makes an
  // unanswered request read as off.
  int16_t flag = 0;
  send_message(field, kMsgEditTimeGetSmpte, nullptr, &flag);
  if (out) *out = flag ? 1 : 0;
}

void set_time_widget_smpte(void* field) {
  setTimeWidgetSmpte(static_cast<Widget>(field), 1);
  drawWidget(static_cast<Widget>(field));
}

void set_time_widget_cells(void* field) {
  setTimeWidgetSmpte(static_cast<Widget>(field), 0);
  drawWidget(static_cast<Widget>(field));
}

void setTimeWidgetFrameRate(Widget field, int rate) {
  // The frames tens-digit rule and the timecode conversion need a positive rate.
  if (rate < 1) {
    std::fprintf(stderr, "ERROR: frame rate %d refused: it must be at least 1\n", rate);
    return;
  }
  // The rate is stored first; the same frame count is then read and sent back, so the update is
  // handled under the new rate.
  static_cast<edit_time_demon*>(field)->frame_rate = rate;
  int frames = 0;
  send_message(field, kMsgGetValue, nullptr, &frames);
  send_message(field, kMsgUpdateValue, nullptr, &frames);
}

}  // namespace orvane
