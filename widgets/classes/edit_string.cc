// Edit strings: one-line text fields with a text cursor, a selection and a
// sideways-scrolling window; Enter accepts, and losing the keyboard with an
// unaccepted edit asks whether to keep it.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/demon_draw.h"
#include "core/event_loop.h"
#include "core/key_codes.h"
#include "core/widget_services.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Runs a text field as a demon class whose slots answer drawing, mouse, key and keyboard-client
// messages. The field holds its text twice: text is being edited, and accepted is the copy that
// decides, when the keyboard goes, whether an edit is still open. cursor is a letter index and
// marker_offset its distance in pixels from the start of the text area; keys and mouse set these,
// and drawing works out the visible letters from them. A press, the moves after it and the release
// share dragging and anchor, from which edit_string_draw_marker makes the selection.
object_class* Edit_String_Demon_Class = nullptr;
set* Edit_String_Demon_Set = nullptr;

namespace {

// Raised before a field asks its accept question, and shared by all fields, because the press that
// causes the question usually lands on another field. It stays up until es_b1_down or
// esd_entered_dialog clears it.
int16_t entered_dialog = 0;

edit_string_demon* as_es(object* o) { return static_cast<edit_string_demon*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }
int16_t s16(int v) { return static_cast<int16_t>(v); }

// The text area lies between the label and a margin of 8 at the right. A box at x 10, 200 wide,
// with label_width 48 has its area from 58 to 202, 144 wide.
int area_x(const edit_string_demon* f) { return f->box[0] + f->label_width; }
int area_w(const edit_string_demon* f) { return f->box[2] - f->label_width - 8; }
int base_y(const edit_string_demon* f) { return f->box[1] + f->baseline; }

// Width of text[from, to).
int width(const edit_string_demon* f, int from, int to) {
  // Ends outside the text are clamped, so callers may pass last_visible + 1 even where
  // last_visible equals length. An empty or reversed range measures 0.
  if (from < 0) from = 0;
  if (to > f->length) to = f->length;
  if (to <= from) return 0;
  const std::string part(f->text + from, f->text + to);
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(part.c_str(), extent, f->font);
  return extent[0];
}

// The first letter from which the rest of the text fits the field, found in
// one pass: a text is as wide as its letters together, and measuring every
// tail again made a long path quadratic.
int first_fitting(const edit_string_demon* f) {
  // With 12 letters of 10 pixels and an area of 100, two letters are dropped and the answer is 2.
  int first = 0;
  for (int rest = width(f, 0, f->length); first < f->length && rest > area_w(f); ++first)
    rest -= width(f, first, first + 1);
  return first;
}

// selection_end is the last selected letter, not the one after it: a single letter at 3 has both
// ends at 3. Both are -1 when nothing is selected.
bool has_selection(const edit_string_demon* f) {
  return f->selection_start >= 0 && f->selection_end >= f->selection_start;
}
void clear_selection(edit_string_demon* f) { f->selection_start = f->selection_end = -1; }

void draw_field(edit_string_demon* f) { draw_self(f); }

bool kid_under_cursor(const edit_string_demon* f) { return f->parent && f->parent->kid_under_cursor == f; }

void run_changes(edit_string_demon* f) { changes(&f->change_list); }

void send_client(edit_string_demon* f, void* sender, demon* client) {
  send_message(f, kMsgSetKeyboardClient, sender, client);
}

void draw_piece(edit_string_demon* f, int x, int from, int to, int entry) {
  if (to <= from) return;
  const std::string part(f->text + from, f->text + to);
  set_color_d_o(f, entry);
  gl_draw_text(x, base_y(f), f->font, part.c_str());
}

// ---- methods ----

int es_set(object* o, void* sender, void* argument, void*) {
  return edit_string_demon_set_string(as_es(o), sender, static_cast<const char*>(argument), 1);
}
int es_update(object* o, void* sender, void* argument, void*) {
  return edit_string_demon_set_string(as_es(o), sender, static_cast<const char*>(argument), 0);
}
int es_get(object* o, void*, void* argument, void*) {
  // The caller's buffer must hold the text and its terminator, up to kEditStringSize bytes.
  if (argument) std::strcpy(static_cast<char*>(argument), as_es(o)->text);
  return 0;
}

int es_draw(object* o, void*, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  event* record = rec(argument);
  if (widget_visible(f)) {
    // The keyboard's holder is drawn highlighted even if something has cleared its hilited flag.
    if (edit_string_holds_keyboard(f)) f->hilited = 255;
    set_win_do(f);
    gl_bevelled_box(nullptr, f->box, f->color_block, f->hilited ? 255 : 0);
    set_color_d_o(f, f->hilited ? 7 : 1);
    const int16_t label_box[4] = {s16(f->box[0] + 8), s16(base_y(f)), f->label_width, f->box[3]};
    draw_text_left_box(f->font, f->label, label_box);
    edit_string_demon_draw_text(f);
    if (f->first_kid) send_message(f->first_kid, kMsgDemonDraw, f, record);
    demon_draw_sensitive(f);
  }
  return demon_next_do(f, nullptr, record);
}

int es_hilite(object* o, void* sender, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  if (!widget_visible(f)) return demon_next_do(f, nullptr, rec(argument));
  demon_hilite(f, sender, nullptr);
  draw_field(f);
  return 0;
}

int es_dehilite(object* o, void* sender, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  if (!widget_visible(f)) return demon_next_do(f, nullptr, rec(argument));
  demon_dehilite(f, sender, nullptr);
  draw_field(f);
  return 0;
}

// The argument names the new holder: the field itself means it gains the keyboard, null or another
// demon means it loses it. A message sent by the field itself changes its own state without
// calling demon_set_keyboard_client.
int es_set_keyboard_client(object* o, void* sender, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  if (!f->parent) return 0;
  auto* fresh = static_cast<demon*>(argument);
  const bool holds = edit_string_holds_keyboard(f);
  // A repeated gain must not reach the copy below: it would overwrite accepted with the
  // half-edited text, and the open edit would no longer be noticed.
  if (fresh == f && holds) return 0;
  if (fresh == f) {
    std::strcpy(f->accepted, f->text);
    send_message(f, kMsgDemonHilite);
    if (sender != f) demon_set_keyboard_client(f, f, f);
    edit_string_draw_marker(f);
    return 0;
  }
  clear_selection(f);
  // With the pointer still over it the field stays highlighted, as after a box-in.
  if (!kid_under_cursor(f)) send_message(f, kMsgDemonDehilite);
  if (std::strcmp(f->text, f->accepted) != 0) {
    // Mode 0 reports the edit without asking, mode 1 puts the accepted text back, and other values
    // ask; create_edit_string_demon sets 2. An invisible field that would ask takes the answer as
    // no.
    if (f->accept_mode == 0) {
      run_changes(f);
    } else if (f->accept_mode == 1) {
      std::strcpy(f->text, f->accepted);
      f->length = static_cast<int32_t>(std::strlen(f->text));
    } else {
      bool yes = false;
      if (widget_visible(f)) {
        char prompt[kEditStringSize];
        esd_prompt(f->label, prompt);
        // With the text abc and the label "Name: " this reads: You did not press enter to accept
        // "abc" for "Name".  Do you want to accept it now?
        std::string question = std::string("You did not press enter to accept \"") + f->text + "\"";
        if (prompt[0]) question += std::string(" for \"") + prompt + "\"";
        question += ".  Do you want to accept it now?";
        entered_dialog = 255;
        yes = ask_yes_no(question.c_str()) != 0;
        relink_demon(f);
      }
      if (yes) {
        run_changes(f);
      } else {
        const std::string back = f->accepted;
        // Report 0: the callbacks have not heard of the refused text, so they are not told of its
        // removal.
        edit_string_demon_set_string(f, f, back.c_str(), 0);
      }
    }
  }
  // The holder is looked up again, since the callbacks or the question above may have moved the
  // keyboard.
  if (sender != f && !fresh && edit_string_holds_keyboard(f)) demon_set_keyboard_client(f, f, nullptr);
  edit_string_draw_marker(f);
  return 0;
}

// Hiding or disabling never prompts, and gives the keyboard up.
int visibility_or_input(object* o, void* sender, void* argument, method base) {
  edit_string_demon* f = as_es(o);
  // Making the two texts equal first is what prevents the question: es_set_keyboard_client then
  // finds no open edit when the keyboard is given up below.
  std::strcpy(f->accepted, f->text);
  const int result = base(o, sender, argument, nullptr);
  event* record = rec(argument);
  if (record && record->value == 0) {
    if (edit_string_holds_keyboard(f)) send_client(f, nullptr, nullptr);
    if (record->code == 27) f->hilited = 0;
  }
  return result;
}
int es_set_visibility(object* o, void* sender, void* argument, void*) {
  return visibility_or_input(o, sender, argument, demon_set_visibility);
}
int es_enable_input(object* o, void* sender, void* argument, void*) {
  return visibility_or_input(o, sender, argument, demon_set_enable_input);
}

int es_b1_down(object* o, void*, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  event* record = rec(argument);
  if (!widget_visible(f) || !widget_input_on(f)) return 0;
  // Taking the keyboard can make the previous holder ask its question. The flag is cleared before
  // and tested after, so a press that opened a question does not start a drag.
  entered_dialog = 0;
  if (!edit_string_holds_keyboard(f)) send_client(f, nullptr, f);
  if (entered_dialog) {
    entered_dialog = 0;
  } else {
    // The filter and dragging go together: es_b1_up pops a filter just when dragging is set.
    push_event_filter(f, 7);
    f->dragging = 255;
  }
  if (record) {
    f->cursor_pos[0] = record->x;
    f->cursor_pos[1] = record->y;
  }
  edit_string_get_nearest(f, record);
  f->press_first_visible = f->first_visible;
  f->press_last_visible = f->last_visible;
  // With both ends of the drag at the same letter, the drawing below drops the old selection.
  f->anchor = f->cursor;
  set_win_do(f);
  edit_string_demon_draw_text(f);
  return 0;
}

int es_b1_up(object* o, void*, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  event* record = rec(argument);
  if (!widget_visible(f)) return 0;
  if (f->dragging) pop_event_filter();
  if (record) {
    f->cursor_pos[0] = record->x;
    f->cursor_pos[1] = record->y;
  }
  // get_nearest moves the cursor as a side effect; a release that ends no drag puts the old
  // position back.
  const int cursor = f->cursor, marker = f->marker_offset;
  edit_string_get_nearest(f, record);
  if (f->dragging) {
    // dragging must be cleared before the redraw. While it is set, edit_string_draw_marker
    // rebuilds the selection from anchor and cursor, which are equal here, and would wipe out what
    // was just selected.
    f->anchor = f->cursor;
    f->dragging = 0;
    draw_field(f);
  } else {
    f->cursor = cursor;
    f->marker_offset = s16(marker);
    edit_string_draw_marker(f);
  }
  return 0;
}

// Remembers that the last drag position was outside the text area. The letters scroll there, so
// the area is painted over before they are drawn, and once more on the first move back inside.
int16_t outside_fill = 0;

int es_loc_move(object* o, void* sender, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  event* record = rec(argument);
  const int cursor = f->cursor, marker = f->marker_offset, first = f->first_visible, last = f->last_visible;
  edit_string_get_nearest(f, record);
  demon_loc_move(o, sender, argument);
  if (!widget_visible(f)) return 0;
  if (f->dragging) {
    // No new letter under the pointer means the same selection and window, so nothing is redrawn.
    if (f->cursor == cursor) return 0;
    set_win_do(f);
    const int x = record ? record->x : 0;
    const bool outside = x < area_x(f) || x >= area_x(f) + area_w(f);
    const int16_t area[4] = {s16(area_x(f)), s16(f->box[1] + 3), s16(area_w(f)), s16(f->box[3] - 6)};
    if (outside || outside_fill) gl_fill_box(area, 142);
    outside_fill = outside ? 255 : 0;
    edit_string_demon_draw_text(f);
    return 0;
  }
  // A move without a drag must not edit the position: what get_nearest changed is put back.
  f->cursor = cursor;
  f->marker_offset = s16(marker);
  f->first_visible = first;
  f->last_visible = last;
  if (!gl_inq_b1_down()) edit_string_draw_marker(f);
  return 0;
}

int es_double_click(object* o, void*, void*, void*) {
  edit_string_demon* f = as_es(o);
  if (!widget_input_on(f)) return 0;
  const int c = f->cursor;
  // Indexes outside the text count as spaces, so a cursor after the last letter needs no test of
  // its own. Just ' ' divides words: a path without spaces is selected whole.
  auto space = [f](int i) { return i < 0 || i >= f->length || f->text[i] == ' '; };
  int at = -1;
  if (!space(c))
    at = c;
  else if (c > 0 && !space(c - 1))
    at = c - 1;
  // A cursor on the space after a word takes that word: in "ab cd" with the cursor at 2, at
  // becomes 1 and the selection runs from 0 to 1. Without a word on either side the old selection
  // stays.
  if (at >= 0) {
    int a = at, b = at;
    while (a > 0 && !space(a - 1)) --a;
    while (b + 1 < f->length && !space(b + 1)) ++b;
    f->selection_start = a;
    f->selection_end = b;
  }
  set_win_do(f);
  draw_field(f);
  return 0;
}

}  // namespace

