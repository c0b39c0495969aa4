/*
 * Turns key events over the titler's edit window into text edits. A key goes first to
 * titler_process_iso, which handles the editing keys and the special glyphs, and reaches
 * titler_process_keystroke as plain typing only when that returns 0. The cursor is held in the
 * titler as prev_letter, next_letter, current_line and insertion_point, which have to agree after
 * an edit. An edit drops the block's display list, changes the letters, applies layout and
 * scrolling, and then redraws. One file-wide compose state links a deleted letter to the key that
 * follows it.
 */
#include "titler/editor/keystrokes.h"

#include <cstdint>

#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "core/key_codes.h"
#include "core/truth.h"
#include "letters/display_lists.h"
#include "letters/font_object.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

// Modifier values as the glyph table holds them. Shift is 4 in inq_special_key, so 3 + 4 = 7;
// shift alone is kept as -1, and titler_process_iso turns a 4 into that before the search.
constexpr int kAltCtrl = 3, kAltCtrlShift = 7, kShiftAlone = -1, kNoModifier = 0;

struct glyph_row {
  int32_t key_modifiers;
  int32_t key;
  int32_t kind;  // 0 one key with modifiers, 1 a letter then a second key
  int32_t second_modifiers;
  int32_t second_key;
  const char* glyph;
};

// The unused modifier field is filled with -1, the same value as kShiftAlone. Only the kind test
// in the search keeps a shifted key from matching on it.
constexpr glyph_row one(int modifiers, int key, const char* glyph) { return {modifiers, key, 0, -1, -1, glyph}; }
constexpr glyph_row two(int first, int modifiers, int key, const char* glyph) {
  return {-1, first, 1, modifiers, key, glyph};
}

constexpr int AC = kAltCtrl, ACS = kAltCtrlShift, SH = kShiftAlone, NO = kNoModifier;

