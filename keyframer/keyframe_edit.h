#pragma once
// What the keyframe edit actions and the retiming share: the per-kind
// questions and edits at a cell, the dialogs, and the splicing of master
// keyframes. Kinds are keyframe_kind (keyframer.h); "edited" objects are
// those the edit selection names (the camera, the selected blocks, the
// selected lights, the background, the warp mesh).
#include <string>

#include "keyframer/helpers.h"
#include "keyframer/keyframer.h"

namespace orvane::keyframing {

// ---- dialogs ----
// The key time dialog on the current cell; 0 on cancel (the cell kept).
int ask_new_time(const char* prompt, int keep_images);
// The key time field set as the operator would: it shows the cell and the
// current cell follows.
void set_key_time_field(int cell);

// ---- what lies at a cell ----
enum block_filter { kAnyBlock, kSelectedBlocks, kUnselectedBlocks };
// Some block of the set answers the key query (52 motion, 100 style).
bool block_keyed(int code, int cell, block_filter which);
bool camera_keyed(int cell);

// ---- per kind ----
// 1 when some toggled kind has data to record; otherwise shows why.
int keyframe_data_selected();
int edited_keyframe_at_cell(int type, int cell);
int other_keyframe_at_cell(int type, int cell);
// Any kind keyed at the cell outside the edit selection.
bool any_other_keyframe_at_cell(int cell);
const char* keyframe_type_word_at_cell(int type, int cell);
void delete_edited_keyframes(int type, int cell);
// 1 when something was stored.
int copy_keyframe_type(int type);
int paste_keyframe_type_ready(int type);
void paste_keyframe_type(int type);
void record_keyframe_type(int type, master_keyframe* key);
int closed_path_refuses_time(int cell);
// Empty when no edited kind is keyed at the cell.
std::string overwrite_keyframe_question(int cell);

// ---- master keyframes ----
master_keyframe* master_keyframe_at(int cell);
// Out of the list, its neighbours joined; first follows. Not renumbered.
void unlink_master_keyframe(master_keyframe* key);
// Into the list by its cell, which no other key holds. Not renumbered.
void link_master_keyframe(master_keyframe* key);
// A copy of every field of the key, at the cell, not in the list.
master_keyframe* copy_master_keyframe(const master_keyframe* key, int cell);

}  // namespace orvane::keyframing
