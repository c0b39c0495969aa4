/*
 * Kerns letters while the mouse is dragged. The select functions install a motion procedure on the
 * event demon, three of them by way of a selection from the letter drag tools. A motion procedure
 * turns cursor travel into a new span or factor, places the letters by it and rechains the lines,
 * so that the stored next positions agree with the new places before the redraw. insertion_point
 * carries the grip from one motion to the next; block kerning keeps its reference in
 * saved_insertion_point. Letters change place, not size.
 */
#include "titler/tools/kerning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "letters/letter.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text/text_block.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/margins.h"
#include "titler/tools/marker.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

// Keeps the tightest run a hair wider than its widest letter. A widest letter of 2 in a run of 10
// gives a ratio of 0.2000002, so the run stops at 2.000002.
constexpr float kLetterSqueeze = 1.000001f;
constexpr float kWordSqueeze = 1.00001f;

bool white(letter* l) { return l && letter_white_space(l); }
generic_demon* drags(titler* t) { return static_cast<generic_demon*>(t->event_demon); }
letter* marker_letter(titler* t) { return reinterpret_cast<letter*>(t->marker_object); }
float min_x(letter* l) { return bounds(obj(l)).min_x; }
float max_x(letter* l) { return bounds(obj(l)).max_x; }
float centre(letter* l) {
  const extent e = bounds(obj(l));
  return (e.min_x + e.max_x) / 2;
}
float width(letter* l) {
  const extent e = bounds(obj(l));
  return e.max_x - e.min_x;
}

// The flagged run of a line and the room between its neighbours.
struct run {
  // The first and last flagged letters, both null when the line has none; width() needs them set.
  letter* f = nullptr;
  letter* g = nullptr;
  float lo = 0, hi = 0;
  float width() const { return max_x(g) - min_x(f); }
};

// Flagged letters need not be adjacent: unflagged ones between f and g belong to the run.
run run_of(text_line* line, float left, float right) {
  run r;
  for (letter* l = first(line); l; l = next_in_line(line, l))
    if (titler_flagged(l)) {
      if (!r.f) r.f = l;
      r.g = l;
    }
  if (!r.f) return r;
  letter* p = prev_in_line(line, r.f);
  while (p && (white(p) || titler_flagged(p))) p = prev_in_line(line, p);
  letter* n = next_in_line(line, r.g);
  while (n && (white(n) || titler_flagged(n))) n = next_in_line(line, n);
  // The limit is the neighbour's far edge, so the run may slide over that letter. With a neighbour
  // spanning 10 to 14, lo is 10, not 14.
  r.lo = p ? min_x(p) : left;
  r.hi = n ? max_x(n) : right;
  return r;
}

float widest_between(text_line* line, letter* f, letter* g) {
  float w = 0;
  for (letter* l = f; l; l = next_in_line(line, l)) {
    w = std::max(w, width(l));
    if (l == g) break;
  }
  return w;
}

// The new span [left, right] for a run of width w' centred on c inside
// [lo, hi]: pinned at a side it would cross.
void fit_span(float lo, float hi, float c, float w, float* left, float* right) {
  // A span with no room to spare takes exactly the room. Otherwise, with lo 0, hi 10, c 2 and w 6,
  // the left side would fall at -1, so the span becomes 0 to 6 and keeps its width.
  if (hi - lo <= w) *left = lo, *right = hi;
  else if (c - w / 2 < lo) *left = lo, *right = lo + w;
  else if (c + w / 2 > hi) *left = hi - w, *right = hi;
  else *left = c - w / 2, *right = c + w / 2;
}

