#pragma once
// Helpers the mesher's stages share.

#include <algorithm>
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
  // The node's line, made once and kept in the node: the same floats.
  explicit cut_line(const bsp_node* node) {
    if (!node->line_made) {
      const cut_line made(node->edge, node->edge->next);
      node->line_x0 = made.x0, node->line_y0 = made.y0, node->line_dx = made.dx, node->line_dy = made.dy;
      node->line_length = made.length;
      node->line_made = 1;
    }
    x0 = node->line_x0, y0 = node->line_y0, dx = node->line_dx, dy = node->line_dy, length = node->line_length;
  }
  float distance(const bag_vertex* p) const { return (dx * (p->y - y0) - (p->x - x0) * dy) / length; }
  int side(const bag_vertex* p) const {
    float d = distance(p);
    if (d > mesher_tolerance) return 1;
    if (d < -mesher_tolerance) return -1;
    return 0;
  }
};

// subdivide_edge with the sides of e and e->next against c's line known.
int subdivide_edge_at_sides(const bag_vertex* c, bag_vertex* e, int s0, int s1, bag_vertex** out_left,
                            bag_vertex** out_right);

// A ring's x/y box, to settle the side of a line for a whole piece at once.
struct ring_box {
  float x0, y0, x1, y1;
};
ring_box box_of_ring(const bag_vertex* head);
// 1 or -1 when every point of the box is strictly on that side for
// cut_line::side, rounding included; 0 when only the points can tell.
// Inline: the walks and the cutting ask it for most of their time.
inline int box_side(const cut_line& line, const ring_box& box) {
  // The distance is affine: its extremes over the box are at corners. The
  // float arithmetic of cut_line::side strays from the exact distance by a
  // few units in the last place of the offsets from the line's start (and
  // of the length); the margin covers that many times over. Not a number
  // anywhere fails every comparison and leaves it to the points, and so
  // does a line too short for those bounds.
  if (!(line.length > 1e-18f)) return 0;
  const double dx = line.dx, dy = line.dy;
  const double ylo = double(box.y0) - line.y0, yhi = double(box.y1) - line.y0;
  const double xlo = double(box.x0) - line.x0, xhi = double(box.x1) - line.x0;
  const double most = dx * (dx >= 0 ? yhi : ylo) - dy * (dy >= 0 ? xlo : xhi);
  const double least = dx * (dx >= 0 ? ylo : yhi) - dy * (dy >= 0 ? xhi : xlo);
  const double reach = std::max(-ylo, yhi) + std::max(-xlo, xhi);
  const double margin = (double(mesher_tolerance) + 1e-5 * reach) * double(line.length);
  if (least > margin) return 1;
  if (most < -margin) return -1;
  return 0;
}


// Where each of n pieces, given by its box, leaves the path from node that
// it would follow whole: pieces walk together while their common box lies
// wholly on one side of a line. Walking a piece from its start gives what
// walking it from node gives.
void bsp_start_nodes(const bsp_node* node, const ring_box* boxes, size_t n, const bsp_node** starts);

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
