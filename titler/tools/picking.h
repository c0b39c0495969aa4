#pragma once
// Letter picking: the letter at the marker and the letter under the pointer.
namespace orvane {

struct titler;

// marker_object := next_letter when it lies in the current line, else
// prev_letter.
void titler_get_marker_in_letter(titler* t);
void titler_get_in_letter(titler* t);

}  // namespace orvane
