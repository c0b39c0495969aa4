/*
 * Draws the two margins of a text block, lets the mouse drag them, and rebuilds the block's lines
 * to fit between them. A press installs the drag and release hooks; each drag step stores the new
 * x in the titler and moves the margin object, and a release after real movement clamps the value,
 * sends it to the block and re-flows. The re-flow gathers the letters, destroys the old lines,
 * lays out new ones and, with word wrap on, splits those through break_lines. kMarginDragged
 * selects overlay or normal planes, so it must be right before a draw message goes out.
 */
#include "titler/tools/margins.h"

#include <algorithm>
#include <vector>

#include "core/demon.h"
#include "core/gl.h"
#include "core/widget_services.h"
#include "letters/display_lists.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/plane_geometry.h"
#include "letters/services.h"
#include "scene/agent.h"
#include "scene/view_demon.h"
#include "titler/editor/current_block.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/startup.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

// Draw values for the normal planes; a margin in the overlay is drawn with 0 and 3 instead. The
// last one is for the lines shown while there is no current block.
constexpr int kMarginColour = 132, kMarginHilite = 135, kMarginErase = 130, kNewBlockMargins = 134;
// Counted in letters: a block of 300 is re-flowed silently, one of 301 puts up the notice.
constexpr int kReformatNotice = 300;

// The overlay flag is set from the press on, so it cannot tell a drag from
// a click: this records whether the margin really moved.
bool margin_moved = false;

// While both margins of one block are drawn, the block's extent, asked for
// at most once: it walks every letter of the block.
struct shared_extent {
  // Null means nothing is shared, and block_extent then measures on every call.
  const text_block* block = nullptr;
  bool known = false;
  extent e = {};
} sharing;

// The shared extent is measured on first use, not when sharing starts, because a frozen margin
// draws from its saved bounds and never asks for it.
extent block_extent(text_block* b) {
  if (b != sharing.block) return bounds(obj(b));
  if (!sharing.known) {
    sharing.e = bounds(obj(b));
    sharing.known = true;
  }
  return sharing.e;
}

// Relies on a margin's parent being its text block; a margin without a parent gives null, which
// the callers test for.
text_block* block_of_margin(generic_object3d* m) {
  return m ? reinterpret_cast<text_block*>(m->base.parent) : nullptr;
}

float margin_x(object3d* m) { return m ? position(&m->header).x : 0.0f; }

// The three hooks unpack the message the same way: the sender slot carries the camera to set up,
// the argument slot the camera to draw with.
int draw_hook(object* self, void* sender, void* argument, void*) {
  titler_margin_draw(reinterpret_cast<generic_object3d*>(self), static_cast<camera*>(sender),
                     static_cast<camera*>(argument));
  return 0;
}
int hilite_hook(object* self, void* sender, void* argument, void*) {
  titler_margin_hilite(reinterpret_cast<generic_object3d*>(self), static_cast<camera*>(sender),
                       static_cast<camera*>(argument));
  return 0;
}
int erase_hook(object* self, void* sender, void* argument, void*) {
  titler_margin_erase(reinterpret_cast<generic_object3d*>(self), static_cast<camera*>(sender),
                      static_cast<camera*>(argument));
  return 0;
}

// Text lies in the plane z = 0, so the margins are drawn there too.
void line(virtual_device* d, float x0, float y0, float x1, float y1) {
  const float p[3] = {x0, y0, 0}, q[3] = {x1, y1, 0};
  d->move_3d(p);
  d->draw_3d(q);
}

// A letter without an attribute counts with the titler's current point size, so that a line step
// can still be worked out.
float attribute_size(letter* l, titler* t) {
  text_attribute* a = attribute_of(l);
  return a ? a->point_size : t->point_size;
}

void redraw(titler* t) { send_message(t->event_demon, kMsgDraw, nullptr, nullptr); }

// The margin setters' common tail: apply, re-flow (with a notice for long
// blocks), keep the marker in view, redraw.
void reflow_after_margin(titler* t) {
  void* notice = nullptr;
  // Counting adds up the lines' letter counts, so it has to come before the re-flow that the
  // notice announces.
  if (titler_num_chars_block(t) > kReformatNotice) {
    int16_t x = 0, y = 0;
    gl_get_valuator(&x, &y);
    notice = inform("Reformatting text block...", 1, x, y);
  }
  titler_reformat_block(t);
  if (notice) send_message(static_cast<object*>(notice), kMsgDestroy);
  titler_scroll_marker(t);
  redraw(t);
}

}  // namespace

