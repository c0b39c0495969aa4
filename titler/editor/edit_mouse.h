#pragma once
// The edit window's pointer: placing the cursor, marking letters with a
// drag, selecting blocks, entering and leaving the edit area, whether a
// point lies inside it, and the agents of the current block's letters.
#include <cstdint>
#include <vector>

namespace orvane {

struct titler;
struct text_line;
struct object;
struct demon;

// The titler of an event-demon procedure: the user word of the event
// demon's grandparent, the view window.
titler* titler_of_event_demon(object* event_demon);

int titler_b1_dn(object* window, void* sender, void* record, void* extra = nullptr);
int titler_locmove(object* window, void* sender, void* record, void* extra = nullptr);
void titler_select_letter(titler* t);
void titler_outside_pick(titler* t);
void titler_select_letters(titler* t);
int titler_marking_locmove(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marking_b1_up(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_set_agents_boxin(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_box_out(object* event_demon, void* sender, void* record, void* extra = nullptr);
int inside_edit_window(titler* t, const int16_t point[2]);
int titler_inside_edit_window(titler* t);
void titler_set_agents(titler* t);
// As above, also listing in `shown`, in the agents' order, the letter
// agents (type 1) left visible. The letters of a line wholly above or below
// the view are hidden together, without a box each.
void titler_set_agents(titler* t, std::vector<demon*>* shown);
// Off, every letter's box is set on its own (what the walk by lines must
// match); on at start.
void titler_set_line_culling(bool on);
void titler_set_agents_line(titler* t, text_line* line);

}  // namespace orvane
