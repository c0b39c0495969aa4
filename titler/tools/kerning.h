#pragma once
// Kerning: the marked run squeezed or spread about its centre between its
// neighbours, or the selected blocks about the middle of their margins.
// Cursor travel to the right tightens, to the left loosens.
namespace orvane {

struct titler;
struct object;

void titler_marker_select_kern_letters(titler* t);
void titler_marker_select_kern_block(titler* t);
void titler_marker_select_kern_word(titler* t);
void titler_marker_select_kern_line(titler* t);

int titler_marker_kern_letters(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marker_kern_block(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marker_kern_word(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marker_kern_line(object* event_demon, void* sender, void* record, void* extra = nullptr);

// Clamps the travel dx and gives the scale of the run widths for it; 0
// (nothing to scale) when the reference run has no width.
int titler_get_kern_letters(titler* t, float* dx, float* scale);

}  // namespace orvane