void titler_fill_margin_hooks(generic_object3d* m) {
  if (!m) return;
  // Dehiliting is a plain draw: it paints the normal colour over the hilite.
  m->procedures[kObjDraw] = draw_hook;
  m->procedures[kObjDehilite] = draw_hook;
  m->procedures[kObjHilite] = hilite_hook;
  m->procedures[kObjErase] = erase_hook;
}

void titler_margin_draw(generic_object3d* m, camera* s, camera* d) { titler_margin_display(m, s, d, 0); }
void titler_margin_hilite(generic_object3d* m, camera* s, camera* d) { titler_margin_display(m, s, d, 1); }
void titler_margin_erase(generic_object3d* m, camera* s, camera* d) { titler_margin_display(m, s, d, 2); }

// kind is 0 to draw, 1 to hilite, 2 to erase. Each margin draws its own vertical and the top and
// bottom edges across to the other margin, so that the pair closes a box; a hilite changes the
// vertical alone.
void titler_margin_display(generic_object3d* m, camera* set_up, camera* draw_with, int kind) {
  text_block* b = block_of_margin(m);
  if (!b || (obj(b)->flags & kFlagMarginsHidden) || !draw_with) return;
  // A frozen margin keeps the height saved by freeze_margin, whatever happens to the block's
  // letters meanwhile.
  extent e = m->base.header.flags & kMarginFrozen ? m->base.bounds : block_extent(b);
  const float x = margin_x(&m->base);
  virtual_device* d = draw_with->view.device;
  begin_camera_view(set_up, false);
  const bool overlay = m->base.header.flags & kMarginDragged;
  if (d) {
    d->push_matrix();
    // The overlay mode is switched back below, before the matrix is popped, so that later drawing
    // lands in the normal planes again.
    if (overlay) gl_set_draw_mode(0, 1);
    const int erase = overlay ? 0 : kMarginErase, normal = overlay ? 3 : kMarginColour;
    const int hilite = overlay ? 3 : kMarginHilite;
    d->set_draw_value(kind == 2 ? erase : kind == 1 ? hilite : normal);
    line(d, x, e.min_y, x, e.max_y);
    d->set_draw_value(kind == 2 ? erase : normal);
    const float other = margin_x(&m->base == b->left_margin ? b->right_margin : b->left_margin);
    line(d, x, e.max_y, other, e.max_y);
    line(d, x, e.min_y, other, e.min_y);
    if (overlay) gl_set_draw_mode(0, 0);
    d->pop_matrix();
  }
  end_camera_view(set_up);
}

// Projects the margin to the screen and claims the pick when the cursor is close to it; otherwise
// offers the event to the following siblings until one claims it.
int titler_margin_pick(object* self, void* sender, void* record, void*) {
  auto* e = static_cast<event*>(record);
  if (!e) return 0;
  e->picked = nullptr;
  auto* a = static_cast<agent*>(self);
  auto* m = reinterpret_cast<generic_object3d*>(a->target);
  if (text_block* b = block_of_margin(m); b && a->view && a->view->cam) {
    const extent box = bounds(obj(b));
    const float x = margin_x(&m->base);
    const vector wa = {x, box.min_y, 0}, wb = {x, box.max_y, 0};
    vector sa, sb;
    camera_world_to_screen(&wa, a->view->cam, &sa);
    camera_world_to_screen(&wb, a->view->cam, &sb);
    sa.z = sb.z = 0;
    const vector c = {static_cast<float>(e->x), static_cast<float>(e->y), 0};
    // The distance must be under 5 and the cursor between the projected ends. For a margin at
    // screen x 200 running from y 100 to 400, a cursor at (204, 250) picks it, while (205, 250)
    // and (200, 401) do not.
    if (dist_point_line(&c, &sa, &sb) < 5.0f && sa.y <= c.y && c.y <= sb.y) {
      e->picked = a;
      return 0;
    }
  }
  // Siblings are sent the pick with themselves as sender, so a margin agent reached that way tests
  // itself and stops here. Without this each would walk the rest of the list again.
  if (sender == self) return 0;
  for (demon* k = a->next_sibling; k && !e->picked; k = k->next_sibling) send_message(k, kMsgPick, k, e);
  return 0;
}

