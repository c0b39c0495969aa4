/*
 * Creates letters, lines and blocks at the insertion point and deletes them again, keeping the
 * titler's cursor, marks and agents in step. Typing makes a missing block or line on demand.
 * Deletions of a block or of several blocks mark all the letters of a block and pass through
 * titler_delete_marked_letters, which works on the current block alone. Agents, keyframes and
 * cursor fields point into what is deleted, so they are cleared or moved in a fixed order around
 * each destroy. Since a deletion can replace the current block, callers read it again afterwards.
 */
#include "titler/editor/lifecycle.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/demon.h"
#include "letters/display_lists.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "titler/editor/current_block.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/margins.h"

namespace orvane {

using namespace layout;

namespace {

// Climbs the superclass chain, so instances of classes derived from Agent_Class count as well.
// Gives null for null and for other demons.
agent* as_agent(demon* d) {
  for (object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == Agent_Class) return static_cast<agent*>(d);
  return nullptr;
}

void redraw(titler* t) { send_message(t->event_demon, kMsgDraw, nullptr, nullptr); }


// Takes the head of each list until the list is empty, passing the key's time as the message
// argument itself. If a delete leaves the same head in place, the loop ends rather than spin
// forever.
void remove_keyframes(text_block* b) {
  while (auto* k = static_cast<object_keyframe*>(b->base.base.keyframes)) {
    if (send_message(obj(b), kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(k->time))) == 0 &&
        b->base.base.keyframes == k)
      break;
  }
  while (style_keyframe* k = b->style_keys) {
    send_message(obj(b), kMsgBlockDelStyleKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(k->time)));
    if (b->style_keys == k) break;
  }
}

// The insertion point before a block's first letter, or at its position
// held inside its margins when it has none.
void cursor_to_block_start(titler* t, text_block* b) {
  t->next_letter = block_first(b);
  if (t->next_letter) {
    t->insertion_point = position(obj(t->next_letter));
    return;
  }
  vector p = position(obj(b));
  float left = 0, right = 0;
  send_message(obj(b), kMsgBlockGetLeftMargin, nullptr, &left);
  send_message(obj(b), kMsgBlockGetRightMargin, nullptr, &right);
  // A block at x = -3 with margins 2 and 10 puts the cursor at 2. If the margins cross, the right
  // one wins, being applied last.
  if (p.x < left) p.x = left;
  if (p.x > right) p.x = right;
  t->insertion_point = p;
}

bool any_letter(titler* t) { return t->letter_set && t->letter_set->live; }

}  // namespace

// The block comes first because making it also sets the current attribute, which the new line and
// letter then use. Block and line are made even if the code is then refused and null returned.
letter* titler_new_letter(titler* t, int code) {
  if (!t->current_block) t->current_block = titler_new_text_block(t);
  if (!t->current_line && t->current_block) {
    t->current_line = create_text_line(t->line_set, nullptr, nullptr, &t->insertion_point, t->current_attribute);
    send_message(obj(t->current_block), kMsgInsert, last_line(t->current_block), t->current_line);
  }
  // Codes outside 0..255 (a failed composition's -1) would otherwise wrap
  // into the font's range.
  if (code < 0 || code > 255) return nullptr;
  return create_letter(t->letter_set, static_cast<uint8_t>(code), nullptr, &t->insertion_point,
                       t->current_attribute);
}

letter* titler_new_external_letter(titler* t, character* record) {
  if (!t->current_block) t->current_block = titler_new_text_block(t);
  if (!t->current_line && t->current_block) {
    t->current_line = create_text_line(t->line_set, nullptr, nullptr, &t->insertion_point, t->current_attribute);
    send_message(obj(t->current_block), kMsgInsert, last_line(t->current_block), t->current_line);
  }
  // As with a refused code, a null record still leaves a new block and line behind.
  if (!record) return nullptr;
  return create_external_letter(t->letter_set, record, nullptr, &t->insertion_point, t->current_attribute);
}

