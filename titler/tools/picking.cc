#include "titler/tools/picking.h"

#include "letters/letter.h"
#include "text/line.h"
#include "titler/editor/titler.h"

namespace orvane {

void titler_get_marker_in_letter(titler* t) {
  if (!t) return;
  letter* next = t->next_letter;
  const bool in_line = next && t->current_line && next->base.parent == &t->current_line->base.base;
  t->marker_object = in_line ? &next->base.header : (t->prev_letter ? &t->prev_letter->base.header : nullptr);
}

// Stand-in until the picking tools arrive: the pointer finds nothing.
void titler_get_in_letter(titler*) {}

// Placeholder bodies until the rest of this file is written.
void titler_set_db_level(titler*) { }
void titler_set_verb(titler*) { }
letter* titler_get_word_letter(text_line*, const vector*, letter**) { return nullptr; }
int inside_y_extent_word(letter*, const vector*) { return 0; }
void titler_draw_word_letter(titler*, letter*, camera*, camera*) { }
void titler_hilite_word_letter(titler*, letter*, camera*, camera*) { }
int titler_release_letters(object*, void*, void*, void*) { return 0; }

}  // namespace orvane
