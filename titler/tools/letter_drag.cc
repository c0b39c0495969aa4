/*
 * Moves flagged letters, words, line tails and whole blocks with the mouse. A select function
 * chooses what will move and installs a motion procedure, which reads the cursor, clamps the
 * travel of letters to neighbours or margins, shifts them, updates stored next positions and
 * redraws. insertion_point is the shared grip that letter motions measure from. Blocks differ:
 * during the drag they are only drawn through a translation, and titler_release_block then writes
 * the shift into their lines and margins. The kerning tools build on the same selections and
 * helpers.
 */
#include "titler/tools/letter_drag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "letters/display_lists.h"
#include "letters/letter.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text/text_block.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"
#include "titler/tools/baseline.h"
#include "titler/tools/kerning.h"
#include "titler/tools/margins.h"
#include "titler/tools/marker.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

bool white(letter* l) { return l && letter_white_space(l); }
generic_demon* drags(titler* t) { return static_cast<generic_demon*>(t->event_demon); }
letter* marker_letter(titler* t) { return reinterpret_cast<letter*>(t->marker_object); }
float min_x(letter* l) { return bounds(obj(l)).min_x; }
float max_x(letter* l) { return bounds(obj(l)).max_x; }
void flag(letter* l) { mark_object(&l->base.header); }
// The complement is computed as an int, so the cast brings the mask back to 16 bits.
void unflag(letter* l) { l->base.header.flags &= static_cast<uint16_t>(~kFlagMarked); }

void margins_message(text_block* b, int code, camera* c) {
  if (!b) return;
  send_message(&b->left_margin->header, code, nullptr, c);
  send_message(&b->right_margin->header, code, nullptr, c);
}

void flagged_run(text_line* line, letter** f, letter** g) {
  *f = *g = nullptr;
  for (letter* l = first(line); l; l = next_in_line(line, l))
    if (titler_flagged(l)) {
      if (!*f) *f = l;
      *g = l;
    }
}

// A mark end among the destroyed spaces must not dangle.
void destroy_beside(titler* t, letter* l) {
  if (t->mark_first == l) t->mark_first = nullptr;
  if (t->mark_last == l) t->mark_last = nullptr;
  titler_destroy_letter(t, l);
}

}  // namespace

// Null counts as not flagged, so a loop may test the result of next_in_line without checking for
// the line end first.
bool titler_flagged(const letter* l) { return l && (l->base.header.flags & kFlagMarked); }

// Taking off drag_origin makes the result comparable with insertion_point; the motion procedures
// subtract one from the other to get the travel.
vector titler_drag_target(titler* t) {
  vector c = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &c);
  return {c.x - t->drag_origin.x, c.y - t->drag_origin.y, c.z - t->drag_origin.z};
}

// Gives 0 without a block. The message fills a float, whereas the margin set messages are sent
// doubles.
float titler_block_left(text_block* b) {
  float x = 0;
  if (b) send_message(obj(b), kMsgBlockGetLeftMargin, nullptr, &x);
  return x;
}
float titler_block_right(text_block* b) {
  float x = 0;
  if (b) send_message(obj(b), kMsgBlockGetRightMargin, nullptr, &x);
  return x;
}

// A relative move that leaves the neighbours' links alone; callers that open or close gaps rechain
// the line afterwards.
void titler_move_letter(letter* l, float dx, float dy) {
  vector p = position(obj(l));
  p.x += dx;
  p.y += dy;
  set_position(obj(l), p);
}

// A letter stores where the next one stands, so this link has to be renewed when the distance
// between the two changes. A missing letter on either side is ignored.
void titler_chain_next(letter* l, letter* to) {
  if (!l || !to) return;
  vector p = position(obj(to));
  send_message(obj(l), kMsgLetterSetNextPosition, nullptr, &p);
}