// F to the left end, G to the right end, the letters between keep their
// places by centre.
void place_run(text_line* line, letter* f, letter* g, float left, float right) {
  if (f == g) {
    titler_move_letter(f, (left + right) / 2 - centre(f), 0);
    return;
  }
  // The old centres must be read before the ends move, since the moves change the bounds they come
  // from.
  const float f0 = centre(f), g0 = centre(g);
  std::vector<letter*> inner;
  std::vector<float> was;
  for (letter* l = next_in_line(line, f); l && l != g; l = next_in_line(line, l)) {
    inner.push_back(l);
    was.push_back(centre(l));
  }
  titler_move_letter(f, left - min_x(f), 0);
  titler_move_letter(g, right - max_x(g), 0);
  const float f1 = centre(f), g1 = centre(g);
  for (size_t i = 0; i < inner.size(); ++i) {
    // The share of the way from f to g is kept. With old end centres 0 and 10, a letter at 4 has
    // share 0.4, and new end centres 1 and 6 put it at 3. Coinciding end centres would divide by
    // zero, so the letter goes halfway.
    const float at = g0 == f0 ? 0.5f : (was[i] - f0) / (g0 - f0);
    titler_move_letter(inner[i], f1 + at * (g1 - f1) - was[i], 0);
  }
}

void draw_run(titler* t, text_line* line, letter* f, letter* g, int code) {
  for (letter* l = f; l; l = next_in_line(line, l)) {
    send_message(obj(l), code, nullptr, t->edit_camera);
    if (l == g) break;
  }
}

text_block* mark_block(titler* t) { return t->mark_first ? block_of(line_of(t->mark_first)) : nullptr; }

// The run width of the line where mark_first ends its run, else of
// mark_first's own line.
float reference_width(titler* t) {
  text_block* b = mark_block(t);
  const float left = titler_block_left(b), right = titler_block_right(b);
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    const run r = run_of(line, left, right);
    // mark_first may be either end of the selection, so both ends of the run are compared.
    if (r.f && (r.f == t->mark_first || r.g == t->mark_first)) return r.width();
  }
  const run r = run_of(line_of(t->mark_first), left, right);
  return r.f ? r.width() : 0;
}

}  // namespace

// Both edges of the run travel by dx, so the width changes by twice that: with a reference width
// of 100, dx 10 gives scale 0.8 and dx -10 gives 1.2. The lines share one scale, so the line with
// the least to give limits the rest.
int titler_get_kern_letters(titler* t, float* dx, float* scale) {
  *scale = 1;
  if (!t || !t->mark_first) return 0;
  const float w = reference_width(t);
  // Written as a negation so that a NaN width is refused too.
  if (!(w > 0)) return 0;
  text_block* b = mark_block(t);
  const float left = titler_block_left(b), right = titler_block_right(b);
  if (*dx > 0) {
    float ratio = 0;
    for (text_line* line = first_line(b); line; line = next_line(b, line)) {
      const run r = run_of(line, left, right);
      if (r.f && r.width() > 0) ratio = std::max(ratio, widest_between(line, r.f, r.g) / r.width());
    }
    ratio *= kLetterSqueeze;
    // The travel at which the scale equals ratio, from 1 - 2 * dx / w = ratio.
    const float limit = (1 - ratio) * w / 2;
    if (*dx > limit) *dx = limit;
    *scale = 1 - 2 * *dx / w;
  } else {
    float ratio = kNoLimit;
    for (text_line* line = first_line(b); line; line = next_line(b, line)) {
      const run r = run_of(line, left, right);
      if (r.f && r.width() > 0) ratio = std::min(ratio, (r.hi - r.lo) / r.width());
    }
    // The same for loosening: a line with room 15 and width 10 gives ratio 1.5, and with a
    // reference width of 20 the travel stops at 5, where the scale is 1.5.
    const float limit = (ratio - 1) * w / 2;
    if (-*dx > limit) *dx = -limit;
    *scale = 1 + 2 * -*dx / w;
  }
  return 1;
}

void titler_marker_select_kern_letters(titler* t) {
  if (!t || (!t->mark_first && !t->mark_last)) return;
  if (!t->mark_first) t->mark_first = t->mark_last;
  if (!t->mark_last) t->mark_last = t->mark_first;
  if (text_block* b = mark_block(t)) {
    freeze_margin(reinterpret_cast<generic_object3d*>(b->left_margin));
    freeze_margin(reinterpret_cast<generic_object3d*>(b->right_margin));
  }
  // One letter has no inner spacing to change, so it is dragged instead, with the motion procedure
  // that selection installs.
  if (t->mark_first == t->mark_last) {
    titler_marker_select_drag_letter(t);
    return;
  }
  titler_marker_select_drag_letters(t);
  // Must follow the drag selection, which puts its own motion procedure in the same slot.
  if (t->dragged) drags(t)->procedures[kGenLocMove] = titler_marker_kern_letters;
}

