#include "titler/editor/line_layout.h"

// Placeholder bodies until this file is written.
namespace orvane {

int titler_after_prev_letter(titler*) { return 0; }
int titler_before_next_letter(titler*) { return 0; }
int titler_empty_line(text_line*) { return 0; }
int titler_at_first_letter_line(titler*) { return 0; }
int titler_at_left_side(titler*) { return 0; }
int titler_push_letters(titler*, letter*) { return 0; }
int titler_apply_justification_line(titler*, text_line*) { return 0; }
int titler_apply_justification(titler*) { return 0; }
void titler_left_pack_line(titler*, text_line*) { }
void titler_left_pack_lines(titler*) { }
int titler_fits_letter_line(titler*, text_line*, letter*) { return 0; }
int titler_fits_word_line(titler*, text_line*, letter*) { return 0; }
void titler_append_letter_line(titler*, text_line*, letter*) { }
void titler_pack_lines(titler*, text_line*, text_line*) { }
void titler_pull_lines(titler*, vector*, text_line*) { }
int titler_process_carriage_return(titler*) { return 0; }
int titler_process_backspace(titler*) { return 0; }
void titler_get_backspace_pos(titler*, vector*) { }
int titler_process_tab(titler*) { return 0; }
int titler_scroll_marker(titler*) { return 0; }

}  // namespace orvane
