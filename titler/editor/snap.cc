#include "titler/editor/snap.h"

namespace orvane {

// Placeholders: snap is off until this file is built.
int titler_grid_snap_on(titler*) { return 0; }
int titler_rotate_snap_on(titler*) { return 0; }
int titler_grid_snap_world(titler*, vector*) { return 1; }
int titler_grid_snap_world_move(titler*, vector*, const vector*) { return 1; }
int titler_grid_snap_clip_world(titler*, vector*) { return 1; }
void titler_grid_snap_world_conditional(titler*, vector*) {}
void titler_rotate_snap_vector(titler*, vector*) {}
int titler_rotate_snap(titler*, float*) { return 1; }
void titler_unconstrain_mouse(titler*) {}
void titler_conditional_unconstrain_mouse(titler*) {}
void titler_conditional_unconstrain_rotate(titler*) {}
void titler_draw_grids(titler*) {}
void titler_erase_grids(titler*) {}

}  // namespace orvane
