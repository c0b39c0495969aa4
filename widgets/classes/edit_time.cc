// Edit time fields: a frame count shown as timecode, where digits behave as
// a register (overwrite in place or shift in from the right, colons fixed),
// or as a plain count of frames, which is an edit value field.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "core/demon_draw.h"
#include "core/key_codes.h"
#include "core/smpte.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

// Both globals stay null until create_edit_time_demon first runs; it fills them once, and later
// fields share the same class and set.
object_class* Edit_Time_Demon_Class = nullptr;
set* Edit_Time_Demon_Set = nullptr;

namespace {

constexpr int kLedFont = 18;
// Width in pixels of one LED character. Drawing, marker offsets and the mapping of a click to a
// character all rely on it, so cursor 4 stands 64 pixels into the text area.
constexpr int kCell = 16;
// Dialog texts hold this many characters.
constexpr size_t kMessageSize = 512;

edit_time_demon* as_et(object* o) { return static_cast<edit_time_demon*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }
int16_t s16(int v) { return static_cast<int16_t>(v); }
// Fetches the edit value class's own method, so an override here can pass a message on to the
// behaviour it replaces.
method value_slot(int code) { return Edit_Value_Demon_Class->slots[code]; }

int area_x(const edit_time_demon* f) { return f->box[0] + f->label_width; }
int base_y(const edit_time_demon* f) { return f->box[1] + f->baseline; }

// A number typed or pasted may be longer than an int holds.
int bounded_int(const char* text, int* out) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // No digits were found: the caller's number is left untouched and 0 tells it so. Text too long
  // for a long long comes back from strtoll saturated, which the clamp below then brings into int
  // range.
  if (end == text) return 0;
  *out = v > INT_MAX ? INT_MAX : (v < -INT_MAX ? -INT_MAX : static_cast<int>(v));
  return 1;
}

// A value held as a float may lie past what an int holds (a huge duration
// read from a file).
int bounded_frames(double v) {
  // NaN fails every comparison, so without this test it would reach the cast, where converting it
  // to int is undefined.
  if (std::isnan(v)) return 0;
  // The range is tested before the cast, because casting a double that an int can't hold is
  // undefined.
  return v >= INT_MAX ? INT_MAX : (v <= -INT_MAX ? -INT_MAX : static_cast<int>(v));
}

// The SMPTE conversions read one rate shared by the whole program, so a field has to put its own
// rate in place before it formats or parses timecode.
void use_rate(const edit_time_demon* f) { set_smpte_frame_rate(f->frame_rate); }

// Format and parse must change together with the timecode flag, or text written in one notation
// would be read back in the other.
void install(edit_time_demon* f) {
  f->format = f->timecode ? edit_time_format_smpte : edit_time_format_cells;
  f->parse = f->timecode ? edit_time_parse_smpte : edit_time_parse_cells;
}

// Changes text and length together; cursor limits, selection and drawing all trust length to match
// the text.
void set_text(edit_time_demon* f, const char* text) {
  copy_bounded(f->text, kEditStringSize, text);
  f->length = static_cast<int32_t>(std::strlen(f->text));
}

// Carries overfull fields by going through a frame count and back: at 30 frames a second
// 00:00:00:45 is 45 frames and returns as 00:00:01:15. The caller must have called use_rate first.
void normalise(edit_time_demon* f) {
  float v = 0;
  edit_time_parse_smpte(f->text, &v);
  char text[kEditStringSize];
  edit_time_format_smpte(v, text);
  set_text(f, text);
}

// Both ends are inclusive, so start 2 and end 2 select one character; a start of -1 means no
// selection.
bool has_selection(const edit_time_demon* f) {
  return f->selection_start >= 0 && f->selection_end >= f->selection_start;
}

bool kid_under_cursor(const edit_time_demon* f) { return f->parent && f->parent->kid_under_cursor == f; }

