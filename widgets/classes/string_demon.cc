// String demons: one-line text fields without a caret; the first key
// replaces the marked text, later keys append, Enter accepts.

#include <cstdio>
#include <cstring>

#include "core/demon_draw.h"
#include "core/key_codes.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Both stay null until create_string_demon first needs them; registering their addresses comes
// before they are filled.
object_class* String_Demon_Class = nullptr;
set* String_Demon_Set = nullptr;

namespace {

// The low byte of entry holds the mode, kMarked or kAppend. kTyped is a separate bit above it, so
// a mode change leaves the typed state alone: 0x103 set to kAppend becomes 0x102.
constexpr int kMarked = 3, kAppend = 2, kTyped = 0x100;

string_demon* as_sd(object* o) { return static_cast<string_demon*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }
int mode(const string_demon* d) { return d->entry & 0xff; }
void set_mode(string_demon* d, int m) { d->entry = (d->entry & ~0xff) | m; }

// A second destroy stops at the deleted flag, so the change list is freed once. The result is held
// back so that the callbacks can be dereferenced after demon_destroy has run.
int sd_destroy(object* o, void* sender, void* argument, void* extra) {
  string_demon* d = as_sd(o);
  if (d->flags & kFlagDeleted) return 0;
  destroy_iclist(&d->change_list);
  const int result = demon_destroy(o, sender, argument, extra);
  dereference_object_callbacks(o);
  return result;
}

// A text that is too long is refused whole and the field keeps its old one; a null argument
// empties the field. Neither saved nor entry changes here, so setting a value does not count as
// typing.
int sd_set(object* o, void*, void* argument, void*) {
  string_demon* d = as_sd(o);
  if (!string_field_take(d->text, kStringDemonSize, static_cast<const char*>(argument), "string field"))
    return 0;
  d->length = static_cast<int32_t>(std::strlen(d->text));
  if (widget_visible(d)) draw_self(d);
  return 0;
}

// Copies without a length, so the caller's buffer must have room for kStringDemonSize bytes.
int sd_get(object* o, void*, void* argument, void*) {
  if (argument) std::strcpy(static_cast<char*>(argument), as_sd(o)->text);
  return 0;
}

int sd_draw(object* o, void*, void* argument, void*) {
  string_demon* d = as_sd(o);
  event* record = rec(argument);
  if (widget_visible(d)) {
    set_win_do(d);
    gl_bevelled_box(nullptr, d->box, d->color_block, d->hilited ? 255 : 0);
    set_color_d_o(d, d->hilited ? 7 : 1);
    // The text column starts at label_width and stops 8 short of the right edge. With a box 200
    // wide and a label_width of 60, the text gets 200 - 60 - 8 = 132.
    const int16_t label_box[4] = {static_cast<int16_t>(d->box[0] + 8),
                                  static_cast<int16_t>(d->box[1] + d->baseline), d->label_width,
                                  d->box[3]};
    draw_text_left_box(d->font, d->label, label_box);
    const int16_t text_box[4] = {static_cast<int16_t>(d->box[0] + d->label_width),
                                 static_cast<int16_t>(d->box[1] + d->baseline),
                                 static_cast<int16_t>(d->box[2] - d->label_width - 8), d->box[3]};
    // The text holds at most kStringDemonSize - 1 characters, so the trailing underscore and the
    // terminator still fit.
    char shown[kStringDemonSize + 2];
    if (d->hilited && mode(d) == kAppend)
      std::snprintf(shown, sizeof shown, "%s_", d->text);
    else
      std::snprintf(shown, sizeof shown, "%s", d->text);
    draw_text_with_hilite(d, d->font, shown, text_box, d->hilited && mode(d) == kMarked ? 1 : 0, 0);
    if (record && d->first_kid) send_message(d->first_kid, record->code, d, record);
  }
  // Passed on even when the field itself is not visible, so the drawing chain is not broken here.
  return demon_next_do(d, nullptr, record);
}

int sd_hilite(object* o, void* sender, void* argument, void*) {
  string_demon* d = as_sd(o);
  if (!widget_visible(d)) return demon_next_do(d, nullptr, rec(argument));
  demon_hilite(d, sender, nullptr);
  draw_self(d);
  return 0;
}

int sd_dehilite(object* o, void* sender, void* argument, void*) {
  string_demon* d = as_sd(o);
  if (!widget_visible(d)) return demon_next_do(d, nullptr, rec(argument));
  demon_dehilite(d, sender, nullptr);
  draw_self(d);
  return 0;
}

// A click drops the mark, so the next key adds to the present text instead of replacing it.
int sd_b1_down(object* o, void*, void*, void*) {
  string_demon* d = as_sd(o);
  if (!widget_visible(d)) return 0;
  set_mode(d, kAppend);
  draw_self(d);
  return 0;
}

// Entering keeps a copy of the text, which sd_box_out puts back if typing is not confirmed with
// Enter. The text starts out marked, so the first printable key replaces it.
int sd_box_in(object* o, void* sender, void*, void*) {
  string_demon* d = as_sd(o);
  if (!widget_visible(d) || !widget_input_on(d)) return 0;
  std::strcpy(d->saved, d->text);
  set_mode(d, kMarked);
  sd_hilite(o, sender, nullptr, nullptr);
  return 0;
}

void push_when_left(string_demon* d, event* record) {
  if (d->push_when_left) send_message(d, kMsgPush, nullptr, record);
}

int sd_box_out(object* o, void* sender, void* argument, void*) {
  string_demon* d = as_sd(o);
  if (!widget_visible(d)) return 0;
  sd_dehilite(o, sender, nullptr, nullptr);
  // Typed but not confirmed: the push goes out while the typed text is still in the field, and
  // then the saved text returns. With "old" saved and "new" typed, the receiver of the push finds
  // "new" and the field ends up as "old". After Enter the bit is clear and this block is skipped.
  if (d->entry & kTyped) {
    push_when_left(d, rec(argument));
    set_mode(d, kMarked);
    erase_me(d);
    std::strcpy(d->text, d->saved);
    d->length = static_cast<int32_t>(std::strlen(d->text));
    if (widget_visible(d)) draw_self(d);
    d->entry &= ~kTyped;
  }
  demon_draw_sensitive(d);
  return 0;
}

// Handles one key. Printable characters and Backspace edit the text and set kTyped; Enter confirms
// it and clears the bit; other keys return without a change.
int sd_keystroke(object* o, void*, void* argument, void*) {
  string_demon* d = as_sd(o);
  event* record = rec(argument);
  if (!record || !widget_input_on(d)) return 0;
  int key = record->keystroke;
  // Typing always appends, so nothing lies after the cursor but a marked
  // text, which Delete takes as Backspace does.
  if (key == kKeyDelete && mode(d) == kMarked) key = 8;
  if (key > 999) return 0;
  // An empty field has no drawn text to place the cursor, so it is put at the start of the text
  // column before the room test below reads it.
  if (d->length == 0) {
    d->cursor_pos[0] = static_cast<int16_t>(d->box[0] + d->label_width);
    d->cursor_pos[1] = static_cast<int16_t>(d->box[1] + d->baseline);
  }
  if (key >= ' ' && key <= '~') {
    // The length limit leaves one byte for the terminator written after the new character.
    if (d->length >= kStringDemonSize - 1 || d->cursor_pos[0] + 18 >= d->box[0] + d->box[2]) return 0;
    // Setting the length to 0 drops the marked text, so the key lands in text[0] and later keys
    // follow it.
    if (mode(d) == kMarked) {
      d->length = 0;
      set_mode(d, kAppend);
    }
    d->text[d->length++] = static_cast<char>(key);
    d->text[d->length] = 0;
  } else if (key == 8) {
    // Nothing to delete, so the field is not flagged as typed.
    if (d->length < 1) return 0;
    // Backspace takes a marked text whole but otherwise one character: "abc" becomes empty when
    // marked and "ab" when appending.
    if (mode(d) == kMarked) {
      d->length = 0;
      set_mode(d, kAppend);
    } else {
      --d->length;
    }
    d->text[d->length] = 0;
  } else if (key == 13) {
    // The confirmed text becomes the saved one, so a later edit that is abandoned falls back to
    // it. The callbacks run last, when the mode, the drawing and the typed bit are settled.
    std::strcpy(d->saved, d->text);
    push_when_left(d, record);
    set_mode(d, kMarked);
    erase_me(d);
    draw_self(d);
    d->entry &= ~kTyped;
    changes(&d->change_list);
    return 0;
  } else {
    return 0;
  }
  // Reached only when the text was edited; from here until Enter, leaving the box restores the
  // saved text.
  d->entry |= kTyped;
  erase_me(d);
  draw_self(d);
  return 0;
}

// Answers pointer motion with nothing, so moving inside the field changes neither its text nor its
// mode.
int sd_loc_move(object*, void*, void*, void*) { return 0; }

// Draws three joined lines in the overlay at cursor_pos[0], halfway down the box. For x 100 and
// middle 50 they run (100,50), (108,55), (108,45), (101,49). Erasing draws the same shape with
// value 0, so the position must not change between the two calls. The draw mode is put back at the
// end.
void overlay_caret(demon* d, int value) {
  gl_set_draw_mode(0, 1);
  gl_set_overlay_draw_value(value);
  const int cx = d->cursor_pos[0], cy = d->box[1] + d->box[3] / 2;
  const int16_t p[4][2] = {{static_cast<int16_t>(cx), static_cast<int16_t>(cy)},
                           {static_cast<int16_t>(cx + 8), static_cast<int16_t>(cy + 5)},
                           {static_cast<int16_t>(cx + 8), static_cast<int16_t>(cy - 5)},
                           {static_cast<int16_t>(cx + 1), static_cast<int16_t>(cy - 1)}};
  for (int i = 0; i < 3; ++i) gl_draw_line(p[i], p[i + 1]);
  gl_set_draw_mode(0, 0);
}

}  // namespace

