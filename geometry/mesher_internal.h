#pragma once
// Helpers the mesher's stages share.

#include <cmath>

#include "geometry/mesher.h"

namespace orvane {

// The line side_of_cut_line tests against, with its length taken once for
// many points; side() is side_of_cut_line's own arithmetic.
struct cut_line {
  float x0, y0, dx, dy, length;
  cut_line(const bag_vertex* c0, const bag_vertex* c1)
      : x0(c0->x), y0(c0->y), dx(c1->x - c0->x), dy(c1->y - c0->y),
        length(float(std::sqrt(double(dx * dx + dy * dy)))) {}
  float distance(const bag_vertex* p) const { return (dx * (p->y - y0) - (p->x - x0) * dy) / length; }
  int side(const bag_vertex* p) const {
    float d = distance(p);
    if (d > mesher_tolerance) return 1;
    if (d < -mesher_tolerance) return -1;
    return 0;
  }
};

// A ring's x/y box, to settle the side of a line for a whole piece at once.
struct ring_box {
  float x0, y0, x1, y1;
};
ring_box box_of_ring(const bag_vertex* head);
// 1 or -1 when every point of the box is strictly on that side for
// cut_line::side, rounding included; 0 when only the points can tell.
int box_side(const cut_line& line, const ring_box& box);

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

// subdivide_face_edge for the cutting: a piece wholly on one side comes back
// as itself; a split works on a scratch piece in place and on a copy of any
// other (which must stay whole). New pieces are marked scratch.
void split_piece_by_line(bag_face* piece, const bag_vertex* edge, bag_face** left, bag_face** right);
// The same with the line made and the piece's box known.
void split_piece_by_line(bag_face* piece, const bag_vertex* edge, const cut_line& line, const ring_box& box,
                         bag_face** left, bag_face** right);
// keep_face on the visible faces: all of them, or those added since the last
// call (the earlier ones are marked already).
void keep_visible_faces(bool all);
// Frees a piece the cutting no longer needs, when it is scratch.
void drop_piece(bag_face* piece);

}  // namespace orvane
