#pragma once
// Block margins: the margin objects' display, the margins of the current
// block, the minimum distance they keep, and re-flowing a block between them.
namespace orvane {

struct titler;
struct letter;
struct text_line;
struct text_block;
struct generic_object3d;
struct camera;
struct object;

// Margin flags: dragged (drawn in the overlay planes), frozen.
inline constexpr unsigned kMarginDragged = 0x1;
inline constexpr unsigned kMarginFrozen = 0x4;

// Fills a margin's drawing words; start-up installs it as the text layer's
// titler_margin_hooks so that every block's margins get them.
void titler_fill_margin_hooks(generic_object3d* margin);

void titler_margin_draw(generic_object3d* margin, camera* set_up, camera* draw_with);
void titler_margin_hilite(generic_object3d* margin, camera* set_up, camera* draw_with);
void titler_margin_erase(generic_object3d* margin, camera* set_up, camera* draw_with);
void titler_margin_display(generic_object3d* margin, camera* set_up, camera* draw_with, int kind);
// The pick hook of a margin agent.
int titler_margin_pick(object* agent, void* sender, void* record, void* extra = nullptr);
void titler_select_margin(titler* t);
int titler_drag_margin(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_release_margin(object* event_demon, void* sender, void* record, void* extra = nullptr);
void freeze_margin(generic_object3d* margin);
void thaw_margin(generic_object3d* margin);
float titler_left_margin(titler* t);
float titler_right_margin(titler* t);
void titler_toggle_margins(titler* t);
void titler_draw_margins(titler* t);
// Draws a block's two margins (through their own drawing words) asking for
// the block's extent once for both.
void titler_draw_block_margins(text_block* b, camera* set_up, camera* draw_with);
text_line* titler_closest_line_block(titler* t);
int titler_num_chars_block(titler* t);
float titler_max_letter_thick(titler* t);
float titler_max_letter_thick_selected_block(titler* t, text_block* b);
void titler_set_left_margin(titler* t);
void titler_set_right_margin(titler* t);
void titler_get_line(titler* t, letter** letters, int first, int end);
void titler_reformat_block(titler* t);

}  // namespace orvane