void fire(edit_time_demon* f) {
  for (ic* e = f->value_list; e;) {
    // The next link is read before sending, since the receiver may remove or free this entry while
    // it handles the message.
    ic* next = e->next;
    // An entry without an argument of its own sends the address of the field's value, which is a
    // float, not an int.
    send_message(e->receiver, e->code, e->sender, e->argument ? e->argument : &f->value);
    e = next;
  }
}

// Keyboard arriving by TAB or message 54 leaves no field chosen: take the
// digit under the cursor.
void place_from_cursor(edit_time_demon* f) {
  // Both indexes are zero or more once a digit has been chosen; then the cursor is left alone,
  // even when it stands past the end for shifting.
  if (f->field_index >= 0 && f->digit_position >= 0) return;
  if (f->cursor >= f->length) f->cursor = f->length - 1;
  if (f->cursor < 0) f->cursor = 0;
  // A colon can't be overwritten, so the cursor steps back to the units digit before it.
  if (f->cursor < f->length && f->text[f->cursor] == ':') --f->cursor;
  // Each field takes three characters, two digits and a colon. Cursor 7 in 00:00:00:00 gives field
  // 2, digit 1: the units of the seconds.
  f->field_index = f->cursor / 3;
  f->digit_position = f->cursor % 3;
}

void type_digit(edit_time_demon* f, char digit) {
  if (f->length <= 0) return;
  place_from_cursor(f);
  // Digits shifting in from the right pass through the tens places on their
  // way: "3" then "0" of 00:00:03:00 stand as 30 frames for a moment, and a
  // correction then would lose the 3. The whole text is carried over when
  // it is accepted.
  const bool shifting = f->cursor >= f->length;
  // Each digit moves into the digit place before it, skipping colons, and the leftmost drops out.
  // Typing 0 after 00:00:00:03 gives 00:00:00:30.
  if (shifting) {
    int to = -1;
    for (int i = 0; i < f->length; ++i) {
      if (f->text[i] == ':') continue;
      if (to >= 0) f->text[to] = f->text[i];
      to = i;
    }
    if (to >= 0) f->text[to] = digit;
  } else {
    f->text[f->cursor] = digit;
  }
  char rate[16];
  std::snprintf(rate, sizeof rate, "%d", f->frame_rate);
  const char limits[3] = {'5', '5', static_cast<char>(rate[0] - 1)};
  // Positions of the tens digits of minutes, seconds and frames in HH:MM:SS:FF.
  const int tens[3] = {3, 6, 9};
  bool bell = false;
  // An overwritten tens digit above its limit is pulled down with a bell: a 7 typed at position 3
  // becomes 5. The check covers all three places, not just the one typed.
  for (int k = 0; k < 3 && !shifting; ++k) {
    if (tens[k] < f->length && f->text[tens[k]] > limits[k]) {
      f->text[tens[k]] = limits[k];
      bell = true;
    }
  }
  if (bell) std::printf("\a\n");
  // After the last frames digit the cursor goes from 10 to 11, past the text, while the marker
  // stays on the last cell at 160. Field 3, digit 1 is kept, so every further digit lands here
  // again and shifts in.
  if (f->field_index > 2 && f->digit_position == 1) {
    if (f->cursor < f->length) ++f->cursor;
    if (f->cursor >= f->length) {
      f->marker_offset = s16(kCell * (f->length - 1));
      f->digit_position = 1;
      f->field_index = 3;
    }
    return;
  }
  // From a tens digit the next place is one on; from a units digit it is two on, over the colon.
  // Cursor 1 therefore goes to 3, and field_index rises with it.
  f->cursor += f->digit_position == 0 ? 1 : 2;
  if (f->cursor > f->length) f->cursor = f->length;
  f->marker_offset = s16(kCell * f->cursor);
  if (f->digit_position == 1 && f->field_index < 3) ++f->field_index;
  f->digit_position = 1 - f->digit_position;
}

