#pragma once
// Sketch (wireframe) mode, the drop of every block's cached display list,
// and the refresh of the numeric and timecode fields after a frame-rate
// change. The display-list wrappers are letters/display_lists.h.
namespace orvane {

struct titler;

void titler_toggle_sketch_mode(titler* t);
void titler_destroy_gl_objects(titler* t);
void update_all_titler_value_demons();

}  // namespace orvane
