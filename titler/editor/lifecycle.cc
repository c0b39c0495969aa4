#include "titler/editor/lifecycle.h"

// Placeholder bodies until this file is written.
namespace orvane {

letter* titler_new_letter(titler*, int) { return nullptr; }
letter* titler_new_external_letter(titler*, external_character*) { return nullptr; }
text_block* titler_new_text_block(titler*) { return nullptr; }
void titler_destroy_letter(titler*, letter*) { }
void destroy_agent_letter(letter*, titler*) { }
void titler_destroy_block(titler*, text_block*) { }
void titler_delete(titler*, int) { }
void titler_delete_marked_letters(titler*, int) { }
void titler_delete_block(titler*, int) { }
void titler_delete_selected_blocks(titler*) { }

}  // namespace orvane