void backspace(edit_time_demon* f) {
  if (f->length <= 0) return;
  place_from_cursor(f);
  // Past the end there is no digit to clear, so the last one is taken.
  if (f->cursor >= f->length) --f->cursor;
  if (f->text[f->cursor] != ':') f->text[f->cursor] = '0';
  normalise(f);
  // The first digit has nothing before it: it is cleared and the cursor stays.
  if (f->field_index == 0 && f->digit_position == 0) return;
  // Mirrors the advance in type_digit: one back from units, two back from tens to cross the colon.
  // From cursor 3 it goes to 1, and the field index drops from 1 to 0.
  f->cursor -= f->digit_position == 1 ? 1 : 2;
  if (f->cursor < 0) f->cursor = 0;
  f->marker_offset = s16(kCell * f->cursor);
  f->digit_position = 1 - f->digit_position;
  if (f->digit_position == 1 && f->field_index > 0) --f->field_index;
}

// Delete clears the digit after the cursor, which stays; the digits of a
// timecode never move.
void delete_at_cursor(edit_time_demon* f) {
  if (f->length <= 0) return;
  place_from_cursor(f);
  if (f->cursor >= f->length) return;
  if (f->text[f->cursor] != ':') f->text[f->cursor] = '0';
  normalise(f);
}

// Home goes to the first digit; End to where typing leaves the cursor at the
// end, so that digits typed then shift in from the right.
void home_or_end(edit_time_demon* f, bool end) {
  if (f->length <= 0) return;
  f->selection_start = f->selection_end = -1;
  if (end) {
    f->cursor = f->length;
    // The cursor stands one past the text, but the marker has to lie on a real cell, so it goes on
    // the last digit.
    f->marker_offset = s16(kCell * (f->length - 1));
    f->field_index = 3;
    f->digit_position = 1;
  } else {
    f->cursor = 0;
    f->marker_offset = 0;
    f->field_index = f->digit_position = 0;
  }
}

void range_message(edit_time_demon* f, float v, const char* prompt) {
  // A value within the limits needs no message. Callers skip this function when minimum equals
  // maximum, which means no limits.
  if (v <= f->maximum && v >= f->minimum) return;
  const bool above = v > f->maximum;
  char entered[kEditStringSize], bound[kEditStringSize];
  // Value and bound go through the field's own format, so the message shows them in the notation
  // the user typed.
  f->format(v, entered);
  f->format(above ? f->maximum : f->minimum, bound);
  const char* what = above ? "exceeds maximum" : "is less than minimum";
  const std::string p = prompt;
  std::string text = std::string(entered) + " " + what + " " + bound;
  text += prompt[0] ? " of \"" + p + "\".  \"" + p + "\" set to " + bound + "." : std::string(".  Reset to ") + bound + ".";
  // Cut to 511 characters, leaving room for the terminator in a dialog text.
  if (text.size() > kMessageSize - 1) text.resize(kMessageSize - 1);
  // The field gives up the keyboard and its place as the parent's kid under the cursor before the
  // message is put up.
  if (kid_under_cursor(f)) {
    f->parent->kid_under_cursor = nullptr;
    send_message(f, kMsgSetKeyboardClient, nullptr, nullptr);
  }
  message(text.c_str());
}

void enter(edit_time_demon* f) {
  // Starts from the current value, because the plain count parser leaves its output alone when the
  // text holds no number.
  float v = f->value;
  f->parse(f->text, &v);
  float c = v;
  if (f->minimum != f->maximum) c = v < f->minimum ? f->minimum : (v > f->maximum ? f->maximum : v);
  char prompt[kEditStringSize] = "";
  if (c != v) esd_prompt(f->label, prompt);
  int frames = bounded_frames(c);
  // The update message takes a pointer to an int, so the clamped float is converted first. It must
  // precede fire, whose receivers may be handed the address of the value.
  send_message(f, kMsgUpdateValue, nullptr, &frames);
  // Gets the value as typed, not the clamped one, so it can still tell that a limit was crossed
  // and which.
  if (f->minimum != f->maximum) range_message(f, v, prompt);
  fire(f);
  std::strcpy(f->accepted, f->text);
  send_message(f, kMsgSetKeyboardClient, nullptr, nullptr);
}

}  // namespace

