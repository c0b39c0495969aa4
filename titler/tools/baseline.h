#pragma once
// The baseline tool: the dashed line across the current block at the
// insertion point's height.
namespace orvane {

struct titler;
struct camera;
struct object;
struct generic_object3d;

generic_object3d* create_titler_baseline(titler* t);
// From the left margin to the right one at the insertion point's height.
void titler_baseline_segment(titler* t, float from[3], float to[3]);
void titler_baseline_draw(generic_object3d* baseline, camera* set_up, camera* draw_with);
void titler_baseline_erase(generic_object3d* baseline, camera* set_up, camera* draw_with);
void titler_baseline_hilite(generic_object3d* baseline, camera* set_up, camera* draw_with);
int titler_baseline_pick(object* agent, void* sender, void* record, void* extra = nullptr);
void titler_select_baseline(titler* t);

// Indexed by select_level; an empty entry shows "Not implemented yet".
using baseline_select_function = void (*)(titler* t);
extern baseline_select_function baseline_select_functions[6];
void titler_baseline_select_drag_letters(titler* t);
void titler_baseline_select_drag_block(titler* t);
// Offered; no control reaches them.
void titler_baseline_select_drag_letter(titler* t);
void titler_baseline_select_drag_right_letters(titler* t);
void titler_baseline_select_drag_word(titler* t);
void titler_baseline_select_drag_line(titler* t);

// Cursor-moved procedures: vertical drags.
int titler_baseline_drag_letters(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_baseline_drag_block(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_baseline_drag_letter(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_baseline_drag_right_letters(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_baseline_drag_word(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_baseline_drag_line(object* event_demon, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane
