/*
 * Carries settings from the text tools into the titler and, where wanted, into existing text. The
 * setters for size, font and surface store the value, build a new current_attribute from it and,
 * when assign_on_change is on, hand it to flagged letters or selected blocks. Changes to layout
 * follow a fixed order: note where the insertion point sits against its letters, change the
 * layout, put the point back, then redraw. A block's cached display list is dropped when its
 * contents change here. The rest spreads a surface over several letters and centres a marked range
 * between its neighbours.
 */
#include "titler/tools/setters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/gl.h"
#include "letters/display_lists.h"
#include "letters/font_object.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "text/render_channels.h"
#include "titler/editor/assign.h"
#include "titler/editor/current_block.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_menus.h"
#include "titler/tools/margins.h"
#include "titler/tools/marker.h"
#include "titler/tools/title_safe.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {

using namespace layout;

namespace {

bool flagged(const object* o) { return o && (o->flags & kFlagMarked); }

template <typename T, typename F>
void each(set* s, F f) {
  // The link to the next object is read after f returns, so f must not free or unlink the object
  // it is given.
  for (object* o = s ? s->live : nullptr; o; o = o->next) f(reinterpret_cast<T*>(o));
}

// The fallback comes back both when there is no widget and when the widget leaves v unwritten, so
// setters pass the present value to keep it.
float value_of(demon* w, float fallback) {
  if (!w) return fallback;
  float v = fallback;
  send_message(w, kMsgGetValue, nullptr, &v);
  return v;
}

void redraw(titler* t) {
  if (t->event_demon) send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
}

// -1 marks a block without a list, so a second call does nothing. Call this after changing a
// block, or the old drawing can be replayed.
void drop_display_list(text_block* b) {
  if (b->display_list == -1) return;
  gl_delete_obj(b->display_list);
  b->display_list = -1;
}

// Where the insertion point sits against its letters, to put it back after
// the layout changed.
struct cursor_relation {
  int after = 0, before = 0;
};
// Must run before letters move, because both answers compare the insertion point with the letters'
// present places.
cursor_relation note_cursor(titler* t) { return {titler_after_prev_letter(t), titler_before_next_letter(t)}; }
// The previous letter wins when the point touched both. When it touched neither, the insertion
// point is left where it is.
void restore_cursor(titler* t, cursor_relation r) {
  if (r.after && t->prev_letter) t->insertion_point = next_position(t->prev_letter);
  else if (r.before && t->next_letter) t->insertion_point = position(obj(t->next_letter));
}

// Captures point size, font and surface as they are now, so the setter has to store its new value
// before calling this.
text_attribute* new_attribute(titler* t) {
  return create_text_attribute(t->attribute_set, nullptr, t->point_size, t->current_font, &t->current_surface);
}

void set_line_flag(text_line* l, bool on) {
  if (on) obj(l)->flags |= kFlagMarked;
  else obj(l)->flags &= static_cast<uint16_t>(~kFlagMarked);
}

void move_by(object* o, float dy) {
  vector p = position(o);
  p.y += dy;
  set_position(o, p);
}

float min_y(text_line* l) {
  float y = 0;
  send_message(obj(l), kMsgLineGetMinY, nullptr, &y);
  return y;
}

// Returns a reference to the pointer field itself, so a caller can allocate or clear the rectangle
// in place. A part that is neither outline nor dropshadow means the fill.
float*& uv_rect(letter* l, int part) {
  return part == kPartOutline ? l->outline_uv_rect : part == kPartDropshadow ? l->dropshadow_uv_rect : l->fill_uv_rect;
}

extent part_extent(letter* l, int part) {
  extent e = {};
  if (part == kPartDropshadow) letter_get_dropshadow_extent(l, &e);
  else e = bounds(obj(l));
  return e;
}

// A box without extent on an axis maps that axis to 0..1.
void box_fraction(float lo, float hi, float box_lo, float box_hi, float* u0, float* u1) {
  // In a box from 0 to 8, a letter from 2 to 4 gets 0.25 and 0.5. The negated test below also
  // catches a width that is not a number.
  const float w = box_hi - box_lo;
  if (!(w > 0)) {
    *u0 = 0;
    *u1 = 1;
    return;
  }
  *u0 = (lo - box_lo) / w;
  *u1 = (hi - box_lo) / w;
}

}  // namespace

void titler_toggle_word_wrap(titler* t) {
  if (t) t->word_wrap = t->word_wrap ? 0 : 1;
}

