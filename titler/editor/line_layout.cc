/*
 * Keeps the letters of the current block in lines between its margins while text is typed, split
 * and deleted. Letters and lines are reached through the message wrappers of namespace layout, and
 * a letter's place normally comes from its predecessor's next position. Overflowing text is pushed
 * down line by line, and text that fits again is packed upwards. The insertion point, prev_letter,
 * next_letter and current_line are shared state, so code that moves a line must set the insertion
 * point again from the letter beside it.
 */
#include "titler/editor/line_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/demon.h"
#include "core/gl.h"
#include "core/truth.h"
#include "core/widget_services.h"
#include "letters/display_lists.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

// Start value for the minima in titler_process_carriage_return: greater than any real coordinate,
// yet the difference of two such values does not overflow a float.
constexpr float kFar = 1.7e38f;

float pitch(titler* t) { return t->point_size + t->leading; }

// A letter that follows `before` on a line: after its advance, or, for a
// carriage return, against its right edge.
vector chained_after(letter* before, letter* l) {
  vector p = next_position(before);
  if (is_cr(l)) p.x = bounds(obj(before)).max_x;
  return p;
}

// `l` itself stays put. The walk must go forwards, as each letter is placed from the one before
// it, which has to be in its final position already.
void rechain_after(text_line* line, letter* l) {
  for (letter* n = next_in_line(line, l); n; l = n, n = next_in_line(line, n))
    set_position(obj(n), chained_after(l, n));
}

text_line* new_line_at(titler* t, vector at) {
  return create_text_line(t->line_set, nullptr, nullptr, &at, t->current_attribute);
}

void insert_line_after(text_block* b, text_line* after, text_line* line) {
  send_message(obj(b), kMsgInsert, after, line);
}

// y grows upwards, so dy is subtracted. A null `from` means that nothing lies below.
void move_lines_down(text_block* b, text_line* from, float dy) {
  for (text_line* m = from; m; m = next_line(b, m)) {
    vector p = position(obj(m));
    p.y -= dy;
    set_position(obj(m), p);
  }
}

void justify(text_line* line) { send_message(obj(line), kMsgLineJustify, nullptr, nullptr); }

// The x at which an empty line starts: margins at 100 and 500 give 100 for left, 300 for centre
// and 500 for right.
float justified_x(titler* t) {
  switch (justification_of(t->current_block)) {
    case kJustifyRight:
      return titler_right_margin(t);
    case kJustifyCentre:
      return (titler_left_margin(t) + titler_right_margin(t)) / 2;
    default:
      return titler_left_margin(t);
  }
}

}  // namespace

// The comparison is exact, so it holds only while the insertion point is a plain copy of the
// letter's next position.
int titler_after_prev_letter(titler* t) {
  return t->prev_letter && same(t->insertion_point, next_position(t->prev_letter)) ? 255 : 0;
}

int titler_before_next_letter(titler* t) {
  return t->next_letter && same(t->insertion_point, position(obj(t->next_letter))) ? 255 : 0;
}

int titler_empty_line(text_line* line) {
  if (!line || line->letter_count == 0) return kTrue;
  return line->letter_count == 1 && is_cr(first(line)) ? 255 : 0;
}

// prev_letter may be the last letter of the line above; the insertion point then stands at the
// start of this line although a previous letter exists.
int titler_at_first_letter_line(titler* t) {
  if (titler_empty_line(t->current_line) || !t->prev_letter) return kTrue;
  return line_of(t->prev_letter) != t->current_line ? 255 : 0;
}

int titler_at_left_side(titler* t) {
  if (t->insertion_point.x == titler_left_margin(t)) return kTrue;
  return titler_at_first_letter_line(t);
}