// client starts as null, so a field for which no holder is reported answers false.
bool edit_string_holds_keyboard(edit_string_demon* f) {
  demon* client = nullptr;
  demon_get_keyboard_client(f, f, &client);
  return client == f;
}

int edit_string_demon_destroy(object* o, void* sender, void* argument, void* extra) {
  edit_string_demon* f = as_es(o);
  // A field already marked deleted is left alone, so its change list is not destroyed a second
  // time.
  if (f->flags & kFlagDeleted) return 0;
  destroy_iclist(&f->change_list);
  const int result = demon_destroy(o, sender, argument, extra);
  dereference_object_callbacks(o);
  return result;
}

int edit_string_demon_boxin(object* o, void* sender, void*, void*) {
  edit_string_demon* f = as_es(o);
  if (widget_visible(f) && widget_input_on(f) && !f->dragging && !edit_string_holds_keyboard(f))
    es_hilite(o, sender, nullptr, nullptr);
  return 0;
}

int edit_string_demon_boxout(object* o, void* sender, void*, void*) {
  edit_string_demon* f = as_es(o);
  // The highlight stays while the field holds the keyboard, during a drag, which may leave the
  // box, and while the question flag is up.
  if (widget_visible(f) && !edit_string_holds_keyboard(f) && !f->dragging && !entered_dialog) {
    es_dehilite(o, sender, nullptr, nullptr);
    set_win_do(f);
    demon_draw_sensitive(f);
  }
  return 0;
}