void titler_set_tab_size(titler* t) {
  if (t) t->tab_size = value_of(t->tabs_value, t->tab_size);
}

void titler_set_justification_style(titler* t) {
  if (!t || !t->block_set || !t->block_set->live) return;
  int style = 0;
  if (t->justify_menu) send_message(t->justify_menu, kMsgGetValue, nullptr, &style);
  each<text_block>(t->block_set, [&](text_block* b) {
    // Blocks already in this style are skipped and keep their display lists.
    if (!b->base.base.selected || justification_of(b) == style) return;
    const bool current = b == t->current_block;
    cursor_relation r;
    // Noted before the message moves the lines, and just for the current block, since the
    // insertion point belongs to its letters.
    if (current) r = note_cursor(t);
    send_message(obj(b), kMsgBlockSetJustification, nullptr, &style);
    drop_display_list(b);
    if (current) restore_cursor(t, r);
  });
  redraw(t);
}

void titler_set_point_size(titler* t) {
  if (!t) return;
  const cursor_relation r = note_cursor(t);
  t->point_size = value_of(t->point_size_value, t->point_size);
  t->current_attribute = new_attribute(t);
  // The right margin must leave room for the widest letter: with a left margin of 10 and a
  // thickness of 30, anything below 40 is raised to 40.
  const float s = titler_left_margin(t) + titler_max_letter_thick(t);
  if (t->right_margin < s) {
    t->right_margin = s;
    if (t->current_block) {
      // The message takes the address of a double, so the float must be widened first; passing &s
      // would make the receiver read past it.
      double x = s;
      send_message(obj(t->current_block), kMsgBlockSetRightMargin, nullptr, &x);
    }
  }
  if (t->assign_on_change) {
    // A whole block is resized through the drag code, which needs the margin offsets taken first.
    // This path returns early, without the letter assignment, the cursor restore or the general
    // redraw below.
    if (t->select_level == 1) {
      titler_get_margin_offsets(t);
      titler_drag_point_size_block(t);
      if (t->marker && t->edit_camera) send_message(&t->marker->base.header, kMsgDraw, t->edit_camera, t->edit_camera);
      return;
    }
    // Flagging comes first because the two calls after it work on the flagged letters. The second
    // argument of titler_make_unique_attributes tells the change apart: 0 here for size, 1 for
    // font, 2 for surface.
    titler_flag_objects(t);
    titler_make_unique_attributes(t, 0);
    titler_assign_point_size_attribute(t);
    restore_cursor(t, r);
  }
  redraw(t);
}

void titler_set_leading(titler* t) {
  if (!t) return;
  t->leading = value_of(t->leading_value, t->leading);
  // The marks are borrowed below to describe the range, so the user's own are saved here and put
  // back at the end.
  letter* const first_mark = t->mark_first;
  letter* const last_mark = t->mark_last;
  text_block* b = t->current_block;
  if (b && (t->select_level == 1 || t->mark_first || t->mark_last)) {
    const cursor_relation r = note_cursor(t);
    drop_display_list(b);
    if (t->select_level == 1) {
      t->mark_first = block_first(b);
      t->mark_last = block_last(b);
    } else {
      // A single mark stands for both ends of the range.
      if (!t->mark_first) t->mark_first = t->mark_last;
      if (!t->mark_last) t->mark_last = t->mark_first;
    }
    for (text_line* l = first_line(b); l; l = next_line(b, l)) set_line_flag(l, false);
    letter* opened = nullptr;
    bool closed = false;
    // The marks may be in either order: whichever is met first opens the range and the other
    // closes it. Lines touched in between are flagged, including those holding the two ends.
    for (letter* l = block_first(b); l && !closed; l = block_next(b, l)) {
      const bool end = l == t->mark_first || l == t->mark_last;
      if (!opened && end) opened = l;
      if (!opened) continue;
      set_line_flag(line_of(l), true);
      // Both ends the same letter: the range runs to the block's end.
      if (end && l != opened) closed = true;
    }
    // Goes from top to bottom because each step measures the next line against one that has
    // already reached its new place. The last line has no successor and ends the loop.
    for (text_line* l = first_line(b); l;) {
      text_line* n = next_line(b, l);
      if (!n) break;
      if (flagged(obj(l))) titler_set_leading_lines(b, l, n, t);
      l = n;
    }
    // The flags were a scratch mark for this pass; left set, they would count as marked lines
    // elsewhere.
    for (text_line* l = first_line(b); l; l = next_line(b, l)) set_line_flag(l, false);
    // Unlike restore_cursor, this falls back to a neighbouring letter even when the point touched
    // neither, since the lines under it have moved.
    if (r.after && t->prev_letter) t->insertion_point = next_position(t->prev_letter);
    else if (t->next_letter) t->insertion_point = position(obj(t->next_letter));
    else if (t->prev_letter) t->insertion_point = next_position(t->prev_letter);
    titler_scroll_marker(t);
  }
  t->mark_first = first_mark;
  t->mark_last = last_mark;
  redraw(t);
}