// Makes a margin selectable in the edit view. Only the first entry of margin_select_ics is copied
// to the agent. The agent's target is the margin's header, by which titler_destroy_block finds it
// again.
void titler_margin_agent(titler* t, object3d* margin) {
  agent* a = create_agent(nullptr, &margin->header, reinterpret_cast<object**>(&t->margin_object),
                          t->edit_view_demon, 0, 255, nullptr);
  if (!a) return;
  if (ic* first_ic = t->margin_select_ics)
    add_ic(&a->changes, first_ic->sender, first_ic->receiver, first_ic->code, first_ic->argument);
  a->pick_hook = titler_margin_pick;
  send_message(t->edit_view_demon, kMsgViewAddAgent, nullptr, a);
}

// The new block is returned but not made current; that is left to the caller. The current
// attribute has been replaced even when the block can't be made and null comes back. Without a
// justify menu the justification is 0.
text_block* titler_new_text_block(titler* t) {
  t->current_attribute =
      create_text_attribute(t->attribute_set, nullptr, t->point_size, t->current_font, &t->current_surface);
  int j = 0;
  if (t->justify_menu) send_message(t->justify_menu, kMsgGetValue, nullptr, &j);
  text_block* b = create_text_block(t->block_set, nullptr, t->current_font, nullptr, &t->insertion_point,
                                    titler_left_margin(t), titler_right_margin(t), j, t->current_attribute);
  if (!b) return nullptr;
  titler_margin_agent(t, b->left_margin);
  titler_margin_agent(t, b->right_margin);
  return b;
}

namespace {

// The letter goes, and with `its_agent` its agent too (a deletion of many
// letters destroys their agents beforehand in one walk).
void destroy_letter(titler* t, letter* l, bool its_agent) {
  if (!l) return;
  // The block has to be found while the letter still exists. After the destroy, l is used only as
  // an address to compare.
  text_block* b = block_of(line_of(l));
  send_message(obj(l), kMsgDestroy);
  if (t->prev_letter == l) t->prev_letter = nullptr;
  if (t->next_letter == l) t->next_letter = nullptr;
  if (its_agent) destroy_agent_letter(l, t);
  if (b && !first_line(b)) {
    // Must be read before titler_destroy_block, which clears current_block when it is this block.
    // Only a current block is replaced by a new one.
    const bool was_current = b == t->current_block;
    titler_destroy_block(t, b);
    if (was_current) t->current_block = titler_new_text_block(t);
  }
  // With the last letter of the whole titler gone, the geometric state starts over.
  if (!any_letter(t)) init_titler_geometric_state(t);
}

}  // namespace

void titler_destroy_letter(titler* t, letter* l) { destroy_letter(t, l, true); }

// destroy_letter calls this after the letter's own destroy, so l is here just an address to match,
// not something to read.
void destroy_agent_letter(letter* l, titler* t) {
  if (!t->event_demon || !t->event_demon->first_kid) return;
  object* wanted = obj(l);
  send_message(t->event_demon->first_kid, kMsgAgentObjectDestroy, nullptr, &wanted);
}

// The margin agents go before the block because they are recognized by the addresses of its
// margins. The next sibling is taken first, as the destroy may free k. Beyond current_block,
// cursor fields that point into the block are the caller's to clear.
void titler_destroy_block(titler* t, text_block* b) {
  if (!b) return;
  if (t->event_demon)
    for (demon* k = t->event_demon->first_kid; k;) {
      demon* next = k->next_sibling;
      agent* a = as_agent(k);
      if (a && a->type == 0 && a->target &&
          (a->target == &b->left_margin->header || a->target == &b->right_margin->header))
        send_message(a, kMsgDestroy);
      k = next;
    }
  if (t->current_block == b) t->current_block = nullptr;
  send_message(obj(b), kMsgDestroy);
}

// Levels other than 0 and 1 delete nothing.
void titler_delete(titler* t, int redraw_flag) {
  if (t->select_level == 0)
    titler_delete_marked_letters(t, redraw_flag);
  else if (t->select_level == 1)
    titler_delete_block(t, redraw_flag);
}

