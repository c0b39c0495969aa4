#pragma once
// Helpers the letter pass files share.
#include <cstdint>
#include <vector>

#include "geometry/font.h"

namespace orvane {

struct letter;
struct text_attribute;
struct text_block;

struct loop_run {
  int start;
  int count;
};

// The loops of a character as runs of its vertex array; empty when the loop
// array is missing or its counts overrun the vertices.
std::vector<loop_run> character_loop_runs(const character& c);
int character_point_total(const character& c);
// The letter's block (its line's parent), or null.
text_block* letter_block(letter* l);
int block_surface_switch(text_block* b);
text_attribute* block_attribute(text_block* b);
text_attribute* letter_own_attribute(letter* l);
// A letter's work buffer of n records of `floats` floats, zero-filled when
// made; remade when it was made for another count, as a re-flattened
// character may have more vertices. Null when out of memory.
float* letter_work_buffer(void** slot, int32_t* count, int n, int floats);
// The box growth start: min 1.7e38, max -2.9e37, z 0.
extent empty_growth_box();
void grow_box(extent* e, float x, float y);

}  // namespace orvane
