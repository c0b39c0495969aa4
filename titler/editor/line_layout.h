#pragma once
// Line layout of the current block: breaking, packing and justifying lines,
// carriage return, backspace, tabs, and keeping the insertion marker in
// view. Flags answer 255 (or 1) for yes and 0 for no.
#include "core/vector.h"

namespace orvane {

struct titler;
struct letter;
struct text_line;

int titler_after_prev_letter(titler* t);
int titler_before_next_letter(titler* t);
int titler_empty_line(text_line* line);
int titler_at_first_letter_line(titler* t);
int titler_at_left_side(titler* t);
int titler_push_letters(titler* t, letter* l);
int titler_apply_justification_line(titler* t, text_line* line);
int titler_apply_justification(titler* t);
void titler_left_pack_line(titler* t, text_line* line);
void titler_left_pack_lines(titler* t);
int titler_fits_letter_line(titler* t, text_line* line, letter* l);
int titler_fits_word_line(titler* t, text_line* line, letter* l);
void titler_append_letter_line(titler* t, text_line* line, letter* l);
void titler_pack_lines(titler* t, text_line* line, text_line* next_line);
void titler_pull_lines(titler* t, vector* position, text_line* line);
int titler_process_carriage_return(titler* t);
int titler_process_backspace(titler* t);
void titler_get_backspace_pos(titler* t, vector* position);
int titler_process_tab(titler* t);
int titler_scroll_marker(titler* t);

}  // namespace orvane