// Starts a margin drag: makes the margin's block current, puts the marker somewhere valid in it
// and moves the margin's picture into the overlay.
void titler_select_margin(titler* t) {
  if (!t || !t->keyboard_mode || !t->margin_object) return;
  generic_object3d* m = t->margin_object;
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  // Both hooks stay installed until titler_release_margin clears them.
  ed->procedures[kGenB1Up] = titler_release_margin;
  ed->procedures[kGenLocMove] = titler_drag_margin;
  t->dragged = 255;
  text_block* was = t->current_block;
  text_block* b = block_of_margin(m);
  titler_select_block(b, t, 255, 1);
  titler_update_block_attributes(t);
  // The line and the marks belong to the block that was current before, so they are dropped when
  // the press changes the block.
  if (t->current_block != was) {
    t->current_line = nullptr;
    t->mark_last = t->mark_first = nullptr;
    t->prev_letter = t->next_letter;
    titler_outside_pick(t);
    // With no line found the marker goes to the margin's x. A cursor outside the block's height
    // gives the nearer edge: for a box from y 100 to 300, a cursor at 50 gives 100 and one at 350
    // gives 300.
    if (!t->current_line) {
      gl_clear_over();
      vector c = {};
      send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &c);
      const extent box = bounds(obj(b));
      t->insertion_point.x = margin_x(&m->base);
      if (c.y < box.min_y) t->insertion_point.y = box.min_y;
      else if (c.y > box.max_y) t->insertion_point.y = box.max_y;
      camera* cam = t->edit_camera;
      begin_camera_view(cam, false);
      send_message(&t->baseline->base.header, kMsgDraw, nullptr, cam);
      end_camera_view(cam);
      titler_draw_title_safe(t->edit_view_demon);
      begin_camera_view(cam, false);
      send_message(&t->marker->base.header, kMsgDraw, nullptr, cam);
      end_camera_view(cam);
    }
  }
  margin_moved = false;
  // The order matters: with the flag clear the erase removes the line from the normal planes, and
  // with it set again the hilite draws in the overlay.
  m->base.header.flags &= ~kMarginDragged;
  send_message(&m->base.header, kMsgErase, t->edit_camera, t->edit_camera);
  m->base.header.flags |= kMarginDragged;
  send_message(&m->base.header, kMsgHilite, t->edit_camera, t->edit_camera);
  // Paired with the pop_event_filter in titler_release_margin.
  push_event_filter(t->event_demon, 4);
}

int titler_drag_margin(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t || !t->margin_object) return 0;
  generic_object3d* m = t->margin_object;
  text_block* b = block_of_margin(m);
  if (!b) return 0;
  vector p = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &p);
  // When the snap reports 0 the margin stays where the last step left it.
  if (!titler_grid_snap_world(&p)) return 0;
  float x;
  if (&m->base == b->left_margin) {
    // The margins keep at least the widest letter between them: with the right one at 500 and a
    // thickness of 40, the left one stops at 460. The mirror case below stops the right one at 140
    // when the left is at 100.
    x = std::min(p.x, titler_right_margin(t) - titler_max_letter_thick(t));
    t->left_margin = x;
  } else {
    x = std::max(p.x, titler_left_margin(t) + titler_max_letter_thick(t));
    t->right_margin = x;
  }
  camera* cam = t->edit_camera;
  begin_camera_view(cam, false);
  // This wipes the whole overlay, so the margin, the marker, the baseline and the title-safe lines
  // all have to be drawn again below.
  gl_clear_over();
  const vector at = position(&m->base.header);
  // An insertion point standing exactly on the margin with no letter after it travels with the
  // margin. The test needs the old position, so it comes before the move.
  if (at.x == t->insertion_point.x && !t->next_letter) t->insertion_point.x = x;
  // A cursor step that leaves x unchanged does not count as movement, so a click without a drag
  // causes no re-flow on release.
  if (at.x != x) {
    m->base.header.flags |= kMarginDragged;
    margin_moved = true;
  }
  const vector moved = {x, at.y, at.z};
  send_message(&m->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&moved));
  send_message(&m->base.header, kMsgHilite, nullptr, cam);
  send_message(&t->marker->base.header, kMsgDraw, nullptr, cam);
  send_message(&t->baseline->base.header, kMsgDraw, nullptr, cam);
  end_camera_view(cam);
  titler_draw_title_safe(t->edit_view_demon);
  return 0;
}