int edit_time_demon_keystroke(object* o, void* sender, void* argument, void*) {
  edit_time_demon* f = as_et(o);
  event* record = rec(argument);
  if (!record || !widget_input_on(f)) return 0;
  const int key = record->keystroke;
  if (key == '.') return 0;
  const bool digit = key >= '0' && key <= '9';
  // Enter, backspace and the edit keys pass at any length, so text that is too long can still be
  // corrected. Digits and TAB are also held to the length limit.
  if (key != 13 && key != 8 && !is_edit_key(key)) {
    if (!digit && key != 9) return 0;
    // A full timecode has 11 characters and must still accept digits, since they replace rather
    // than lengthen. A plain count takes a digit while it has at most 9, so it can reach 10.
    if (f->length > (f->timecode ? 11 : 9)) return 0;
  }
  if (!f->timecode) return value_slot(48)(o, sender, argument, nullptr);
  use_rate(f);
  if (key == kKeyHome || key == kKeyEnd) {
    home_or_end(f, key == kKeyEnd);
    draw_self(f);
    return 0;
  }
  // A selection is zeroed rather than removed, as the colons must keep their places. With
  // 01:02:03:04 selected by double click, typing 5 zeroes it all and then shifts in, giving
  // 00:00:00:05.
  if (key != 9 && has_selection(f)) {
    for (int i = f->selection_start; i <= f->selection_end && i < f->length; ++i)
      if (f->text[i] != ':') f->text[i] = '0';
    f->selection_start = f->selection_end = -1;
  }
  if (digit)
    type_digit(f, static_cast<char>(key));
  else if (key == 8)
    backspace(f);
  else if (key == kKeyDelete)
    delete_at_cursor(f);
  else if (key == 13)
    enter(f);
  draw_self(f);
  return 0;
}