int edit_string_demon_keystroke(object* o, void*, void* argument, void*) {
  edit_string_demon* f = as_es(o);
  event* record = rec(argument);
  // Keys from 1000 up are dropped unless is_edit_key knows them; a disabled field or one without
  // the keyboard takes none.
  if (!record || !widget_input_on(f) || (record->keystroke >= 1000 && !is_edit_key(record->keystroke)) ||
      !edit_string_holds_keyboard(f))
    return 0;
  const int key = record->keystroke;
  if (f->length == 0) {
    f->cursor_pos[0] = s16(area_x(f));
    f->cursor_pos[1] = s16(base_y(f));
  }
  if (key >= 0 && key < 256 && std::isprint(key)) {
    // The last byte is kept for the terminator.
    if (f->length >= kEditStringSize - 1) return 0;
    if (has_selection(f)) {
      f->cursor = f->selection_start;
      const int after = f->selection_end + 1;
      // The typed letter takes the place of the selection in one move, terminator included. Typing
      // X over letters 1 to 3 of "abcdef" moves "ef" and its terminator to 2 and gives "aXef". At
      // least one letter goes for the one that comes, so the text cannot grow.
      std::memmove(f->text + f->cursor + 1, f->text + after, static_cast<size_t>(f->length - after + 1));
      f->text[f->cursor] = static_cast<char>(key);
      f->length = static_cast<int32_t>(std::strlen(f->text));
      if (f->first_visible >= f->length) f->first_visible = f->cursor;
    } else {
      // The + 1 carries the terminator along: in "abc" with the cursor at 1, three bytes move.
      std::memmove(f->text + f->cursor + 1, f->text + f->cursor, static_cast<size_t>(f->length - f->cursor + 1));
      f->text[f->cursor] = static_cast<char>(key);
      f->length = static_cast<int32_t>(std::strlen(f->text));
    }
    if (f->cursor < f->length) ++f->cursor;
    // The visible range is widened to take in the cursor before edit_string_demon_stack_chars
    // measures from it; the marker offset found there decides what gets drawn.
    if (f->last_visible < f->cursor - 1) f->last_visible = f->cursor - 1;
    if (f->first_visible > f->cursor) f->first_visible = f->cursor;
    f->anchor = f->cursor;
    clear_selection(f);
    edit_string_demon_stack_chars(f);
    draw_field(f);
    return 0;
  }
  switch (key) {
    case 8:
    case kKeyDelete:
      if (f->length == 0) return 0;
      if (has_selection(f)) {
        f->cursor = f->selection_start;
        const int after = f->selection_end + 1;
        // Closes the gap with the tail and its terminator: "abcdef" without letters 1 to 3 becomes
        // "aef", with the cursor at 1.
        std::memmove(f->text + f->cursor, f->text + after, static_cast<size_t>(f->length - after + 1));
      } else if (key == 8 && f->cursor > 0) {
        std::memmove(f->text + f->cursor - 1, f->text + f->cursor, static_cast<size_t>(f->length - f->cursor + 1));
        --f->cursor;
      } else if (key == kKeyDelete && f->cursor < f->length) {
        std::memmove(f->text + f->cursor, f->text + f->cursor + 1, static_cast<size_t>(f->length - f->cursor));
      }
      f->anchor = f->cursor;
      // Counted again from the text, since the three ways of deleting remove different numbers of
      // letters, or none for a backspace at the start.
      f->length = static_cast<int32_t>(std::strlen(f->text));
      clear_selection(f);
      if (f->first_visible > f->cursor) f->first_visible = f->cursor;
      if (f->last_visible < f->cursor - 1) f->last_visible = f->cursor - 1;
      edit_string_demon_backspace_stack(f);
      draw_field(f);
      return 0;
    case 13: {
      // The callbacks run first and may set the field themselves; the text they leave is what
      // counts as accepted, so giving up the keyboard below raises no question.
      run_changes(f);
      std::strcpy(f->accepted, f->text);
      const uint16_t flags = f->flags;
      f->flags &= static_cast<uint16_t>(~kFlagVisible);
      send_client(f, nullptr, nullptr);
      // Just the visible bit goes back to what it was; other flags changed during the send keep
      // their new state.
      f->flags = static_cast<uint16_t>((f->flags & ~kFlagVisible) | (flags & kFlagVisible));
      if (!kid_under_cursor(f)) send_message(f, kMsgDemonDehilite);
      return 0;
    }
    case kKeyHome:
      // As a fresh text shows: from its first letter.
      clear_selection(f);
      f->cursor = f->anchor = f->first_visible = 0;
      edit_string_demon_stack_chars(f);
      draw_field(f);
      return 0;
    case kKeyEnd: {
      // As a text set with the cursor at its end shows.
      clear_selection(f);
      f->cursor = f->anchor = f->length;
      const int w = width(f, 0, f->length);
      // The marker stands at the end of a text that fits, or at the right edge of the area for a
      // longer one: a text 200 wide in an area of 144 gives 144.
      f->marker_offset = s16(w < area_w(f) ? w : area_w(f));
      f->last_visible = f->length - 1;
      f->first_visible = first_fitting(f);
      draw_field(f);
      return 0;
    }
    case 9:
      if (f->tab_target) {
        // Tab first goes through the whole Enter path with a copy of the event, so the callbacks
        // run even for an unchanged text, and then hands over the keyboard.
        event enter = *record;
        enter.keystroke = 13;
        send_message(f, kMsgKeystroke, nullptr, &enter);
        send_message(f, kMsgDemonDehilite);
        // Selecting comes before the hand-over because gaining the keyboard redraws the target and
        // keeps its selection; the next letter typed there replaces the whole text.
        edit_string_select_all(f->tab_target);
        send_message(f->tab_target, kMsgSetKeyboardClient, nullptr, f->tab_target);
      }
      return 0;
    default:
      return 0;
  }
}

