#pragma once
// The handles a selected block shows: a pushpin at the rotation pivot, four
// edge beads and four corner boxes, each a generic agent (type 0) with a
// generic 3D object child of the block as its handle object.
#include "core/vector.h"
#include "scene/generic_agent.h"

namespace orvane {

struct generic_object3d;
struct camera;
struct event;

// mode non-zero: the handles' pressed look (the Alt mode).
generic_agent* add_pushpin_agent(generic_agent* block_agent, int mode, const vector* pivot);
generic_agent* add_edge_bead_agent(generic_agent* block_agent, const vector* direction, int mode);
generic_agent* add_corner_box_agent(generic_agent* block_agent, const vector* direction, int mode);

// 30 points round the centre (the last one 12 degrees short of the first):
// a filled polygon, or the open polyline through them.
void gl_fill_ellipse(const float centre[3], float rx, float ry);
void gl_draw_ellipse(const float centre[3], float rx, float ry);

// mode 0 draw, 1 hilite, 2 erase; the drawing camera sets up the viewport
// when given, the mapping camera measures on screen.
void pushpin_display(object* handle, camera* drawing, camera* mapping, int mode);
// hilite 0 draws, nonzero hilites; the up and down hook pairs draw through
// these alike.
void pushpin_up_display(object* handle, camera* drawing, camera* mapping, int hilite);
void pushpin_down_display(object* handle, camera* drawing, camera* mapping, int hilite);
int pushpin_special(object* self, void* sender, void* argument, void* extra);
int pushpin_agent_pick(object* self, void* sender, void* argument, void* extra);
int pushpin_agent_keystroke(object* self, void* sender, void* argument, void* extra);
int pushpin_agent_drag_b1_down(object* self, void* sender, void* argument, void* extra);
int pushpin_agent_drag_locmove(object* self, void* sender, void* argument, void* extra);
int pushpin_agent_drag_release(object* self, void* sender, void* argument, void* extra);

// The handle object's position carried by its block's world transform.
int pushpin_get_position(object* self, void* sender, void* argument, void* extra);
// The inverse: a world point into the block's frame.
int pushpin_set_position(object* self, void* sender, void* argument, void* extra);
// The beads' and corners' get position: the pushpin's.
int bead_get_position(object* self, void* sender, void* argument, void* extra);
int corner_get_position(object* self, void* sender, void* argument, void* extra);
// The end of every handle's pick: nothing here, so the following siblings
// are asked in turn, unless the pick came from the handle itself.
int pick_pass_on(generic_agent* a, void* sender, event* record);
// Destroys the handle object, then the agent.
int tool_agent_destroy(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
