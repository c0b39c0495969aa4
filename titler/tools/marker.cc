/*
 * Draws the text insertion marker, underlines the selected letters along with it, and decides what
 * a press on the marker starts. Position and size come from the titler's insertion point and point
 * size, not from the marker object. titler_flag_objects turns the selection into object flags and
 * the flagged_now list; the underlining reads the list, the redraw at the start of a letter drag
 * reads the flags. A press on the upper part of the marker starts a point-size drag, and one lower
 * down goes through the marker_select_functions table.
 */
#include "titler/tools/marker.h"

#include <vector>

#include "core/dynamic_array.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "letters/letter.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_agent.h"
#include "scene/generic_object3d.h"
#include "titler/editor/edit_mouse.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text/text_block.h"
#include "titler/editor/assign.h"
#include "titler/editor/titler.h"
#include "titler/tools/picking.h"
#include "core/event_loop.h"
#include "letters/display_lists.h"
#include "text_style/text_attribute.h"
#include "titler/editor/current_block.h"
#include "titler/editor/line_layout.h"
#include "titler/tools/kerning.h"
#include "titler/tools/letter_drag.h"
#include "titler/tools/margins.h"
#include "titler/tools/title_safe.h"

namespace orvane {

namespace {

enum marker_look { kLookDraw, kLookHilite, kLookErase };

// The back pointer is stored by create_titler_marker; without it the marker neither draws nor
// reports an extent.
titler* titler_of(generic_object3d* g) { return g ? static_cast<titler*>(g->user_data) : nullptr; }
generic_object3d* self_of(object* o) { return reinterpret_cast<generic_object3d*>(o); }

bool flagged(const letter* l) { return l && (l->base.header.flags & kFlagMarked); }

// Draws a bar open at the bottom with a tick across it, in the overlay. At insertion point (100,
// 200) and size 40 the bar is 2 wide and 40 high, with the tick at y 230.
void marker_display(generic_object3d* marker, camera* set_up, camera* draw_with, marker_look look) {
  titler* t = titler_of(marker);
  if (!t || !t->keyboard_mode || !draw_with || !draw_with->view.device) return;
  virtual_device* d = draw_with->view.device;
  // A null set_up means the caller already has the camera view open.
  if (set_up) begin_camera_view(set_up, false);
  gl_set_draw_mode(0, 1);
  d->set_draw_value(look == kLookDraw ? 2 : look == kLookHilite ? 3 : 0);
  const float x = t->insertion_point.x, y = t->insertion_point.y, p = t->point_size;
  const float w = 0.05f * p;
  const float bar[4][3] = {{x, y, 0}, {x, y + p, 0}, {x + w, y + p, 0}, {x + w, y, 0}};
  d->move_3d(bar[0]);
  for (int i = 1; i < 4; ++i) d->draw_3d(bar[i]);
  // The tick marks the height that titler_select_marker tests: a press above it changes the point
  // size.
  const float tick[2][3] = {{x, y + 0.75f * p, 0}, {x + w, y + 0.75f * p, 0}};
  d->move_3d(tick[0]);
  d->draw_3d(tick[1]);
  // The underlines take over the draw mode and draw value set above, so erasing the marker erases
  // them as well.
  if (t->assign_on_change) titler_show_selected_letters(t);
  gl_set_draw_mode(0, 0);
  if (set_up) end_camera_view(set_up);
  agent* a = t->marker_agent;
  // An erase leaves the agent alone. A hilite refreshes its box but does not move it in the pick
  // order.
  if (!a || look == kLookErase) return;
  send_message(a, kMsgAgentSetBox);
  if (look == kLookDraw && t->edit_view_demon) {
    // Re-added, the marker's agent picks before the others. A type-0 agent
    // goes to the head of the drawing area's kids; done directly when the
    // unlinking has just taken it out of that list, since the view's add
    // would search the letters' agents for it on every key.
    demon* area = t->edit_view_demon->drawing_area;
    // Read before the agent is unlinked, because titler_note_marker_agent_moved is given the count
    // from before the move.
    const uint64_t changes = area ? area->kid_changes : 0;
    delete_demon(a);
    if (area && inq_agent_type(a) == 0 && a->parent == area && !a->next_sibling) add_unlisted_demon(a, area);
    else send_message(t->edit_view_demon, kMsgViewAddAgent, nullptr, a);
    titler_note_marker_agent_moved(t, changes);
  }
}

int draw_hook(object* o, void* s, void* a, void*) {
  titler_marker_draw(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int hilite_hook(object* o, void* s, void* a, void*) {
  titler_marker_hilite(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int erase_hook(object* o, void* s, void* a, void*) {
  titler_marker_erase(self_of(o), static_cast<camera*>(s), static_cast<camera*>(a));
  return 0;
}
int extent_hook(object* o, void* s, void* a, void*) {
  titler_marker_get_extent(self_of(o), s, static_cast<extent*>(a));
  return 0;
}

// The edit window at the start of a letter drag: the flagged letters in the
// overlay, the others in the normal planes.
void redraw_for_letter_drag(titler* t) {
  camera* c = t->edit_camera;
  if (!c || !c->view.device) return;
  virtual_device* d = c->view.device;
  begin_camera_view(c, false);
  gl_set_the_planes(8);
  d->clear_viewport();
  for (object* b = t->block_set ? t->block_set->live : nullptr; b; b = b->next) {
    auto* block = reinterpret_cast<text_block*>(b);
    send_message(&block->left_margin->header, kMsgDraw, nullptr, c);
    send_message(&block->right_margin->header, kMsgDraw, nullptr, c);
  }
  gl_set_draw_mode(0, 1);
  d->set_draw_value(3);
  // This walk and the next split the live letters by flag, so each is drawn once: flagged ones in
  // the overlay, the rest in the normal planes.
  for (object* l = t->letter_set ? t->letter_set->live : nullptr; l; l = l->next)
    if (l->flags & kFlagMarked) send_message(l, kMsgHilite, nullptr, c);
  gl_set_draw_mode(0, 0);
  d->set_draw_value(132);
  for (object* l = t->letter_set ? t->letter_set->live : nullptr; l; l = l->next)
    if (!(l->flags & kFlagMarked)) send_message(l, kMsgDraw, nullptr, c);
  send_message(&t->marker->base.header, kMsgHilite, nullptr, c);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  send_message(&t->baseline->base.header, kMsgDraw, nullptr, c);
  // The flip comes after all letters, the marker and the baseline are drawn, so the finished
  // picture appears at once.
  gl_flip_buffers();
  gl_set_the_planes(4);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

letter* letter_at(text_line* line, int i) { return static_cast<letter*>(read_dynamic_array(line->letters, i)); }

// The letters the last flagging flagged, in the order it flagged them.
std::vector<letter*> flagged_now;

}  // namespace

generic_object3d* create_titler_marker(titler* t) {
  // The origin will do as position, because drawing and extent both use the titler's insertion
  // point.
  generic_object3d* m = create_generic_object3d(nullptr, nullptr, &origin, nullptr, nullptr, nullptr);
  if (!m) return nullptr;
  m->user_data = t;
  m->procedures[kObjDraw] = m->procedures[kObjDehilite] = draw_hook;
  m->procedures[kObjHilite] = hilite_hook;
  m->procedures[kObjErase] = erase_hook;
  m->procedures[kObjGetExtent] = extent_hook;
  return m;
}

void titler_marker_draw(generic_object3d* m, camera* s, camera* d) { marker_display(m, s, d, kLookDraw); }
void titler_marker_hilite(generic_object3d* m, camera* s, camera* d) { marker_display(m, s, d, kLookHilite); }
void titler_marker_erase(generic_object3d* m, camera* s, camera* d) { marker_display(m, s, d, kLookErase); }

void titler_marker_get_extent(generic_object3d* m, void*, extent* out) {
  titler* t = titler_of(m);
  if (!t || !out) return;
  // The width of 0.05 times the size must match the bar in marker_display, or the reported box and
  // the picture drift apart.
  const float x = t->insertion_point.x, y = t->insertion_point.y, p = t->point_size;
  *out = {x, y, 0, x + 0.05f * p, y + p, 0};
}

void titler_show_selected_letters(titler* t) {
  if (!t) return;
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  // While a drag hook is installed at a level other than 0, nothing is flagged or underlined.
  if (ed && ed->procedures[kGenLocMove] && t->select_level != 0) return;
  titler_flag_objects(t);
  gl_set_linewidth(2);
  // Flagging has just cleared every flag and set those it lists, so only the
  // listed letters need looking at: walking every letter on every key would
  // make typing slow down with the length of the title.
  for (letter* l : flagged_now) {
    text_line* line = layout::line_of(l);
    text_block* b = line ? layout::block_of(line) : nullptr;
    // Only letters in the lines of the titler's blocks are underlined.
    if (!b || layout::obj(b)->owner != t->block_set || !object_is_live(layout::obj(b))) continue;
    // Confirms that the line really holds this letter at its recorded index before looking at its
    // neighbour.
    const int i = l->line_index;
    if (i < 0 || i >= line->letter_count || letter_at(line, i) != l) continue;
    letter* next = i + 1 < line->letter_count ? letter_at(line, i + 1) : nullptr;
    // A flagged neighbour is passed on so that the underline reaches its left edge and leaves no
    // gap; otherwise it ends at the letter's own right edge.
    titler_show_selected_letter(t, l, flagged(next) ? next : nullptr);
  }
  gl_set_linewidth(1);
}

void titler_show_selected_letter(titler* t, letter* l, letter* next) {
  if (!t || !l || !t->edit_camera) return;
  if (l->character_code == kCarriageReturn) return;
  // Spaces are underlined at level 0 alone; carriage returns are not underlined at all.
  if (l->character_code == ' ' && t->select_level != 0) return;
  extent e, n;
  send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
  vector at;
  send_message(&l->base.header, kMsgGetPosition, nullptr, &at);
  const camera* c = t->edit_camera;
  // The height of one pixel in world units. With a window height of 960 and a box[3] of 479.5 it
  // is 2, which puts the underline 10 units below the letter's position.
  const float pixel = c->window[kWindowHeight] / (c->view.box[3] + 0.5f);
  const float y = at.y - 5 * pixel;
  float end_x = e.max_x;
  if (next) {
    send_message(&next->base.header, kMsgGetExtent, nullptr, &n);
    end_x = n.min_x;
  }
  const float from[3] = {end_x, y, 0}, to[3] = {e.min_x, y, 0};
  virtual_device* d = c->view.device;
  if (!d) return;
  d->move_3d(from);
  d->draw_3d(to);
}

// Rebuilds the flags from scratch: old ones are cleared first, then level 0 uses the two marks and
// level 1 the selected blocks.
void titler_flag_objects(titler* t) {
  if (!t) return;
  titler_clear_assign_flags(t);
  flagged_now.clear();
  titler_get_marker_in_letter(t);
  auto flag = [](letter* l) {
    // The test before marking keeps a letter from being listed twice.
    if (!flagged(l)) flagged_now.push_back(l);
    mark_object(&l->base.header);
  };
  if (t->select_level == 0) {
    if (t->mark_first && t->mark_last && t->mark_first != t->mark_last) {
      object* b = t->current_block ? &t->current_block->base.base.header : nullptr;
      letter* l = nullptr;
      send_message(b, kMsgBlockFirstLetter, nullptr, &l);
      // Counts the marks passed, so their order does not matter: in "abcd" with mark_first on d
      // and mark_last on b, flagging starts at b and stops after d. If one mark is not in the
      // block, it runs on to the block's end.
      int ends = 0;
      for (; l && ends < 2; send_message(b, kMsgBlockNextLetter, nullptr, &l)) {
        if (l == t->mark_first || l == t->mark_last) ++ends;
        if (ends > 0) flag(l);
      }
    } else if (t->mark_first) {
      // One mark, or both on the same letter, selects that single letter.
      flag(t->mark_first);
    }
  } else if (t->select_level == 1) {
    for (object* b = t->block_set ? t->block_set->live : nullptr; b; b = b->next) {
      if (!reinterpret_cast<text_block*>(b)->base.base.selected) continue;
      for (link* k = reinterpret_cast<text_block*>(b)->base.children; k; k = k->next) {
        auto* line = reinterpret_cast<text_line*>(k->object);
        for (int i = 0; i < line->letter_count; ++i)
          if (letter* l = letter_at(line, i)) flag(l);
      }
    }
  } else {
    // Word and line levels (no control selects them) flag through the drag
    // tools, which a later issue brings; their drag words are cleared here.
    if (auto* ed = static_cast<generic_demon*>(t->event_demon)) {
      ed->procedures[kGenLocMove] = nullptr;
      ed->procedures[kGenB1Up] = nullptr;
    }
  }
}

// Indexed by verb * 2 + level, so the order of the entries must not change: verb 0 uses the first
// two and verb 1 the last two.
marker_select_function marker_select_functions[4] = {titler_marker_select_drag_letters, titler_marker_select_drag_block,
                                                     titler_marker_select_kern_letters, titler_marker_select_kern_block};

void titler_select_marker(titler* t) {
  if (!t || !t->keyboard_mode) return;
  titler_get_marker_in_letter(t);
  if (!t->marker_object) titler_get_in_letter(t);
  vector c = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &c);
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  const bool marked = t->mark_first || t->mark_last;
  const float p = t->point_size;
  // With size 40 and the insertion point at y 200, a cursor above 230 starts a point-size drag.
  if (c.y - t->insertion_point.y > 0.75f * p) {
    t->saved_insertion_point = t->insertion_point;
    titler_get_margin_offsets(t);
    if (t->assign_on_change && marked) {
      titler_update_letter_attributes(t, 0);
      // The level is used here without the verb, so a size change goes through the first two table
      // entries even when the verb is 1.
      const int level = t->select_level;
      if (level >= 0 && level < 2 && marker_select_functions[level]) marker_select_functions[level](t);
      titler_make_unique_attributes(t, 0);
    } else {
      // With nothing to assign to, a new attribute is made from the current size, font and
      // surface.
      t->current_attribute = create_text_attribute(t->attribute_set, nullptr, p, t->current_font, &t->current_surface);
    }
    // The distance from the cursor up to the marker's top at the press: for y 200, size 40 and a
    // cursor at 235 it is 5.
    t->drag_origin.y = t->insertion_point.y + p - c.y;
    if (text_block* b = t->current_block) {
      // Frozen margins keep their height while the size changes the block's extent.
      freeze_margin(reinterpret_cast<generic_object3d*>(b->left_margin));
      freeze_margin(reinterpret_cast<generic_object3d*>(b->right_margin));
    }
    // Set after the select function has run, so these replace a hook it may have installed.
    ed->procedures[kGenB1Up] = titler_release_point_size;
    ed->procedures[kGenLocMove] = titler_drag_point_size;
    if (t->select_level == 1) push_event_filter(t->event_demon, 4);
    t->dragged = 255;
    if (!t->assign_on_change) return;
  } else {
    t->drag_origin = {c.x - t->insertion_point.x, c.y - t->insertion_point.y, c.z - t->insertion_point.z};
    // Without marks the whole block is taken. For verb 1 and level 0 the index is 2 with marks and
    // 3 without.
    const int level = marked ? t->select_level : 1;
    const int index = t->verb * 2 + level;
    if (index < 0 || index > 3 || !marker_select_functions[index]) return;
    marker_select_functions[index](t);
    // At level 1 the release hook is left as the select function set it.
    if (level != 1) ed->procedures[kGenB1Up] = titler_release_letters;
  }
  // The select function may have started no drag; the point-size branch has set dragged itself.
  if (!t->dragged) return;
  if (text_block* b = t->current_block) {
    gl_delete_obj(b->display_list);
    b->display_list = -1;
  }
  // A block-level point-size drag has already pushed its event filter above, so returning here
  // also avoids a second push.
  if (t->select_level == 1 || !marked) return;
  redraw_for_letter_drag(t);
  push_event_filter(t->event_demon, 4);
}

// Gives 255 when the marker object's parent is the current line, else 0. It also needs a next
// letter, so a marker behind the last letter gives 0.
int titler_at_dragable_letter(titler* t) {
  if (!t || !t->current_block || !t->current_line || !t->next_letter || !t->marker_object) return 0;
  auto* m = reinterpret_cast<letter*>(t->marker_object);
  return m->base.parent == &t->current_line->base.base ? 255 : 0;
}

}  // namespace orvane