int titler_release_margin(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t) return 0;
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  ed->procedures[kGenLocMove] = nullptr;
  ed->procedures[kGenB1Up] = nullptr;
  if (t->grid_snap) gl_unconstrain_mouse();
  generic_object3d* m = t->margin_object;
  text_block* b = block_of_margin(m);
  // margin_moved is what separates a drag from a click here, since the flag was already set by the
  // press.
  if (m && b && (m->base.header.flags & kMarginDragged) && margin_moved) {
    if (&m->base == b->left_margin) titler_set_left_margin(t);
    else titler_set_right_margin(t);
  }
  pop_event_filter();
  gl_clear_over();
  // Cleared before titler_draw_margins, so that the margin returns to the normal planes.
  if (m) m->base.header.flags &= ~kMarginDragged;
  titler_restore_overlay(t);
  begin_camera_view(t->edit_camera, false);
  titler_draw_margins(t);
  end_camera_view(t->edit_camera);
  titler_set_agents(t);
  return 0;
}

// Saves a flat box for the margin: its own x on both sides, z 0, and the block's height. With the
// margin at x 100 and the block from y 20 to 80 the bounds run from (100, 20, 0) to (100, 80, 0).
void freeze_margin(generic_object3d* m) {
  text_block* b = block_of_margin(m);
  if (!b) return;
  m->base.header.flags |= kMarginFrozen;
  extent e = bounds(obj(b));
  e.min_x = e.max_x = margin_x(&m->base);
  e.min_z = e.max_z = 0;
  m->base.bounds = e;
}

// Clearing the flag is enough: drawing asks for the block's extent again and ignores the saved
// bounds.
void thaw_margin(generic_object3d* m) {
  if (m) m->base.header.flags &= ~kMarginFrozen;
}

// The current block's margin takes precedence; the titler's own value serves while no block is
// current. If the block leaves x unwritten, the result is 0.
float titler_left_margin(titler* t) {
  if (!t->current_block) return t->left_margin;
  float x = 0;
  send_message(obj(t->current_block), kMsgBlockGetLeftMargin, nullptr, &x);
  return x;
}

float titler_right_margin(titler* t) {
  if (!t->current_block) return t->right_margin;
  float x = 0;
  send_message(obj(t->current_block), kMsgBlockGetRightMargin, nullptr, &x);
  return x;
}

void titler_toggle_margins(titler* t) {
  t->show_margins = t->show_margins ? 0 : 1;
  redraw(t);
}

void titler_draw_block_margins(text_block* b, camera* set_up, camera* draw_with) {
  if (!b) return;
  // Both draws run inside this window. It is closed again afterwards because a later edit would
  // make the kept extent stale.
  sharing = {b, false, {}};
  if (b->left_margin) send_message(&b->left_margin->header, kMsgDraw, set_up, draw_with);
  if (b->right_margin) send_message(&b->right_margin->header, kMsgDraw, set_up, draw_with);
  sharing = {};
}

void titler_draw_margins(titler* t) {
  if (!t->show_margins || !t->keyboard_mode) return;
  if (text_block* b = t->current_block) {
    titler_draw_block_margins(b, nullptr, t->edit_camera);
    return;
  }
  // Without a current block the titler's two margins are drawn over the full window height: for a
  // camera at y 0 and a height of 480, from 240 down to -240.
  camera* c = t->edit_camera;
  virtual_device* d = c ? c->view.device : nullptr;
  if (!d) return;
  const vector at = position(&c->base.header);
  const float h = c->window[kWindowHeight];
  d->set_draw_value(kNewBlockMargins);
  for (float x : {t->left_margin, t->right_margin}) line(d, x, at.y + h / 2, x, at.y - h / 2);
}

