// Until the warp mesh is built, its patch is the identity mesh over the
// camera window that the warp uv records last saw.
#include "letters/warp_uv.h"
#include "text/warp.h"

namespace orvane {

void warp_mesh_get_point2d(float u, float v, vector* point) {
  if (!point) return;
  const float* w = warp_camera_extent;
  point->x = w[0] + u * (w[3] - w[0]);
  point->y = w[1] + v * (w[4] - w[1]);
}

}  // namespace orvane