void titler_spread_spaces(text_line* line, float left, float right) {
  letter *f, *g;
  flagged_run(line, &f, &g);
  if (!f) return;
  letter* leftmost = f;
  int i = 0;
  // The walk stops at the line start as well, because white() is false for null.
  for (letter* p = prev_in_line(line, f); white(p); p = prev_in_line(line, p), ++i) leftmost = p;
  if (i > 0) {
    letter* before = prev_in_line(line, leftmost);
    const float a = before ? min_x(before) : left;
    const float gap = min_x(f) - a;
    int k = 1;
    for (letter* s = leftmost; s != f; s = next_in_line(line, s), ++k) {
      vector p = position(obj(s));
      // The spaces divide the stretch from the previous letter's left edge to the run evenly. With
      // a at 0, the run at 30 and two spaces, they go to 10 and 20.
      p.x = a + static_cast<float>(k) / static_cast<float>(i + 1) * gap;
      set_position(obj(s), p);
    }
  }
  int j = 0;
  letter* after = next_in_line(line, g);
  for (; white(after); after = next_in_line(line, after)) ++j;
  if (j == 0) return;
  const float g_right = max_x(g);
  const float b = after ? max_x(after) : right;
  const float gap = b - g_right;
  int k = 0;
  for (letter* s = next_in_line(line, g); s != after; s = next_in_line(line, s), ++k) {
    vector p = position(obj(s));
    // Here k starts at 0, so the first space sits right at the run's edge. With g_right 40, b 60
    // and two spaces, they go to 40 and 50.
    p.x = g_right + static_cast<float>(k) / static_cast<float>(j) * gap;
    set_position(obj(s), p);
  }
}

// Records the line from where its letters now stand: the left offset from the first letter, then
// each letter's link to its successor. It has to run after the moves, or it stores stale places.
void titler_rechain_line(text_line* line, float left) {
  letter* l = first(line);
  if (!l) return;
  double offset = min_x(l) - left;
  send_message(obj(line), kMsgLineSetLeftOffset, nullptr, &offset);
  for (letter* n = next_in_line(line, l); n; l = n, n = next_in_line(line, n)) titler_chain_next(l, n);
}

// Opens a camera view that titler_end_overlay closes, so the two must be called as a pair with the
// letter drawing between them.
void titler_begin_overlay(titler* t) {
  camera* c = t->edit_camera;
  begin_camera_view(c, false);
  gl_clear_over();
  gl_set_draw_mode(0, 1);
  if (c && c->view.device) c->view.device->set_draw_value(3);
}

