#pragma once
// Helpers the mesher's stages share.

#include "geometry/mesher.h"

namespace orvane {

// Four vertices ringed counter-clockwise round the rectangle (xmin, ymin,
// xmax, ymax), starting at (xmin, ymax): the inside lies left of every edge.
void make_clip_ring(bag_vertex ring[4], float xmin, float ymin, float xmax, float ymax);

inline bool sticks_out(const float* e, float xmin, float ymin, float xmax, float ymax) {
  return e[3] > xmax || e[0] < xmin || e[4] > ymax || e[1] < ymin;
}

// Cuts poly by the ring's four edges, keeping the left part; null when
// nothing is left. clipped is raised when some cut left parts on both sides.
bag_poly* clip_poly_by_ring(bag_poly* poly, const bag_vertex* ring, bool* clipped);

// Moves every vertex by the font warp over the rectangle (six-float extent).
void warp_ring(bag_vertex* head, const float* rect);

// Clips a ring to the rectangle (six-float extent) bending the new edges with
// the warp, warps it, and clips what the warp pushed out again; false when
// nothing is left.
bool warp_and_clip(bag_poly* poly, const float* rect, const bag_vertex* clip);

}  // namespace orvane
