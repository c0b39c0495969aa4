#pragma once
// Typed keys at the cursor: composition of accented letters, the editing
// keys, and the quick redraw of one new letter.
#include <cstdint>

namespace orvane {

struct titler;
struct demon;
struct event;
struct letter;
struct object;
struct agent;

// The view window's keystroke procedure; the titler is its user word.
int titler_keystroke(object* window, void* sender, void* record, void* extra = nullptr);
// 255 when the key was dealt with, 0 when the caller must process it.
int titler_process_iso(titler* t, event* e);
void titler_process_keystroke(titler* t, event* e);
// Home, End and Delete (the key codes past the characters) in the editor.
void titler_process_edit_key(titler* t, int key);
int titler_trailing_white_space(titler* t, letter* l);
// The agent a typed letter gets in the edit view: a click on the letter
// stores it into next_letter and fires the first letter-select entry.
agent* titler_letter_agent(titler* t, letter* l);

}  // namespace orvane
