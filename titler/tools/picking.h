#pragma once
// Letter picking: the letter at the marker and the letter under the pointer.
namespace orvane {

struct titler;
struct letter;
struct text_line;
struct camera;
struct object;
struct vector;

void titler_set_db_level(titler* t);
void titler_set_verb(titler* t);

// marker_object := next_letter when it lies in the current line, else
// prev_letter.
void titler_get_marker_in_letter(titler* t);
void titler_get_in_letter(titler* t);
// The first letter of the word under the point (world), or null.
letter* titler_get_word_letter(text_line* line, const vector* point, letter** out);
int inside_y_extent_word(letter* first, const vector* point);
void titler_draw_word_letter(titler* t, letter* first, camera* set_up, camera* draw_with);
void titler_hilite_word_letter(titler* t, letter* first, camera* set_up, camera* draw_with);
int titler_release_letters(object* event_demon, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane
