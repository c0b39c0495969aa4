#include "titler/editor/mode_switch.h"

#include "core/demon.h"
#include "titler/editor/titler.h"

namespace orvane {

// Stand-in until moves mode is built: the switch flips keyboard_mode and,
// entering TEXT, puts the saved marker and baseline agents back into the
// edit window's event demon.
void toggle_keyboard_mode(titler* t) {
  if (!t) return;
  t->keyboard_mode = !t->keyboard_mode;
  if (t->keyboard_mode && t->saved_event_kids && t->event_demon) {
    demon* last = t->saved_event_kids;
    for (demon* k = last; k; k = k->next_sibling) {
      k->parent = t->event_demon;
      last = k;
    }
    last->next_sibling = t->event_demon->first_kid;
    t->event_demon->first_kid = t->saved_event_kids;
    t->saved_event_kids = nullptr;
  } else if (!t->keyboard_mode && t->event_demon && !t->saved_event_kids) {
    t->saved_event_kids = t->event_demon->first_kid;
    t->event_demon->first_kid = nullptr;
    t->event_demon->kid_under_cursor = nullptr;
  }
}

// Stand-in until moves mode is built: there are no block agents to disable.
void titler_disable_blocks(titler*) {}

}  // namespace orvane

namespace orvane {

// Placeholders until moves mode is built.
void titler_save_camera(titler*) {}
void titler_restore_camera(titler*) {}
void titler_set_block_moves(titler*) {}
void titler_unset_block_moves(titler*) {}
void titler_apply_drag_history(titler*) {}
void titler_undo_drag_history(titler*) {}
int titler_pushpin_keystroke(object*, void*, void*, void*) { return 0; }
int titler_check_alt_key_boxin(object*, void*, void*, void*) { return 0; }
int titler_select_keyframe_agent(object*, void*, void*, void*) { return 0; }
int titler_rotate_draw_edit_window(object*, void*, void*, void*) { return 0; }
int titler_scale_draw_edit_window(object*, void*, void*, void*) { return 0; }
int titler_transform_draw_edit_window(object*, void*, void*, void*) { return 0; }
int titler_drag_draw_edit_window(object*, void*, void*, void*) { return 0; }
int titler_moves_draw_edit_window(object*, void*, void*, void*) { return 0; }
void titler_choose_edit_window_draw(int) {}
void titler_enable_blocks(titler*) {}

}  // namespace orvane