// The size counts the terminator, so a field of 10 takes 9 characters. A longer text is reported
// and refused rather than cut, with the field untouched. The text must not overlap the field,
// because it is copied with memcpy.
bool string_field_take(char* field, int size, const char* text, const char* what) {
  if (!text) text = "";
  const size_t n = std::strlen(text);
  if (n >= static_cast<size_t>(size)) {
    std::fprintf(stderr, "ERROR: %s holds at most %d characters; a text of %zu was refused\n", what,
                 size - 1, n);
    return false;
  }
  std::memcpy(field, text, n + 1);
  return true;
}

int drawtextcur(demon* d) {
  overlay_caret(d, 1);
  return 0;
}
int erasetextcur(demon* d) {
  overlay_caret(d, 0);
  return 0;
}
// Has the signature of the two cursor hooks and draws nothing, for a field that should show no
// cursor.
int no_cur(demon*) { return 0; }

// Starts from a fresh demon class and replaces the slots a string field answers itself; the others
// stay as create_demon_class left them. Demon_Class must exist first because it becomes the
// superclass.
object_class* create_string_demon_class() {
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "string demon ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = sd_destroy;
  cls->slots[kMsgSetValue] = cls->slots[kMsgUpdateValue] = sd_set;
  cls->slots[kMsgGetValue] = sd_get;
  cls->slots[kMsgDemonDraw] = sd_draw;
  cls->slots[kMsgDemonHilite] = sd_hilite;
  cls->slots[kMsgDemonDehilite] = sd_dehilite;
  cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = sd_b1_down;
  cls->slots[kMsgBoxIn] = sd_box_in;
  cls->slots[kMsgBoxOut] = sd_box_out;
  cls->slots[kMsgLocatorMoved] = sd_loc_move;
  cls->slots[kMsgKeystroke] = sd_keystroke;
  return cls;
}