void titler_end_overlay(titler* t) {
  camera* c = t->edit_camera;
  // The draw mode goes back first, so that the marker and the baseline are not drawn in the mode
  // used for the letters.
  gl_set_draw_mode(0, 0);
  send_message(&t->marker->base.header, kMsgHilite, nullptr, c);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  send_message(&t->baseline->base.header, kMsgDraw, nullptr, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

void titler_call_block_list(titler* t, text_block* b) {
  camera* c = t->edit_camera;
  // A list of -1 means none is built yet. The letters are recorded at their present places and
  // replayed on later calls, so the list must be destroyed once they move for good.
  if (b->display_list == -1) {
    b->display_list = gl_make_obj();
    for (letter* l = block_first(b); l; l = block_next(b, l)) send_message(obj(l), kMsgDraw, nullptr, c);
    gl_close_obj();
  }
  gl_call_obj(b->display_list);
}

float titler_line_drag_space(text_line* line, int side) {
  letter *f, *g;
  flagged_run(line, &f, &g);
  // A line with nothing flagged must not restrict the others when the minimum is taken.
  if (!f) return kNoLimit;
  text_block* b = block_of(line);
  if (side == 0) {
    letter* p = prev_in_line(line, f);
    while (white(p)) p = prev_in_line(line, p);
    // Room runs to the neighbour's far edge: a run starting at 50 after a letter that starts at 30
    // may go 20 to the left.
    return p ? min_x(f) - min_x(p) : min_x(f) - titler_block_left(b);
  }
  letter* n = next_in_line(line, g);
  while (white(n)) n = next_in_line(line, n);
  return n ? max_x(n) - max_x(g) : titler_block_right(b) - max_x(g);
}

// The lines move by one common travel, so the line with the least room decides.
float titler_max_drag_letters(titler* t, int side) {
  float room = kNoLimit;
  text_block* b = t && t->mark_first ? block_of(line_of(t->mark_first)) : nullptr;
  for (text_line* line = first_line(b); line; line = next_line(b, line))
    room = std::min(room, titler_line_drag_space(line, side));
  return room;
}

// ---- select functions ----

void titler_marker_select_drag_letters(titler* t) {
  if (!t || (!t->mark_first && !t->mark_last)) return;
  if (!t->mark_first) t->mark_first = t->mark_last;
  if (!t->mark_last) t->mark_last = t->mark_first;
  t->dragged = 255;
  text_block* b = block_of(line_of(t->mark_first));
  letter* later = nullptr;
  int ends = 0;
  // Finds which mark end comes later in the block, as the marks may have been set in either order.
  // When both are the same letter it counts twice and ends the walk at once.
  for (letter* l = block_first(b); l && ends < 2; l = block_next(b, l)) {
    if (l == t->mark_first) ++ends;
    if (l == t->mark_last) ++ends;
    if (ends == 2) later = l;
  }
  if (later) {
    letter* n = next_in_line(line_of(later), later);
    // A CR right after the selection is taken in, and the later mark end moves onto it, so that it
    // travels with the letters before it.
    if (is_cr(n)) {
      if (t->mark_first == t->mark_last || later == t->mark_last) t->mark_last = n;
      else t->mark_first = n;
      flag(n);
    }
  }
  drags(t)->procedures[kGenLocMove] = titler_drag_letters;
  if (b) {
    freeze_margin(reinterpret_cast<generic_object3d*>(b->left_margin));
    freeze_margin(reinterpret_cast<generic_object3d*>(b->right_margin));
  }
}

void titler_marker_select_drag_letter(titler* t) {
  if (!t || !titler_at_dragable_letter(t)) return;
  letter* m = marker_letter(t);
  if (white(m)) return;
  text_line* line = line_of(m);
  letter* p = prev_in_line(line, m);
  letter* n = next_in_line(line, m);
  // With a space before it, the letter moves as a word of one, so that the space is kept in step.
  // The word selection flags the rest of the word too, hence the unflagging; only the flags tell
  // the motion where the word ends.
  if (white(p)) {
    if (!n) return;
    titler_marker_select_drag_word(t);
    for (letter* l = next_in_line(line, m); l; l = next_in_line(line, l)) unflag(l);
  } else if (white(n)) {
    titler_marker_select_drag_word(t);
  } else {
    // No space on either side, so only the links to the two neighbours need care and the simpler
    // motion will do.
    flag(m);
    t->dragged = 255;
    drags(t)->procedures[kGenLocMove] = titler_marker_drag_letter;
  }
}

void titler_marker_select_drag_word(titler* t) {
  if (!t || !titler_at_dragable_letter(t)) return;
  letter* m = marker_letter(t);
  text_line* line = line_of(m);
  letter* last_of_word = nullptr;
  // The word is taken from the marker letter onwards; letters before it in the same word stay
  // behind.
  for (letter* l = m; l && !white(l); l = next_in_line(line, l)) {
    flag(l);
    last_of_word = l;
  }
  if (!last_of_word) return;
  t->dragged = 255;
  // One space is kept on each side, because titler_word_spaces_follow moves just one. Of three
  // spaces after the word the first is flagged and two are destroyed; the loop asks for the
  // neighbour of the kept space again each time, since the last one found is gone.
  if (letter* after = next_in_line(line, last_of_word); white(after)) {
    flag(after);
    for (letter* extra = next_in_line(line, after); white(extra); extra = next_in_line(line, after))
      destroy_beside(t, extra);
  }
  if (letter* before = prev_in_line(line, m); white(before)) {
    flag(before);
    for (letter* extra = prev_in_line(line, before); white(extra); extra = prev_in_line(line, before))
      destroy_beside(t, extra);
  }
  drags(t)->procedures[kGenLocMove] = titler_marker_drag_word;
}

void titler_marker_select_drag_right_letters(titler* t) {
  if (!t || !titler_at_dragable_letter(t)) return;
  t->dragged = 255;
  drags(t)->procedures[kGenLocMove] = titler_drag_right_letters;
  letter* m = marker_letter(t);
  text_line* line = line_of(m);
  for (letter* l = m; l; l = next_in_line(line, l)) flag(l);
}

void titler_marker_select_drag_block(titler* t) {
  if (!t || !t->current_block) return;
  t->dragged = 255;
  drags(t)->procedures[kGenLocMove] = titler_marker_drag_block;
  drags(t)->procedures[kGenB1Up] = titler_release_block;
  // The start of the drag. titler_marker_drag_block leaves it alone, so its travel is the total
  // since the press.
  t->saved_insertion_point = t->insertion_point;
  push_event_filter(t->event_demon, 4);
}

// ---- drag procedures ----

int titler_drag_letters(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t || !t->mark_first) return 0;
  text_block* b = block_of(line_of(t->mark_first));
  const float left = titler_block_left(b), right = titler_block_right(b);
  vector target = titler_drag_target(t);
  float dx = target.x - t->insertion_point.x;
  if (t->grid_snap && t->next_letter) {
    if (!titler_grid_snap_world(t, &target)) return 0;
    letter* first_flagged = nullptr;
    for (letter* l = block_first(b); l && !first_flagged; l = block_next(b, l))
      if (titler_flagged(l)) first_flagged = l;
    // With snapping, the edge at the mark lands on the grid: the left edge if mark_first opens the
    // flagged run, otherwise the right edge. A target of 40 and a left edge at 33 give dx 7.
    dx = t->mark_first == first_flagged ? target.x - min_x(t->mark_first) : target.x - max_x(t->mark_first);
  }
  // Travel is clamped by size on the side it heads for: dx -30 with 20 of room becomes -20.
  if (dx < 0) dx = -std::min(-dx, titler_max_drag_letters(t, 0));
  else if (dx > 0) dx = std::min(dx, titler_max_drag_letters(t, 1));
  // Only the travel really made is added, so the grip stays with the letters when the cursor runs
  // on past a limit.
  t->insertion_point.x += dx;
  titler_begin_overlay(t);
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    bool any = false;
    for (letter* l = first(line); l; l = next_in_line(line, l))
      if (titler_flagged(l)) {
        titler_move_letter(l, dx, 0);
        send_message(obj(l), kMsgHilite, nullptr, t->edit_camera);
        any = true;
      }
    if (!any) continue;
    titler_spread_spaces(line, left, right);
    titler_rechain_line(line, left);
  }
  titler_end_overlay(t);
  return 0;
}

