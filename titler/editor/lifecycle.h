#pragma once
// Making and destroying letters and blocks, and deleting what is marked.
namespace orvane {

struct titler;
struct letter;
struct text_block;
struct character;
struct object3d;

letter* titler_new_letter(titler* t, int code);
// The character delivered by the external input program.
letter* titler_new_external_letter(titler* t, character* record);
text_block* titler_new_text_block(titler* t);
// A block margin's agent in the edit window's view.
void titler_margin_agent(titler* t, object3d* margin);
void titler_destroy_letter(titler* t, letter* l);
void destroy_agent_letter(letter* l, titler* t);
void titler_destroy_block(titler* t, text_block* b);
void titler_delete(titler* t, int redraw);
void titler_delete_marked_letters(titler* t, int redraw);
void titler_delete_block(titler* t, int redraw);
void titler_delete_selected_blocks(titler* t);

}  // namespace orvane