// init_demon runs first, so the drawing hooks and fields set here are the ones that last. The
// entry value means marked and not typed.
void init_string_demon(string_demon* d) {
  init_demon(d);
  d->label[0] = d->text[0] = d->saved[0] = 0;
  d->source = nullptr;
  d->change_list = nullptr;
  d->font = 0;
  d->length = 0;
  d->label_width = d->baseline = 0;
  d->draw = draw_bn;
  d->hilite = hilite_bn;
  d->dehilite = dehilite_bn;
  d->entry = kMarked;
}

// Returns null for font 0 or when no object can be made. The class and the default set are made on
// first use; a caller's own set must hold objects of string_demon size. The change list passes to
// the field, which frees it in sd_destroy.
string_demon* create_string_demon(set* s, const char* label, const char* text, int font, int w,
                                  int h, ic* change_list) {
  if (font == 0) return nullptr;
  if (!String_Demon_Class) {
    register_class_globals(&String_Demon_Class, &String_Demon_Set);
    String_Demon_Class = create_string_demon_class();
  }
  if (!String_Demon_Set) String_Demon_Set = create_set(sizeof(string_demon), 30, 30, String_Demon_Class);
  auto* d = static_cast<string_demon*>(create_display_object(s ? s : String_Demon_Set));
  if (!d) return nullptr;
  init_string_demon(d);
  d->blink[0] = 255;
  d->blink[1] = d->blink[2] = 10000;
  d->cursor_draw = drawtextcur;
  d->cursor_erase = erasetextcur;
  d->box[2] = static_cast<int16_t>(w);
  d->box[3] = static_cast<int16_t>(h);
  d->change_list = change_list;
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(label ? label : "", extent, font);
  // A label 52 wide gives a label_width of 60, and the text starts there.
  d->label_width = static_cast<int16_t>(extent[0] + 8);
  // The baseline is kept relative to the box so that moving the field keeps it.
  d->baseline = static_cast<int16_t>(h / 2 - gl_inq_font_y_extent(font) / 2);
  copy_bounded(d->label, kStringDemonSize, label);
  // Keeps the caller's pointer, not a copy; the editable copy is made by sd_set below.
  d->source = text;
  d->font = static_cast<int16_t>(font);
  if (text) sd_set(d, nullptr, const_cast<char*>(text), nullptr);
  return d;
}

string_demon* add_string_demon_menu(demon* parent, const char* label, const char* text, int font,
                                    int x, int y, int w, int h, callback_function fn, void* arg) {
  string_demon* d = create_string_demon(nullptr, label, text, font, w, h, nullptr);
  if (!d) return nullptr;
  // The field is passed as the callback's object, and the entry goes into the list that sd_destroy
  // frees.
  if (fn) add_callback_entry(&d->change_list, d, fn, arg);
  place_widget(d, parent, x, y);
  return d;
}

}  // namespace orvane
