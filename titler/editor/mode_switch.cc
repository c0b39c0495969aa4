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