// First match wins: the later twins of 19, 22 and 9 (40, 24, 46) never apply.
constexpr glyph_row iso_glyph_table[128] = {
    one(ACS, '>', "/guilsinglright"), one(AC, '/', "/fraction"), one(AC, 'f', "/florin"),
    one(AC, '\'', "/quotesingle"), one(AC, '[', "/quotedblleft"), one(ACS, '<', "/guilsinglleft"),
    one(AC, 'j', "/fi"), one(AC, 'k', "/fl"), one(AC, '-', "/endash"), one(ACS, '_', "/emdash"),
    one(AC, '2', "/dagger"), one(ACS, '@', "/daggerdbl"), one(AC, '8', "/bullet"),
    one(AC, ']', "/quotesinglbase"), one(ACS, '}', "/quotedblbase"), one(ACS, '{', "/quotedblright"),
    one(AC, ';', "/ellipsis"), two('T', SH, 'M', "/trademark"), one(AC, '1', "/dotlessi"),
    one(AC, '`', "/grave"), one(AC, 'e', "/acute"), one(AC, 'i', "/circumflex"), one(AC, 'n', "/tilde"),
    one(AC, 'i', "/macron"), one(ACS, 'V', "/breve"), one(AC, '.', "/dotaccent"), one(AC, 'u', "/dieresis"),
    one(AC, '5', "/perthousand"), one(ACS, ')', "/ring"), one(AC, ',', "/cedilla"),
    two('Y', AC, 'u', "/Ydieresis"), one(ACS, '"', "/hungarumlaut"), one(AC, 'b', "/ogonek"),
    one(AC, 'v', "/caron"), one(ACS, '!', "/exclamdown"), one(AC, '4', "/cent"), one(AC, '3', "/sterling"),
    one(ACS, '$', "/currency"), one(AC, 'y', "/yen"), one(AC, '1', "/broken bar"), one(AC, '6', "/section"),
    two('C', ACS, 'O', "/copyright"), one(AC, '9', "/ordfeminine"), one(AC, '\\', "/guillemotleft"),
    one(ACS, '~', "/logicalnot"), one(AC, '-', "/hyphen"), two('R', ACS, 'O', "/registered"),
    one(AC, 'd', "/degree"), one(ACS, '+', "/plusminus"), two('2', SH, '^', "/twosuperior"),
    two('3', SH, '^', "/threesuperior"), one(ACS, 'M', "/mu"), one(AC, '7', "/paragraph"),
    one(ACS, '*', "/periodcentered"), two('1', SH, '^', "/onesuperior"), one(AC, '0', "/ordmasculine"),
    one(ACS, '|', "/guillemotright"), two('1', NO, '4', "/onequarter"), two('1', NO, '2', "/onehalf"),
    two('3', NO, '4', "/threequarters"), one(ACS, '?', "/questiondown"), two('A', AC, '`', "/Agrave"),
    two('A', AC, 'e', "/Aacute"), two('A', AC, 'i', "/Acircumflex"), two('A', AC, 'n', "/Atilde"),
    two('A', AC, 'u', "/Adieresis"), two('A', ACS, ')', "/Aring"), two('A', SH, 'E', "/AE"),
    one(ACS, 'C', "/Ccedilla"), two('E', AC, '`', "/Egrave"), two('E', AC, 'e', "/Eacute"),
    two('E', AC, 'i', "/Ecircumflex"), two('E', AC, 'u', "/Edieresis"), two('I', AC, '`', "/Igrave"),
    two('I', AC, 'e', "/Iacute"), two('I', AC, 'i', "/Icircumflex"), two('I', AC, 'u', "/Idieresis"),
    one(ACS, 'T', "/Eth"), two('N', AC, 'n', "/Ntilde"), two('O', AC, '`', "/Ograve"),
    two('O', AC, 'e', "/Oacute"), two('O', AC, 'i', "/Ocircumflex"), two('O', AC, 'n', "/Otilde"),
    two('O', AC, 'u', "/Odieresis"), one(ACS, 'X', "/multiply"), one(ACS, 'O', "/Oslash"),
    two('U', AC, '`', "/Ugrave"), two('U', AC, 'e', "/Uacute"), two('U', AC, 'i', "/Ucircumflex"),
    two('U', AC, 'n', "/Utilde"), two('U', AC, 'u', "/Udieresis"), two('Y', AC, 'e', "/Yacute"),
    one(ACS, 'P', "/Thorn"), one(AC, 's', "/germandbls"), two('a', AC, '`', "/agrave"),
    two('a', AC, 'e', "/aacute"), two('a', AC, 'i', "/acircumflex"), two('a', AC, 'n', "/atilde"),
    two('a', AC, 'u', "/adieresis"), two('a', ACS, ')', "/aring"), two('a', NO, 'e', "/ae"),
    two('c', AC, ',', "/ccedilla"), two('e', AC, '`', "/egrave"), two('e', AC, 'e', "/eacute"),
    two('e', AC, 'i', "/ecircumflex"), two('e', AC, 'u', "/edieresis"), two('i', AC, '`', "/igrave"),
    two('i', AC, 'e', "/iacute"), two('i', AC, 'i', "/icircumflex"), two('i', AC, 'u', "/idieresis"),
    one(AC, 't', "/eth"), two('n', AC, 'n', "/ntilde"), two('o', AC, '`', "/ograve"),
    two('o', AC, 'e', "/oacute"), two('o', AC, 'i', "/ocircumflex"), two('o', AC, 'u', "/odieresis"),
    two('o', AC, 'n', "/otilde"), one(AC, 'x', "/divide"), one(AC, 'o', "/oslash"),
    two('u', AC, '`', "/ugrave"), two('u', AC, 'e', "/uacute"), two('u', AC, 'i', "/ucircumflex"),
    two('u', AC, 'u', "/udieresis"), two('y', AC, 'e', "/yacute"), one(AC, 'p', "/thorn"),
    two('y', AC, 'u', "/ydieresis"), two('O', SH, 'E', "/OE"), two('o', NO, 'e', "/oe"),
};

// The armed half of a two-key glyph: the code of the letter just deleted and the letters on either
// side of the cursor at that time. A first_key of -1 means nothing is armed.
struct iso_compose_state {
  int first_key = -1;
  letter* prev_letter = nullptr;
  letter* next_letter = nullptr;
};

iso_compose_state compose;

constexpr int kModifierCodes = 1000;
constexpr int kTab = 9, kBackspace = 8;

object* header(generic_object3d* g) { return g ? &g->base.header : nullptr; }

// The list would go on drawing the block as it was, so it is dropped ahead of an edit. -1 marks
// that there is none, so a second call does nothing.
void drop_display_list(titler* t) {
  text_block* b = t->current_block;
  if (b && b->display_list != -1) {
    gl_delete_obj(b->display_list);
    b->display_list = -1;
  }
}

void delete_marked_first(titler* t) {
  if (t->select_level == 0 && t->current_block && (t->mark_first || t->mark_last)) titler_delete(t, 0);
}

}  // namespace

// Makes the agent for the letter in the edit view and notes it together with the count of kid
// changes read before it was made. Returns null when no agent could be made;
// titler_process_keystroke then still inserts the letter.
agent* titler_letter_agent(titler* t, letter* l) {
  const uint64_t changes = t->event_demon ? t->event_demon->kid_changes : 0;
  agent* a = create_agent(nullptr, obj(l), reinterpret_cast<object**>(&t->next_letter), t->edit_view_demon, 1, 255,
                          nullptr);
  if (!a) return nullptr;
  if (ic* first_ic = t->letter_select_ics)
    add_ic(&a->changes, first_ic->sender, first_ic->receiver, first_ic->code, first_ic->argument);
  send_message(t->edit_view_demon, kMsgViewAddAgent, nullptr, a);
  titler_note_letter_agent(t, l, a, changes);
  return a;
}

