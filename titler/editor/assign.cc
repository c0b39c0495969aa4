/*
 * Applies the titler's current size, font or surface part to the marked letters, runs the
 * point-size drag, and deletes attributes and images that have lost their users. The mark flag in
 * the object header drives it all: it selects letters, then attributes, and briefly lines during a
 * drag. Attributes are shared and changed in place, so titler_make_unique_attributes has to run
 * before a change that must not reach unmarked letters. An assignment writes the attribute, sends
 * it to its letter again, lays the current block out and clears the marks; a drag redraws on each
 * move and leaves the full layout to the release.
 */
#include "titler/editor/assign.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "core/demon.h"
#include "core/event.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/object.h"
#include "letters/display_lists.h"
#include "titler/editor/render_panel_services.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/style_keyframe.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/colour_panel.h"
#include "titler/tools/margins.h"
#include "titler/tools/title_safe.h"

namespace orvane {

using namespace layout;

namespace {

bool flagged(const object* o) { return o && (o->flags & kFlagMarked); }
void flag(object* o) { mark_object(o); }
void unflag(object* o) { o->flags &= static_cast<uint16_t>(~kFlagMarked); }

// Reads the next link before calling f, so f may destroy or unlink the object it is given. A null
// set visits nothing. The cast needs T to begin with its object header.
template <typename T, typename F>
void each(set* s, F f) {
  for (object* o = s ? s->live : nullptr; o;) {
    object* n = o->next;
    f(reinterpret_cast<T*>(o));
    o = n;
  }
}

void reassign(letter* l, text_attribute* a) { send_message(obj(l), kMsgSetAttributes, nullptr, a); }

void reassign_own(letter* l) {
  void* a = nullptr;
  send_message(obj(l), kMsgGetAttributes, nullptr, &a);
  send_message(obj(l), kMsgSetAttributes, nullptr, a);
}

// A display list of -1 means there is none; resetting to it keeps a second call from deleting the
// same list twice.
void drop_display_list(text_block* b) {
  if (b->display_list == -1) return;
  gl_delete_obj(b->display_list);
  b->display_list = -1;
}

// The margin messages take a pointer to a double, so the float is widened into a local that lives
// through the call.
void set_margin(text_block* b, int code, float x) {
  double v = x;
  send_message(obj(b), code, nullptr, &v);
}

object* header(void* o) { return static_cast<object*>(o); }

// Each letter after the first starts where the one before it ends.
void chain_line(text_line* line) {
  letter* before = nullptr;
  for (letter* l = first(line); l; l = next_in_line(line, l)) {
    if (before) set_position(obj(l), next_position(before));
    before = l;
  }
}

// Lays every line out from its first letter at left + its offset, each
// flagged letter taking its own attribute again; answers the margins
// widened to the lines' extents.
void lay_block(text_block* b, float left, float* lm, float* rm) {
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    const float o = left_offset(line);
    letter* before = nullptr;
    for (letter* l = first(line); l; l = next_in_line(line, l)) {
      // The attribute goes back to the letter before its bounds and end position are read, so the
      // layout uses the changed size or font.
      if (flagged(obj(l))) reassign_own(l);
      vector p = before ? next_position(before) : position(obj(l));
      // Moves the first letter by what its box lacks, because the box need not start at the
      // letter's position. With left 10, offset 2 and a box starting at 13, x changes by -1 and
      // the box starts at 12.
      if (!before) p.x += left + o - bounds(obj(l)).min_x;
      set_position(obj(l), p);
      before = l;
    }
    // Justifying comes before the extent is read, so the margins are widened to where the line
    // ends up. An empty line is justified too but adds no extent.
    send_message(obj(line), kMsgLineJustify, nullptr, nullptr);
    if (!first(line)) continue;
    const extent e = bounds(obj(line));
    *lm = std::min(*lm, e.min_x);
    *rm = std::max(*rm, e.max_x);
  }
}

// The letter after the insertion point decides; at the end of the text the previous letter's end
// does. With neither, the point stays where it was.
void put_insertion_point_back(titler* t) {
  if (t->next_letter) t->insertion_point = position(obj(t->next_letter));
  else if (t->prev_letter) t->insertion_point = next_position(t->prev_letter);
}

void draw(void* o, int code, camera* c) {
  if (o) send_message(header(o), code, nullptr, c);
}

void end_drag_overlay(titler* t, camera* c) {
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  draw(t->baseline, kMsgDraw, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

// Letters sharing an attribute run the change once each, so a change must give the same result
// when repeated. The marks are cleared last because the reformat uses them to choose which letters
// take their attribute again.
void assign_each_flagged(titler* t, void (*change)(titler*, text_attribute*)) {
  each<letter>(t->letter_set, [&](letter* l) {
    text_attribute* a = attribute_of(l);
    if (!flagged(obj(l)) || !a) return;
    change(t, a);
    reassign(l, a);
  });
  titler_selective_reformat(t);
  titler_clear_assign_flags(t);
}

void copy_part(surface* to, const surface& from, int part) {
  switch (part) {
    case kPartOutline: to->outline = from.outline; break;
    case kPartDropshadow: to->dropshadow = from.dropshadow; break;
    // A part number other than outline or dropshadow copies the fill.
    default: to->fill = from.fill; break;
  }
}

}  // namespace

void titler_clear_assign_flags(titler* t) {
  if (!t) return;
  // The editor clears on every key: only what was marked since is visited.
  clear_marks(t->letter_set);
  clear_marks(t->attribute_set);
}

// Splits attributes shared by marked and unmarked letters: the marked letters move to a copy and
// the unmarked ones keep the original. It marks the attributes of marked letters, copies those an
// unmarked letter also uses, then moves the marked letters over. Afterwards the marked attributes
// are the ones used by marked letters alone, which the point-size drag relies on.
void titler_make_unique_attributes(titler* t, int kind) {
  if (!t) return;
  each<letter>(t->letter_set, [](letter* l) {
    if (flagged(obj(l)) && attribute_of(l)) flag(&attribute_of(l)->header);
  });
  std::vector<text_attribute*> olds, news;
  olds.reserve(10);
  news.reserve(10);
  each<letter>(t->letter_set, [&](letter* l) {
    text_attribute* a = attribute_of(l);
    if (flagged(obj(l)) || !a || !flagged(&a->header)) return;
    // The copy already takes the new size for kind 0 or the new font for kind 1; for the surface
    // it starts as a plain duplicate.
    const float size = kind == 0 ? t->point_size : a->point_size;
    font* f = kind == 1 ? t->current_font : a->font;
    text_attribute* n = create_text_attribute(t->attribute_set, nullptr, size, f, &a->surface);
    if (!n) return;
    olds.push_back(a);
    news.push_back(n);
    // Passing the mark to the copy stops the next unmarked letter with this attribute from making
    // a second one. A failed creation leaves the mark on, so a later letter tries again.
    unflag(&a->header);
    flag(&n->header);
  });
  each<letter>(t->letter_set, [&](letter* l) {
    text_attribute* a = attribute_of(l);
    // A marked letter whose attribute has lost its mark is one whose attribute was split; olds and
    // news run in parallel, so the index found in one gives the copy in the other.
    if (!flagged(obj(l)) || !a || flagged(&a->header)) return;
    auto at = std::find(olds.begin(), olds.end(), a);
    if (at != olds.end()) reassign(l, news[at - olds.begin()]);
  });
  // The current attribute follows the marked letters to the copy, so later edits through it leave
  // the unmarked letters alone.
  auto at = std::find(olds.begin(), olds.end(), t->current_attribute);
  if (at != olds.end()) t->current_attribute = news[at - olds.begin()];
}

void titler_assign_point_size_attribute(titler* t) {
  if (!t) return;
  assign_each_flagged(t, [](titler* tt, text_attribute* a) { a->point_size = tt->point_size; });
  titler_set_agents(t);
}

void titler_assign_font_attribute(titler* t) {
  if (!t) return;
  assign_each_flagged(t, [](titler* tt, text_attribute* a) { a->font = tt->current_font; });
  titler_set_agents(t);
}

void titler_assign_surface_attribute(titler* t) {
  if (!t) return;
  assign_each_flagged(t, [](titler* tt, text_attribute* a) {
    copy_part(&a->surface, tt->current_surface, tt->edit_part);
  });
  // Runs after the new surface is in place, since the replaced one may have been the last user of
  // an image.
  titler_garbage_collect_images(t);
}

// Lays the block out twice. The first pass starts at the titler's left margin and finds how far
// the lines reach; the second starts at the widened left margin that was just sent to the block.
void titler_selective_reformat(titler* t) {
  text_block* b = t ? t->current_block : nullptr;
  if (!b) return;
  float lm = titler_left_margin(t), rm = titler_right_margin(t);
  lay_block(b, titler_left_margin(t), &lm, &rm);
  set_margin(b, kMsgBlockSetLeftMargin, lm);
  set_margin(b, kMsgBlockSetRightMargin, rm);
  // The second pass widens throwaway copies, so the margins already sent stand.
  float ignored_l = lm, ignored_r = rm;
  lay_block(b, lm, &ignored_l, &ignored_r);
  each<text_block>(t->block_set, [](text_block* s) {
    if (s->base.base.selected) drop_display_list(s);
  });
}

// Stores the gaps between margins and text so that the block drag can keep them while the text
// grows. Margins at 10 and 90 around text from 12 to 85 give 2 and 5. The drag origin is zeroed
// even when there is no current block.
void titler_get_margin_offsets(titler* t) {
  if (!t) return;
  t->drag_origin = {0, 0, 0};
  if (!t->current_block) return;
  const extent e = bounds(obj(t->current_block));
  t->left_margin_offset = e.min_x - titler_left_margin(t);
  t->right_margin_offset = titler_right_margin(t) - e.max_x;
}

int titler_drag_point_size(object* o, void*, void* record, void*) {
  titler* t = titler_of_event_demon(o);
  auto* e = static_cast<event*>(record);
  if (!t || !e || !t->edit_view_demon) return 0;
  // The view is asked for the cursor in its own terms below, so it must first hold this event's
  // position.
  t->edit_view_demon->cursor_pos[0] = e->x;
  t->edit_view_demon->cursor_pos[1] = e->y;
  vector cursor = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &cursor);
  camera* c = t->edit_camera;
  if (t->marker) send_message(header(t->marker), kMsgErase, c, c);
  const float base = t->select_level == 1 ? t->saved_insertion_point.y : t->insertion_point.y;
  // The size is the cursor's height above the base line plus the drag origin's y. With origin 0
  // and base 100, a cursor at 140 gives 40, and one at 90 gives -10, which is raised to 1. The
  // negated test also turns a NaN into 1.
  float p = t->drag_origin.y + cursor.y - base;
  if (!(p >= 1)) p = 1;
  if (t->point_size_value) send_message(t->point_size_value, kMsgUpdateValue, nullptr, &p);
  t->point_size = p;
  if (t->current_attribute) t->current_attribute->point_size = p;
  each<text_attribute>(t->attribute_set, [p](text_attribute* a) {
    if (flagged(&a->header)) a->point_size = p;
  });
  if (t->assign_on_change) {
    if (t->select_level == 1) {
      titler_drag_point_size_block(t);
      // Returns before the marker is highlighted below, because the block version draws the marker
      // itself.
      return 0;
    }
    titler_drag_point_size_letters(t);
  }
  if (t->marker) send_message(header(t->marker), kMsgHilite, c, c);
  return 0;
}

// Redraws the whole view for a block-level drag. Unselected blocks are drawn as they are; selected
// ones lose their display lists, take the new size letter by letter, have their lines spaced again
// and are then drawn from their letters.
void titler_drag_point_size_block(titler* t) {
  camera* c = t ? t->edit_camera : nullptr;
  if (!c || !c->view.device) return;
  virtual_device* d = c->view.device;
  begin_camera_view(c, false);
  gl_set_the_planes(8);
  d->clear_viewport();
  each<text_block>(t->block_set, [&](text_block* b) {
    if (b->base.base.selected) {
      drop_display_list(b);
      return;
    }
    draw(b, kMsgDraw, c);
    draw(b->left_margin, kMsgDraw, c);
    draw(b->right_margin, kMsgDraw, c);
  });
  const float step = t->point_size + t->leading;
  each<text_block>(t->block_set, [&](text_block* b) {
    d->set_draw_value(135);
    if (b->base.base.selected) {
      if (block_first(b)) {
        for (letter* l = block_first(b); l; l = block_next(b, l))
          if (text_attribute* a = attribute_of(l)) {
            a->point_size = t->point_size;
            reassign(l, a);
          }
      } else if (auto* a = static_cast<text_attribute*>(b->base.base.attributes)) {
        a->point_size = t->point_size;
        send_message(obj(b), kMsgSetAttributes, nullptr, a);
      }
      // The first line's height is read before any line moves and stays fixed, so the block grows
      // downward from it.
      const float top = first_line(b) ? position(obj(first_line(b))).y : 0;
      int k = 0;
      for (text_line* line = first_line(b); line; line = next_line(b, line), ++k) {
        chain_line(line);
        send_message(obj(line), kMsgLineJustify, nullptr, nullptr);
        vector at = position(obj(line));
        // Lines sit one step apart: with top 200, size 40 and leading 10 they land at 200, 150 and
        // 100.
        at.y = top - k * step;
        set_position(obj(line), at);
      }
      for (letter* l = block_first(b); l; l = block_next(b, l)) draw(l, kMsgDraw, c);
      if (block_first(b)) {
        const extent e = bounds(obj(b));
        // Puts the margins back at the gaps titler_get_margin_offsets stored, so that must have
        // run before the drag.
        set_margin(b, kMsgBlockSetLeftMargin, e.min_x - t->left_margin_offset);
        set_margin(b, kMsgBlockSetRightMargin, e.max_x + t->right_margin_offset);
      }
    }
    draw(b->left_margin, kMsgHilite, c);
    draw(b->right_margin, kMsgHilite, c);
  });
  if (t->marker_object) t->insertion_point = position(t->marker_object);
  gl_flip_buffers();
  gl_set_the_planes(4);
  if (t->marker_agent) send_message(t->marker_agent, kMsgAgentSetBox);
  draw(t->marker, kMsgHilite, c);
  draw(t->baseline, kMsgDraw, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

// Redraws only the marked letters, as highlights, during a letter-level drag. Other letters on the
// same lines are moved along but not highlighted here.
void titler_drag_point_size_letters(titler* t) {
  camera* c = t ? t->edit_camera : nullptr;
  if (!c || !t->letter_set || !t->letter_set->live) return;
  begin_camera_view(c, false);
  gl_clear_over();
  if (text_block* b = t->current_block) {
    draw(b->left_margin, kMsgDraw, c);
    draw(b->right_margin, kMsgDraw, c);
  }
  // Line marks serve as scratch: cleared here, set for lines holding a resized letter, and cleared
  // again once those lines are chained.
  each<text_line>(t->line_set, [](text_line* l) { unflag(obj(l)); });
  gl_set_draw_mode(0, 1);
  if (c->view.device) c->view.device->set_draw_value(3);
  each<letter>(t->letter_set, [&](letter* l) {
    text_attribute* a = attribute_of(l);
    if (!flagged(obj(l)) || !a) return;
    a->point_size = t->point_size;
    reassign(l, a);
    if (text_line* line = line_of(l)) flag(obj(line));
  });
  const float left = titler_left_margin(t);
  each<text_line>(t->line_set, [&](text_line* line) {
    if (!flagged(obj(line))) return;
    // Stores where the first letter's box now starts relative to the left margin, so the next full
    // layout puts it back there: a box at 13 with the margin at 10 gives 3.
    if (letter* f = first(line)) line->left_offset = bounds(obj(f)).min_x - left;
    chain_line(line);
    unflag(obj(line));
  });
  // Highlighting waits until the lines are chained, because a resized letter shifts those after
  // it.
  each<letter>(t->letter_set, [&](letter* l) {
    if (flagged(obj(l))) draw(l, kMsgHilite, c);
  });
  gl_set_draw_mode(0, 0);
  end_drag_overlay(t, c);
}

// Ends the drag: takes its handlers off the event demon, widens the margins around the marked
// letters, clears the marks and lays the block out a last time.
int titler_release_point_size(object* o, void*, void*, void*) {
  titler* t = titler_of_event_demon(o);
  if (!t) return 0;
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  if (ed) {
    ed->procedures[kGenB1Up] = nullptr;
    ed->procedures[kGenLocMove] = nullptr;
  }
  pop_event_filter();
  each<text_attribute>(t->attribute_set, [](text_attribute* a) { unflag(&a->header); });
  text_block* b = t->current_block;
  if (t->select_level == 0 && b) {
    float lm = titler_left_margin(t), rm = titler_right_margin(t);
    // This needs the letter marks, which is why they are cleared further down and not along with
    // the attribute marks above.
    each<letter>(t->letter_set, [&](letter* l) {
      if (!flagged(obj(l))) return;
      const extent e = bounds(obj(l));
      lm = std::min(lm, e.min_x);
      rm = std::max(rm, e.max_x);
    });
    set_margin(b, kMsgBlockSetLeftMargin, lm);
    set_margin(b, kMsgBlockSetRightMargin, rm);
  }
  if (b) drop_display_list(b);
  put_insertion_point_back(t);
  // A block-level press with marked letters pushed two filters; otherwise
  // this finds the stack empty.
  pop_event_filter();
  each<letter>(t->letter_set, [](letter* l) { unflag(obj(l)); });
  titler_selective_reformat(t);
  if (b) {
    thaw_margin(reinterpret_cast<generic_object3d*>(b->left_margin));
    thaw_margin(reinterpret_cast<generic_object3d*>(b->right_margin));
  }
  if (t->event_demon) send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
  t->marker_object = nullptr;
  return 0;
}

namespace {

// Strikes the surface's images off the list of candidates for deletion; what stays on the list at
// the end is deleted.
void keep_used(std::vector<ImageObject*>& images, const surface& s) {
  for (const surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color}) {
    ImageObject* i = c->image_source.image;
    if (i) images.erase(std::remove(images.begin(), images.end(), i), images.end());
  }
}

void keep_used(std::vector<ImageObject*>& images, void* attribute) {
  if (attribute) keep_used(images, static_cast<text_attribute*>(attribute)->surface);
}

void keep_block_images(std::vector<ImageObject*>& images, text_block* b) {
  if (!b) return;
  keep_used(images, b->base.base.attributes);
  // Style keys hold their surfaces by value, so their images would not be found through the
  // attributes.
  for (style_keyframe* k = b->style_keys; k; k = k->next) keep_used(images, k->surface);
}

// The count is 16 bits: a title with more users of one attribute stops at
// the top instead of wrapping round to "unused".
void count_use(void* attribute) {
  auto* o = static_cast<object*>(attribute);
  if (o && o->refs < INT16_MAX) ++o->refs;
}

}  // namespace

// Starts from the list of loaded images and strikes off those in use by letters, blocks, the
// background, the paste buffer or the colour panels. It then counts attribute users in the
// reference field, destroys the attributes with none, and deletes the images left over.
void titler_garbage_collect_images(titler* t) {
  if (!t) return;
  std::vector<ImageObject*> images;
  get_image_list(&images);
  ImageObject* held[4] = {};
  int n_held = 0;
  swatch_mgr_images_pending(held, &n_held);
  // The array has four places, so a count outside 0 to 4 is cut to fit before it is used as a
  // bound.
  n_held = std::clamp(n_held, 0, 4);
  std::vector<text_attribute*> attributes;
  each<text_attribute>(t->attribute_set, [&](text_attribute* a) {
    a->header.refs = 0;
    attributes.push_back(a);
  });
  images.erase(std::remove_if(images.begin(), images.end(),
                              [](ImageObject* i) { return check_paste_buffer_reference_image(i) != 0; }),
               images.end());
  each<letter>(t->letter_set, [&](letter* l) { keep_used(images, l->base.attributes); });
  each<text_block>(t->block_set, [&](text_block* b) { keep_block_images(images, b); });
  keep_block_images(images, t->background_block);
  keep_used(images, t->background_attribute);
  keep_used(images, t->current_attribute);
  ImageObject* background = get_background_image();
  // The extra turn handles the background image: with two held images the loop strikes off
  // held[0], held[1] and then the background.
  for (int i = 0; i < n_held + 1; ++i) {
    ImageObject* keep = i < n_held ? held[i] : background;
    if (keep) images.erase(std::remove(images.begin(), images.end(), keep), images.end());
  }

  each<letter>(t->letter_set, [](letter* l) { count_use(l->base.attributes); });
  each<text_block>(t->block_set, [](text_block* b) { count_use(b->base.base.attributes); });
  each<text_line>(t->line_set, [](text_line* l) {
    if (!first(l)) count_use(l->base.base.attributes);
  });
  std::vector<letter*> pasted;
  paste_buffer_letters(&pasted);
  for (letter* l : pasted) count_use(l ? l->base.attributes : nullptr);
  count_use(t->current_attribute);
  // The counts only tell the unused apart: every attribute left goes back to
  // the one reference its set holds, so that deleting it later succeeds.
  for (text_attribute* a : attributes) {
    // The result is kept before the count is overwritten, because the destroy message must find a
    // reference count of 1.
    const bool unused = a->header.refs == 0;
    a->header.refs = 1;
    if (unused) send_message(&a->header, kMsgDestroy);
  }

  for (ImageObject* i : images) {
    // The name is printed first, since the image may not be used after delete_image.
    std::printf("deleting image %s\n", image_name(i));
    delete_image(i);
  }
}

}  // namespace orvane
