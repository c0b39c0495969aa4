// Splitting edges and convex rings by a line, and refining edges for the
// font warp. New vertices interpolate colour, normal and z along the edge.
#include <cmath>

#include "geometry/flatten.h"
#include "geometry/mesher_internal.h"

namespace orvane {

namespace {

// Cuts vertex rings by the line through a cut vertex and its successor, and halves edges until
// they follow a warp function closely enough. A ring is cut by walking its edges: each crossing
// edge gains a vertex on the line, then the ring is relinked into two rings closed by two extra
// vertices. The warped variant goes on to refine those two closing edges. New vertices come from
// shared pools that can run out, so null results are handled throughout. The warp function is held
// per thread and must be set on the thread that refines, otherwise refinement does nothing.
thread_local font_warp_function warp_fn = nullptr;


float length2(float x0, float y0, float x1, float y1) {
  float dx = x1 - x0, dy = y1 - y0;
  return float(std::sqrt(double(dx * dx + dy * dy)));
}

// Colour, normal and z of n from e0 towards e1 at s along an edge of length len.
void interpolate(bag_vertex* n, const bag_vertex* e0, const bag_vertex* e1, float s, float len) {
  // A zero-length edge gives t = 0, so the new vertex takes the data of e0 instead of dividing by
  // zero.
  float t = len != 0.0f ? s / len : 0.0f;
  if ((e0->r != e1->r || e0->g != e1->g || e0->b != e1->b) && len != 0.0f) {
    n->r = e0->r + (e1->r - e0->r) * t;
    n->g = e0->g + (e1->g - e0->g) * t;
    n->b = e0->b + (e1->b - e0->b) * t;
  } else {
    n->r = e0->r, n->g = e0->g, n->b = e0->b;
  }
  if (e0->nx != e1->nx || e0->ny != e1->ny || e0->nz != e1->nz) {
    vector nv{e0->nx, e0->ny, e0->nz};
    if (len != 0.0f) nv = {e0->nx + (e1->nx - e0->nx) * t, e0->ny + (e1->ny - e0->ny) * t, e0->nz + (e1->nz - e0->nz) * t};
    // Blending shortens unit normals: halfway between (1,0,0) and (0,1,0) lies (0.5,0.5,0), of
    // length about 0.71.
    lvector_normalize(&nv);
    n->nx = nv.x, n->ny = nv.y, n->nz = nv.z;
  } else {
    n->nx = e0->nx, n->ny = e0->ny, n->nz = e0->nz;
  }
  n->z = (e0->z != e1->z && len != 0.0f) ? e0->z + (e1->z - e0->z) * t : e0->z;
}

// Leaves next and prev alone; the caller links the copy.
void copy_data(bag_vertex* to, const bag_vertex* from) {
  to->x = from->x, to->y = from->y, to->z = from->z;
  to->r = from->r, to->g = from->g, to->b = from->b;
  to->nx = from->nx, to->ny = from->ny, to->nz = from->nz;
}

// subdivide_poly_edge; a split also hands back the two closing vertices.
void split_poly(bag_poly* poly, const bag_vertex* c, bag_poly** out_left, bag_poly** out_right, bag_vertex** a_out,
                bag_vertex** b_out) {
  *out_left = *out_right = nullptr;
  *a_out = *b_out = nullptr;
  int lefts = 0, rights = 0;
  bag_vertex* left_start = nullptr;
  bag_vertex* right_start = nullptr;
  const bag_vertex* c1 = c->next;
  bag_vertex* v = poly->head;
  if (!v) return;
  do {
    bag_vertex* l = nullptr;
    bag_vertex* r = nullptr;
    subdivide_edge(c, v, &l, &r);
    if (l) ++lefts;
    if (r) ++rights;
    if (!l || !r) {
      // A vertex exactly on the line is not split, so it starts a chain itself, on the side its
      // next vertex lies on.
      if (side_of_cut_line(v, c, c1) == 0) {
        int next_side = side_of_cut_line(v->next, c, c1);
        if (next_side < 0) right_start = v;
        if (next_side > 0) left_start = v;
      }
      v = v->next;
    } else if (l == v) {
      right_start = r;
      // Continues past the inserted vertex, at the old end of the edge, so the second half is not
      // tested again.
      v = r->next;
    } else {
      left_start = l;
      v = l->next;
    }
  } while (v && v != poly->head);
  // A ring that only touches the line, or lies wholly on it, counts as left.
  if (!rights) {
    *out_left = poly;
    return;
  }
  if (!lefts) {
    *out_right = poly;
    return;
  }
  bag_poly* right = left_start && right_start ? new_bag_poly() : nullptr;
  bag_vertex* a = right ? new_bag_vertex() : nullptr;
  bag_vertex* b = a ? new_bag_vertex() : nullptr;
  // Nothing has been relinked yet, so the ring is still whole here, though it may have gained
  // vertices on the line.
  if (!b) {
    *out_left = poly;  // no chain found, or the pools ran out
    return;
  }
  copy_data(a, left_start);
  copy_data(b, right_start);
  // Both chain ends must be read before relinking overwrites prev. Cutting the square (0,0),
  // (2,0), (2,2), (0,2) at x = 1, with smaller x on the left, gives right_start (1,0) and
  // left_start (1,2). The left ring becomes (1,2), (0,2), (0,0), b (1,0), and the right ring
  // (1,0), (2,0), (2,2), a (1,2).
  bag_vertex* pl = right_start->prev;
  bag_vertex* pr = left_start->prev;
  pl->next = b, b->prev = pl, b->next = left_start, left_start->prev = b;
  pr->next = a, a->prev = pr, a->next = right_start, right_start->prev = a;
  // The old head may now belong to the right ring.
  poly->head = left_start;
  right->word0 = poly->word0, right->word1 = poly->word1;
  right->head = right_start;
  *out_left = poly;
  *out_right = right;
  *a_out = a;
  *b_out = b;
}

void warp_xy(float x, float y, const float* rect, float out[2]) {
  vector p{x, y, 0.0f};
  // rect holds the x range at 0 and 3 and the y range at 1 and 4, which map to 0..1.
  float u = (x - rect[0]) / (rect[3] - rect[0]);
  float v = (y - rect[1]) / (rect[4] - rect[1]);
  warp_fn(u, v, &p);
  out[0] = p.x, out[1] = p.y;
}

// Cross product over chord length: for a (0,0), b (4,0) and m (2,3) this is 12 / 4 = 3. When a and
// b coincide it is the plain distance to a.
float chord_distance(const float m[2], const float a[2], const float b[2]) {
  double dx = double(b[0]) - a[0], dy = double(b[1]) - a[1];
  double px = double(m[0]) - a[0], py = double(m[1]) - a[1];
  double l2 = dx * dx + dy * dy;
  if (l2 == 0.0) return float(std::sqrt(px * px + py * py));
  return float(std::abs(dx * py - dy * px) / std::sqrt(l2));
}

// Flatness is measured on warped points, but the inserted midpoint keeps unwarped coordinates. The
// depth limit bounds one edge to 2^max_warp_refine_depth pieces.
void refine_warped_edge(bag_vertex* e, const float* rect, int depth) {
  if (!warp_fn || depth >= max_warp_refine_depth) return;
  bag_vertex* e1 = e->next;
  if (!e1) return;
  float mx = (e->x + e1->x) / 2, my = (e->y + e1->y) / 2;
  float w0[2], w1[2], wm[2];
  warp_xy(e->x, e->y, rect, w0);
  warp_xy(e1->x, e1->y, rect, w1);
  warp_xy(mx, my, rect, wm);
  float d = chord_distance(wm, w0, w1);
  if (!std::isfinite(d) || d <= 0.5f) return;  // a non-finite bulge counts as flat
  bag_vertex* n = insert_edge(e);
  if (!n) return;
  n->x = mx, n->y = my;
  interpolate(n, e, e1, length2(e->x, e->y, mx, my), length2(e->x, e->y, e1->x, e1->y));
  refine_warped_edge(e, rect, depth + 1);
  refine_warped_edge(n, rect, depth + 1);
}

}  // namespace

void set_font_warp_function(font_warp_function fn) { warp_fn = fn; }
font_warp_function get_font_warp_function() { return warp_fn; }

// Only the links are set; the caller must fill in position, colour and normal. A null result
// leaves the chain unchanged.
bag_vertex* insert_edge(bag_vertex* v) {
  bag_vertex* n = new_bag_vertex();
  if (!n) return nullptr;
  bag_vertex* old = v->next;
  n->prev = v;
  n->next = old;
  v->next = n;
  if (old) old->prev = n;
  return n;
}

int side_of_cut_line(const bag_vertex* p, const bag_vertex* c0, const bag_vertex* c1) {
  return cut_line(c0, c1).side(p);
}

int subdivide_edge(const bag_vertex* c, bag_vertex* e, bag_vertex** out_left, bag_vertex** out_right) {
  *out_left = *out_right = nullptr;
  const bag_vertex* c1 = c->next;
  bag_vertex* e1 = e->next;
  if (!c1 || !e1) return 0;
  return subdivide_edge_at_sides(c, e, side_of_cut_line(e, c, c1), side_of_cut_line(e1, c, c1), out_left, out_right);
}

// Returns how many sides received a piece. 0 means the edge lies along the line, a successor is
// missing or no vertex could be had. An end on the line (side 0) never causes a split.
int subdivide_edge_at_sides(const bag_vertex* c, bag_vertex* e, int s0, int s1, bag_vertex** out_left,
                            bag_vertex** out_right) {
  *out_left = *out_right = nullptr;
  const bag_vertex* c1 = c->next;
  bag_vertex* e1 = e->next;
  if (!c1 || !e1) return 0;
  bool any_left = s0 > 0 || s1 > 0;
  bool any_right = s0 < 0 || s1 < 0;
  if (!any_left && !any_right) return 0;
  if (!any_right) {
    *out_left = e;
    return 1;
  }
  if (!any_left) {
    *out_right = e;
    return 1;
  }
  vector i;
  split_line_intersection(c, c1, e, e1, &i);
  bag_vertex* n = insert_edge(e);
  if (!n) return 0;
  n->x = i.x, n->y = i.y;
  interpolate(n, e, e1, length2(e->x, e->y, i.x, i.y), length2(e->x, e->y, e1->x, e1->y));
  // e keeps the start of the edge and n begins the rest, so the side of the far end decides which
  // is which.
  if (s1 > 0) {
    *out_left = n;
    *out_right = e;
  } else {
    *out_left = e;
    *out_right = n;
  }
  return 2;
}

void subdivide_poly_edge(bag_poly* poly, const bag_vertex* c, bag_poly** out_left, bag_poly** out_right) {
  bag_vertex *a, *b;
  split_poly(poly, c, out_left, out_right, &a, &b);
}

void subdivide_warped_edge(bag_vertex* e, const float* rect) { refine_warped_edge(e, rect, 0); }

void subdivide_warped_poly_edge(bag_poly* poly, const bag_vertex* c, bag_poly** out_left, bag_poly** out_right,
                                const float* rect) {
  bag_vertex *a, *b;
  split_poly(poly, c, out_left, out_right, &a, &b);
  if (a && b) {
    // The edges leaving b and a run along the same cut in opposite directions, so halving places
    // their new vertices at the same points.
    subdivide_warped_edge(b, rect);
    subdivide_warped_edge(a, rect);
  }
}

// The lines must not be parallel, or a division by zero follows; the splitting caller ensures this
// by requiring ends on opposite sides. Vertical lines have no slope and get their own branches: x
// = 1 against (0,0)-(2,4) has m = 2 and gives (1,2).
void split_line_intersection(const bag_vertex* c0, const bag_vertex* c1, const bag_vertex* e0, const bag_vertex* e1,
                             vector* out) {
  double x, y;
  if (c1->x == c0->x) {
    double m = (double(e1->y) - e0->y) / (double(e1->x) - e0->x);
    x = c0->x;
    y = c0->x * m + e0->y - e0->x * m;
  } else if (e1->x == e0->x) {
    double m = (double(c1->y) - c0->y) / (double(c1->x) - c0->x);
    x = e0->x;
    y = e0->x * m + c0->y - c0->x * m;
  } else {
    double ma = (double(c1->y) - c0->y) / (double(c1->x) - c0->x);
    double mb = (double(e1->y) - e0->y) / (double(e1->x) - e0->x);
    double ca = c0->y - c0->x * ma, cb = e0->y - e0->x * mb;
    x = (cb - ca) / (ma - mb);
    y = ma * x + ca;
  }
  *out = {float(x), float(y), 0.0f};
}

}  // namespace orvane