namespace {

int et_destroy(object* o, void* sender, void* argument, void* extra) {
  edit_time_demon* f = as_et(o);
  // The companions are destroyed once: a field already flagged as deleted skips this, and the
  // pointers are cleared before the edit value class does the rest.
  if (!(f->flags & kFlagDeleted)) {
    if (f->second_companion) send_message(f->second_companion, kMsgDestroy);
    if (f->first_companion) send_message(f->first_companion, kMsgDestroy);
    f->first_companion = f->second_companion = nullptr;
  }
  return value_slot(1)(o, sender, argument, extra);
}

int et_set(object* o, void* sender, void* argument, void*) {
  if (!argument) return 0;
  use_rate(as_et(o));
  // Callers of this class pass whole frames as int, while the edit value method behind slot 8 is
  // handed a float.
  float v = static_cast<float>(*static_cast<const int*>(argument));
  return value_slot(8)(o, sender, &v, nullptr);
}

int et_get(object* o, void*, void* argument, void*) {
  if (argument) *static_cast<int*>(argument) = bounded_frames(as_et(o)->value);
  return 0;
}

int et_update(object* o, void*, void* argument, void*) {
  edit_time_demon* f = as_et(o);
  if (!argument) return 0;
  use_rate(f);
  const float v = static_cast<float>(*static_cast<const int*>(argument));
  // A value that fails the bounds check isn't stored; the field is updated with the value it
  // already has.
  edit_value_demon_update(f, edit_value_demon_bounds_check(f, nullptr, v) ? v : f->value);
  return 0;
}

int et_draw(object* o, void*, void* argument, void*) {
  edit_time_demon* f = as_et(o);
  event* record = rec(argument);
  if (widget_visible(f)) {
    set_win_do(f);
    gl_screenspace();
    gl_bevelled_box(nullptr, f->box, f->color_block, f->hilited ? 255 : 0);
    set_color_d_o(f, f->hilited ? 7 : 1);
    const int16_t label_box[4] = {s16(f->box[0] + 8), s16(base_y(f)), f->label_width, f->box[3]};
    draw_text_left_box(1, f->label, label_box);
    // The window and screen space were selected above, so draw_time is told not to do it again.
    edit_time_demon_draw_time(f, 0);
    // Timecode shows its place by highlighting a digit in draw_time, so the edit string's marker
    // is drawn for plain counts only.
    if (f->timecode)
      edit_string_erase_marker(f);
    else
      edit_string_draw_marker(f);
    if (f->first_kid) send_message(f->first_kid, kMsgDemonDraw, f, record);
    demon_draw_sensitive(f);
  }
  return demon_next_do(f, nullptr, record);
}

int et_b1_down(object* o, void* sender, void* argument, void*) {
  edit_time_demon* f = as_et(o);
  event* record = rec(argument);
  if (!widget_input_on(f)) return 0;
  if (!f->timecode) return value_slot(38)(o, sender, argument, nullptr);
  if (!widget_visible(f)) return 0;
  if (!edit_string_holds_keyboard(f)) {
    esd_entered_dialog(0);
    send_message(f, kMsgSetKeyboardClient, nullptr, f);
    esd_entered_dialog(0);
  }
  int16_t px = 0, py = 0;
  if (record) {
    px = record->x;
    py = record->y;
  } else {
    // Without an event record the press position is read from the pointer itself.
    gl_get_valuator(&px, &py);
  }
  f->cursor_pos[0] = px;
  f->cursor_pos[1] = py;
  // Measured from the left of the text area, so 85 pixels in is cell 5. A press on the label
  // counts as the first cell.
  int cell = px - f->box[0] - f->label_width;
  if (cell < 0) cell = 0;
  f->cursor = cell / kCell;
  if (f->cursor > f->length) f->cursor = f->length;
  // Steps back from a colon or from the end, so a click on cell 5 of a timecode picks digit 4. A
  // click therefore never starts shifting; End or a double click does.
  if (f->cursor > 0 && (f->cursor == f->length || f->text[f->cursor] == ':')) --f->cursor;
  f->marker_offset = s16(kCell * f->cursor);
  f->field_index = f->cursor / 3;
  f->digit_position = f->cursor % 3;
  f->press_first_visible = f->first_visible;
  f->press_last_visible = f->last_visible;
  f->selection_start = f->selection_end = -1;
  f->anchor = f->cursor;
  draw_self(f);
  return 0;
}

int et_b1_up(object* o, void* sender, void* argument, void*) {
  // Timecode has no selection by dragging, so releases and moves go to the general demon handling;
  // a plain count uses the edit value methods.
  if (as_et(o)->timecode) return demon_generic(o, sender, argument);
  return value_slot(37)(o, sender, argument, nullptr);
}

int et_loc_move(object* o, void* sender, void* argument, void*) {
  edit_time_demon* f = as_et(o);
  if (f->timecode) return demon_loc_move(o, sender, argument);
  const int result = value_slot(45)(o, sender, argument, nullptr);
  if (!f->dragging || !widget_visible(f)) return result;
  // The edit string measures in its own font; the LED cells are 16 wide.
  set_win_do(f);
  // Repaints the unselected cells before the selection. With 5 characters and 1 to 2 selected,
  // this box is 16 wide, and the one after the selection starts at 48 and is 32 wide.
  if (f->selection_start > 0) {
    const int16_t left[4] = {s16(area_x(f)), s16(base_y(f)), s16(kCell * f->selection_start), kCell};
    gl_fill_box(left, 142);
  }
  if (f->selection_end >= 0 && f->selection_end < f->length - 1) {
    const int16_t right[4] = {s16(area_x(f) + kCell * (f->selection_end + 1)), s16(base_y(f)),
                              s16(kCell * (f->length - f->selection_end - 1)), kCell};
    gl_fill_box(right, 142);
  }
  // Text goes on after both fills, which would otherwise cover it.
  edit_time_demon_draw_time(f, 1);
  return result;
}

int et_double_click(object* o, void*, void*, void*) {
  edit_time_demon* f = as_et(o);
  if (!widget_input_on(f)) return 0;
  // Selects the whole text and puts the cursor past the end, so the next timecode digit shifts in
  // from the right. Empty text gets start -1, meaning no selection.
  f->cursor = f->length;
  f->selection_start = f->length > 0 ? 0 : -1;
  f->selection_end = f->length - 1;
  f->marker_offset = s16(kCell * (f->length - 1));
  f->digit_position = 1;
  f->field_index = 3;
  draw_self(f);
  return 0;
}

int et_set_smpte(object* o, void*, void* argument, void*) {
  edit_time_demon* f = as_et(o);
  use_rate(f);
  float v = f->value;
  // The text is read with the old parser before install swaps it, so what is typed but not yet
  // accepted survives the switch: 00:00:03:00 at 30 frames a second becomes 90.
  if (!f->text[0])
    f->value = v = 0;
  else
    f->parse(f->text, &v);
  // The flag travels in the pointer itself; the argument isn't an address to read from.
  f->timecode = static_cast<int16_t>(reinterpret_cast<intptr_t>(argument));
  // Old positions refer to text of another layout, so cursor, marker and selection start afresh.
  f->cursor = f->anchor = 0;
  f->marker_offset = 0;
  f->selection_start = f->selection_end = -1;
  install(f);
  char text[kEditStringSize];
  f->format(v, text);
  set_text(f, text);
  f->first_visible = 0;
  f->last_visible = f->length - 1;
  return 0;
}

int et_get_smpte(object* o, void*, void* argument, void*) {
  if (argument) *static_cast<int16_t*>(argument) = as_et(o)->timecode;
  return 0;
}

}  // namespace

