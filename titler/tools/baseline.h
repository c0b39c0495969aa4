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

}  // namespace orvane
