/*
 * Draws the titler's baseline, picks it with the cursor and drags letters or blocks up and down by
 * it. The line has no geometry of its own: it is worked out from the insertion point and the
 * margins, so a drag that changes insertion_point.y moves it. A press goes through
 * titler_select_baseline, which notes the cursor's offset, lets the function for the select level
 * install cursor-moved and release procedures on the event demon, and then pushes an event filter.
 * Each cursor move then finds a target height, limits it for letter drags, moves the objects and
 * redraws them.
 */
#include "titler/tools/baseline.h"

#include "core/gl.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "letters/display_lists.h"
#include "letters/letter.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/snap.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/picking.h"
#include "titler/tools/title_safe.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// These numbers go straight to set_draw_value, so they are draw values and not just labels.
enum baseline_look { kLookErase = 0, kLookDraw = 2, kLookHilite = 3 };

// The cast relies on the object header lying at the very start of generic_object3d.
generic_object3d* self_of(object* o) { return reinterpret_cast<generic_object3d*>(o); }

// set_up is the camera whose view is opened and closed here; pass null when the caller already has
// a view open. draw_with supplies the device, and without one nothing is drawn.
void paint(titler* t, camera* set_up, camera* draw_with, baseline_look look) {
  virtual_device* d = draw_with ? draw_with->view.device : nullptr;
  if (!d) return;
  if (set_up) begin_camera_view(set_up, false);
  gl_set_draw_mode(0, 1);
  d->set_draw_value(look);
  if (look == kLookDraw) d->set_linestyle(1);
  float from[3], to[3];
  titler_baseline_segment(t, from, to);
  d->move_3d(from);
  d->draw_3d(to);
  // The line style belongs to the device, so it is put back to 0 or later lines would come out
  // dashed too.
  if (look == kLookDraw) d->set_linestyle(0);
  gl_set_draw_mode(0, 0);
  if (set_up) end_camera_view(set_up);
}

void display(generic_object3d* b, camera* set_up, camera* draw_with, baseline_look look) {
  titler* t = b ? static_cast<titler*>(b->user_data) : nullptr;
  if (!t || !t->keyboard_mode) return;
  // The old line is first wiped with a solid stroke. A dashed line painted straight over a hilited
  // one would leave the old colour showing in its gaps.
  if (look != kLookErase) paint(t, set_up, draw_with, kLookErase);
  paint(t, set_up, draw_with, look);
}

