#pragma once
// The warp mesh as letters see it: a point of the patch at (u, v) in the
// unit square, in world units. Only x and y of the point are written, so it
// can also serve as the mesher's font warp function.
#include "core/vector.h"

namespace orvane {

void warp_mesh_get_point2d(float u, float v, vector* point);

}  // namespace orvane