// A loop down the block rather than a call per line: a long block would
// otherwise exhaust the stack.
int titler_push_letters(titler* t, letter* l) {
  bool broke = false;
  while (l) {
    text_line* line = line_of(l);
    text_block* b = block_of(line);
    if (!line || !b) break;
    // Overflow is measured from the first letter's left edge, so it does not matter where
    // justification has put the line. With margins 0 and 400 and an offset of 50, the break comes
    // at the first letter whose right edge is more than 350 from x0.
    const float width = titler_right_margin(t) - titler_left_margin(t) - left_offset(line);
    rechain_after(line, l);
    letter* f = first(line);
    const float x0 = bounds(obj(f)).min_x;
    letter* brk = nullptr;
    for (letter* c = f; c; c = next_in_line(line, c))
      if (bounds(obj(c)).max_x - x0 > width) {
        brk = c;
        break;
      }
    if (!brk) {
      const int r = titler_apply_justification_line(t, line);
      return broke ? 255 : r;
    }
    // A first letter wider than the line stays where it is; moving it down would repeat the same
    // overflow on the next line.
    if (brk == f) return broke ? 255 : 0;
    // Walks back to the start of the word. In "ab cde" with the overflow at e, `from` steps to d
    // and then c, `at` stops on the space, and the break moves to c. A word that fills the whole
    // line has no white space before it and is split at the overflowing letter.
    if (t->word_wrap && !letter_white_space(brk)) {
      letter* from = brk;
      letter* at = prev_in_line(line, brk);
      while (at && !letter_white_space(at) && at != f) {
        from = at;
        at = prev_in_line(line, at);
      }
      if (at && letter_white_space(at)) brk = from;
    }
    broke = true;
    letter* lst = last(line);
    text_line* n = next_line(b, line);
    // A carriage return ends the paragraph, so the overflow must not run into the text of the next
    // line and gets a line of its own.
    if (is_cr(lst) || !n) {
      vector p = position(obj(line));
      p = {titler_left_margin(t), p.y - pitch(t), p.z};
      text_line* fresh = new_line_at(t, p);
      insert_line_after(b, line, fresh);
      letter* moved = nullptr;
      for (letter* c = brk; c;) {
        letter* following = next_in_line(line, c);
        send_message(obj(line), kMsgDelete, nullptr, c);
        send_message(obj(fresh), kMsgInsert, moved, c);
        set_position(obj(c), moved ? chained_after(moved, c) : vector{titler_left_margin(t), p.y, 0});
        moved = c;
        c = following;
      }
      titler_apply_justification_line(t, line);
      titler_apply_justification_line(t, fresh);
      move_lines_down(b, next_line(b, fresh), pitch(t));
      return kTrue;
    }
    letter* nf = first(n);
    // Just the first moved letter is placed here. The next turn starts from it, and rechain_after
    // places the rest of the line behind it.
    set_position(obj(brk), nf ? position(obj(nf)) : position(obj(n)));
    letter* moved = nullptr;
    for (letter* c = brk; c;) {
      letter* following = next_in_line(line, c);
      send_message(obj(line), kMsgDelete, nullptr, c);
      send_message(obj(n), kMsgInsert, moved, c);
      moved = c;
      c = following;
    }
    titler_apply_justification_line(t, line);
    l = brk;
  }
  return broke ? 255 : 0;
}

int titler_apply_justification_line(titler* t, text_line* line) {
  if (!t->current_block || !line) return 0;
  // Both flags must be taken before justify() moves the letters; afterwards the insertion point no
  // longer matches its neighbour and could not be tied to it again.
  const int after = titler_after_prev_letter(t);
  const int before = titler_before_next_letter(t);
  const float x0 = position(obj(line)).x;
  justify(line);
  if (position(obj(line)).x == x0) return 0;
  if (after && line_of(t->prev_letter) == line)
    t->insertion_point = next_position(t->prev_letter);
  else if (before && line_of(t->next_letter) == line)
    t->insertion_point = position(obj(t->next_letter));
  return 1;
}

int titler_apply_justification(titler* t) {
  text_block* b = t->current_block;
  if (!b) return 0;
  const int after = titler_after_prev_letter(t);
  const int before = titler_before_next_letter(t);
  bool moved = false;
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    const float x0 = position(obj(line)).x;
    justify(line);
    if (position(obj(line)).x != x0) moved = true;
  }
  if (!moved) return 0;
  if (after) {
    t->insertion_point = next_position(t->prev_letter);
    t->current_line = line_of(t->prev_letter);
  } else if (before) {
    t->insertion_point = position(obj(t->next_letter));
    t->current_line = line_of(t->next_letter);
  }
  return 1;
}

// Changes x alone, so raised or lowered letters keep their y.
void titler_left_pack_line(titler* t, text_line* line) {
  if (!line) return;
  float x = titler_left_margin(t) + left_offset(line);
  for (letter* l = first(line); l;) {
    vector p = position(obj(l));
    p.x = x;
    set_position(obj(l), p);
    letter* n = next_in_line(line, l);
    x = is_cr(n) ? bounds(obj(l)).max_x : next_position(l).x;
    l = n;
  }
}