// A typed key still goes on to demon_generic after the edit. Deleting selected blocks, possible
// only outside keyboard mode, ends the event here instead.
int titler_keystroke(object* window, void* sender, void* record, void* extra) {
  auto* t = static_cast<titler*>(static_cast<demon*>(window)->user_data);
  auto* e = static_cast<event*>(record);
  if (t && e) {
    const int16_t at[2] = {e->x, e->y};
    const bool inside = inside_edit_window(t, at) != 0;
    if (t->keyboard_mode && inside) {
      if (!gl_full_color()) {
        const int was_double = gl_inq_buffer_mode();
        view_demon_border_double_buffer(t->edit_view_demon);
        if (!was_double) titler_draw_edit_window_raw(t);
      }
      titler_queue_single_buffer_draw(t, 60);
      if (!titler_process_iso(t, e)) titler_process_keystroke(t, e);
    } else if (!t->keyboard_mode && inside && (e->keystroke == kBackspace || e->keystroke == kKeyDelete)) {
      titler_delete_selected_blocks(t);
      return 0;
    }
  }
  return demon_generic(window, sender, record, extra);
}

// Returns kTrue when the key is finished with and 0 when the caller is to pass it on. Example:
// with A before the cursor, Backspace with modifier bit 1 deletes it and arms 'A'; modifiers 3
// with '`' then match the pair row for /Agrave, and the font's code for that glyph is typed.
int titler_process_iso(titler* t, event* e) {
  if (!e) return 0;
  if (is_edit_key(e->keystroke)) {
    compose = {};
    titler_process_edit_key(t, e->keystroke);
    return kTrue;
  }
  // These codes type nothing, and compose is left as it is: a modifier pressed between the two
  // keys of a pair must not disarm it.
  if (e->keystroke >= kModifierCodes) return kTrue;
  font* f = t->current_attribute ? t->current_attribute->font : nullptr;
  int m = inq_special_key();
  if ((m & 1) && e->keystroke == kBackspace) {
    // Taken before the deletion, which removes this letter. The neighbours are taken after it,
    // since they are what the next key is checked against.
    if (t->prev_letter) compose.first_key = t->prev_letter->character_code;
    titler_process_keystroke(t, e);
    compose.prev_letter = t->prev_letter;
    compose.next_letter = t->next_letter;
    return kTrue;
  }
  if (m == 4) m = kShiftAlone;
  int code = -1;
  const int key = e->keystroke;
  const bool armed = compose.first_key != -1;
  // A cursor move between the two keys changes a neighbour, and the pair then no longer applies.
  const bool unmoved = compose.prev_letter == t->prev_letter && compose.next_letter == t->next_letter;
  for (const glyph_row& row : iso_glyph_table) {
    const bool pair = row.kind == 1 && armed && unmoved && row.second_modifiers == m &&
                      row.key == compose.first_key && row.second_key == key;
    // Single rows are shut out while a first key is armed. Otherwise modifiers 3 with 'e' after an
    // armed 'A' would stop at /acute, which stands earlier in the table than /Aacute.
    const bool single = row.key_modifiers == m && row.kind == 0 && row.key == key && !armed;
    if (pair || single) {
      if (f) send_message(&f->base.header, kMsgFontGetCharCode, const_cast<char*>(row.glyph), &code);
      e->keystroke = static_cast<int16_t>(code);
      break;
    }
  }
  compose = {};
  if (code == -1) return 0;
  titler_process_keystroke(t, e);
  return kTrue;
}