void edit_string_select_all(edit_string_demon* f) {
  if (f->length > 0) {
    f->selection_start = 0;
    f->selection_end = f->length - 1;
  } else {
    clear_selection(f);
  }
}

int edit_string_demon_set_string(edit_string_demon* f, void* sender, const char* text, int report) {
  if (!f) return 0;
  // The local copy lets text point into the field's own buffers, and a refused text leaves the
  // field unchanged.
  char copy[kEditStringSize];
  // A cut path would name another file: refuse what does not fit.
  if (!string_field_take(copy, kEditStringSize, text, "text field")) return 0;
  clear_selection(f);
  // An offset of 0 makes edit_string_demon_draw_text show the text from the cursor on, here the
  // first letter, so the visible range need not be set for this case.
  f->marker_offset = 0;
  f->cursor = f->anchor = 0;
  // accepted is not touched: a text set while the field holds the keyboard counts as an open edit
  // until Enter.
  std::strcpy(f->text, copy);
  f->length = static_cast<int32_t>(std::strlen(f->text));
  if (f->cursor_at_end) {
    const int w = width(f, 0, f->length);
    f->marker_offset = s16(w < area_w(f) ? w : area_w(f));
    f->cursor = f->anchor = f->length;
    f->last_visible = f->length - 1;
    f->first_visible = first_fitting(f);
  }
  if (report) run_changes(f);
  if (widget_visible(f)) {
    event e{};
    e.code = kMsgDemonDraw;
    es_draw(f, sender, &e, nullptr);
  }
  return 1;
}