// Compares vertical distance alone. The strict comparison keeps the earlier line on a tie: for
// lines at y 100 and 60 and an insertion point at 80, the first one visited wins. A block without
// lines gives null.
text_line* titler_closest_line_block(titler* t) {
  text_block* b = t->current_block;
  text_line* best = nullptr;
  float distance = 1.7e38f;
  for (text_line* l = first_line(b); l; l = next_line(b, l)) {
    const float dy = std::abs(position(obj(l)).y - t->insertion_point.y);
    if (dy < distance) {
      distance = dy;
      best = l;
    }
  }
  return best;
}

// Carriage returns and spaces are letters too and are counted.
int titler_num_chars_block(titler* t) {
  text_block* b = t->current_block;
  int n = 0;
  for (text_line* l = first_line(b); l; l = next_line(b, l)) n += l->letter_count;
  return n;
}

float titler_max_letter_thick(titler* t) { return titler_max_letter_thick_selected_block(t, t->current_block); }

// The larger of the biggest live point size and the widest letter of the block. Sizes 24 and 36
// with a widest letter of 30 give 36; with a widest letter of 50 they give 50. The titler's point
// size is used when the set holds no live attribute.
float titler_max_letter_thick_selected_block(titler* t, text_block* b) {
  float thick = 0;
  bool any = false;
  if (t->attribute_set)
    for (object* o = t->attribute_set->live; o; o = o->next) {
      thick = std::max(thick, reinterpret_cast<text_attribute*>(o)->point_size);
      any = true;
    }
  if (!any) thick = t->point_size;
  if (!b) return thick;
  float widest = 0;
  for (letter* l = block_first(b); l; l = block_next(b, l)) {
    const extent e = bounds(obj(l));
    widest = std::max(widest, e.max_x - e.min_x);
  }
  return std::max(widest, thick);
}

// Pushes the left margin back if it comes too near the right one: with the right at 300 and a
// thickness of 40, a wanted 280 becomes 260.
void titler_set_left_margin(titler* t) {
  const float limit = titler_right_margin(t) - titler_max_letter_thick(t);
  if (limit < t->left_margin) t->left_margin = limit;
  if (t->current_block) {
    // The set messages are sent a pointer to a double, while the get messages above fill a float;
    // mixing the two would garble the value.
    double x = t->left_margin;
    send_message(obj(t->current_block), kMsgBlockSetLeftMargin, nullptr, &x);
  }
  reflow_after_margin(t);
}

void titler_set_right_margin(titler* t) {
  const float limit = titler_left_margin(t) + titler_max_letter_thick(t);
  if (limit > t->right_margin) t->right_margin = limit;
  if (t->current_block) {
    double x = t->right_margin;
    send_message(obj(t->current_block), kMsgBlockSetRightMargin, nullptr, &x);
  }
  reflow_after_margin(t);
}