int titler_marker_drag_letter(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  letter* m = t ? marker_letter(t) : nullptr;
  if (!m) return 0;
  camera* c = t->edit_camera;
  text_line* line = line_of(m);
  letter* p = prev_in_line(line, m);
  letter* n = next_in_line(line, m);
  const float left = titler_left_margin(t), right = titler_right_margin(t);
  // The far edges of the neighbours are the limits, so the letter may pass over a neighbour until
  // their outer edges line up.
  const float lo = p ? min_x(p) : left;
  const float hi = n ? max_x(n) : right;
  const extent e = bounds(obj(m));
  // Nothing to do when the room is no wider than the part of the letter inside the margins.
  if (hi - lo <= std::min(right, e.max_x) - std::max(left, e.min_x)) return 0;
  const vector target = titler_drag_target(t);
  float dx = target.x - t->insertion_point.x;
  // With hi 40 and the letter's right edge at 30, a travel of 15 is cut to 10.
  if (dx > hi - e.max_x) dx = hi - e.max_x;
  else if (dx < lo - e.min_x) dx = lo - e.min_x;
  titler_move_letter(m, dx, 0);
  t->insertion_point = position(obj(m));
  if (p) titler_chain_next(p, m);
  if (n) titler_chain_next(m, n);
  titler_begin_overlay(t);
  // The margins are drawn in the plain mode, then the overlay mode and draw value are put back for
  // the letter.
  gl_set_draw_mode(0, 0);
  margins_message(t->current_block, kMsgDraw, c);
  gl_set_draw_mode(0, 1);
  if (c && c->view.device) c->view.device->set_draw_value(3);
  send_message(obj(m), kMsgDraw, nullptr, c);
  titler_end_overlay(t);
  return 0;
}