void titler_left_pack_lines(titler* t) {
  text_block* b = t->current_block;
  for (text_line* line = first_line(b); line; line = next_line(b, line)) titler_left_pack_line(t, line);
}

// Answers 255 for yes here but 1 by way of the word test, so callers may test only for nonzero.
int titler_fits_letter_line(titler* t, text_line* line, letter* l) {
  if (is_cr(l)) return kTrue;
  if (t->word_wrap && !letter_white_space(l)) return titler_fits_word_line(t, line, l);
  // Width to the visible right edge, not the full advance. An edge exactly on the margin still
  // fits: with the margin at 400, a letter placed at 380 fits with width 20 but not with 21.
  const float w = bounds(obj(l)).max_x - position(obj(l)).x;
  letter* lst = last(line);
  const vector p = lst ? next_position(lst) : position(obj(line));
  return titler_right_margin(t) < p.x + w ? 0 : 255;
}

int titler_fits_word_line(titler* t, text_line* line, letter* l) {
  if (!l) return kTrue;
  const float left = titler_left_margin(t);
  float total = 0;
  if (letter* f = first(line)) {
    total = position(obj(f)).x - left;
    for (letter* c = f; c; c = next_in_line(line, c)) total += next_position(c).x - position(obj(c)).x;
  }
  if (l->character_code != ' ' && !is_cr(l)) {
    text_line* own = line_of(l);
    letter* lastw = nullptr;
    for (letter* c = l; c && c->character_code != ' ' && !is_cr(c); c = next_in_line(own, c)) {
      total += next_position(c).x - position(obj(c)).x;
      lastw = c;
    }
    // The last letter counts only to its visible edge. With 300 already used, three letters of
    // advance 20 and a last edge 2 short of its advance, the total is 300 + 60 - 2 = 358, which
    // must be strictly less than the width between the margins.
    if (lastw) total += bounds(obj(lastw)).max_x - next_position(lastw).x;
  }
  return total < titler_right_margin(t) - left ? 1 : 0;
}

void titler_append_letter_line(titler* t, text_line* line, letter* l) {
  // titler_pack_lines relies on this early return: a carriage return that went along with its word
  // comes up there again as the next letter.
  if (!l || line_of(l) == line) return;
  letter* lst = last(line);
  vector p = lst ? next_position(lst) : position(obj(line));
  if (is_cr(l) && lst) p.x = bounds(obj(lst)).max_x;
  if (!t->word_wrap || letter_white_space(l)) {
    set_position(obj(l), p);
    if (text_line* old = line_of(l)) send_message(obj(old), kMsgDelete, nullptr, l);
    send_message(obj(line), kMsgInsert, lst, l);
    return;
  }
  auto move = [&](letter* c) {
    set_position(obj(c), p);
    p = next_position(c);
    if (is_cr(c)) p.x = bounds(obj(c)).max_x;
    if (text_line* old = line_of(c)) send_message(obj(old), kMsgDelete, nullptr, c);
    send_message(obj(line), kMsgInsert, last(line), c);
  };
  for (;;) {
    // The successor must be fetched before move() takes the letter off the line that is asked.
    letter* n = next_in_line(line_of(l), l);
    move(l);
    if (!n) break;
    l = n;
    if (letter_white_space(l)) {
      // A carriage return ends the word's line and goes with it.
      if (is_cr(l)) move(l);
      break;
    }
  }
}

// A loop down the block, as the push.
void titler_pack_lines(titler* t, text_line* line, text_line* n) {
  text_block* b = block_of(line);
  while (n && line) {
    titler_left_pack_line(t, line);
    // Text from below must not be drawn up behind a carriage return, which closes the paragraph.
    if (is_cr(last(line))) {
      if (n->letter_count == 0) send_message(obj(n), kMsgDestroy);
      return;
    }
    for (letter* c = first(n); c;) {
      letter* x = next_in_line(n, c);
      // titler_append_letter_line moves a whole word at once, so x has to skip to the first letter
      // after the word.
      if (t->word_wrap && !letter_white_space(c) && x)
        while (x && !letter_white_space(x)) x = next_in_line(n, x);
      if (!titler_fits_letter_line(t, line, c)) break;
      titler_append_letter_line(t, line, c);
      c = x;
    }
    // Fetched before `n` may be destroyed, since the lines below are then pulled up from here.
    text_line* m = next_line(b, n);
    if (n->letter_count == 0) {
      vector p = position(obj(n));
      send_message(obj(n), kMsgDestroy);
      titler_pull_lines(t, &p, m);
      return;
    }
    line = n;
    n = m;
  }
}