int draw_hook(object* o, void* s, void* a, void*) {
  titler_baseline_draw(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int hilite_hook(object* o, void* s, void* a, void*) {
  titler_baseline_hilite(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int erase_hook(object* o, void* s, void* a, void*) {
  titler_baseline_erase(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}

}  // namespace

// Drawing and picking both take their ends from here, so the part that answers the cursor is the
// part that is seen.
void titler_baseline_segment(titler* t, float from[3], float to[3]) {
  const float y = t->insertion_point.y;
  from[0] = titler_left_margin(t);
  to[0] = titler_right_margin(t);
  from[1] = to[1] = y;
  from[2] = to[2] = 0;
}

generic_object3d* create_titler_baseline(titler* t) {
  generic_object3d* b = create_generic_object3d(nullptr, nullptr, &origin, nullptr, nullptr, nullptr);
  if (!b) return nullptr;
  b->user_data = t;
  // Ending a hilite is the same as an ordinary draw, because drawing wipes the solid line before
  // it puts down the dashes.
  b->procedures[kObjDraw] = b->procedures[kObjDehilite] = draw_hook;
  b->procedures[kObjHilite] = hilite_hook;
  b->procedures[kObjErase] = erase_hook;
  return b;
}

void titler_baseline_draw(generic_object3d* b, camera* s, camera* d) { display(b, s, d, kLookDraw); }
void titler_baseline_erase(generic_object3d* b, camera* s, camera* d) { display(b, s, d, kLookErase); }
void titler_baseline_hilite(generic_object3d* b, camera* s, camera* d) { display(b, s, d, kLookHilite); }

// Tests the cursor against the line in screen space and, on a miss, offers the event to the
// siblings that follow. The answer is left in the event's picked field; the return value is 0 in
// either case.
int titler_baseline_pick(object* a, void* sender, void* record, void*) {
  auto* e = static_cast<event*>(record);
  if (!e) return 0;
  auto* self = static_cast<agent*>(a);
  auto* b = reinterpret_cast<generic_object3d*>(self->target);
  titler* t = b ? static_cast<titler*>(b->user_data) : nullptr;
  e->picked = nullptr;
  view_demon* v = self->view;
  if (t && v && v->cam) {
    // The view learns the cursor position even when the line is missed.
    v->cursor_pos[0] = e->x;
    v->cursor_pos[1] = e->y;
    float from[3], to[3];
    titler_baseline_segment(t, from, to);
    const vector wa = {from[0], from[1], 0}, wb = {to[0], to[1], 0};
    vector sa, sb;
    camera_world_to_screen(&wa, v->cam, &sa);
    camera_world_to_screen(&wb, v->cam, &sb);
    const float cx = e->x, cy = e->y;
    const bool outside = cx < sa.x || sb.x < cx;
    // The line is level in the world, so the height of its left end serves for the whole length.
    // The reach is strictly under 5 units: with the line at 200, a cursor at 204 picks it and one
    // at 205 does not.
    if (std::fabs(cy - sa.y) < 5.0f && !outside) {
      e->picked = self;
      return 0;
    }
  }
  // A message from the agent itself asks about this agent alone. The loop below sends each sibling
  // its own pointer as sender, so a sibling using this same rule does not walk the rest of the
  // list again.
  if (sender == a) return 0;
  for (demon* d = self->next_sibling; d && !e->picked; d = d->next_sibling) send_message(d, kMsgPick, d, e);
  return 0;
}

namespace {

using namespace layout;

bool white(letter* l) { return l && letter_white_space(l); }
generic_demon* drags(titler* t) { return static_cast<generic_demon*>(t->event_demon); }
letter* marker_letter(titler* t) { return reinterpret_cast<letter*>(t->marker_object); }

template <typename F>
void each_letter(titler* t, F f) {
  // The link is read after f returns, so f must not remove the letter from the live list.
  for (object* o = t->letter_set ? t->letter_set->live : nullptr; o; o = o->next) f(reinterpret_cast<letter*>(o));
}

// The edit window at the start of a letter drag: flagged letters in the
// overlay, the rest in the normal planes, the baseline hilited.
void redraw_for_letter_drag(titler* t) {
  camera* c = t->edit_camera;
  virtual_device* d = c ? c->view.device : nullptr;
  if (!d) return;
  begin_camera_view(c, false);
  gl_set_the_planes(8);
  d->clear_viewport();
  for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    send_message(&b->left_margin->header, kMsgDraw, nullptr, c);
    send_message(&b->right_margin->header, kMsgDraw, nullptr, c);
  }
  // Flagged letters are drawn in the same draw mode as the baseline, then the mode is set back to
  // 0 for the others. Keep the two passes apart, since the mode and draw value hold for everything
  // drawn after them.
  gl_set_draw_mode(0, 1);
  d->set_draw_value(3);
  each_letter(t, [&](letter* l) {
    if (titler_flagged(l)) send_message(obj(l), kMsgHilite, nullptr, c);
  });
  gl_set_draw_mode(0, 0);
  d->set_draw_value(132);
  each_letter(t, [&](letter* l) {
    if (!titler_flagged(l)) send_message(obj(l), kMsgDraw, nullptr, c);
  });
  send_message(&t->marker->base.header, kMsgDraw, nullptr, c);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  send_message(&t->baseline->base.header, kMsgHilite, nullptr, c);
  gl_flip_buffers();
  // Undoes the plane selection made at the start, after the flip, so later drawing goes where it
  // did before.
  gl_set_the_planes(4);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

// The limits of a vertical move of letters reaching from lo to hi: the
// line above the upper line and the one below the lower line; the lower
// limit wins.
float limit_dy(text_line* upper, text_line* lower, float lo, float hi, float dy) {
  text_block* b = block_of(upper);
  // If the letters reach up to 40 and the line above has its top at 50, a wish for 15 is cut to
  // 10. The first line of a block has no line above and so no upper limit.
  if (text_line* above = prev_line(b, upper)) dy = std::min(dy, bounds(obj(above)).max_y - hi);
  // With the letters' bottom at 10 and the lower line's bottom at 0, a wish for -15 becomes -10.
  // As this step comes second, it overrides the upper limit when the two conflict.
  if (text_line* below = next_line(block_of(lower), lower)) dy = std::max(dy, bounds(obj(below)).min_y - lo);
  return dy;
}

// The overlay after a vertical letter motion, the moved letters drawn with
// code.
void vertical_redraw(titler* t, const std::vector<letter*>& moved, int code) {
  camera* c = t->edit_camera;
  virtual_device* d = c ? c->view.device : nullptr;
  if (text_block* b = t->current_block) {
    send_message(&b->left_margin->header, kMsgDraw, nullptr, c);
    send_message(&b->right_margin->header, kMsgDraw, nullptr, c);
  }
  gl_set_draw_mode(0, 1);
  if (d) d->set_draw_value(3);
  for (letter* l : moved) send_message(obj(l), code, nullptr, c);
  gl_set_draw_mode(0, 0);
  send_message(&t->marker->base.header, kMsgDraw, nullptr, c);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  send_message(&t->baseline->base.header, kMsgHilite, nullptr, c);
  // Closes the view that the caller opened before moving the letters; a caller must not close it
  // again.
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

// Links every letter of the line to its follower again; the last one is passed a null follower.
void chain_line(text_line* line) {
  for (letter* l = first(line); l; l = next_in_line(line, l)) titler_chain_next(l, next_in_line(line, l));
}

enum which { kOneLetter, kRightLetters, kWord, kWholeLine };

// The offered drags: the marker's letter, with the flagged letters after
// it, its word or its whole line, moved up or down.
int drag_vertically(object* event_demon, which kind) {
  titler* t = titler_of_event_demon(event_demon);
  letter* m = t ? marker_letter(t) : nullptr;
  text_line* line = t ? t->current_line : nullptr;
  if (!m || !line) return 0;
  std::vector<letter*> moved;
  if (kind == kOneLetter) moved.push_back(m);
  // Walks from the marker's letter to the end of the line, stopping at the first unflagged letter
  // or, for a word, the first white one. If the marker's letter itself stops the walk, moved stays
  // empty.
  for (letter* l = m; kind != kOneLetter && l; l = next_in_line(line_of(m), l)) {
    if (kind == kRightLetters && !titler_flagged(l)) break;
    if (kind == kWord && white(l)) break;
    moved.push_back(l);
  }
  // Starting values far outside any position, so the first letter replaces both. If no letter is
  // collected they make the limits so wide that limit_dy cuts nothing.
  float lo = 1.7e38f, hi = -2.9e37f;
  if (kind == kWholeLine) {
    const extent e = bounds(obj(line));
    lo = e.min_y, hi = e.max_y;
  } else {
    for (letter* l : moved) {
      const extent e = bounds(obj(l));
      lo = std::min(lo, e.min_y);
      hi = std::max(hi, e.max_y);
    }
  }
  const vector target = titler_drag_target(t);
  // The move is measured from the marker's letter, so that is the letter brought to the target
  // height.
  const float y = position(obj(m)).y;
  begin_camera_view(t->edit_camera, false);
  gl_clear_over();
  const float dy = limit_dy(line, line, lo, hi, target.y - y);
  // Uses the limited dy and not the target, so the baseline stops together with the letters.
  t->insertion_point.y = y + dy;
  // A whole line is moved through its own position, so its letters are neither moved one by one
  // nor linked again.
  if (kind == kWholeLine) {
    vector p = position(obj(line));
    p.y += dy;
    set_position(obj(line), p);
  } else {
    for (letter* l : moved) titler_move_letter(l, 0, dy);
  }
  if (kind == kOneLetter) {
    // With a single letter moved, only the links into it and out of it need renewing.
    titler_chain_next(prev_in_line(line_of(m), m), m);
    titler_chain_next(m, next_in_line(line_of(m), m));
  } else if (kind != kWholeLine) {
    chain_line(line);
  }
  vertical_redraw(t, moved, kMsgDraw);
  return 0;
}

// select has to run first, because it decides through t->dragged whether a drag begins and this
// replaces the cursor-moved procedure only then. The other procedures that select installed
// remain.
void install_if_taken(titler* t, void (*select)(titler*), method drag) {
  select(t);
  if (t && t->dragged) drags(t)->procedures[kGenLocMove] = drag;
}

}  // namespace

// Only levels 0 and 1 are filled; the other four entries are null.
baseline_select_function baseline_select_functions[6] = {titler_baseline_select_drag_letters,
                                                         titler_baseline_select_drag_block};

void titler_select_baseline(titler* t) {
  if (!t || !t->keyboard_mode) return;
  const int level = t->select_level;
  // A level outside 0 to 5 is treated like an empty entry, so it cannot index past the table.
  baseline_select_function select = level >= 0 && level < 6 ? baseline_select_functions[level] : nullptr;
  if (!select) {
    message("Not implemented yet");
    return;
  }
  titler_get_in_letter(t);
  if (!t->marker_object) titler_get_marker_in_letter(t);
  vector c = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &c);
  // The cursor's offset from the insertion point at the press. For a cursor at 12, 5 and an
  // insertion point at 10, 4 the x and y offsets are 2 and 1. It must be taken before select and
  // before any drag moves the insertion point.
  t->drag_origin = {c.x - t->insertion_point.x, c.y - t->insertion_point.y, c.z - t->insertion_point.z};
  select(t);
  if (!t->dragged) return;
  // The block's display list holds its letters where they were before the drag. Setting the handle
  // to -1 records that there is none, so it is not deleted twice.
  if (text_block* b = t->current_block; b && b->display_list != -1) {
    gl_delete_obj(b->display_list);
    b->display_list = -1;
  }
  // A block drag, chosen by level 1 or taken because nothing is marked, has installed its release
  // procedure and pushed its filter already. Going on would replace the release and push a second
  // filter.
  if (level == 1 || (!t->mark_first && !t->mark_last)) return;
  drags(t)->procedures[kGenB1Up] = titler_release_letters;
  redraw_for_letter_drag(t);
  push_event_filter(t->event_demon, 4);
}

void titler_baseline_select_drag_letters(titler* t) {
  titler_marker_select_drag_letters(t);
  if (!t) return;
  // Without marks there are no letters to drag, so the whole block is dragged instead.
  if (!t->mark_first && !t->mark_last) titler_baseline_select_drag_block(t);
  else if (t->dragged) drags(t)->procedures[kGenLocMove] = titler_baseline_drag_letters;
}

void titler_baseline_select_drag_block(titler* t) {
  if (!t || !t->current_block) return;
  t->dragged = 255;
  drags(t)->procedures[kGenLocMove] = titler_baseline_drag_block;
  drags(t)->procedures[kGenB1Up] = titler_release_block;
  // Kept unchanged through the drag as the height that titler_baseline_drag_block measures from.
  t->saved_insertion_point = t->insertion_point;
  push_event_filter(t->event_demon, 4);
}

void titler_baseline_select_drag_letter(titler* t) {
  install_if_taken(t, titler_marker_select_drag_letter, titler_baseline_drag_letter);
}
void titler_baseline_select_drag_right_letters(titler* t) {
  install_if_taken(t, titler_marker_select_drag_right_letters, titler_baseline_drag_right_letters);
}
void titler_baseline_select_drag_word(titler* t) {
  install_if_taken(t, titler_marker_select_drag_word, titler_baseline_drag_word);
}
void titler_baseline_select_drag_line(titler* t) {
  install_if_taken(t, titler_marker_select_drag_right_letters, titler_baseline_drag_line);
}

int titler_baseline_drag_letters(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t || !t->mark_first || !t->mark_last) return 0;
  vector target = titler_drag_target(t);
  float lo = 1.7e38f, hi = -2.9e37f;
  std::vector<letter*> moved;
  each_letter(t, [&](letter* l) {
    if (!titler_flagged(l)) return;
    moved.push_back(l);
    // White letters move along but do not count towards the limits.
    if (white(l)) return;
    const extent e = bounds(obj(l));
    lo = std::min(lo, e.min_y);
    hi = std::max(hi, e.max_y);
  });
  text_line* a = line_of(t->mark_first);
  text_line* b = line_of(t->mark_last);
  text_block* block = block_of(a);
  // The marks can stand in either order, so the block is walked from its first line and whichever
  // marked line turns up first is the upper one. If both marks share a line, upper and lower are
  // that same line.
  text_line* upper = a;
  text_line* lower = b;
  for (text_line* line = first_line(block); line; line = next_line(block, line)) {
    if (line == a) break;
    if (line == b) {
      upper = b, lower = a;
      break;
    }
  }
  letter* reference = upper == a ? t->mark_first : t->mark_last;
  // Gives up before the view is opened or anything has moved, so there is nothing to undo.
  if (!titler_grid_snap_world(t, &target)) return 0;
  const float y = position(obj(reference)).y;
  begin_camera_view(t->edit_camera, false);
  gl_clear_over();
  const float dy = limit_dy(upper, lower, lo, hi, target.y - y);
  t->insertion_point.y = y + dy;
  for (letter* l : moved) titler_move_letter(l, 0, dy);
  // The flagged letters all moved by the same dy, so only the links across the two ends to
  // unflagged neighbours are renewed.
  for (letter* end : {t->mark_first, t->mark_last}) {
    text_line* line = line_of(end);
    if (letter* before = prev_in_line(line, end); before && !titler_flagged(before)) titler_chain_next(before, end);
    if (letter* after = next_in_line(line, end); after && !titler_flagged(after)) titler_chain_next(end, after);
    // One letter carrying both marks has had both its sides handled in the first pass.
    if (t->mark_first == t->mark_last) break;
  }
  vertical_redraw(t, moved, kMsgHilite);
  return 0;
}

int titler_baseline_drag_block(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t || !t->current_block) return 0;
  vector target = titler_drag_target(t);
  if (!titler_grid_snap_world(t, &target)) return 0;
  if (!gl_full_color() && gl_inq_b1_down()) view_demon_border_double_buffer(t->edit_view_demon);
  // The distance is counted from the height at the press, not from the last cursor move, so steps
  // do not add up. From a saved height of 100, targets of 130 and then 110 draw the blocks moved
  // by 30 and then by 10.
  titler_draw_blocks_moved(t, 0, target.y - t->saved_insertion_point.y);
  t->insertion_point.y = target.y;
  camera* c = t->edit_camera;
  send_message(&t->baseline->base.header, kMsgHilite, nullptr, c);
  send_message(&t->marker->base.header, kMsgDraw, nullptr, c);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
  return 0;
}

int titler_baseline_drag_letter(object* d, void*, void*, void*) { return drag_vertically(d, kOneLetter); }
int titler_baseline_drag_right_letters(object* d, void*, void*, void*) { return drag_vertically(d, kRightLetters); }
int titler_baseline_drag_word(object* d, void*, void*, void*) { return drag_vertically(d, kWord); }
int titler_baseline_drag_line(object* d, void*, void*, void*) { return drag_vertically(d, kWholeLine); }

}  // namespace orvane
