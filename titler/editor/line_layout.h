#pragma once
// Line layout of the current block: breaking, packing and justifying lines,
// carriage return, backspace, tabs, and keeping the insertion marker in
// view. Flags answer 255 (or 1) for yes and 0 for no.
#include "core/vector.h"
#include "letters/letter.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane {

struct titler;

int titler_after_prev_letter(titler* t);
int titler_before_next_letter(titler* t);
int titler_empty_line(text_line* line);
int titler_at_first_letter_line(titler* t);
int titler_at_left_side(titler* t);
int titler_push_letters(titler* t, letter* l);
int titler_apply_justification_line(titler* t, text_line* line);
int titler_apply_justification(titler* t);
void titler_left_pack_line(titler* t, text_line* line);
void titler_left_pack_lines(titler* t);
int titler_fits_letter_line(titler* t, text_line* line, letter* l);
int titler_fits_word_line(titler* t, text_line* line, letter* l);
void titler_append_letter_line(titler* t, text_line* line, letter* l);
void titler_pack_lines(titler* t, text_line* line, text_line* next_line);
void titler_pull_lines(titler* t, vector* position, text_line* line);
int titler_process_carriage_return(titler* t);
int titler_process_backspace(titler* t);
void titler_get_backspace_pos(titler* t, vector* position);
int titler_process_tab(titler* t);
int titler_scroll_marker(titler* t);

// The tab stop after x between the margins; a value greater than the right
// margin means there is none (also for a tab size that is not a positive
// finite number, which would never reach a stop).
float titler_tab_stop(float x, float left, float right, float tab_size);

// Small accessors the layout code shares: the messages of letters, lines
// and blocks by name.
namespace layout {

inline object* obj(letter* l) { return l ? &l->base.header : nullptr; }
inline object* obj(text_line* l) { return l ? &l->base.base.header : nullptr; }
inline object* obj(text_block* b) { return b ? &b->base.base.header : nullptr; }

inline vector position(object* o) {
  vector p = {};
  send_message(o, kMsgGetPosition, nullptr, &p);
  return p;
}
inline void set_position(object* o, vector p) { send_message(o, kMsgSetPosition, nullptr, &p); }
inline vector next_position(letter* l) {
  vector p = {};
  send_message(obj(l), kMsgLetterGetNextPosition, nullptr, &p);
  return p;
}
inline extent bounds(object* o) {
  extent e = {};
  send_message(o, kMsgGetExtent, nullptr, &e);
  return e;
}
inline bool is_cr(const letter* l) { return l && l->character_code == kCarriageReturn; }
inline text_line* line_of(letter* l) {
  return l && l->line_index >= 0 ? reinterpret_cast<text_line*>(l->base.parent) : nullptr;
}
inline text_block* block_of(text_line* line) {
  return line ? reinterpret_cast<text_block*>(line->base.base.parent) : nullptr;
}
// A message that answers through an object pointer (in and out); none
// for a null receiver.
template <typename T, typename O>
T* ask(O* receiver, int code, T* in = nullptr) {
  if (!receiver) return nullptr;
  send_message(obj(receiver), code, nullptr, &in);
  return in;
}
inline letter* first(text_line* line) { return ask<letter>(line, kMsgGetFirst); }
inline letter* last(text_line* line) { return ask<letter>(line, kMsgGetLast); }
inline letter* next_in_line(text_line* line, letter* l) { return l ? ask(line, kMsgGetNext, l) : nullptr; }
inline letter* prev_in_line(text_line* line, letter* l) { return l ? ask(line, kMsgGetPrev, l) : nullptr; }
inline text_line* first_line(text_block* b) { return ask<text_line>(b, kMsgGetFirst); }
inline text_line* last_line(text_block* b) { return ask<text_line>(b, kMsgGetLast); }
inline text_line* next_line(text_block* b, text_line* l) { return l ? ask(b, kMsgGetNext, l) : nullptr; }
inline text_line* prev_line(text_block* b, text_line* l) { return l ? ask(b, kMsgGetPrev, l) : nullptr; }
inline letter* block_first(text_block* b) { return ask<letter>(b, kMsgBlockFirstLetter); }
inline letter* block_last(text_block* b) { return ask<letter>(b, kMsgBlockLastLetter); }
inline letter* block_next(text_block* b, letter* l) { return l ? ask(b, kMsgBlockNextLetter, l) : nullptr; }
inline letter* block_prev(text_block* b, letter* l) { return l ? ask(b, kMsgBlockPrevLetter, l) : nullptr; }
inline int justification_of(text_block* b) {
  int j = 0;
  if (b) send_message(obj(b), kMsgBlockGetJustification, nullptr, &j);
  return j;
}
inline text_attribute* attribute_of(letter* l) {
  return l ? static_cast<text_attribute*>(l->base.attributes) : nullptr;
}
inline float left_offset(text_line* line) {
  float f = 0;
  send_message(obj(line), kMsgLineGetLeftOffset, nullptr, &f);
  return f;
}
inline bool same(const vector& a, const vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace layout
}  // namespace orvane