// Each line takes the place its predecessor had. With a free place at y 100 and lines at 52 and 4,
// the first goes to 100 and the second to 52.
void titler_pull_lines(titler* t, vector* position_in, text_line* line) {
  text_block* b = block_of(line);
  if (!b) b = t->current_block;
  vector p = *position_in;
  for (; line; line = next_line(b, line)) {
    const vector q = position(obj(line));
    set_position(obj(line), p);
    p = q;
  }
}

int titler_process_carriage_return(titler* t) {
  t->mark_first = t->mark_last = nullptr;
  if (!t->current_block) t->current_block = titler_new_text_block(t);
  text_block* b = t->current_block;
  if (!b) return 0;
  if (!t->current_line) {
    text_line* line = new_line_at(t, t->insertion_point);
    insert_line_after(b, last_line(b), line);
    t->current_line = line;
  }
  text_line* l = t->current_line;
  int moved = 0;
  letter* f = first(l);
  float d = 0;
  // Letters need not share one baseline, so the drop is corrected by the difference between the
  // lowest letter before the split and the lowest after it. With 100 before, 95 after and a pitch
  // of 48, d is 5 and the tail drops by 43 to 52, one full pitch below 100.
  if (f && t->next_letter != f) {
    float yb = kFar, ya = kFar;
    bool met = false;
    for (letter* c = f; c; c = next_in_line(l, c)) {
      if (c == t->next_letter) met = true;
      float& low = met ? ya : yb;
      low = std::min(low, position(obj(c)).y);
    }
    if (met) d = yb - ya;
  }
  // Must be worked out before the insertion point changes below: it carries the text behind the
  // insertion point to the left margin and down to the new line.
  const vector s = {titler_left_margin(t) - t->insertion_point.x, -t->point_size - t->leading + d, 0};
  object* marker = t->marker ? &t->marker->base.header : nullptr;
  object* baseline = t->baseline ? &t->baseline->base.header : nullptr;
  if (!f || t->next_letter != f) {
    titler_erase_grids(t);
    titler_erase_title_safe(t->edit_view_demon);
    begin_camera_view(t->edit_camera, false);
    // Marker and baseline are erased before the insertion point drops to the new line and drawn
    // again after it, within one camera view.
    send_message(marker, kMsgErase, nullptr, t->edit_camera);
    t->insertion_point.x = justified_x(t);
    send_message(baseline, kMsgErase, nullptr, t->edit_camera);
    t->insertion_point.y -= pitch(t) - d;
    send_message(baseline, kMsgDraw, nullptr, t->edit_camera);
    send_message(marker, kMsgDraw, nullptr, t->edit_camera);
    end_camera_view(t->edit_camera);
    titler_draw_title_safe(t->edit_view_demon);

    text_line* fresh = new_line_at(t, t->insertion_point);
    t->current_line = fresh;
    insert_line_after(b, l, fresh);
    // The tail is taken from its end and each letter inserted with no predecessor, so the letters
    // keep their order. The loop stops at prev_letter or when the line is empty.
    for (letter* lst = last(l); lst && lst != t->prev_letter; lst = last(l)) {
      moved = 255;
      send_message(obj(l), kMsgDelete, nullptr, lst);
      send_message(obj(fresh), kMsgInsert, nullptr, lst);
      vector p = position(obj(lst));
      vector_add(&p, &s, &p);
      set_position(obj(lst), p);
    }
    letter* lst = last(l);
    if (!is_cr(lst)) {
      if (letter* c = titler_new_letter(t, kCarriageReturn)) {
        vector p = position(obj(l));
        if (lst) {
          p = next_position(lst);
          p.x = bounds(obj(lst)).max_x;
        }
        set_position(obj(c), p);
        send_message(obj(l), kMsgInsert, t->prev_letter, c);
        t->prev_letter = c;
      }
    } else {
      t->prev_letter = lst;
    }
    move_lines_down(b, next_line(b, fresh), pitch(t) - d);
    moved = 255;
    text_line* m = next_line(b, fresh);
    letter* fl = last(fresh);
    // The tail has no carriage return of its own, so its paragraph goes on in the line below,
    // whose text may now fill up the fresh line.
    if (m && fl && !is_cr(fl)) {
      titler_pack_lines(t, fresh, m);
      moved = 255;
    }
    // titler_pack_lines may have destroyed the line m points to, so m is only tested for null here
    // and must not be used further.
    if (m) titler_left_pack_lines(t);
    return moved;
  }
  // At the first letter no text is split: a new line with just the carriage return takes the old
  // place, and this line and those below move down. d is 0 here, so they drop a full pitch.
  text_line* fresh = new_line_at(t, t->insertion_point);
  insert_line_after(b, prev_line(b, l), fresh);
  letter* c = titler_new_letter(t, kCarriageReturn);
  t->prev_letter = c;
  if (c) send_message(obj(fresh), kMsgInsert, nullptr, c);
  t->current_line = l;
  for (text_line* m = l; m; m = next_line(b, m)) {
    vector p = position(obj(m));
    vector_add(&p, &s, &p);
    set_position(obj(m), p);
  }
  t->insertion_point = position(obj(l));
  return kTrue;
}