// Sets the distance between the two lines' lowest points to point size plus leading. With lows at
// 100 and 60, size 30 and leading 5, d is 100 - 60 - 30 - 5 = 5, so next rises to 65, which is 35
// below.
void titler_set_leading_lines(text_block* b, text_line* line, text_line* next, titler* t) {
  if (!b || !line || !next || !t || !flagged(obj(line))) return;
  const float d = min_y(line) - min_y(next) - t->point_size - t->leading;
  move_by(obj(next), d);
  // A strongly negative leading could lift next past the line above it; this pulls it back until
  // the two tops are level.
  const float rise = bounds(obj(next)).max_y - bounds(obj(line)).max_y;
  if (rise > 0) move_by(obj(next), -rise);
  // A flagged next line gets its own step from the caller, which places what follows it. After the
  // last flagged line, the remaining lines are shifted together and keep their spacing.
  if (flagged(obj(next))) return;
  for (text_line* l = next_line(b, next); l; l = next_line(b, l)) move_by(obj(l), d);
}

void titler_put_font_name(titler* t) {
  if (!t || !t->font_tool) return;
  // The browser's directory is set first because titler_set_font receives the bare file name,
  // without its path.
  if (directory_demon_record* r = directory_demon_of(t->font_tool)) set_font_dir(r->directory);
  char name[kBrowserAnswerSize] = {};
  send_message(t->font_tool, kMsgGetValue, nullptr, name);
  gl_wait_cursor_on();
  titler_set_font(t, dd_extract_filename(name));
  gl_wait_cursor_off();
}

void titler_set_font(titler* t, const char* name) {
  if (!t) return;
  const cursor_relation r = note_cursor(t);
  font* previous = t->current_font;
  font* found = nullptr;
  // Reuses a font already in the set when its name matches exactly, so choosing it again creates
  // no second object.
  for (object* o = t->font_set && name ? t->font_set->live : nullptr; o && !found; o = o->next) {
    qel_font record = {};
    if (send_message(o, kMsgFontGetFont, nullptr, &record) && std::strcmp(record.name, name) == 0)
      found = reinterpret_cast<font*>(o);
  }
  if (found) {
    t->current_font = found;
  } else {
    t->current_font = name ? create_font_object(t->font_set, name, nullptr) : nullptr;
    if (t->current_font && t->sketch_mode) {
      // Cleared first so that the toggle sees the mode as off and switches it on again, now with
      // the new font current.
      t->sketch_mode = 0;
      titler_toggle_sketch_mode(t);
    }
  }
  // A null name or a font that could not be created leaves the previous font in force.
  if (!t->current_font) t->current_font = previous;
  t->current_attribute = new_attribute(t);
  if (t->assign_on_change) {
    titler_flag_objects(t);
    bool external = false;
    // One flagged letter with an external character stops the assignment for the whole selection;
    // current_font and current_attribute still change.
    each<letter>(t->letter_set, [&](letter* l) { external |= flagged(obj(l)) && l->external_character; });
    if (external) {
      message("Must assign font in external input tool.");
    } else {
      titler_make_unique_attributes(t, 1);
      titler_assign_font_attribute(t);
      restore_cursor(t, r);
    }
  }
  redraw(t);
}

void titler_set_surface_attributes(titler* t) {
  if (!t) return;
  if (t->assign_on_change) {
    if (t->keyboard_mode) {
      t->current_attribute = new_attribute(t);
      titler_flag_objects(t);
      titler_make_unique_attributes(t, 2);
      titler_assign_surface_attribute(t);
    } else {
      // Selects which part the following assignment affects, so it must come before the attributes
      // are sent to the blocks.
      switch (t->edit_part) {
        case kPartOutline: text_block_set_outline_assign_vector(); break;
        case kPartDropshadow: text_block_set_dropshadow_assign_vector(); break;
        default: text_block_set_fill_assign_vector(); break;
      }
      bool any = false;
      each<text_block>(t->block_set, [&](text_block* b) {
        if (!b->base.base.selected) return;
        any = true;
        // Each selected block gets an attribute of its own instead of sharing one.
        t->current_attribute = new_attribute(t);
        send_message(obj(b), kMsgSetAttributes, nullptr, t->current_attribute);
        drop_display_list(b);
        int32_t whole = 2;
        send_message(obj(b), kMsgBlockSetGlobalSurface, nullptr, &whole);
        text_block_assign_uv_coords(b);
      });
      if (!any) message("Must select block to set style.");
    }
  }
  if (!t->sketch_mode) redraw(t);
}