void titler_delete_marked_letters(titler* t, int redraw_flag) {
  text_block* b = t->current_block;
  if (!b) return;
  text_line* first_l = first_line(b);
  const bool had_line = first_l != nullptr;
  // Kept because the first line may be destroyed below, and its replacement has to start at the
  // same place.
  const vector first_at = had_line ? position(obj(first_l)) : vector{};
  // Without a complete mark, one letter is deleted: the one after the cursor, or else the one
  // before it.
  if (!t->mark_first || !t->mark_last) {
    letter* at = t->next_letter ? t->next_letter : t->prev_letter;
    if (!at) return;
    t->mark_first = t->mark_last = at;
  }
  text_block_destroy_display_list(b);
  // The marked run, found as the deletion below meets it.
  std::vector<object*> doomed;
  {
    // The marks may stand in either order, since the run opens at whichever is met first and
    // closes at the other. If both are the same letter, the run is that letter. With just one of
    // them in this block, it reaches the block's end.
    bool inside = false;
    for (letter* c = block_first(b); c; c = block_next(b, c)) {
      const bool mark = c == t->mark_first || c == t->mark_last;
      if (!inside && !mark) continue;
      doomed.push_back(obj(c));
      if (inside ? mark : t->mark_first == t->mark_last) break;
      inside = true;
    }
  }
  // The agents are destroyed while the letters still exist, which is why destroy_letter is told
  // below to leave them.
  if (t->event_demon && t->event_demon->first_kid) agent_objects_destroy(t->event_demon->first_kid, doomed);
  letter* p = nullptr;
  letter* a = nullptr;
  letter* first_met = nullptr;
  // Repeats the walk above, now destroying, with the successor read before its letter goes. With
  // letters w x y z and marks on x and y, p ends as w and a as z. If the block goes with its last
  // letter, n is already null and the loop ends without touching it.
  for (letter* c = block_first(b); c;) {
    letter* n = block_next(b, c);
    const bool mark = c == t->mark_first || c == t->mark_last;
    if (!first_met) {
      if (!mark) {
        p = c;
        c = n;
        continue;
      }
      first_met = c;
      const bool single = t->mark_first == t->mark_last;
      destroy_letter(t, c, false);
      if (single) {
        a = n;
        break;
      }
    } else {
      destroy_letter(t, c, false);
      if (mark) {
        a = n;
        break;
      }
    }
    c = n;
  }
  // The block may have gone with its last line; its replacement is current.
  b = t->current_block;
  t->mark_first = t->mark_last = nullptr;
  t->next_letter = a;
  t->prev_letter = p;
  if (a) {
    t->current_line = line_of(a);
    t->insertion_point = position(obj(a));
  } else if (p) {
    t->current_line = line_of(p);
    // The letter now ends its line, so its advance scale and vertical offset return to 1 and 0
    // before the cursor position after it is worked out.
    if (last(t->current_line) == p) {
      p->advance_scale = 1.0f;
      p->vertical_offset = 0.0f;
    }
    t->insertion_point = next_position(p);
  } else {
    t->current_line = nullptr;
  }
  titler_reformat_block(t);
  // Lines left without letters are removed after the reformatting. If the current line is among
  // them it is cleared, which makes the step below supply a new one.
  for (text_line* l = first_line(b); l;) {
    text_line* n = next_line(b, l);
    if (l->letter_count == 0) {
      if (t->current_line == l) t->current_line = nullptr;
      send_message(obj(l), kMsgDestroy);
    }
    l = n;
  }
  if (!t->current_line && b) {
    if (had_line) t->insertion_point = first_at;
    t->current_line = create_text_line(t->line_set, nullptr, nullptr, &t->insertion_point, t->current_attribute);
    send_message(obj(b), kMsgInsert, last_line(b), t->current_line);
  }
  if (redraw_flag) redraw(t);
}

void titler_delete_block(titler* t, int redraw_flag) {
  text_block* cur = t->current_block;
  if (!cur) return;
  text_block* s = nullptr;
  // The successor is picked before anything is deleted. Later the set could also hold a fresh
  // block made to replace the current one, and that must not be taken for another block.
  if (t->block_set)
    for (object* o = t->block_set->live; o && !s; o = o->next)
      if (o != obj(cur)) s = reinterpret_cast<text_block*>(o);
  t->mark_first = block_first(cur);
  t->mark_last = block_last(cur);
  if (t->mark_first) titler_delete_marked_letters(t, redraw_flag);
  // Read again, because deleting the letters may have replaced the block.
  cur = t->current_block;
  if (cur) remove_keyframes(cur);
  if (t->moves_positions)
    for (object* o = t->moves_positions->live; o; o = o->next) {
      object* target = nullptr;
      send_message(o, kMsgAgentGetObject, nullptr, &target);
      if (target == obj(cur)) {
        send_message(o, kMsgDestroy);
        // The walk stops here as o has been destroyed and its next link can't be read; one entry
        // at most is removed.
        break;
      }
    }
  keyframer_reset_keyframes();
  // The only block is not destroyed: it stays, emptied of its letters and keyframes.
  if (!s || obj(s) == obj(cur)) return;
  titler_destroy_block(t, cur);
  t->current_line = nullptr;
  t->mark_first = t->mark_last = nullptr;
  t->prev_letter = t->next_letter = nullptr;
  cursor_to_block_start(t, s);
  titler_select_block(s, t, 255, 0);
  if (redraw_flag) redraw(t);
  titler_update_letter_attributes(t, 255);
  titler_update_block_attributes(t);
}