// Refits the window after an insertion. If the whole text fits, just the marker is measured. If
// the cursor is beyond the right edge, letters leave at the left: 12 letters of 10 pixels, an area
// of 100 and the cursor at 12 give first_visible 2 and marker 100. Otherwise last_visible steps
// back until the window fits.
void edit_string_demon_stack_chars(edit_string_demon* f) {
  const int A = area_w(f);
  if (width(f, 0, f->length) < A) {
    f->marker_offset = s16(width(f, f->first_visible, f->cursor));
  } else if (width(f, f->first_visible, f->cursor) > A) {
    f->last_visible = f->cursor;
    while (f->first_visible < f->cursor && width(f, f->first_visible, f->cursor) > A) ++f->first_visible;
    f->marker_offset = s16(width(f, f->first_visible, f->cursor));
  } else {
    f->last_visible = f->length - 1;
    while (f->last_visible > f->cursor && width(f, f->first_visible, f->last_visible + 1) > A) --f->last_visible;
    f->marker_offset = s16(width(f, f->first_visible, f->cursor));
  }
}

void edit_string_demon_stack_left_right(edit_string_demon* f) {
  const int A = area_w(f);
  const bool at_end = f->cursor >= f->length;
  if (at_end) {
    // At the end of the text the full width is a provisional offset: the loop below drops letters
    // until the rest fits, and then the offset becomes their true width.
    f->marker_offset = s16(A);
    f->last_visible = f->cursor - 1;
  }
  if (f->marker_offset != 0) {
    // The marker keeps its place on the screen and the letters move under it: cursor 8, offset 50
    // and letters of 10 pixels give first_visible 3.
    f->first_visible = 0;
    while (f->first_visible < f->cursor && width(f, f->first_visible, f->cursor) > f->marker_offset)
      ++f->first_visible;
    if (at_end) f->marker_offset = s16(width(f, f->first_visible, f->cursor));
  }
  if (at_end) return;
  // A count of the characters that fit after the cursor, as the class
  // keeps it here.
  int fit = f->length - f->cursor;
  while (fit > 0 && width(f, f->cursor, f->cursor + fit) > A - f->marker_offset) --fit;
  f->last_visible = fit;
}