// Two passes over the flagged letters: the first joins their extents into one box, the second
// stores each letter's share of it. Letters at x 0 to 10 and 10 to 40 get 0 to 0.25 and 0.25 to 1.
// A zero splat frees the rectangles instead.
void titler_apply_splat(titler* t, int splat, int) {
  if (!t) return;
  const int part = t->splat_part;
  extent box = {};
  // The box starts inside out, so the first letter's extent replaces both limits.
  box.min_x = box.min_y = 1.7e38f;
  box.max_x = box.max_y = -2.9e37f;
  if (splat)
    each<letter>(t->letter_set, [&](letter* l) {
      if (!flagged(obj(l))) return;
      const extent e = part_extent(l, part);
      box.min_x = std::min(box.min_x, e.min_x);
      box.min_y = std::min(box.min_y, e.min_y);
      box.max_x = std::max(box.max_x, e.max_x);
      box.max_y = std::max(box.max_y, e.max_y);
    });
  each<letter>(t->letter_set, [&](letter* l) {
    if (!flagged(obj(l))) return;
    float*& rect = uv_rect(l, part);
    if (!splat) {
      std::free(rect);
      rect = nullptr;
      return;
    }
    // An existing rectangle is overwritten in place. Allocate with calloc or malloc, since the
    // zero-splat branch releases it with std::free; a failed allocation just skips the letter.
    if (!rect) rect = static_cast<float*>(std::calloc(6, sizeof(float)));
    if (!rect) return;
    const extent e = part_extent(l, part);
    box_fraction(e.min_x, e.max_x, box.min_x, box.max_x, &rect[0], &rect[3]);
    box_fraction(e.min_y, e.max_y, box.min_y, box.max_y, &rect[1], &rect[4]);
    rect[2] = rect[5] = 0;
  });
}

void update_titler_surface_data(titler* t, const surface* s) {
  if (!t) {
    std::printf("update_titler_surface_data: no titler\n");
    return;
  }
  // The surface is copied, so s need not outlive the call. The copy reaches text once a later
  // setter builds an attribute from it.
  if (s) t->current_surface = *s;
}