// For a typed letter, r tells whether the whole window has to be redrawn: 0 lets the new letter be
// drawn alone, anything else redraws everything. The layout calls are or-ed into r and must run
// for their effects even when it is already set, so do not short-circuit them.
void titler_process_keystroke(titler* t, event* e) {
  if (!e) return;
  const int key = e->keystroke;
  drop_display_list(t);
  const int after = titler_after_prev_letter(t);
  const int before = titler_before_next_letter(t);
  int r = 255;
  if (t->current_block) {
    if (!t->prev_letter) {
      r = titler_trailing_white_space(t, t->next_letter) ? 0 : 255;
    } else {
      letter* x = block_next(t->current_block, t->prev_letter);
      // 0 when only white space follows the cursor and the justification is 0, as no visible
      // letter after it has to move. At the very end of such a block x is null, which counts as
      // white space. Any other justification gives 1.
      r = !titler_trailing_white_space(t, x) || justification_of(t->current_block) != 0 ? 1 : 0;
    }
  }
  if (key == kCarriageReturn) {
    delete_marked_first(t);
    titler_process_carriage_return(t);
    r = 255;
    r |= titler_apply_justification(t);
    if (after && before && t->next_letter) t->insertion_point = position(obj(t->next_letter));
    r |= titler_scroll_marker(t);
    if (r) titler_draw_edit_window_raw(t);
    return;
  }
  if (key == kBackspace) {
    r = titler_process_backspace(t);
    r |= titler_apply_justification(t);
    r |= titler_scroll_marker(t);
    if (r) titler_draw_edit_window_raw(t);
    return;
  }
  delete_marked_first(t);
  float stop = 0;
  // A tab whose stop lies past the right margin adds no letter. Otherwise it becomes a space whose
  // next position is set to the stop, so the following letter starts there.
  if (key == kTab) {
    stop = titler_tab_stop(t->insertion_point.x, titler_left_margin(t), titler_right_margin(t), t->tab_size);
    if (stop > titler_right_margin(t)) return;
  }
  letter* l = titler_new_letter(t, key == kTab ? ' ' : key);
  if (!l) return;
  if (key == kTab) {
    vector n = next_position(l);
    n.x = stop;
    send_message(obj(l), kMsgLetterSetNextPosition, nullptr, &n);
  }
  agent* a = titler_letter_agent(t, l);
  if (!t->current_line || t->current_line->letter_count == 0) r = 255;
  send_message(obj(t->current_line), kMsgInsert, t->prev_letter, l);
  set_win_do(t->event_demon);
  gl_clear_over();
  t->prev_letter = l;
  // Pushing letters can move the new one to another line, so current_line and insertion_point are
  // read from it afterwards, not before.
  r |= titler_push_letters(t, l);
  t->current_line = line_of(l);
  t->insertion_point = next_position(l);
  r |= titler_scroll_marker(t);
  if (!r) {
    if (a) send_message(a, kMsgAgentSetBox);
    send_message(obj(l), kMsgDraw, t->edit_camera, t->edit_camera);
    begin_camera_view(t->edit_camera, false);
    send_message(header(t->marker), kMsgDraw, nullptr, t->edit_camera);
    send_message(header(t->baseline), kMsgDraw, nullptr, t->edit_camera);
    end_camera_view(t->edit_camera);
    titler_draw_title_safe(t->edit_view_demon);
  } else {
    titler_draw_edit_window_raw(t);
  }
  t->next_letter = block_next(t->current_block, l);
}

void titler_process_edit_key(titler* t, int key) {
  text_block* b = t->current_block;
  if (!b) return;
  drop_display_list(t);
  if (key == kKeyDelete) {
    // The letter after the cursor goes as a marked run of that one letter
    // would; a marked run or a selected block goes as with Backspace.
    if (t->select_level == 0 && !t->mark_first && !t->mark_last) {
      if (!t->next_letter) return;
      // A run of one letter is marked so that titler_process_backspace deletes forward. The marks
      // are cleared after it, as they would otherwise still name a deleted letter.
      t->mark_first = t->mark_last = t->next_letter;
    }
    titler_process_backspace(t);
    t->mark_first = t->mark_last = nullptr;
  } else {
    // Home and End put the cursor where a click left or right of the line
    // puts it.
    text_line* line = t->current_line;
    if (!line || !first(line)) return;
    if (key == kKeyHome) {
      // prev_letter may belong to the line above, so the position comes from next_letter, which is
      // on this line.
      t->next_letter = first(line);
      t->prev_letter = block_prev(b, t->next_letter);
      t->insertion_point = position(obj(t->next_letter));
    } else if (letter* end = last(line); is_cr(end)) {
      // Before the line's carriage return, which ends it and sits against
      // the letter before it.
      t->next_letter = end;
      t->prev_letter = block_prev(b, end);
      // On a line that holds only its carriage return, the letter before is on another line or
      // absent; the return's own position is used then.
      t->insertion_point = t->prev_letter && line_of(t->prev_letter) == line ? next_position(t->prev_letter)
                                                                              : position(obj(end));
    } else {
      t->prev_letter = end;
      t->next_letter = block_next(b, end);
      t->insertion_point = next_position(end);
    }
    t->mark_first = t->mark_last = nullptr;
  }
  titler_apply_justification(t);
  titler_scroll_marker(t);
  titler_draw_edit_window_raw(t);
}

// Walks from the letter to the end of the block, across lines, and stops at the first one that is
// not white space. Null counts as trailing white space; a letter without a line or block does not.
int titler_trailing_white_space(titler*, letter* l) {
  if (!l) return kTrue;
  text_line* line = line_of(l);
  text_block* b = block_of(line);
  if (!line || !b) return 0;
  for (letter* c = l; c; c = block_next(b, c))
    if (!letter_white_space(c)) return 0;
  return kTrue;
}

}  // namespace orvane