namespace {

// An empty line stays below a carriage return at the place the deleted
// text began, with the insertion point on it.
void keep_line(titler* t, vector q) {
  t->insertion_point = q;
  text_line* line = new_line_at(t, q);
  insert_line_after(t->current_block, last_line(t->current_block), line);
  t->current_line = line;
}

}  // namespace

int titler_process_backspace(titler* t) {
  if (t->select_level == 1) {
    if (!ask_yes_no("Are you sure you want to delete selected block?")) return 0;
    titler_delete(t, 0);
    return kTrue;
  }
  text_block* b = t->current_block;
  if (t->select_level == 0 && b && (t->mark_first || t->mark_last)) {
    letter* p = nullptr;
    letter* met = nullptr;
    // The marks may stand in either order, so the first one met in the text counts as the start,
    // and p ends up as the letter before it.
    for (letter* c = block_first(b); c; p = c, c = block_next(b, c))
      if (c == t->mark_first || c == t->mark_last) {
        met = c;
        break;
      }
    letter* a = nullptr;
    if (is_cr(p)) {
      letter* other = met == t->mark_first ? t->mark_last : t->mark_first;
      a = block_next(b, other ? other : met);
    }
    bool keep = false;
    vector q = {};
    // Nothing follows the marked text and a carriage return precedes it, so an empty line has to
    // remain for the insertion point. Its place must be read before the letters are deleted.
    if (!a && p && met && is_cr(p)) {
      keep = true;
      q = position(obj(met));
    }
    titler_delete(t, 0);
    if (keep && t->current_block) keep_line(t, q);
    return kTrue;
  }
  if (!t->prev_letter) return kTrue;
  letter* qletter = block_prev(block_of(line_of(t->prev_letter)), t->prev_letter);
  bool keep = false;
  vector q = {};
  if (!t->next_letter && is_cr(qletter)) {
    keep = true;
    q = position(obj(t->prev_letter));
  }
  const int level = t->select_level;
  // The single letter is deleted as a marked range of one, so the level for letters is set during
  // the call and the old level is put back afterwards.
  t->select_level = 0;
  t->mark_first = t->mark_last = t->prev_letter;
  titler_delete(t, 0);
  t->select_level = level;
  t->mark_first = t->mark_last = nullptr;
  if (keep && t->current_block) keep_line(t, q);
  return kTrue;
}

void titler_get_backspace_pos(titler* t, vector* out) {
  if (!out) return;
  text_block* b = t->current_block;
  text_line* before = t->current_line ? prev_line(b, t->current_line) : nullptr;
  const int j = justification_of(b);
  // Goes back over the line break to the end of the line before, or to that line's own position if
  // it has no letters.
  if (titler_at_first_letter_line(t)) {
    if (!before) {
      *out = t->insertion_point;
    } else if (letter* l = last(before)) {
      *out = next_position(l);
    } else {
      *out = position(obj(before));
    }
    return;
  }
  letter* p = t->prev_letter;
  if (!p) {
    *out = t->insertion_point;
    return;
  }
  if (j == kJustifyLeft) {
    *out = position(obj(p));
  } else if (j == kJustifyRight) {
    *out = next_position(p);
  } else if (j == kJustifyCentre) {
    *out = next_position(p);
    // Removing a centred letter that reaches from 40 to 60 shifts the text before it right by 10,
    // so the end at 40 comes to 50, the midpoint. Right-justified text shifts by the full 20 and
    // ends at 60.
    out->x = (position(obj(p)).x + out->x) / 2;
  }
}

