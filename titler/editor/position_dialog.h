#pragma once
// The position dialog: grid and rotation snap, and the commands that centre
// blocks, the view and a block's pin, snap the camera and align blocks. In
// TEXT mode a command moves the block's text layout; otherwise it moves the
// block's transform through its agent in the edit window.
namespace orvane {

struct titler;
struct demon;
struct text_block;
struct generic_agent;

demon* create_grids_dialog(titler* t);

// weights: x, y; 1 moves along the axis, 0 leaves it. Without an agent the
// layout moves (TEXT mode).
void titler_center_block(titler* t, text_block* b, generic_agent* a, const float weights[2]);
void titler_center_selected_blocks(titler* t, const float weights[2]);
void titler_center_all_blocks(titler* t, const float weights[2]);
void titler_center_view(titler* t);
void titler_center_pin(titler* t);
void titler_snap_camera(titler* t);
// weights: x side, y side (1 maximum edges, -1 minimum edges, 0 the axis
// stays), centres (1 aligns the middles instead of edges).
void titler_align_block(titler* t, text_block* b, generic_agent* a, const float weights[3]);
void titler_align_selected_blocks(titler* t, const float weights[3]);

}  // namespace orvane