void edit_time_format_smpte(double value, char* text) {
  smpte t;
  // Adding a half before truncation rounds a fractional count to the nearest frame: 89.6 becomes
  // 90.
  frame_to_smpte(&t, bounded_frames(value + 0.5));
  // Keeps hours to two digits, because the cursor arithmetic expects colons at positions 2, 5 and
  // 8.
  if (t.hours > 99) t.hours = 99;
  smpte_sprintf(text, kEditStringSize, &t);
}

void edit_time_parse_smpte(const char* text, float* out) {
  int fields[4] = {0, 0, 0, 0};
  int n = 0;
  // Spaces and colons both separate, runs of them count as one, and anything after the fourth
  // number is ignored. A piece that isn't a number counts as 0.
  for (const char* p = text; *p && n < 4;) {
    while (*p == ' ' || *p == ':') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != ':') ++p;
    const std::string piece(start, static_cast<size_t>(p - start > 10 ? 10 : p - start));
    int v = 0;
    bounded_int(piece.c_str(), &v);
    fields[n++] = v;
  }
  smpte t{0, 0, 0, 0};
  int32_t* slot[4] = {&t.hours, &t.minutes, &t.seconds, &t.frames};
  // Numbers fill from the right, so a short entry means the smallest units: 1:15 is 1 second and
  // 15 frames, or 45 frames at a rate of 30. Empty text gives 0.
  for (int i = 0; i < n; ++i) *slot[4 - n + i] = fields[i];
  *out = static_cast<float>(smpte_to_frame(&t));
}

void edit_time_format_cells(double value, char* text) {
  std::snprintf(text, kEditStringSize, "%d", bounded_frames(value + 0.5));
}

void edit_time_parse_cells(const char* text, float* out) {
  int v = 0;
  // Text without a number leaves the output as it was, so callers must set it beforehand.
  if (bounded_int(text, &v)) *out = static_cast<float>(v);
}