// w must be the first letter of the word: the walk goes right from it over flagged letters up to a
// space. The room ends at the far edges of the nearest letters that are neither flagged nor white,
// or at the margins.
letter* titler_word_room(titler* t, letter* w, float* lo, float* hi) {
  text_line* line = line_of(w);
  letter* last_of_word = w;
  for (letter* l = next_in_line(line, w); titler_flagged(l) && !white(l); l = next_in_line(line, l))
    last_of_word = l;
  letter* p = prev_in_line(line, w);
  while (p && (titler_flagged(p) || white(p))) p = prev_in_line(line, p);
  letter* n = next_in_line(line, last_of_word);
  while (n && (titler_flagged(n) || white(n))) n = next_in_line(line, n);
  *lo = p ? min_x(p) : titler_left_margin(t);
  *hi = n ? max_x(n) : titler_right_margin(t);
  return last_of_word;
}

void titler_word_spaces_follow(letter* w, letter* last_of_word) {
  text_line* line = line_of(w);
  // Call this once the word is placed. The space before shifts until its next position meets the
  // word: if that is 28 and the word now stands at 33, the space moves by 5.
  if (letter* before = prev_in_line(line, w); white(before))
    titler_move_letter(before, position(obj(w)).x - next_position(before).x, 0);
  if (letter* after = next_in_line(line, last_of_word); white(after))
    set_position(obj(after), next_position(last_of_word));
}

void titler_redraw_word(titler* t, letter* w) {
  camera* c = t->edit_camera;
  text_line* line = line_of(w);
  titler_begin_overlay(t);
  gl_set_draw_mode(0, 0);
  margins_message(t->current_block, kMsgDraw, c);
  gl_set_draw_mode(0, 1);
  if (c && c->view.device) c->view.device->set_draw_value(3);
  // Drawing goes on through the flagged space after the word and stops at the first unflagged
  // letter or the line end.
  for (letter* l = w; titler_flagged(l); l = next_in_line(line, l)) send_message(obj(l), kMsgDraw, nullptr, c);
  titler_end_overlay(t);
}

int titler_marker_drag_word(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  letter* w = t ? marker_letter(t) : nullptr;
  if (!w) return 0;
  float lo, hi;
  letter* last_of_word = titler_word_room(t, w, &lo, &hi);
  const float word_min = min_x(w), width = max_x(last_of_word) - word_min;
  const float offset = word_min - t->insertion_point.x;
  const vector target = titler_drag_target(t);
  float new_left = target.x + offset;
  // With lo 0, hi 100 and a width of 30, a left edge wanted at 80 becomes 70.
  if (new_left < lo) new_left = lo;
  else if (hi < new_left + width) new_left = hi - width;
  const float dx = new_left - word_min;
  text_line* line = line_of(w);
  // The loop has no test for the line end; it relies on titler_word_room having reached
  // last_of_word by walking right from w.
  for (letter* l = w;; l = next_in_line(line, l)) {
    titler_move_letter(l, dx, 0);
    if (l == last_of_word) break;
  }
  titler_word_spaces_follow(w, last_of_word);
  titler_rechain_line(line, titler_left_margin(t));
  t->insertion_point.x = new_left - offset;
  titler_redraw_word(t, w);
  return 0;
}