void edit_string_demon_backspace_stack(edit_string_demon* f) {
  const int A = area_w(f);
  if (width(f, 0, f->length) < A) {
    // With the cursor at the left edge one more letter is brought in, so the user sees what the
    // next backspace removes.
    if (f->cursor != 0 && f->cursor == f->first_visible) --f->first_visible;
    if (f->first_visible < 0) f->first_visible = 0;
    f->marker_offset = s16(width(f, f->first_visible, f->cursor));
    return;
  }
  if (f->last_visible < f->length - 1) {
    if (width(f, f->first_visible, f->length) > A) f->last_visible = f->length - 1;
    while (f->last_visible > f->first_visible && width(f, f->first_visible, f->last_visible + 1) > A) --f->last_visible;
    if (f->cursor > f->last_visible + 1) f->cursor = f->last_visible + 1;
  } else if (f->first_visible > 0) {
    // Letters hidden at the left fill the space that was freed. With 14 letters of 10 pixels, an
    // area of 100 and first_visible 5, the search restarts at 0 and stops at 4, showing ten
    // letters instead of nine.
    if (width(f, 0, f->last_visible + 1) > A) f->first_visible = 0;
    while (f->first_visible < f->last_visible && width(f, f->first_visible, f->last_visible + 1) > A) ++f->first_visible;
    if (f->cursor < f->first_visible) f->cursor = f->first_visible > 0 ? f->first_visible + 1 : 0;
  }
  if (f->cursor > f->length) f->cursor = f->length;
  f->marker_offset = s16(width(f, f->first_visible, f->cursor));
}

// Sets cursor and marker_offset from the pointer, and scrolls when it is outside the area. Callers
// that merely track the pointer must save and restore these fields, as es_loc_move does.
void edit_string_get_nearest(edit_string_demon* f, const event* record) {
  if (!record) return;
  const int x = record->x, start = area_x(f), A = area_w(f);
  if (x >= start && x < start + A) {
    int best = 2048, best_count = 0;
    // Drawing sets last_visible to length, one past the last letter, when the rest of the text
    // fits; here it must be an index.
    const int last = f->last_visible < f->length - 1 ? f->last_visible : f->length - 1;
    for (int count = 0; f->first_visible + count <= last + 1; ++count) {
      // Measures the distance to each gap between visible letters. With letters of 10 pixels, 27
      // pixels into the area gives gap 3; at 25 the gaps 2 and 3 are equally near and the left one
      // wins.
      const int d = std::abs(width(f, f->first_visible, f->first_visible + count) - (x - start));
      if (d < best) {
        best = d;
        best_count = count;
      }
    }
    f->cursor = f->first_visible + best_count;
    if (f->cursor > f->length) f->cursor = f->length;
    f->marker_offset = s16(width(f, f->first_visible, f->cursor));
    // Remembers the last window seen with the pointer inside. Scrolling outside starts from it, so
    // it depends on how far out the pointer is, not on how many move events arrive.
    f->press_first_visible = f->first_visible;
    f->press_last_visible = f->last_visible;
    return;
  }
  if (x < start) {
    if (f->press_first_visible > 0) {
      // Whole letters are brought in as long as they fit the distance: from 6, with letters of 10
      // pixels and the pointer 35 pixels to the left, three come in and first becomes 3.
      int first = f->press_first_visible, covered = 0;
      const int distance = start - x;
      while (first > 0) {
        const int w = width(f, first - 1, first);
        if (covered + w > distance) break;
        covered += w;
        --first;
      }
      f->first_visible = first;
      f->last_visible = f->press_last_visible;
      while (f->last_visible > f->first_visible && width(f, f->first_visible, f->last_visible + 1) > A) --f->last_visible;
    }
    f->cursor = f->first_visible;
    f->marker_offset = 0;
    return;
  }
  if (f->press_last_visible < f->length - 1) {
    int last = f->press_last_visible, covered = 0;
    // The + 1 makes the first pixel beyond the area count as 1. An overshoot of 25 with letters of
    // 10 pixels moves last from 9 to 11; the left end then follows until the window fits again.
    const int overshoot = x - (start + A) + 1;
    while (last < f->length - 1) {
      const int w = width(f, last + 1, last + 2);
      if (covered + w > overshoot) break;
      covered += w;
      ++last;
    }
    f->last_visible = last;
    f->first_visible = f->press_first_visible;
    while (f->first_visible < f->last_visible && width(f, f->first_visible, f->last_visible + 1) > A) ++f->first_visible;
  }
  f->cursor = f->last_visible + 1 < f->length ? f->last_visible + 1 : f->length;
  const int visible = width(f, f->first_visible, f->last_visible + 1);
  f->marker_offset = s16(visible < A ? visible : A);
}

