/*
 * Keeps the current block, its selected state and the titler's current attributes in step with the
 * controls that show them. Selecting a block changes flags and redraws margins but does not
 * refresh the controls; the two update functions do that, one from the marked letter and one from
 * the block. Starting a column combines these: it places the insertion point, makes a block,
 * selects it and then updates the block controls.
 */
#include "titler/editor/current_block.h"

#include <cstdint>
#include <cstring>

#include "core/demon.h"
#include "core/gl.h"
#include "core/truth.h"
#include "letters/font_object.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/margins.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

// The value itself travels in the pointer argument, whereas the matching get message receives the
// address of an int to fill.
void set_selected(text_block* b, int value) {
  send_message(obj(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

int selected(text_block* b) {
  int s = 0;
  send_message(obj(b), kMsgGetSelected, nullptr, &s);
  return s;
}

void draw_margins_of(text_block* b, camera* view, camera* drawing) {
  send_message(&b->left_margin->header, kMsgDraw, view, drawing);
  send_message(&b->right_margin->header, kMsgDraw, view, drawing);
}

object* header(generic_object3d* g) { return g ? &g->base.header : nullptr; }

// Expects the edit camera's view to be open already and closes it; the title safe area is drawn
// after that, outside the view.
void draw_tools(titler* t) {
  send_message(header(t->baseline), kMsgDraw, nullptr, t->edit_camera);
  send_message(header(t->marker), kMsgDraw, nullptr, t->edit_camera);
  end_camera_view(t->edit_camera);
  titler_draw_title_safe(t->edit_view_demon);
}

}  // namespace

void titler_select_block(text_block* b, titler* t, int16_t redraw, int16_t shift) {
  if (!b) return;
  camera* view = redraw ? t->edit_camera : nullptr;
  // Shift counts only if the caller allows it. It toggles a block other than the current one:
  // turning it on also makes it current, turning it off leaves the current block alone.
  if (is_shift_key_down() && shift) {
    if (b != t->current_block) {
      set_selected(b, selected(b) == 1 ? 0 : 1);
      if (selected(b) == 1) t->current_block = b;
    }
  } else {
    if (t->block_set)
      for (object* o = t->block_set->live; o; o = o->next) {
        auto* other = reinterpret_cast<text_block*>(o);
        // This loop also clears the block being selected; it is set again below, and its margins
        // are drawn last, in their final state.
        set_selected(other, 0);
        draw_margins_of(other, view, t->edit_camera);
      }
    set_selected(b, 1);
    t->current_block = b;
  }
  draw_margins_of(b, view, t->edit_camera);
}

int attribute_in_block(text_attribute* a, text_block* b) {
  if (!a || !b) return 0;
  // Compares addresses, not contents: an attribute with equal font, size and surface but another
  // address does not count as present.
  if (static_cast<text_attribute*>(b->base.base.attributes) == a) return kTrue;
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    if (static_cast<text_attribute*>(line->base.base.attributes) == a) return kTrue;
    for (letter* l = first(line); l; l = next_in_line(line, l))
      if (attribute_of(l) == a) return kTrue;
  }
  return 0;
}

void titler_update_letter_attributes(titler* t, int16_t redraw) {
  const bool letters = t->letter_set && t->letter_set->live;
  if (redraw) {
    gl_clear_over();
    begin_camera_view(t->edit_camera, false);
    if (!letters) {
      send_message(header(t->marker), kMsgDraw, nullptr, t->edit_camera);
      send_message(header(t->baseline), kMsgDraw, nullptr, t->edit_camera);
      end_camera_view(t->edit_camera);
      return;
    }
  }
  if (!letters) return;
  if (!t->assign_on_change) {
    if (redraw) draw_tools(t);
    return;
  }
  // The first mark decides what the controls show, even when the marked range mixes attributes;
  // the last mark serves only if there is no first.
  letter* l = t->mark_first ? t->mark_first : t->mark_last;
  if (text_attribute* a = attribute_of(l)) {
    t->current_attribute = a;
    t->point_size = a->point_size;
    t->current_font = a->font;
    t->current_surface = a->surface;
  }
  // An attribute that neither the block, its lines nor its letters use is replaced by a new one
  // built from the current size, font and surface.
  if (t->current_block && !attribute_in_block(t->current_attribute, t->current_block))
    t->current_attribute =
        create_text_attribute(t->attribute_set, nullptr, t->point_size, t->current_font, &t->current_surface);
  if (redraw) draw_tools(t);
  if (!l) return;
  if (t->editors_menu) send_message(t->editors_menu, kMsgSetValue, nullptr, &t->current_surface);
  if (t->point_size_value) {
    float size = t->point_size;
    send_message(t->point_size_value, kMsgUpdateValue, nullptr, &size);
  }
  if (t->font_tool && t->current_font) {
    char name[kObjectNameSize * 4] = {};
    send_message(&t->current_font->base.header, kMsgGetName, nullptr, name);
    // Only the part after the last slash is shown, so "fonts/serif" appears as "serif".
    const char* slash = std::strrchr(name, '/');
    send_message(t->font_tool, kMsgUpdateValue, nullptr, const_cast<char*>(slash ? slash + 1 : name));
  }
}

void titler_update_block_attributes(titler* t) {
  text_block* b = t->current_block;
  if (!b) return;
  send_message(obj(b), kMsgBlockGetLeftMargin, nullptr, &t->left_margin);
  send_message(obj(b), kMsgBlockGetRightMargin, nullptr, &t->right_margin);
  if (t->justify_menu) {
    int j = justification_of(b);
    send_message(t->justify_menu, kMsgUpdateValue, nullptr, &j);
    send_message(t->justify_menu, kMsgDraw);
  }
}

void titler_new_column(titler* t) {
  t->left_margin = titler_left_margin(t);
  t->right_margin = titler_right_margin(t);
  float top = t->insertion_point.y;
  const bool any_block = t->block_set && t->block_set->live;
  // The column starts below the current block: with its lowest y at 10, point size 2 and leading
  // 0.5, the new top is 7.5. With no blocks the insertion point keeps its height.
  if (any_block && t->current_block) top = bounds(obj(t->current_block)).min_y - t->point_size - t->leading;
  t->insertion_point = {t->left_margin, top, t->insertion_point.z};
  t->prev_letter = t->next_letter = t->mark_first = t->mark_last = nullptr;
  t->current_line = nullptr;
  text_block* old = t->current_block;
  t->current_block = nullptr;
  text_block* fresh = titler_new_text_block(t);
  // The old block is put back before selecting. If no new one was made, titler_select_block
  // returns at once and the old block stays current.
  t->current_block = old;
  titler_select_block(fresh, t, 255, 0);
  titler_update_block_attributes(t);
  titler_scroll_marker(t);
  send_message(t->event_demon, kMsgDraw);
}

}  // namespace orvane