float titler_tab_stop(float x, float left, float right, float tab_size) {
  if (!(tab_size > 0) || !std::isfinite(tab_size) || !std::isfinite(left) || !std::isfinite(right))
    return std::numeric_limits<float>::infinity();
  // In closed form: a tiny stop width would take millions of steps, or
  // none at all once the sum stops growing.
  const double s = tab_size;
  // k counts stops from the left margin. With margins 0 and 100 and a tab size of 30, x 35 gives k
  // 2 and the stop 60, while x 60 goes on to 90. At x 95 both counts are 4, so the answer is 120,
  // past the right margin. An x left of the margin gives the margin itself.
  double k_right = right > left ? std::ceil((static_cast<double>(right) - left) / s) : 0.0;
  double k_x = x < left ? 0.0 : std::floor((static_cast<double>(x) - left) / s) + 1.0;
  if (!std::isfinite(k_x)) k_x = k_right;
  const double k = std::min(k_x, k_right);
  return static_cast<float>(left + k * s);
}

int titler_process_tab(titler* t) {
  text_block* b = t->current_block;
  if (!b) return 0;
  if (!t->current_line) {
    text_line* line = new_line_at(t, t->insertion_point);
    insert_line_after(b, last_line(b), line);
    t->current_line = line;
  }
  const float s = titler_tab_stop(t->insertion_point.x, titler_left_margin(t), titler_right_margin(t), t->tab_size);
  if (!std::isfinite(s)) return 0;
  const float shift = s - t->insertion_point.x;
  t->insertion_point.x = s;
  text_line* line = t->current_line;
  if (!t->next_letter || line_of(t->next_letter) != line) {
    // The message takes a pointer to a double, while left_offset() reads its answer through a
    // float; the untyped pointer would hide a mix-up.
    double offset = s - titler_left_margin(t);
    send_message(obj(line), kMsgLineSetLeftOffset, nullptr, &offset);
    set_win_do(t->event_demon);
    gl_clear_over();
    return 0;
  }
  for (letter* c = t->next_letter; c; c = next_in_line(line, c)) {
    vector p = position(obj(c));
    p.x += shift;
    set_position(obj(c), p);
  }
  // The gap must be stored, or the next repacking would close it: as the line's left offset if its
  // first letter moved, otherwise as the next position of the letter before, which rechain_after
  // and titler_left_pack_line follow.
  if (!t->prev_letter || line_of(t->prev_letter) != line) {
    double offset = bounds(obj(t->next_letter)).min_x - titler_left_margin(t);
    send_message(obj(line), kMsgLineSetLeftOffset, nullptr, &offset);
  } else {
    vector n = next_position(t->prev_letter);
    n.x = t->insertion_point.x;
    send_message(obj(t->prev_letter), kMsgLetterSetNextPosition, nullptr, &n);
  }
  return kTrue;
}

int titler_scroll_marker(titler* t) {
  camera* c = t->edit_camera;
  if (!c) return 0;
  vector at = position(&c->base.header);
  const float w = c->window[kWindowWidth], h = c->window[kWindowHeight];
  const float vl = at.x - w / 2, vr = at.x + w / 2, vb = at.y - h / 2, vt = at.y + h / 2;
  const vector& ip = t->insertion_point;
  // The box to keep in view is one point size wide and has a leading of room above and below. A
  // window smaller than this box is not scrolled.
  const float ml = ip.x, mr = ip.x + t->point_size;
  const float mb = ip.y - t->leading, mt = ip.y + t->point_size + t->leading;
  if (w < mr - ml || h < mt - mb) return 0;
  const vector was = at;
  // To the right the view scrolls by the least amount, but to the left it goes back to 50 units
  // before the margin. With width 640 and the margin at 100, the camera goes to x 370 and the view
  // starts at 50.
  if (mr > vr && titler_right_margin(t) > vr)
    at.x += mr - vr;
  else if (ml < vl && titler_left_margin(t) < vl)
    at.x = titler_left_margin(t) - 50.0f + w / 2;
  if (mt > vt)
    at.y += mt - vt;
  else if (mb < vb)
    at.y += mb - vb;
  if (same(at, was)) return 0;
  set_position(&c->base.header, at);
  send_message(t->edit_view_demon, kMsgViewResetSliders);
  return kTrue;
}

}  // namespace orvane