int titler_drag_right_letters(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  letter* m = t ? marker_letter(t) : nullptr;
  if (!m || !t->current_line) return 0;
  camera* c = t->edit_camera;
  text_line* line = t->current_line;
  const extent span = bounds(obj(line));
  letter* p = prev_in_line(line_of(m), m);
  const float right = titler_block_right(t->current_block);
  const float m_x = position(obj(m)).x;
  vector target = titler_drag_target(t);
  const float lower = p ? position(obj(p)).x : titler_block_left(t->current_block);
  if (target.x < lower) target.x = lower;
  float dx = target.x - m_x;
  // The line's right end may not cross the right margin. With the margin at 100, the line ending
  // at 90, m at 60 and a target of 75, the end would reach 105, so the target becomes 100 - 30 =
  // 70 and dx 10. Coming after the lower limit, this one wins if they conflict.
  if (span.max_x + dx > right) {
    target.x = right - (span.max_x - m_x);
    dx = target.x - m_x;
  }
  t->insertion_point.x = target.x;
  if (p) {
    // The previous letter stays put, so the widened or narrowed gap is recorded in its next
    // position; only x changes.
    vector np = next_position(p);
    np.x = target.x;
    send_message(obj(p), kMsgLetterSetNextPosition, nullptr, &np);
  } else {
    // With no letter before, the gap belongs to the line. The offset counts from the margin to the
    // letter's left edge, not its position: position 12, left edge 10, target 20 and margin 5 give
    // 20 - 2 - 5 = 13.
    double offset = (target.x - (m_x - min_x(m))) - titler_left_margin(t);
    send_message(obj(line), kMsgLineSetLeftOffset, nullptr, &offset);
  }
  for (letter* l = m; l; l = next_in_line(line_of(m), l)) titler_move_letter(l, dx, 0);
  titler_begin_overlay(t);
  gl_set_draw_mode(0, 0);
  margins_message(t->current_block, kMsgDraw, c);
  gl_set_draw_mode(0, 1);
  if (c && c->view.device) c->view.device->set_draw_value(3);
  for (letter* l = m; l; l = next_in_line(line_of(m), l)) send_message(obj(l), kMsgDraw, nullptr, c);
  titler_end_overlay(t);
  return 0;
}

namespace {

// The edit window with the selected blocks drawn through one translation.
void draw_blocks_moved(titler* t, float dx, float dy) {
  // Leaves the camera view open, so the caller can draw the marker and baseline in it and must
  // then end it.
  camera* c = t->edit_camera;
  virtual_device* d = c ? c->view.device : nullptr;
  if (!d) return;
  begin_camera_view(c, false);
  gl_set_the_planes(8);
  d->clear_viewport();
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    if (!b->base.base.selected) send_message(o, kMsgDraw, nullptr, c);
  }
  d->set_draw_value(135);
  d->push_matrix();
  // Elements 12 and 13 carry the translation; the letters' own positions stay as they are.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, dx, dy, 0, 1};
  d->mult_matrix(m);
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    if (!b->base.base.selected) continue;
    titler_call_block_list(t, b);
    // Sent before the matrix is popped, so the margins appear shifted along with their block.
    margins_message(b, kMsgHilite, c);
  }
  d->pop_matrix();
  gl_flip_buffers();
  gl_set_the_planes(4);
}

void shift_object(object* o, float dx, float dy) {
  vector p = position(o);
  p.x += dx;
  p.y += dy;
  set_position(o, p);
}

}  // namespace

void titler_draw_blocks_moved(titler* t, float dx, float dy) { draw_blocks_moved(t, dx, dy); }

