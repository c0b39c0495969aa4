#pragma once
// The TEXT mode switch, moves mode with its block agents and drag history,
// and the edit-window redraws the block agents run while they drag.
namespace orvane {

struct titler;
struct object;

void toggle_keyboard_mode(titler* t);
void titler_save_camera(titler* t);
void titler_restore_camera(titler* t);
void titler_set_block_moves(titler* t);
void titler_unset_block_moves(titler* t);
void titler_apply_drag_history(titler* t);
void titler_undo_drag_history(titler* t);

// Edit-area procedures of moves mode.
int titler_pushpin_keystroke(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_check_alt_key_boxin(object* d, void* sender, void* record, void* extra = nullptr);
int titler_select_keyframe_agent(object* event_demon, void* sender, void* record, void* extra = nullptr);

// The draw word while a block agent drags, and the plain one of moves mode.
int titler_rotate_draw_edit_window(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_scale_draw_edit_window(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_transform_draw_edit_window(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_drag_draw_edit_window(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_moves_draw_edit_window(object* event_demon, void* sender, void* record, void* extra = nullptr);
// The agents' choice of draw word (edit_window_draw in letters/services.h).
void titler_choose_edit_window_draw(int procedure);

void titler_disable_blocks(titler* t);
void titler_enable_blocks(titler* t);

}  // namespace orvane
