#pragma once
// Sideways drags of the marked letters, one letter, a word, the rest of a
// line and the selected blocks. Every motion re-chains the touched lines, so
// the new spacing lives on as the letters' next positions and the lines'
// left offsets.
#include "core/vector.h"

namespace orvane {

struct titler;
struct letter;
struct text_line;
struct text_block;
struct object;

// Select functions: each sets `dragged` when it takes the press.
void titler_marker_select_drag_letters(titler* t);
void titler_marker_select_drag_letter(titler* t);
void titler_marker_select_drag_word(titler* t);
void titler_marker_select_drag_right_letters(titler* t);
void titler_marker_select_drag_block(titler* t);

// Cursor-moved procedures of the edit event demon.
int titler_drag_letters(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marker_drag_letter(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marker_drag_word(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_drag_right_letters(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_marker_drag_block(object* event_demon, void* sender, void* record, void* extra = nullptr);
// Ends block drags, block kerns and baseline block drags.
int titler_release_block(object* event_demon, void* sender, void* record, void* extra = nullptr);

// How far the flagged letters of the line may go left (side 0) or right (1).
float titler_line_drag_space(text_line* line, int side);
// The tightest line of mark_first's block.
float titler_max_drag_letters(titler* t, int side);

// Shared with kerning and the baseline tool.
inline constexpr float kNoLimit = 1.7e38f;
bool titler_flagged(const letter* l);
// The cursor's world point less drag_origin.
vector titler_drag_target(titler* t);
float titler_block_left(text_block* b);
float titler_block_right(text_block* b);
void titler_move_letter(letter* l, float dx, float dy);
void titler_chain_next(letter* l, letter* to);
// Spaces either side of the line's flagged run spread between the run and
// its neighbours (or the margins left and right).
void titler_spread_spaces(text_line* line, float left, float right);
// The line's left offset from its first letter, each letter's next
// position on its follower.
void titler_rechain_line(text_line* line, float left);
// Overlay frame of a letter motion: the end draws marker and baseline over
// the moved letters and the title-safe frame last.
void titler_begin_overlay(titler* t);
void titler_end_overlay(titler* t);
// The edit window with the selected blocks moved by (dx, dy) in colour 135.
void titler_draw_blocks_moved(titler* t, float dx, float dy);
// The word from w over the flagged letters after it, and its room: the
// nearest unflagged letters' outer edges, else the margins. Answers the
// word's last letter.
letter* titler_word_room(titler* t, letter* w, float* lo, float* hi);
// The space before the word moves up to it, the space after it follows.
void titler_word_spaces_follow(letter* w, letter* last_of_word);
// The overlay after a word motion: the flagged run from w.
void titler_redraw_word(titler* t, letter* w);
// A selected block's letters through its display list, made when missing.
void titler_call_block_list(titler* t, text_block* b);

}  // namespace orvane
