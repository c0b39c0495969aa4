#pragma once
// Grid and rotation snap for every drag in the edit window, and the grid
// marks drawn into it.
namespace orvane {

struct titler;
struct vector;

int titler_grid_snap_on(titler* t);
int titler_rotate_snap_on(titler* t);
// The switches answer 0, and the snaps leave their values and answer as if
// snap were off, while the grid size or rotation step is not a finite
// positive number.
// Each snaps the point in place; 1 when grid snap is off, else 1 when the
// snapped screen position differs from the last one reported.
int titler_grid_snap_world(titler* t, vector* point);
int titler_grid_snap_world_move(titler* t, vector* point, const vector* origin);
int titler_grid_snap_clip_world(titler* t, vector* point);
void titler_grid_snap_world_conditional(titler* t, vector* point);
void titler_rotate_snap_vector(titler* t, vector* direction);
// 1, or 0 when the snapped angle equals the last snapped angle.
int titler_rotate_snap(titler* t, float* matrix);
void titler_unconstrain_mouse(titler* t);
void titler_conditional_unconstrain_mouse(titler* t);
void titler_conditional_unconstrain_rotate(titler* t);
// Rounds x and y to the grid (halves to even) whatever the switch says.
void titler_snap_to_grid(const titler* t, vector* point);
void titler_draw_grids(titler* t);
void titler_erase_grids(titler* t);

}  // namespace orvane