void titler_marker_select_kern_block(titler* t) {
  if (!t || !t->current_block) return;
  t->dragged = 255;
  t->saved_insertion_point = t->insertion_point;
  drags(t)->procedures[kGenLocMove] = titler_marker_kern_block;
  drags(t)->procedures[kGenB1Up] = titler_release_block;
  // titler_release_block pops this filter, so the button-up procedure has to be installed along
  // with it.
  push_event_filter(t->event_demon, 4);
}

void titler_marker_select_kern_word(titler* t) {
  titler_marker_select_drag_word(t);
  if (t && t->dragged) drags(t)->procedures[kGenLocMove] = titler_marker_kern_word;
}

void titler_marker_select_kern_line(titler* t) {
  titler_marker_select_drag_right_letters(t);
  // The selection flags the letters from the marker to the line end, but the motion works on the
  // whole of current_line.
  if (t && t->dragged) drags(t)->procedures[kGenLocMove] = titler_marker_kern_line;
}

int titler_marker_kern_letters(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t || !t->mark_first) return 0;
  text_block* b = mark_block(t);
  const float left = titler_block_left(b), right = titler_block_right(b);
  const vector target = titler_drag_target(t);
  float dx = target.x - t->insertion_point.x, scale = 1;
  if (!titler_get_kern_letters(t, &dx, &scale)) return 0;
  // Advances by the clamped travel, not to the cursor. After an overshoot the cursor must come
  // back past this point before the run changes the other way.
  t->insertion_point.x += dx;
  titler_begin_overlay(t);
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    const run r = run_of(line, left, right);
    if (!r.f) continue;
    const float c = (min_x(r.f) + max_x(r.g)) / 2;
    float new_left, new_right;
    fit_span(r.lo, r.hi, c, r.width() * scale, &new_left, &new_right);
    place_run(line, r.f, r.g, new_left, new_right);
    // The order matters: the spaces are laid out from the run's new edges, and the chain is
    // recorded from the final places of both.
    titler_spread_spaces(line, left, right);
    titler_rechain_line(line, left);
    draw_run(t, line, r.f, r.g, kMsgHilite);
  }
  titler_end_overlay(t);
  return 0;
}

int titler_marker_kern_block(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t || !t->current_block) return 0;
  if (!gl_full_color()) view_demon_border_double_buffer(t->edit_view_demon);
  const vector target = titler_drag_target(t);
  const float middle = (titler_left_margin(t) + titler_right_margin(t)) / 2;
  const float reference = t->saved_insertion_point.x;
  // Moved on before the early return below; otherwise a reference on the middle would stay there
  // and stop the later motions too.
  t->saved_insertion_point.x = target.x;
  // On the middle the factor has no meaning: the next motion goes on from
  // here.
  if (reference == middle) return 0;
  // The new distance from the middle over the old one: middle 50, reference 80 and target 65 give
  // 15 / 30 = 0.5.
  float f = (target.x - middle) / (reference - middle);
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    if (!b->base.base.selected) continue;
    const float thick = titler_max_letter_thick_selected_block(t, b);
    const float lb = titler_block_left(b), rb = titler_block_right(b), c = (lb + rb) / 2;
    // Keeps the block from getting narrower than thick. A cursor beyond the middle makes f
    // negative, and this lifts it to a positive factor, so the block is not mirrored.
    if ((rb - lb) * f < thick && rb > lb) f = thick / (rb - lb);
    for (letter* l = block_first(b); l; l = block_next(b, l)) {
      vector p = position(obj(l));
      p.x = c + (p.x - c) * f;
      set_position(obj(l), p);
    }
    // The set messages are sent doubles, while titler_block_left and titler_block_right read the
    // margins into floats; the two types must not be mixed up.
    double nl = c + (lb - c) * f, nr = c + (rb - c) * f;
    send_message(obj(b), kMsgBlockSetLeftMargin, nullptr, &nl);
    send_message(obj(b), kMsgBlockSetRightMargin, nullptr, &nr);
    for (text_line* line = first_line(b); line; line = next_line(b, line))
      titler_rechain_line(line, static_cast<float>(nl));
  }
  camera* cam = t->edit_camera;
  virtual_device* d = cam ? cam->view.device : nullptr;
  if (d) {
    begin_camera_view(cam, false);
    gl_set_the_planes(8);
    d->clear_viewport();
    for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next)
      if (!reinterpret_cast<text_block*>(o)->base.base.selected) send_message(o, kMsgDraw, nullptr, cam);
    d->set_draw_value(135);
    for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
      auto* b = reinterpret_cast<text_block*>(o);
      if (!b->base.base.selected) continue;
      for (letter* l = block_first(b); l; l = block_next(b, l)) send_message(obj(l), kMsgDraw, nullptr, cam);
      send_message(&b->left_margin->header, kMsgHilite, nullptr, cam);
      send_message(&b->right_margin->header, kMsgHilite, nullptr, cam);
    }
    gl_flip_buffers();
    gl_set_the_planes(4);
  }
  // The marker object may have moved with its block, so the insertion point is read again before
  // the marker is drawn.
  if (t->marker_object) t->insertion_point = position(t->marker_object);
  send_message(&t->marker->base.header, kMsgHilite, nullptr, cam);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  if (d) end_camera_view(cam);
  titler_draw_title_safe(t->edit_view_demon);
  t->left_margin = titler_block_left(t->current_block);
  t->right_margin = titler_block_right(t->current_block);
  send_message(&t->baseline->base.header, kMsgDraw, nullptr, cam);
  return 0;
}