namespace {

// Where the letters from start on overflow the width: the index of the
// first letter of the next line, or end when they fit. at_return says the
// break is a carriage return. Positions only shift along when a tail moves
// to the next line, so the scan reads them where they lie.
int next_break(titler* t, letter** letters, int start, int end, bool* at_return) {
  // Spans run from the left edge of the first letter to the right edge of the letter scanned. With
  // letters 10 wide and touching, "ab cd" in a width of 45 overflows at d (50); the last white
  // space is index 2, so the result is 3 and "cd" opens the next line.
  const float width = titler_right_margin(t) - titler_left_margin(t);
  const float left = bounds(obj(letters[start])).min_x;
  int b = -1;
  int i = start;
  *at_return = false;
  if (width > 0) {
    for (;;) {
      const float span = bounds(obj(letters[i])).max_x - left;
      if (span > width) break;
      // Once b rests on a carriage return, later white space cannot replace it, so the line ends
      // at the return even if more letters would fit.
      if (!(b >= 0 && is_cr(letters[b])) && letter_white_space(letters[i])) b = i;
      ++i;
      if (i == end) {
        // Everything fits, which settles it unless a carriage return among the letters still
        // demands a break.
        if (b < 0 || !is_cr(letters[b])) return end;
        break;
      }
      if (!(span < width)) break;
    }
  }
  *at_return = b >= 0 && is_cr(letters[b]);
  // Without white space the break falls inside the word, at the letter that overflowed: four
  // touching letters 10 wide in a width of 25 give index 2.
  const int first = b >= 0 ? b + 1 : i;
  // A line keeps its first letter: margins narrower than a letter give one
  // letter a line instead of splitting the same letters for ever.
  return first <= start ? start + 1 : first;
}

// Breaks first..end-1, which lie chained on one line (or on none), into
// lines: the breaks are found first, then each tail letter moves once. A
// loop, not a call per line, so that long blocks keep the stack. Without
// final_line a carriage return ending the letters opens no line (the caller
// has made it).
void break_lines(titler* t, letter** letters, int start, int end, bool final_line) {
  if (!letters || start < 0 || start >= end) return;
  std::vector<int> firsts;
  for (int s = start; s < end;) {
    bool at_return = false;
    const int first = next_break(t, letters, s, end, &at_return);
    if (first >= end) {
      // A carriage return as the very last letter gives first == end. With final_line that entry
      // is kept and later produces an empty line.
      if (!(at_return && final_line && first == end)) break;
    }
    firsts.push_back(std::min(first, end));
    s = first;
  }
  if (firsts.empty()) return;
  text_line* home = line_of(letters[start]);
  // The moving letters leave their old line in one cut, before they are inserted elsewhere. If the
  // sole break is at end, no letter moves and the line stays whole.
  if (home && firsts.front() < end) text_line_cut(home, letters[firsts.front()]->line_index);
  text_line* after = home;
  int segment = start;
  vector pos = position(obj(letters[start]));
  for (size_t k = 0; k < firsts.size(); ++k) {
    text_attribute* attr = attribute_of(letters[segment]);
    // The step down uses the first letter of the line above: with leading 4 and size 36, lines
    // follow at y 200, 160, 120.
    pos.y -= t->leading + (attr ? attr->point_size : t->point_size);
    pos.x = titler_left_margin(t);
    const int from = firsts[k], to = k + 1 < firsts.size() ? firsts[k + 1] : end;
    text_line* fresh = create_text_line(t->line_set, nullptr, nullptr, &pos, attr);
    send_message(obj(t->current_block), kMsgInsert, after, fresh);
    after = fresh;
    vector at = pos;
    letter* prev = nullptr;
    for (int j = from; j < to; ++j) {
      letter* l = letters[j];
      set_position(obj(l), at);
      send_message(obj(fresh), kMsgInsert, prev, l);
      at = next_position(l);
      // A carriage return is put right at the edge of the letter before it, not at the normal next
      // position.
      if (j + 1 < end && is_cr(letters[j + 1])) at.x = bounds(obj(l)).max_x;
      prev = l;
    }
    segment = from;
  }
}

}  // namespace

// Here a final carriage return does open an empty line, unlike in titler_reformat_block, which has
// already made that line.
void titler_get_line(titler* t, letter** letters, int start, int end) { break_lines(t, letters, start, end, true); }