void edit_time_demon_draw_time(edit_time_demon* f, int select_window) {
  if (select_window) {
    set_win_do(f);
    gl_screenspace();
  }
  use_rate(f);
  // Not while digits shift in at the end: carried there, the next digit
  // would shift the carried text.
  if (f->timecode && f->cursor < f->length) normalise(f);
  const int16_t box[4] = {s16(area_x(f)), s16(base_y(f)), s16(f->box[2] - f->label_width - 8), f->box[3]};
  draw_text_with_hilite(f, kLedFont, f->text, box, 0, 0);
  if (!f->hilited) return;
  if (has_selection(f)) {
    // The end is inclusive, hence the added 1, and it is held to the length so the copy can't run
    // past the text.
    const std::string part(f->text + f->selection_start, f->text + std::min(f->selection_end + 1, f->length));
    const int16_t at[4] = {s16(area_x(f) + kCell * f->selection_start), s16(base_y(f)),
                           s16(kCell * (f->selection_end - f->selection_start + 1)), f->box[3]};
    draw_text_with_hilite(f, kLedFont, part.c_str(), at, 1, 0);
  } else if (f->timecode && f->length > 0) {
    // While digits shift in, the cursor is past the text, so the last digit is the one
    // highlighted.
    const int i = f->cursor < f->length ? f->cursor : f->length - 1;
    const char one[2] = {f->text[i], 0};
    const int16_t at[4] = {s16(area_x(f) + f->marker_offset), s16(base_y(f)), kCell, f->box[3]};
    draw_text_with_hilite(f, kLedFont, one, at, 1, 0);
  }
}

object_class* create_edit_time_demon_class() {
  // value_slot reads Edit_Value_Demon_Class, so it must exist before any method here runs. The
  // class altered below has to be a separate one: otherwise et_set, calling slot 8, would call
  // itself without end.
  ensure_edit_value_class();
  object_class* cls = create_edit_value_demon_class();
  if (!cls) return nullptr;
  cls->slots[kMsgDestroy] = et_destroy;
  cls->slots[kMsgSetValue] = et_set;
  cls->slots[kMsgGetValue] = et_get;
  cls->slots[kMsgUpdateValue] = et_update;
  cls->slots[kMsgDemonDraw] = et_draw;
  cls->slots[kMsgButton1Up] = et_b1_up;
  cls->slots[kMsgButton1Down] = et_b1_down;
  cls->slots[kMsgLocatorMoved] = et_loc_move;
  cls->slots[kMsgKeystroke] = edit_time_demon_keystroke;
  cls->slots[kMsgButton1DoubleClick] = et_double_click;
  cls->slots[kMsgEditTimeSetSmpte] = et_set_smpte;
  cls->slots[kMsgEditTimeGetSmpte] = et_get_smpte;
  return cls;
}

edit_time_demon* create_edit_time_demon(ic* value_list, int minimum, int maximum, int value, const char* label,
                                        int, int label_width, int field_width, int height, int, int timecode) {
  if (!Edit_Time_Demon_Class) {
    register_class_globals(&Edit_Time_Demon_Class, &Edit_Time_Demon_Set);
    Edit_Time_Demon_Class = create_edit_time_demon_class();
    if (!Edit_Time_Demon_Class) return nullptr;
  }
  // The set allocates objects of the full edit_time_demon size, which is what lets the edit value
  // constructor's result be used as the larger type below.
  if (!Edit_Time_Demon_Set)
    Edit_Time_Demon_Set = create_set(sizeof(edit_time_demon), 5, 5, Edit_Time_Demon_Class);
  load_led_font();
  auto* f = reinterpret_cast<edit_time_demon*>(create_edit_value_demon(
      Edit_Time_Demon_Set, value_list, timecode ? edit_time_format_smpte : edit_time_format_cells,
      timecode ? edit_time_parse_smpte : edit_time_parse_cells, minimum, maximum, value, label, kLedFont,
      label_width, field_width, height));
  if (!f) return nullptr;
  int16_t extent[2] = {0, 0};
  if (label && label[0]) gl_inq_text_extent(label, extent, 1);
  // The measured label width plus a gap of 8 replaces the width passed in, and the text area
  // starts there.
  f->label_width = s16(extent[0] + 8);
  // No digit is chosen yet; place_from_cursor takes one from the cursor when the first key arrives
  // without a click.
  f->field_index = f->digit_position = -1;
  f->timecode = s16(timecode);
  // The program's rate (30 unless the video setup changed it): a field of
  // its own rate would set the program's back when it draws.
  f->frame_rate = static_cast<int32_t>(get_smpte_frame_rate());
  f->first_companion = f->second_companion = nullptr;
  return f;
}

}  // namespace orvane
