#pragma once
// The warp mesh's sixteen handles, one per control point of its four Bezier
// edges, and the agent that draws the whole grid. They edit the keyframer's
// current mesh in place, in normalised coordinates; a handle's point (x, y)
// lies at the camera position - window/4 + (x, y) * window/2, so the
// identity mesh spans the central half of the view.
#include "scene/generic_agent.h"
#include "warp/warp.h"

namespace orvane {

struct camera;
struct generic_demon;

extern set* Warp_Agent_Set;

// area: the edit view's drawing area. Returns the last of the sixteen.
generic_agent* add_mesh_bezier_agents(generic_demon* area, warp_mesh_state* mesh);
generic_agent* add_mesh_bezier_agent(generic_demon* area, warp_mesh_state* mesh, int edge, int point);
// The grid agent: its handle object draws through mesh_hilite.
int add_mesh_agent(generic_demon* area, warp_mesh_state* mesh);
void destroy_mesh_bezier_agents();

int mesh_bezier_agent_destroy(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_draw(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_hilite(object* self, void* sender, void* argument, void* extra);
void mesh_bezier_display(object* handle, camera* sender, camera* drawing, int hilite);
int mesh_bezier_agent_pick(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_agent_b1_down(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_agent_locmove(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_agent_alt_locmove(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_agent_release(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_agent_alt_release(object* self, void* sender, void* argument, void* extra);
int mesh_bezier_agent_keystroke(object* self, void* sender, void* argument, void* extra);

// The edit a drag to the normalised cursor makes, from the handle's
// normalised start: exposed for the tests.
void mesh_bezier_apply(warp_mesh_state* mesh, int edge, int point, float dx, float dy, bool straighten);

}  // namespace orvane
