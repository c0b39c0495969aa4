/*
 * Works out which block, line or word the pointer is over and keeps the answer in marker_object as
 * a letter. The code branches on select_level: 1 handles a whole block, 4 a word and 5 a line.
 * Picking compares the new letter with the one already in marker_object, so a word or line is
 * repainted when the pick changes and not on each pointer move. The release handler at the end
 * closes a drag: it unhooks the mouse procedures, puts the insertion point back against its
 * letters and empties marker_object.
 */
#include "titler/tools/picking.h"

#include <cmath>
#include <initializer_list>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "letters/letter.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"
#include "widgets/classes/widgets.h"

namespace orvane {

using namespace layout;

namespace {

enum : int { kNormal = 132, kHilite = 135 };

// The number itself travels in the pointer argument, not the address of a variable, so a receiver
// has to cast it back and must not dereference it.
void set_selected(text_block* b, int value) {
  send_message(obj(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

void margins_message(text_block* b, int code, camera* c) {
  send_message(&b->left_margin->header, code, nullptr, c);
  send_message(&b->right_margin->header, code, nullptr, c);
}

// The answer is written through the address of x, so a block that does not answer gives 0.
float margin(text_block* b, int code) {
  float x = 0;
  send_message(obj(b), code, nullptr, &x);
  return x;
}


text_line* line_of_object(object* l) { return l ? line_of(reinterpret_cast<letter*>(l)) : nullptr; }

bool toggle_on(demon* w) { return w && static_cast<toggleswitch*>(w)->state; }

bool white(letter* l) { return l && letter_white_space(l); }

// Draws or hilites every letter of the word from its first letter on.
void show_word(letter* first_letter, camera* set_up, camera* draw_with, int index, int code) {
  if (!first_letter) return;
  // A null set_up means the caller already has a view open; opening and closing one here is then
  // skipped, and the two calls stay paired.
  if (set_up) {
    begin_camera_view(set_up, false);
    if (set_up->view.device) set_up->view.device->set_draw_value(index);
  }
  if (draw_with && draw_with->view.device) draw_with->view.device->set_draw_value(index);
  text_line* line = line_of(first_letter);
  // The walk ends at the first white letter, so a first_letter that is itself white shows nothing.
  for (letter* l = first_letter; l && !white(l); l = next_in_line(line, l))
    send_message(obj(l), code, nullptr, draw_with);
  if (set_up) end_camera_view(set_up);
}

// Tests the letters before l but not l itself. In "ab cd", 'd' gives 'c', while the space gives
// 'a', because the letter before it belongs to a word. Callers that may hold a space must decide
// whether they want that.
letter* word_start(letter* l) {
  text_line* line = line_of(l);
  for (letter* p = prev_in_line(line, l); p && !white(p); p = prev_in_line(line, p)) l = p;
  return l;
}

}  // namespace

void titler_set_db_level(titler* t) {
  if (!t) return;
  // Leaves the current block as the one selected block of the set; with no current block, the
  // whole set is deselected.
  if (t->block_set)
    for (object* o = t->block_set->live; o; o = o->next) {
      auto* b = reinterpret_cast<text_block*>(o);
      set_selected(b, b == t->current_block ? 1 : 0);
    }
  // The level becomes 0 or 1 whatever it was before, so a word or line level (4 or 5) ends here. A
  // missing toggle counts as off.
  t->select_level = toggle_on(t->select_block_toggle) ? 1 : 0;
  if (t->current_line && t->marker_object) {
    // At level 0 the old pick is dropped before the letters are selected, so titler_select_letters
    // runs with no marker object; at level 1 the pick is kept.
    if (t->select_level == 0) t->marker_object = nullptr;
    titler_select_letters(t);
  }
  send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
}

void titler_set_verb(titler* t) {
  if (t) t->verb = toggle_on(t->kern_toggle) ? 1 : 0;
}

void titler_get_marker_in_letter(titler* t) {
  if (!t) return;
  letter* next = t->next_letter;
  const bool in_line = next && t->current_line && next->base.parent == &t->current_line->base.base;
  letter* m = in_line ? next : t->prev_letter;
  // At the word level the letter is moved back to its word's start. At the line level the first
  // letter of the current line is taken, whichever letter was found above.
  if (m && t->select_level == 4) m = word_start(m);
  else if (t->select_level == 5 && t->current_line) m = first(t->current_line);
  t->marker_object = m ? &m->base.header : nullptr;
}

// Picks in two passes. The first finds the nearest line above and the nearest below the pointer
// among blocks whose margins enclose it; the second accepts one of them if its bounds really
// contain the pointer. The repaint then depends on how that compares with the old marker_object.
void titler_get_in_letter(titler* t) {
  if (!t || !t->edit_view_demon) return;
  vector c = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &c);
  text_line* above = nullptr;
  text_line* below = nullptr;
  text_block* under = nullptr;
  float best_above = 1.7e38f, best_below = 1.7e38f;
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    if (!(margin(b, kMsgBlockGetLeftMargin) < c.x && c.x < margin(b, kMsgBlockGetRightMargin))) continue;
    float top = -2.9e37f, bottom = 1.7e38f;
    for (text_line* line = first_line(b); line; line = next_line(b, line)) {
      const float y = position(obj(line)).y;
      // Distances are kept across blocks, so the nearest line wins whichever block owns it. With
      // lines at y 10 and 20 and the pointer at 13, below is the line at 10 (distance 3) and above
      // the one at 20 (distance 7).
      if (y > c.y && y - c.y < best_above) {
        best_above = y - c.y;
        above = line;
      } else if (y < c.y && c.y - y < best_below) {
        best_below = c.y - y;
        below = line;
      }
      if (y > top) top = y;
      if (y < bottom) bottom = y;
    }
    // The pointer must lie strictly between the lowest and highest line positions. An empty block
    // fails because bottom and top keep their starting values, and a block of one line fails
    // because they are equal.
    if (bottom < c.y && c.y < top) under = b;
  }
  text_line* hit = nullptr;
  for (text_line* line : {below, above}) {
    if (!line) continue;
    const extent e = bounds(obj(line));
    if (inside_extent(&c, &e)) {
      hit = line;
      break;
    }
  }
  camera* cam = t->edit_camera;
  // One view stays open for the whole repaint, which is why the word helpers below get a null
  // set_up. Each path must reach end_camera_view, so do not return early from here on.
  begin_camera_view(cam, false);
  object* old = t->marker_object;
  if (hit) {
    object* now = nullptr;
    if (t->select_level == 1) {
      letter* f = block_first(block_of(hit));
      if (obj(f) != old)
        for (object* o = t->block_set->live; o; o = o->next) {
          auto* b = reinterpret_cast<text_block*>(o);
          margins_message(b, b == block_of(hit) ? kMsgHilite : kMsgDraw, cam);
        }
      now = obj(first(hit));
    } else if (t->select_level == 4) {
      letter* w = titler_get_word_letter(hit, &c, nullptr);
      if (obj(w) != old) {
        // The old word goes back to normal before the new one is hilited; either may be null when
        // the pointer enters or leaves a word.
        if (old) titler_draw_word_letter(t, reinterpret_cast<letter*>(old), nullptr, cam);
        if (w) titler_hilite_word_letter(t, w, nullptr, cam);
      }
      now = obj(w);
    } else if (t->select_level == 5) {
      letter* f = first(hit);
      if (obj(f) != old) {
        if (text_line* was = line_of_object(old)) send_message(obj(was), kMsgDraw, nullptr, cam);
        send_message(obj(hit), kMsgHilite, nullptr, cam);
      }
      now = obj(f);
    }
    t->marker_object = now;
  } else {
    if (t->select_level == 1)
      for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next)
        margins_message(reinterpret_cast<text_block*>(o), kMsgDraw, cam);
    if (old) {
      if (t->select_level == 1) {
        if (under && obj(block_first(under)) != old) margins_message(under, kMsgHilite, cam);
      } else if (t->select_level == 4) {
        titler_draw_word_letter(t, reinterpret_cast<letter*>(old), nullptr, cam);
      } else if (t->select_level == 5) {
        if (text_line* was = line_of_object(old)) send_message(obj(was), kMsgDraw, nullptr, cam);
      }
    }
    t->marker_object = nullptr;
  }
  end_camera_view(cam);
}

// Handles three cases: the pointer over a white letter, over a visible one, or in a gap between
// two. A null point skips the search and gives null, and out, when supplied, receives the same
// result as the return value.
letter* titler_get_word_letter(text_line* line, const vector* p, letter** out) {
  letter* found = nullptr;
  letter* hit = nullptr;
  letter* before = nullptr;
  letter* after = nullptr;
  for (letter* l = first(line); l && p; l = next_in_line(line, l)) {
    const extent e = bounds(obj(l));
    if (e.min_x < p->x && p->x < e.max_x) {
      hit = l;
      break;
    }
    if (e.max_x < p->x) before = l;
    if (e.min_x > p->x && !after) after = l;
  }
  if (hit && white(hit)) {
    // Letters can overlap, so a later letter may also span the pointer. The first visible one
    // after white space begins a word, so no step back to the word's start is needed.
    for (letter* l = next_in_line(line, hit); l; l = next_in_line(line, l)) {
      const extent e = bounds(obj(l));
      if (!(e.min_x < p->x && p->x < e.max_x)) break;
      if (!white(l)) {
        if (inside_y_extent_word(l, p)) found = l;
        break;
      }
    }
  } else if (hit) {
    letter* f = word_start(hit);
    if (inside_y_extent_word(f, p)) found = f;
  } else if (before && after && !white(before) && !white(after)) {
    letter* f = word_start(before);
    if (inside_y_extent_word(f, p)) found = f;
  }
  if (out) *out = found;
  return found;
}

// Measures the height of the whole word, not of the letter under the pointer. With letters
// spanning y 0 to 5 and 0 to 8, a pointer at 7 is inside even over the shorter one, while exactly
// 8 is outside.
int inside_y_extent_word(letter* first_letter, const vector* p) {
  if (!first_letter || white(first_letter) || !p) return 0;
  float lo = 1.7e38f, hi = -2.9e37f;
  text_line* line = line_of(first_letter);
  for (letter* l = first_letter; l && !white(l); l = next_in_line(line, l)) {
    const extent e = bounds(obj(l));
    if (e.min_y < lo) lo = e.min_y;
    if (e.max_y > hi) hi = e.max_y;
  }
  return lo < p->y && p->y < hi ? 1 : 0;
}

void titler_draw_word_letter(titler*, letter* first_letter, camera* set_up, camera* draw_with) {
  show_word(first_letter, set_up, draw_with, kNormal, kMsgDraw);
}

void titler_hilite_word_letter(titler*, letter* first_letter, camera* set_up, camera* draw_with) {
  show_word(first_letter, set_up, draw_with, kHilite, kMsgHilite);
}

int titler_release_letters(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t) return 0;
  if (text_block* b = t->current_block) {
    thaw_margin(reinterpret_cast<generic_object3d*>(b->left_margin));
    thaw_margin(reinterpret_cast<generic_object3d*>(b->right_margin));
  }
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  // With both procedures cleared, further movement or a button release no longer reaches the
  // drag's handlers.
  ed->procedures[kGenLocMove] = nullptr;
  ed->procedures[kGenB1Up] = nullptr;
  if (t->grid_snap) gl_unconstrain_mouse();
  // The drag may have moved the letters, so the insertion point is taken afresh from the next
  // letter, or from the end of the previous one when there is no next.
  if (t->next_letter) t->insertion_point = position(obj(t->next_letter));
  else if (t->prev_letter) t->insertion_point = next_position(t->prev_letter);
  // Takes one filter off the stack, so whatever starts a drag ending here must have pushed one.
  pop_event_filter();
  for (object* o = t->letter_set ? t->letter_set->live : nullptr; o; o = o->next) o->flags &= static_cast<uint16_t>(~kFlagMarked);
  titler_apply_justification(t);
  send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
  t->marker_object = nullptr;
  return 0;
}

}  // namespace orvane