int titler_marker_kern_word(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  letter* w = t ? marker_letter(t) : nullptr;
  if (!w) return 0;
  float lo, hi;
  letter* last_of_word = titler_word_room(t, w, &lo, &hi);
  text_line* line = line_of(w);
  const float word_min = min_x(w), c = (word_min + max_x(last_of_word)) / 2;
  // How far the word's left edge lies from the grip. Keeping it lets the edge follow the cursor
  // without jumping to it.
  const float offset = word_min - t->insertion_point.x;
  const vector target = titler_drag_target(t);
  const float least = widest_between(line, w, last_of_word) * kWordSqueeze;
  // Twice the distance from the centre to the wanted left edge. A word from 10 to 30 whose left
  // edge is wanted at 13 gets 2 * (20 - 13) = 14 and spans 13 to 27. Past the centre the span is
  // negative, and the lower limit catches it.
  float span = 2 * (c - (target.x + offset));
  if (span < least) span = least;
  float new_left, new_right;
  fit_span(lo, hi, c, span, &new_left, &new_right);
  place_run(line, w, last_of_word, new_left, new_right);
  titler_word_spaces_follow(w, last_of_word);
  titler_rechain_line(line, titler_left_margin(t));
  t->insertion_point.x = new_left - offset;
  titler_redraw_word(t, w);
  return 0;
}

int titler_marker_kern_line(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  text_line* line = t ? t->current_line : nullptr;
  letter* f = first(line);
  letter* g = last(line);
  if (!f) return 0;
  const float old_left = min_x(f), old_right = max_x(g), old_width = old_right - old_left;
  const float c = (old_left + old_right) / 2;
  const float offset = old_left - t->insertion_point.x;
  const vector target = titler_drag_target(t);
  float span = 2 * (c - (target.x + offset));
  span = std::max(span, widest_between(line, f, g));
  float new_left, new_right;
  fit_span(titler_left_margin(t), titler_right_margin(t), c, span, &new_left, &new_right);
  if (old_width > 0)
    for (letter* l = f; l; l = next_in_line(line, l)) {
      // Left edges, not centres, keep their share of the width here: when a line from 0 to 100
      // shrinks to 10 to 90, a letter starting at 40 goes to 10 + 0.4 * 80 = 42.
      const float x = min_x(l);
      titler_move_letter(l, new_left + (x - old_left) / old_width * (new_right - new_left) - x, 0);
    }
  titler_rechain_line(line, titler_left_margin(t));
  t->insertion_point.x = new_left - offset;
  titler_begin_overlay(t);
  draw_run(t, line, f, g, kMsgDraw);
  titler_end_overlay(t);
  return 0;
}

}  // namespace orvane