void edit_string_demon_draw_text(edit_string_demon* f) {
  // Must come first: during a drag it sets the selection that the pieces below are coloured by.
  edit_string_draw_marker(f);
  const int start = area_x(f);
  const bool hi = f->hilited != 0;
  if (f->marker_offset > 0 && f->cursor > 0) {
    int dropped = 0;
    while (dropped < f->cursor && width(f, dropped, f->cursor) > f->marker_offset) ++dropped;
    f->first_visible = dropped;
    const int part = width(f, dropped, f->cursor);
    const bool left_aligned = f->cursor == f->length || width(f, 0, f->length) < f->marker_offset;
    // Letters before the cursor end at the marker, not at the left edge. With offset 45, letters
    // of 10 pixels and the cursor at 8 of 20, four letters are dropped, the rest is 40 wide and
    // starts 5 pixels in.
    const int x = left_aligned ? start : start + f->marker_offset - part;
    if (hi && has_selection(f) && f->selection_start < f->cursor) {
      // From the selection's start up to the cursor the letters are drawn as selected. That relies
      // on the cursor lying inside the selection or right after it, as a drag, a double click and
      // edit_string_select_all leave it.
      const int split = f->selection_start > dropped ? f->selection_start : dropped;
      draw_piece(f, x, dropped, split, 1);
      draw_piece(f, x + width(f, dropped, split), split, f->cursor, 7);
    } else {
      draw_piece(f, x, dropped, f->cursor, 1);
    }
  } else {
    f->first_visible = f->cursor;
  }
  const int right_start = start + f->marker_offset;
  const int right_edge = f->box[0] + f->box[2] - 8;
  if (right_start < right_edge && f->cursor < f->length) {
    int end = f->length;
    const bool whole = width(f, f->cursor, end) <= right_edge - right_start;
    while (end > f->cursor && width(f, f->cursor, end) > right_edge - right_start) --end;
    if (hi && has_selection(f) && f->selection_end >= f->cursor) {
      const int split = f->selection_end + 1 < end ? f->selection_end + 1 : end;
      draw_piece(f, right_start, f->cursor, split, 7);
      draw_piece(f, right_start + width(f, f->cursor, split), split, end, 1);
    } else {
      draw_piece(f, right_start, f->cursor, end, 1);
    }
    // A cut text gives the index of the last letter drawn: cursor 4, 60 pixels left and letters of
    // 10 pixels end at 10 and give 9.
    f->last_visible = whole ? f->length : f->cursor + (end - f->cursor) - 1;
  }
}

void edit_string_draw_marker(edit_string_demon* f) {
  if (f->dragging) {
    // The two ends are put in order, so dragging leftwards works too: anchor 5 and cursor 2 select
    // letters 2 to 4. This comes before the window and batch tests, so the selection is kept up
    // even when nothing is drawn.
    const int a = f->anchor < f->cursor ? f->anchor : f->cursor;
    const int b = f->anchor < f->cursor ? f->cursor : f->anchor;
    if (a == b)
      clear_selection(f);
    else
      f->selection_start = a, f->selection_end = b - 1;
  }
  if (f->window < 0 || getQuibBatchMode()) return;
  const bool holds = edit_string_holds_keyboard(f);
  set_win_do(f);
  gl_set_draw_mode(0, 1);
  // While button 1 is down, a field without the keyboard leaves its marker area as it is.
  if (!(gl_inq_b1_down() && !holds)) {
    gl_set_overlay_draw_value(0);
    const int16_t area[4] = {s16(area_x(f)), s16(base_y(f)), s16(f->box[0] + f->box[2] - area_x(f)), f->box[3]};
    gl_fill_box_curr(area);
  }
  if (holds) {
    gl_set_overlay_draw_value(2);
    const int16_t a[2] = {s16(area_x(f) + f->marker_offset), s16(base_y(f))};
    const int16_t b[2] = {a[0], s16(f->box[1] + f->box[3] - f->baseline)};
    gl_draw_line(a, b);
  }
  // The draw mode must go back before returning, or the text that edit_string_demon_draw_text
  // draws next would be drawn in the marker's mode.
  gl_set_draw_mode(0, 0);
}

// Clears the marker whoever holds the keyboard. cursor and marker_offset stay, so
// edit_string_draw_marker can bring it back.
void edit_string_erase_marker(edit_string_demon* f) {
  if (f->window < 0) return;
  set_win_do(f);
  gl_set_draw_mode(0, 1);
  gl_set_overlay_draw_value(0);
  const int16_t area[4] = {s16(area_x(f)), s16(base_y(f)), s16(f->box[0] + f->box[2] - area_x(f)), f->box[3]};
  gl_fill_box_curr(area);
  gl_set_draw_mode(0, 0);
}

// Cuts spaces and colons from the label's end: "Name: " gives "Name". The result is the length
// before the cut, here 6, so a caller must test out to see whether a name is left.
int esd_prompt(const char* label, char* out) {
  out[0] = 0;
  if (!label || !label[0]) return 0;
  const int n = static_cast<int>(std::strlen(label));
  int end = n;
  while (end > 0 && (label[end - 1] == ' ' || label[end - 1] == ':')) --end;
  std::memcpy(out, label, static_cast<size_t>(end));
  out[end] = 0;
  return n;
}

void esd_entered_dialog(int flag) { entered_dialog = static_cast<int16_t>(flag); }
int esd_get_entered_dialog() { return entered_dialog; }

