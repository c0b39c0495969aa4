#pragma once
// The warp mesh: a patch bounded by four cubic Bezier edges that bends letter
// outlines and the rendered warp image. The keyframer owns the mesh
// description; this layer turns it into an evaluation state and a grid.
//
//   1. compute_warp_mesh (or draw_warp_mesh, or mesh_hilite) rebuilds both
//      for one camera's window;
//   2. warp_mesh_get_point2d, get_warp_mesh and check_warp_mesh then answer
//      for that most recent rebuild.
//
// The state and the grid are process-wide; everything runs in one thread.
#include "core/vector.h"

namespace orvane {

struct camera;
struct object;

// Normalised control points (the unit square is the camera window) of the
// edges bottom (0,0)->(1,0), right (1,0)->(1,1), top (1,1)->(0,1) and left
// (0,1)->(0,0), corners repeated; the handle parameters are not read here.
struct warp_mesh_state {
  vector2d points[16];
  float handles[8];
};

// Writes the identity mesh: points at 0, 0.33333, 0.66667 and 1 along each
// side, all handle parameters 1.
void init_warp_mesh_state(warp_mesh_state* mesh);

// The private record of a mesh agent; the grid's draw hook reads `mesh`.
struct mesh_agent_data {
  int edge;   // 0 bottom, 1 right, 2 top, 3 left; -1 for the grid agent
  int point;  // 0..3 along the edge; -1 for the grid agent
  warp_mesh_state* mesh;
  float drag_start[3];
};

// The grid of the last rebuild: point (i, j) at points[j * nx + i], i along
// u. The array only grows and is never freed.
struct warp_mesh {
  vector2d* points;
  int allocated_columns;
  int allocated_rows;
  int nx;
  int ny;
};
const warp_mesh& current_warp_mesh();

// Most columns or rows a grid may have; a mesh that asks for more keeps the
// previous grid.
constexpr int warp_mesh_max_side = 2048;

// Rebuild from the keyframer's mesh in this camera's window. 0 while the
// mesh is off (draw_warp_mesh: also outside moves mode), 1 when rebuilt, -1
// when the evaluation state was rebuilt but the grid could not be (the last
// grid is kept and an "ERROR: " line printed).
int compute_warp_mesh(camera* window_camera);
int draw_warp_mesh(camera* window_camera);
// Draw, hilite and dehilite hook of a generic object3d whose user data is a
// mesh_agent_data. sender: the drawing camera or null; argument: the window
// camera. Returns as compute_warp_mesh; 0 without a mesh or window camera.
int mesh_hilite(object* self, void* sender, void* argument, void* extra);
int warp_mesh_rebuild(object* self, camera* drawing, camera* window_camera);

void get_warp_mesh(vector2d** points, int* nx, int* ny);
// 1 when any grid cell runs clockwise; zero-area cells are not folds.
int check_warp_mesh();
// The patch point in the world units of the last rebuild; outside the unit
// square the patch continues point-symmetrically through its nearest edge
// point. Writes only x and y.
void warp_mesh_get_point2d(float u, float v, vector* point);

// Grid size for one-pixel flattening of the isolines: both at least 2.
void warp_mesh_resolution(const float bottom[8], const float top[8], const float right[8], const float left[8],
                          int* nx, int* ny, float tolerance);
// The handle q - r in the curve's own frame at t: angle from the tangent
// towards the normal, and length.
void warp_mesh_handle_polar(const float curve[8], const vector2d* q, const vector2d* r, float* angle,
                            float* length, float t);

}  // namespace orvane