void titler_toggle_assign_attributes(titler* t) {
  if (!t) return;
  t->assign_on_change = t->assign_on_change ? 0 : 1;
  if (t->assign_on_change) titler_update_letter_attributes(t, 255);
  camera* c = t->edit_camera;
  if (!c) return;
  // The overlay is wiped whole, so the baseline and marker must be drawn again. They get a null
  // set-up camera because the view is already open.
  begin_camera_view(c, false);
  gl_clear_over();
  if (t->baseline) send_message(&t->baseline->base.header, kMsgDraw, nullptr, c);
  if (t->marker) send_message(&t->marker->base.header, kMsgDraw, nullptr, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

namespace {

bool is_space(const letter* l) { return l && l->character_code == ' '; }

void move_x(letter* l, float x, bool absolute) {
  vector p = position(obj(l));
  p.x = absolute ? x : p.x + x;
  set_position(obj(l), p);
}

// The letters just outside the range on one line; null means the range runs to that end of the
// line.
struct segment {
  text_line* line;
  letter* before;  // B
  letter* after;   // A
};

// Centres one line's part of the range between the nearest visible letters, or the margins where
// there are none, then spreads the spaces beside it over the changed gaps. It relies on
// titler_center_text having set the block's justification to centre.
void center_segment(titler* t, const segment& g, letter* s, letter* e) {
  text_line* line = g.line;
  const bool on_s = line == line_of(s), on_e = line == line_of(e);
  float left = titler_left_margin(t), right = titler_right_margin(t);
  letter* p = g.before;
  while (is_space(p)) p = prev_in_line(line, p);
  letter* n = g.after;
  while (is_space(n)) n = next_in_line(line, n);
  if (p) left = bounds(obj(p)).max_x;
  if (n) right = bounds(obj(n)).min_x;
  float range_left = on_s ? bounds(obj(s)).min_x : bounds(obj(line)).min_x;
  float range_right = on_e ? bounds(obj(e)).max_x : bounds(obj(line)).max_x;
  // Nothing visible stands beside the range, so centring it equals centring the line, and the
  // line's own justification does that.
  if (!p && !n) {
    send_message(obj(line), kMsgLineJustify, nullptr, nullptr);
    return;
  }
  // With limits 0 and 100 and a range from 10 to 30, dx is 50 - 20 = 30, which puts the range at
  // 40 to 60.
  const float dx = (left + right) / 2 - (range_left + range_right) / 2;
  letter* from = g.before ? next_in_line(line, g.before) : first(line);
  if (!g.before) {
    // When the range starts the line, the line's left offset must follow the move; with the same
    // numbers it becomes 10 + 30 - 0 = 40.
    double offset = range_left + dx - left;
    send_message(obj(line), kMsgLineSetLeftOffset, nullptr, &offset);
  }
  for (letter* l = from; l && l != g.after; l = next_in_line(line, l)) move_x(l, dx, false);
  range_left += dx;
  range_right += dx;
  if (on_s) {
    std::vector<letter*> spaces;
    // Collected before any is moved, then spaced evenly: three spaces between 20 and 50 go to 20,
    // 30 and 40. With no spaces the loop does not run, so count is never a zero divisor.
    for (letter* l = p ? next_in_line(line, p) : first(line); l && l != s; l = next_in_line(line, l))
      spaces.push_back(l);
    const int count = static_cast<int>(spaces.size());
    for (int i = 0; i < count; ++i) move_x(spaces[i], left + (range_left - left) * i / count, true);
  }
  if (on_e) {
    std::vector<letter*> spaces;
    // The same from the other side, counted back from the right limit: with the range ending at
    // 60, the limit at 90 and three spaces, they go to 70, 80 and 90.
    for (letter* l = next_in_line(line, e); l && l != n; l = next_in_line(line, l)) spaces.push_back(l);
    const int count = static_cast<int>(spaces.size());
    for (int i = 0; i < count; ++i)
      move_x(spaces[count - 1 - i], right + (range_right - right) * i / count, true);
  }
  // Each letter stores where its successor stands, and the cursor restore reads that, so this runs
  // after the last move.
  for (letter* l = first(line); l; l = next_in_line(line, l))
    if (letter* after = next_in_line(line, l)) {
      vector at = position(obj(after));
      send_message(obj(l), kMsgLetterSetNextPosition, nullptr, &at);
    }
}

}  // namespace

void titler_center_text(titler* t) {
  if (!t) return;
  if (!t->mark_first && !t->mark_last) {
    message("No marked text to center");
    return;
  }
  letter* one = t->mark_first ? t->mark_first : t->mark_last;
  letter* other = t->mark_last ? t->mark_last : t->mark_first;
  const cursor_relation r = note_cursor(t);
  text_block* b = block_of(line_of(one));
  if (!b || !line_of(other)) return;
  // The marks may have been set in either order; walking the block finds the earlier one, which
  // becomes s.
  letter* s = nullptr;
  for (letter* l = block_first(b); l && !s; l = block_next(b, l))
    if (l == one || l == other) s = l;
  letter* e = s == one ? other : one;
  text_line* ls = line_of(s);
  text_line* le = line_of(e);
  std::vector<segment> segments;
  if (ls == le) {
    segments.push_back({ls, prev_in_line(ls, s), next_in_line(ls, e)});
  } else {
    // Over several lines, the first is centred from s to its end and the last from its start to e.
    segments.push_back({ls, prev_in_line(ls, s), nullptr});
    segments.push_back({le, nullptr, next_in_line(le, e)});
  }
  // Written straight into the block: message 81 would re-justify every
  // line, first to the centre and then back, undoing the move.
  const int32_t old = b->justification;
  b->justification = kJustifyCentre;
  for (const segment& g : segments) center_segment(t, g, s, e);
  // Lines strictly between the ends lie wholly inside the range and are justified whole. This must
  // happen before the old justification is put back.
  if (ls != le)
    for (text_line* l = next_line(b, ls); l && l != le; l = next_line(b, l))
      send_message(obj(l), kMsgLineJustify, nullptr, nullptr);
  b->justification = old;
  drop_display_list(b);
  restore_cursor(t, r);
  redraw(t);
}

}  // namespace orvane