void titler_delete_selected_blocks(titler* t) {
  if (t->keyboard_mode) {
    std::printf("can't call titler_delete_selected_blocks in keyboard mode\n");
    return;
  }
  text_block* cur = t->current_block;
  const bool cur_selected = cur && cur->base.base.selected == 1;
  text_block* survivor = nullptr;
  // Gathered into a list first, because destroying blocks while walking the live list would break
  // the walk.
  std::vector<text_block*> selected;
  if (t->block_set)
    for (object* o = t->block_set->live; o; o = o->next) {
      auto* b = reinterpret_cast<text_block*>(o);
      // Looked for only when the current block is itself selected. The last unselected block wins:
      // with A current and selected and B and C not, C survives.
      if (b != cur && b->base.base.selected != 1 && cur_selected) survivor = b;
      if (b->base.base.selected == 1) selected.push_back(b);
    }
  for (text_block* b : selected) {
    // titler_delete_marked_letters acts on the current block, so each selected block takes that
    // place in turn and cur is put back after it.
    t->current_block = b;
    t->mark_first = block_first(b);
    t->mark_last = block_last(b);
    if (t->mark_first) titler_delete_marked_letters(t, 0);
    t->current_block = cur;
  }
  for (text_block* b : selected) {
    remove_keyframes(b);
    // Set-aside letter and margin agents of this block go with it.
    {
      // Walking by the address of the link lets the first kid be unlinked like any other. After a
      // removal the slot already holds the next kid, so it does not advance.
      demon** slot = &t->saved_event_kids;
      while (*slot) {
        agent* a = as_agent(*slot);
        bool drop = false;
        if (a && a->target) {
          if (a->type != 0) {
            auto* l = reinterpret_cast<letter*>(a->target);
            drop = block_of(line_of(l)) == b;
          } else if (b != cur) {
            drop = a->target == &b->left_margin->header || a->target == &b->right_margin->header;
          }
        }
        if (drop) {
          demon* gone = *slot;
          *slot = gone->next_sibling;
          // Needs the parent, so it comes before the parent is cleared. The agent is fully
          // detached before its destroy.
          note_kid_change(gone->parent);
          gone->next_sibling = nullptr;
          gone->parent = nullptr;
          send_message(gone, kMsgDestroy);
        } else {
          slot = &(*slot)->next_sibling;
        }
      }
    }
    // The current block is destroyed only if a survivor can take its place; otherwise it stays, so
    // that the titler still has a block.
    if (b != cur || survivor) {
      if (b == cur) t->current_block = nullptr;
      send_message(obj(b), kMsgDestroy);
    }
  }
  // Only now are the blocks' keys gone, so only now can master keyframes
  // that marked nothing else go too.
  keyframer_reset_keyframes();
  if (t->event_demon)
    for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) send_message(k, kMsgAgentDeselect);
  if (t->edit_camera) update_object_keyframe_data(&t->edit_camera->base.header, 0);
  // If the current block was not selected it stays current, and only the picture needs renewing.
  if (!cur_selected) {
    redraw(t);
    return;
  }
  if (survivor) t->current_block = survivor;
  text_block* now = t->current_block;
  t->current_line = first_line(now);
  // These may still point at deleted letters, so they are cleared before cursor_to_block_start
  // sets next_letter for the block that is now current.
  t->mark_first = t->mark_last = nullptr;
  t->prev_letter = t->next_letter = nullptr;
  if (now) cursor_to_block_start(t, now);
  titler_update_letter_attributes(t, 255);
  titler_update_block_attributes(t);
  redraw(t);
}

}  // namespace orvane