// The link goes one way and holds a bare pointer: it must be replaced before target goes away.
// Null makes the field ignore Tab.
void edit_string_demon_tab_key_direct(edit_string_demon* f, edit_string_demon* target) { f->tab_target = target; }

object_class* create_edit_string_demon_class() {
  // Demon_Class is read below as the superclass, so it must exist first.
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "edit string demon ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = edit_string_demon_destroy;
  cls->slots[kMsgSetValue] = es_set;
  cls->slots[kMsgGetValue] = es_get;
  cls->slots[kMsgUpdateValue] = es_update;
  cls->slots[kMsgDemonDraw] = es_draw;
  cls->slots[kMsgDemonHilite] = es_hilite;
  cls->slots[kMsgDemonDehilite] = es_dehilite;
  cls->slots[kMsgSetVisibility] = es_set_visibility;
  cls->slots[kMsgButton1Up] = es_b1_up;
  cls->slots[kMsgButton1Down] = es_b1_down;
  cls->slots[kMsgBoxIn] = edit_string_demon_boxin;
  cls->slots[kMsgBoxOut] = edit_string_demon_boxout;
  cls->slots[kMsgLocatorMoved] = es_loc_move;
  cls->slots[kMsgKeystroke] = edit_string_demon_keystroke;
  cls->slots[kMsgSetInputEnable] = es_enable_input;
  cls->slots[kMsgSetKeyboardClient] = es_set_keyboard_client;
  cls->slots[kMsgButton1DoubleClick] = es_double_click;
  return cls;
}

void init_edit_string_demon(edit_string_demon* f) {
  init_demon(f);
  f->label[0] = f->text[0] = f->accepted[0] = 0;
  f->source = nullptr;
  f->change_list = nullptr;
  f->font = 0;
  f->length = 0;
  f->label_width = f->baseline = 0;
  f->draw = draw_bn;
  f->hilite = hilite_bn;
  f->dehilite = dehilite_bn;
}

// Returns null for font 0 or when no object can be made. Without a set the field comes from a
// shared one made on first use. The field takes over change_list: edit_string_demon_destroy
// destroys it.
edit_string_demon* create_edit_string_demon(set* s, const char* label, const char* text, int font,
                                            int w, int h, ic* change_list, int cursor_at_end) {
  if (font == 0) return nullptr;
  if (!Edit_String_Demon_Class) {
    register_class_globals(&Edit_String_Demon_Class, &Edit_String_Demon_Set);
    Edit_String_Demon_Class = create_edit_string_demon_class();
  }
  if (!Edit_String_Demon_Set)
    Edit_String_Demon_Set = create_set(sizeof(edit_string_demon), 30, 30, Edit_String_Demon_Class);
  auto* f = static_cast<edit_string_demon*>(create_display_object(s ? s : Edit_String_Demon_Set));
  if (!f) return nullptr;
  init_edit_string_demon(f);
  f->blink[0] = 255;
  f->blink[1] = f->blink[2] = 10000;
  f->cursor_draw = f->cursor_erase = x_cursor;
  f->box[2] = s16(w);
  f->box[3] = s16(h);
  f->change_list = change_list;
  int16_t extent[2] = {0, 0};
  if (label && label[0]) gl_inq_text_extent(label, extent, font);
  // The 8 matches the inset at which es_draw places the label: a label 40 wide gives 48, and the
  // text starts where the label ends.
  f->label_width = s16(extent[0] + 8);
  // Centres the line in the box: height 30 and font height 14 give 8.
  f->baseline = s16(h / 2 - gl_inq_font_y_extent(font) / 2);
  copy_bounded(f->label, kEditStringSize, label);
  f->source = text;
  f->font = s16(font);
  clear_selection(f);
  f->dragging = 0;
  f->cursor_at_end = s16(cursor_at_end);
  f->tab_target = nullptr;
  f->accept_mode = 2;
  f->cursor = f->anchor = 0;
  f->marker_offset = 0;
  f->first_visible = 0;
  f->last_visible = text ? static_cast<int32_t>(std::strlen(text)) - 1 : 0;
  f->press_first_visible = f->press_last_visible = 0;
  // Comes last because setting the text measures it with the font, label width and cursor_at_end
  // stored above. It reports, so callbacks already in change_list run during creation.
  if (text) es_set(f, nullptr, const_cast<char*>(text), nullptr);
  return f;
}

edit_string_demon* add_edit_string_demon_menu(demon* parent, const char* label, const char* text,
                                              int font, int x, int y, int w, int h,
                                              int cursor_at_end, callback_function fn, void* arg) {
  edit_string_demon* f = create_edit_string_demon(nullptr, label, text, font, w, h, nullptr, cursor_at_end);
  if (!f) return nullptr;
  // Added after creation, so fn is not called for the initial text.
  if (fn) add_callback_entry(&f->change_list, f, fn, arg);
  place_widget(f, parent, x, y);
  return f;
}

}  // namespace orvane