int titler_marker_drag_block(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  text_block* b = t ? t->current_block : nullptr;
  if (!b) return 0;
  camera* c = t->edit_camera;
  const vector target = titler_drag_target(t);
  float dx = target.x - t->saved_insertion_point.x;
  if (t->grid_snap && t->grid_size > 0 && std::isfinite(t->grid_size)) {
    const extent e = bounds(obj(b));
    const int j = justification_of(b);
    // The part of the block that lands on the grid follows its justification: the left edge, the
    // right edge or the centre.
    const float anchor = j == kJustifyLeft ? e.min_x : j == kJustifyRight ? e.max_x : (e.min_x + e.max_x) / 2;
    // With a grid of 10, an anchor at 23 and dx 9, 32 rounds to 30 and dx becomes 7.
    const float snapped = std::rint((anchor + dx) / t->grid_size) * t->grid_size;
    dx = snapped - anchor;
    const vector at = {t->saved_insertion_point.x + dx, target.y, target.z};
    vector s = {};
    if (c) camera_world_to_screen(&at, c, &s);
    if (!gl_set_mouse_box(static_cast<int>(s.x), static_cast<int>(s.y), nullptr)) return 0;
  }
  if (!gl_full_color()) view_demon_border_double_buffer(t->edit_view_demon);
  draw_blocks_moved(t, dx, 0);
  // titler_release_block works out the final shift from this point and the saved one, so it must
  // hold the snapped travel.
  t->insertion_point.x = t->saved_insertion_point.x + dx;
  send_message(&t->marker->base.header, kMsgHilite, nullptr, c);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  t->left_margin = titler_block_left(b) + dx;
  t->right_margin = titler_block_right(b) + dx;
  // The block itself still stands at its old place, so the baseline is drawn with no current block
  // and the shifted margins set above. The pointer must be restored, as the next motion and the
  // release need it.
  t->current_block = nullptr;
  send_message(&t->baseline->base.header, kMsgDraw, nullptr, c);
  t->current_block = b;
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
  return 0;
}

int titler_release_block(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t) return 0;
  float dx = t->insertion_point.x - t->saved_insertion_point.x;
  float dy = t->insertion_point.y - t->saved_insertion_point.y;
  if (t->grid_snap) gl_unconstrain_mouse();
  auto* ed = drags(t);
  const auto moved = ed->procedures[kGenLocMove];
  // The installed motion procedure tells which drag is ending, so it is read before the slots are
  // cleared. A baseline drag keeps only dy and a marker drag only dx. Others, such as block
  // kerning, have already moved their letters, so a shift here would move them twice.
  if (moved == titler_baseline_drag_block) dx = 0;
  else if (moved == titler_marker_drag_block) dy = 0;
  else dx = dy = 0;
  if (text_block* b = t->current_block) {
    identity_matrix(b->base.base.local);
    b->base.base.position = {0, 0, 0};
  }
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    if (!b->base.base.selected) continue;
    if (dx != 0 || dy != 0) {
      for (text_line* line = first_line(b); line; line = next_line(b, line)) shift_object(obj(line), dx, dy);
      shift_object(&b->left_margin->header, dx, dy);
      shift_object(&b->right_margin->header, dx, dy);
      b->base.base.bounds.min_x += dx;
      b->base.base.bounds.min_y += dy;
      b->drag_offset.x += dx;
      b->drag_offset.y += dy;
    }
    // Done even without a shift, since the list holds the letters at the places where they were
    // recorded.
    text_block_destroy_display_list(b);
  }
  ed->procedures[kGenLocMove] = nullptr;
  ed->procedures[kGenB1Up] = nullptr;
  t->marker_object = nullptr;
  if (!gl_full_color()) view_demon_border_single_buffer(t->edit_view_demon);
  send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
  // Balances the filter pushed when the block drag or block kerning was selected.
  pop_event_filter();
  return 0;
}

}  // namespace orvane