void titler_reformat_block(titler* t) {
  text_block* b = t->current_block;
  if (!b || !block_first(b)) return;
  // Both answers are taken while the old lines exist; they decide at the end which letter the
  // marker follows.
  const int after = titler_after_prev_letter(t);
  const int before = titler_before_next_letter(t);
  // The display list holds the old layout; -1 stands for no list.
  if (b->display_list != -1) {
    gl_delete_obj(b->display_list);
    b->display_list = -1;
  }
  // The old heights are remembered so that the new lines can take them over, one for one.
  std::vector<float> heights;
  for (text_line* l = first_line(b); l; l = next_line(b, l)) {
    float y = 0;
    send_message(obj(l), kMsgLineGetMinY, nullptr, &y);
    heights.push_back(y);
  }
  // The letters are collected first because the lines holding them are destroyed next.
  std::vector<letter*> letters;
  letters.reserve(100);
  for (letter* l = block_first(b); l; l = block_next(b, l)) letters.push_back(l);
  // Destroying a line lets go of its letters at once; taking them out one
  // by one would shift a long line's array for every letter.
  for (text_line* l = first_line(b); l;) {
    // The successor is fetched before the line is destroyed.
    text_line* n = next_line(b, l);
    send_message(obj(l), kMsgDestroy);
    l = n;
  }
  const int n = static_cast<int>(letters.size());
  const float left = titler_left_margin(t), right = titler_right_margin(t);
  vector pos = position(obj(letters[0]));
  pos.x = left;
  text_line* current = create_text_line(t->line_set, nullptr, nullptr, &pos, attribute_of(letters[0]));
  send_message(obj(b), kMsgInsert, nullptr, current);
  // Paragraph starts: the word-wrapped break runs per paragraph, since a
  // line takes no letter behind its carriage return.
  std::vector<int> paragraphs = {0};
  letter* prev = nullptr;
  for (int k = 0; k < n; ++k) {
    letter* l = letters[k];
    set_position(obj(l), pos);
    const extent e = bounds(obj(l));
    // With word wrap off a line breaks at the letter that crosses the right margin: between 0 and
    // 100, the fourth touching letter 30 wide ends at 120 and moves down. The letter_count test
    // lets a line keep one letter that is too wide, so no empty lines arise.
    const bool wraps = !t->word_wrap && right < e.max_x && current->letter_count > 0;
    if (wraps || is_cr(prev)) {
      pos.x = left;
      pos.y -= t->leading + attribute_size(l, t);
      set_position(obj(l), pos);
      text_line* fresh = create_text_line(t->line_set, nullptr, nullptr, &pos, attribute_of(l));
      send_message(obj(fresh), kMsgInsert, nullptr, l);
      send_message(obj(b), kMsgInsert, current, fresh);
      current = fresh;
      if (is_cr(prev)) paragraphs.push_back(k);
    } else {
      send_message(obj(current), kMsgInsert, prev, l);
    }
    pos = next_position(l);
    if (k + 1 < n && is_cr(letters[k + 1])) pos.x = bounds(obj(l)).max_x;
    prev = l;
  }
  if (is_cr(prev)) {
    // A block that ends in a carriage return keeps its empty last line.
    pos.x = left;
    pos.y -= t->leading + attribute_size(prev, t);
    text_line* fresh = create_text_line(t->line_set, nullptr, nullptr, &pos, attribute_of(prev));
    send_message(obj(b), kMsgInsert, current, fresh);
  }
  if (t->word_wrap) {
    // The end closes the last range. For two letters, a return and two more, the starts are 0 and
    // 3 and n is 5, giving the ranges 0 to 3 and 3 to 5.
    paragraphs.push_back(n);
    for (size_t p = 0; p + 1 < paragraphs.size(); ++p) {
      // The carriage return ending a paragraph already has its next line.
      break_lines(t, letters.data(), paragraphs[p], paragraphs[p + 1], false);
    }
  }
  // Lines beyond the old count step down from the one above: with old heights 200 and 160, size 36
  // and leading 4, a third line gets 120. Empty lines are placed by position, as the min-y
  // messages go to lines with letters.
  size_t k = 0;
  float y = 0;
  for (text_line* l = first_line(b); l; l = next_line(b, l), ++k) {
    if (k < heights.size()) {
      y = heights[k];
    } else if (k > 0) {
      y -= t->point_size + t->leading;
    }
    if (l->letter_count)
      send_message(obj(l), kMsgLineSetMinY, nullptr, &y);
    else
      set_position(obj(l), {position(obj(l)).x, y, position(obj(l)).z});
    if (l->letter_count) send_message(obj(l), kMsgLineGetMinY, nullptr, &y);
  }
  // Done before the insertion point is read, since it can shift the letters.
  titler_apply_justification(t);
  auto at_prev = [&] {
    t->insertion_point = next_position(t->prev_letter);
    t->current_line = line_of(t->prev_letter);
  };
  auto at_next = [&] {
    t->insertion_point = position(obj(t->next_letter));
    t->current_line = line_of(t->next_letter);
  };
  // The marker stays with the letter it stood at. This matters when the letters before and after
  // it have ended up on different lines.
  if (after) {
    at_prev();
  } else if (before || t->next_letter) {
    at_next();
  } else if (t->prev_letter) {
    at_prev();
  } else {
    t->current_line = titler_closest_line_block(t);
    t->next_letter = first(t->current_line);
    if (t->next_letter) {
      t->insertion_point = position(obj(t->next_letter));
    } else if (t->current_line) {
      t->insertion_point = position(obj(t->current_line));
      const int j = justification_of(b);
      // On an empty line the justification sets the x: with margins at 100 and 500, value 1 gives
      // 500, value 2 gives 300 and other values give 100.
      t->insertion_point.x = j == 1 ? right : j == 2 ? (left + right) / 2 : left;
    }
  }
}

}  // namespace orvane
