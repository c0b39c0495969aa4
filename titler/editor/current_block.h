#pragma once
// The current block and the current attributes shown in the controls.
#include <cstdint>

namespace orvane {

struct titler;
struct text_block;
struct text_attribute;

void titler_select_block(text_block* b, titler* t, int16_t redraw, int16_t shift);
int attribute_in_block(text_attribute* a, text_block* b);
void titler_update_letter_attributes(titler* t, int16_t redraw);
void titler_update_block_attributes(titler* t);
void titler_new_column(titler* t);

}  // namespace orvane
