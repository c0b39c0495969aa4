/*
 * Copies marked letters into one static buffer and replays them into the title at the insertion
 * point. Copying builds a text block of lines and letters in the buffer's own sets; pasting walks
 * that block and makes a new title letter for each one, so the buffer can be pasted repeatedly.
 * Cutting is a copy followed by a delete. The titler's marks and select level are borrowed as
 * arguments while whole blocks are handled, then put back, so an added early return has to restore
 * them too.
 */
#include "titler/editor/copy_paste.h"

#include <cstdlib>
#include <cstring>

#include "core/demon.h"
#include "letters/display_lists.h"
#include "text_style/text_attribute.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"

namespace orvane {

using namespace layout;

namespace {

paste_buffer buffer = {};

float* copy_rect(const float* rect) {
  if (!rect) return nullptr;
  auto* out = static_cast<float*>(std::malloc(6 * sizeof(float)));
  if (out) std::memcpy(out, rect, 6 * sizeof(float));
  return out;
}

// The texture rectangles, outline scale and spacing.
void copy_looks(const letter* from, letter* to) {
  // Each letter gets rectangle arrays of its own through copy_rect, which leaves null for a
  // missing one. The pointers are overwritten without being freed, so the target should be a
  // letter that has just been made.
  to->fill_uv_rect = copy_rect(from->fill_uv_rect);
  to->outline_uv_rect = copy_rect(from->outline_uv_rect);
  to->dropshadow_uv_rect = copy_rect(from->dropshadow_uv_rect);
  to->outline_scale[0] = from->outline_scale[0];
  to->outline_scale[1] = from->outline_scale[1];
  to->advance_scale = from->advance_scale;
  to->vertical_offset = from->vertical_offset;
}

// Each set is made on first need and then kept for later copies, until paste_buffer_forget clears
// the pointers.
void make_sets() {
  if (!buffer.block_set) buffer.block_set = create_set(sizeof(text_block), 1, 1, Text_Block_Class);
  if (!buffer.letter_set) buffer.letter_set = create_set(sizeof(letter), 100, 100, Letter_Class);
  if (!buffer.line_set) buffer.line_set = create_set(sizeof(text_line), 1, 1, Text_Line_Class);
}

text_line* paste_line_after(text_line* before, text_attribute* a) {
  const vector origin = {0, 0, 0};
  text_line* line = create_text_line(buffer.line_set, nullptr, nullptr, &origin, a);
  if (line) send_message(obj(buffer.paste_block), kMsgInsert, before, line);
  return line;
}

letter* copy_of(letter* l) {
  const vector at = position(obj(l));
  text_attribute* a = attribute_of(l);
  letter* c = l->external_character ? create_external_letter(buffer.letter_set, l->external_character, nullptr, &at, a)
                                    : create_letter(buffer.letter_set, l->character_code, nullptr, &at, a);
  if (c) copy_looks(l, c);
  return c;
}

}  // namespace

int titler_copy(titler* t) {
  text_block* b = t->current_block;
  const bool block_level = t->select_level == 1;
  // At block level the marks may be empty because the block's ends are used instead; at other
  // levels both marks are required.
  if (!b || (!block_level && (!t->mark_first || !t->mark_last))) return 0;
  make_sets();
  letter* const kept_first = t->mark_first;
  letter* const kept_last = t->mark_last;
  if (block_level) {
    t->mark_first = block_first(b);
    t->mark_last = block_last(b);
    // An empty block gives up here, before the old paste block is destroyed, so the previous copy
    // can still be pasted.
    if (!t->mark_first) {
      t->mark_first = kept_first;
      t->mark_last = kept_last;
      return 0;
    }
  }
  if (buffer.paste_block) send_message(obj(buffer.paste_block), kMsgDestroy);
  const vector origin = {0, 0, 0};
  buffer.paste_block = create_text_block(buffer.block_set, nullptr, t->current_font, nullptr, &origin,
                                         titler_left_margin(t), titler_right_margin(t), justification_of(b),
                                         t->current_attribute);
  if (buffer.paste_block) {
    text_line* line = nullptr;
    letter* copied = nullptr;
    int ends = 0;
    for (letter* l = block_first(b); l && ends < 2; l = block_next(b, l)) {
      // The marks may stand in either order: the first one met raises ends to 1 and starts
      // copying, the second raises it to 2. The body still runs for that letter, so both ends are
      // included. With both marks on one letter, ends goes straight from 0 to 2 and just that
      // letter is copied.
      if (l == t->mark_first || l == t->mark_last) ends += t->mark_first == t->mark_last ? 2 : 1;
      if (!ends) continue;
      // A carriage return stays as the last letter of its line; the letter copied after it opens
      // the next one.
      if (!line || is_cr(copied)) line = paste_line_after(line, t->current_attribute);
      if (!line) break;
      if (letter* c = copy_of(l)) {
        send_message(obj(line), kMsgInsert, last(line), c);
        copied = c;
      }
    }
  }
  if (block_level) {
    t->mark_first = kept_first;
    t->mark_last = kept_last;
  }
  return 1;
}

int titler_cut(titler* t) {
  const int copied = titler_copy(t);
  // Runs after titler_copy has restored the marks and level, so the delete sees the user's own
  // selection. Nothing is deleted when the copy fails.
  if (copied) titler_delete(t, 255);
  return copied;
}

void titler_paste(titler* t) {
  if (!buffer.paste_block || !t->current_block) return;
  const int level = t->select_level;
  letter* const kept_first = t->mark_first;
  letter* const kept_last = t->mark_last;
  bool deleted = false;
  // Block level is turned into a marked range from first to last letter, so the test below deletes
  // the old contents as letters. An empty block leaves both marks null and skips the delete.
  if (level == 1) {
    t->select_level = 0;
    t->mark_first = block_first(t->current_block);
    t->mark_last = block_last(t->current_block);
  }
  if (t->select_level == 0 && (t->mark_first || t->mark_last)) {
    titler_delete(t, 0);
    deleted = true;
  }
  text_block_destroy_display_list(t->current_block);
  text_attribute* const current = t->current_attribute;
  text_block* from = buffer.paste_block;
  for (letter* p = block_first(from); p; p = block_next(from, p)) {
    // The pasted letter's attribute is made current just for this one call, so the user's current
    // attribute survives the paste.
    t->current_attribute = attribute_of(p);
    titler_paste_letter(t, p);
    t->current_attribute = current;
  }
  t->select_level = level;
  // The block's letters went with the delete: marks kept from before would
  // point at freed letters.
  if (level == 1) {
    t->mark_first = deleted ? nullptr : kept_first;
    t->mark_last = deleted ? nullptr : kept_last;
  }
  if (t->event_demon) send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
}

void titler_paste_letter(titler* t, letter* p) {
  if (!p) return;
  if (is_cr(p)) {
    // Both answers are taken before the return is processed, since that changes the neighbours
    // they describe. If the return went between two letters, the insertion point then moves to the
    // start of the following letter.
    const int after = titler_after_prev_letter(t);
    const int before = titler_before_next_letter(t);
    titler_process_carriage_return(t);
    titler_apply_justification(t);
    if (after && before && t->next_letter) t->insertion_point = position(obj(t->next_letter));
    titler_scroll_marker(t);
    return;
  }
  letter* l = nullptr;
  if (p->character_code == '\t' && !p->external_character) {
    // The stop as typing finds it, so a tab size that reaches no stop pastes
    // nothing rather than walking for ever.
    const float stop = titler_tab_stop(t->insertion_point.x, titler_left_margin(t), titler_right_margin(t), t->tab_size);
    if (stop > titler_right_margin(t)) return;
    l = titler_new_letter(t, ' ');
    if (!l) return;
    // A tab becomes a space whose next position is stretched to the stop: from x 1.3 with a stop
    // at 2.0, the following letter starts at 2.0 with y and z unchanged.
    vector n = next_position(l);
    n.x = stop;
    send_message(obj(l), kMsgLetterSetNextPosition, nullptr, &n);
  } else {
    l = p->external_character ? titler_new_external_letter(t, p->external_character)
                              : titler_new_letter(t, p->character_code);
    if (!l) return;
    copy_looks(p, l);
  }
  titler_letter_agent(t, l);
  send_message(obj(t->current_line), kMsgInsert, t->prev_letter, l);
  // Becoming prev_letter makes the next pasted letter follow this one, which keeps the buffer's
  // order. The line and the insertion point are read back from the letter after the push, not
  // assumed from before it.
  t->prev_letter = l;
  titler_push_letters(t, l);
  t->current_line = line_of(t->prev_letter);
  t->insertion_point = next_position(l);
  titler_scroll_marker(t);
  t->next_letter = block_next(t->current_block, l);
}

int check_paste_buffer_reference_image(ImageObject* image) {
  if (!buffer.letter_set || !image) return 0;
  // Walks the set's live list, not the paste block. The cast relies on the object header being at
  // the start of a letter.
  for (object* o = buffer.letter_set->live; o; o = o->next) {
    text_attribute* a = attribute_of(reinterpret_cast<letter*>(o));
    if (!a) continue;
    const surface& s = a->surface;
    for (const surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color})
      if (c->image_source.image == image) return 1;
  }
  return 0;
}

void paste_buffer_letters(std::vector<letter*>* out) {
  if (!out) return;
  out->clear();
  if (buffer.letter_set)
    for (object* o = buffer.letter_set->live; o; o = o->next) out->push_back(reinterpret_cast<letter*>(o));
}

void paste_buffer_forget() {
  // The block goes first, while the sets its lines and letters came from still exist. Zeroing the
  // struct afterwards lets make_sets start afresh on the next copy.
  if (buffer.paste_block) send_message(obj(buffer.paste_block), kMsgDestroy);
  for (set* s : {buffer.letter_set, buffer.line_set, buffer.block_set})
    if (s) delete_set(s);
  buffer = {};
}

}  // namespace orvane
