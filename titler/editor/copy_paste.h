#pragma once
// Copy, cut and paste of the TEXT panel through the one paste buffer, which
// lives as long as the program. Copied letters share their text attributes
// with the title; image garbage collection asks the buffer which images and
// attributes it still uses.
#include <vector>

namespace orvane {

struct titler;
struct set;
struct letter;
struct text_block;
struct ImageObject;

struct paste_buffer {
  set* block_set;
  set* letter_set;
  set* line_set;
  text_block* paste_block;  // the copied letters in lines; null before the first copy
};

// 1 when letters were copied, else 0 (the buffer is then unchanged).
int titler_copy(titler* t);
int titler_cut(titler* t);
void titler_paste(titler* t);
void titler_paste_letter(titler* t, letter* p);
// 1 when a letter of the buffer uses the image in a part of its attribute.
int check_paste_buffer_reference_image(ImageObject* image);
// The buffer's letters, in no particular order.
void paste_buffer_letters(std::vector<letter*>* out);

// Empties the buffer and frees its sets (tests, before the title they
// copied from goes).
void paste_buffer_forget();

}  // namespace orvane
