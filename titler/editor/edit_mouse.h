#pragma once
// The edit window's pointer: placing the cursor, marking letters with a
// drag, selecting blocks, entering and leaving the edit area, whether a
// point lies inside it, and the agents of the current block's letters.
#include <cstdint>
#include <vector>

namespace orvane {

struct titler;
struct letter;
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
// the view are hidden together, without a box each; while what the last
// walk learned holds, only the agents of lines in view and those shown or
// made since are visited, the rest staying hidden.
void titler_set_agents(titler* t, std::vector<demon*>* shown);
// Tells that walk's record of the agent just made for l; changes_before is
// the event demon's kid_changes before the agent went into it.
void titler_note_letter_agent(titler* t, letter* l, demon* agent, uint64_t changes_before);
// The same for the marker's agent taken to the head of the kids, which
// leaves the letter agents as they were.
void titler_note_marker_agent_moved(titler* t, uint64_t changes_before);
// Builds with assertions also walk every agent after such a visit: the
// number of times the two differed (the walk's result is kept).
long titler_agent_visits_differed();
// How many redraws visited the agents by lines, not all of them.
long titler_agent_visits_by_lines();
// Off, every letter's box is set on its own (what the walk by lines must
// match); on at start.
void titler_set_line_culling(bool on);
void titler_set_agents_line(titler* t, text_line* line);

}  // namespace orvane
