// The triangulator's interface calls and its sweep: vertices are visited in
// (x, y) order, diagonals cut the polygon into x-monotone pieces, and each
// piece is triangulated as soon as it is complete.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "geometry/tmesh.h"
#include "geometry/triangulator_internal.h"

namespace orvane {

namespace {

// Collects a polygon's loops as linked rings of vertices, then sweeps them in one pass and hands
// finished monotone pieces to triangulate. Calls must nest: in_bgnpoly, then in_bgnloop, in_vertex
// and in_endloop for each loop, then in_endpoly, which does the sweep. Loops are turned so that
// the interior lies left of travel, and each vertex gets a type from its neighbours. The sweep
// keeps a list of rays, the edges now crossed, with prev above and next below. Errors are thrown
// by in_error and become a return of 1, or null from in_vertex.
struct triangulator_state {
  bool polygon_open = false;
  bool loop_open = false;
  vert* loop_first = nullptr;
  vert* loop_last = nullptr;
  int loop_mode = 0;
};

triangulator_state state;

// Positive for a left turn: (0, 0), (1, 0), (1, 1) gives 1. The products are taken in double.
double turn(const vert* p, const vert* v, const vert* n) {
  return (double(v->x) - p->x) * (double(n->y) - p->y) - (double(v->y) - p->y) * (double(n->x) - p->x);
}

void reverse_loop(vert* first) {
  vert* v = first;
  do {
    std::swap(v->next, v->prev);
    v = v->prev;  // the old next
  } while (v != first);
}

// The first vertex in sweep order is a corner of the loop's hull, so the turn there gives the
// direction of the whole loop.
vert* smallest_of_loop(vert* first) {
  vert* best = first;
  for (vert* v = first->next; v != first; v = v->next)
    if (vert_before(v, best)) best = v;
  return best;
}

// Types assume the interior is on the left: lower vertices run rightwards with it above them,
// upper ones leftwards with it below.
unsigned classify(const vert* v) {
  const vert* p = v->prev;
  const vert* n = v->next;
  if (p->x < v->x && v->x < n->x) return vert_lower;
  if (p->x > v->x && v->x > n->x) return vert_upper;
  // Equal x is settled by y, matching vert_before: the neighbour with the smaller y counts as
  // already swept.
  if (p->x == v->x) {
    if (n->x == v->x) {
      if (p->y < v->y) return vert_lower;
      if (p->y == v->y) return vert_repeat;
      return vert_upper;
    }
    if (p->y < v->y) return n->x < v->x ? vert_end : vert_lower;
    if (p->y > v->y) return n->x <= v->x ? vert_upper : vert_start;
    return vert_degenerate;
  }
  if (v->x == n->x) {
    if (n->y < v->y) return v->x <= p->x ? vert_upper : vert_merge;
    if (n->y > v->y) return p->x <= v->x ? vert_lower : vert_split;
    return vert_degenerate;
  }
  // Both neighbours are on the same side of v. t is the turn at v: p (0, 0), v (1, 0), n (0, 1)
  // gives 1, an end; swapping p and n gives -1, a merge.
  float t = v->x * (n->y - p->y) + n->x * (p->y - v->y) + p->x * (v->y - n->y);
  if (p->x < v->x && n->x < v->x) return t < 0 ? vert_merge : (t > 0 ? vert_end : vert_degenerate);
  if (p->x > v->x && n->x > v->x) return t < 0 ? vert_split : (t > 0 ? vert_start : vert_degenerate);
  return vert_degenerate;
}

// A side of 0 passes, so v may lie exactly on a bounding ray.
void check_ray(const vert* v, const ray* upper, const ray* lower) {
  if (!upper || !lower) in_error("ray disconnected");
  if (ray_side(lower, v) < 0 || ray_side(upper, v) > 0) in_error("intersecting edges");
}

// Crossing loops can leave a vertex with an edge that already left the sweep.
void check_linked(const ray* r, int below) {
  if (!r->prev || !r->next) in_error("ray disconnected");
  for (int i = 0; i < below; ++i) {
    r = r->next;
    if (!r || !r->next) in_error("ray disconnected");
  }
}

// Makes r the edge from v to its neighbour w and tells w, except where w's
// own ray is the other edge (a merge vertex reached as p, an end vertex as n).
void edge_to(ray* r, vert* v, vert* w, bool w_is_prev) {
  ray_set_edge(r, v, w);
  if (w_is_prev ? w->type != vert_merge : w->type != vert_end) w->ray = r;
}

ray* new_edge(vert* v, vert* w, bool w_is_prev) {
  ray* r = ray_new(v, w);
  if (w_is_prev ? w->type != vert_merge : w->type != vert_end) w->ray = r;
  return r;
}

// The copy keeps data, so triangles from either piece refer to the same caller's vertex.
vert* copy_vert(const vert* v) {
  vert* c = vlist_new();
  if (!c) in_error("too many vertices");
  c->x = v->x;
  c->y = v->y;
  c->type = v->type;
  c->ray = v->ray;
  c->data = v->data;
  return c;
}

// Splits the ring by the diagonal x-y: x's piece runs x, y, y's successors
// back to x; the copy piece runs y's old predecessor, newy, newx, x's old
// successor. Returns newx.
vert* add_diagonal(vert* x, vert* y) {
  if (!x || !y || !y->prev || !x->next) in_error("misoriented or self-intersecting loops");
  tri_check(x->prev->next == x, "x->prev->next == x");
  tri_check(x->next->prev == x, "x->next->prev == x");
  tri_check(y->prev->next == y, "y->prev->next == y");
  tri_check(y->next->prev == y, "y->next->prev == y");
  tri_check(x->next != y, "x->next != y");
  tri_check(x != y, "x != y");
  vert* newx = copy_vert(x);
  vert* newy = copy_vert(y);
  vert* xn = x->next;
  vert* yp = y->prev;
  x->next = y;
  y->prev = x;
  yp->next = newy;
  newy->prev = yp;
  newy->next = newx;
  newx->prev = newy;
  newx->next = xn;
  xn->prev = newx;
  tri_check(newx->prev->next == newx, "newx->prev->next == newx");
  tri_check(newx->next->prev == newx, "newx->next->prev == newx");
  tri_check(newy->prev->next == newy, "newy->prev->next == newy");
  tri_check(newy->next->prev == newy, "newy->next->prev == newy");
  return newx;
}

// Counts the ring for triangulate. A broken ring might never return to v, so passing the number of
// existing vertices ends the walk.
void triangulate_piece(vert* v) {
  int count = 1;
  int limit = vlist_count();
  for (vert* w = v->next; w != v; w = w->next) {
    if (!w || ++count > limit) in_error("misoriented or self-intersecting loops");
  }
  triangulate(v, count);
}

void sweep_vertex(vert* v) {
  // The first vertex of a mode 4 loop to be swept decides for the whole loop: counter-clockwise
  // where the ray below has inside 0, clockwise where it has 1. Nesting thus alternates filled and
  // empty.
  if (v->type == vert_unclassified) {
    ray* below = ray_below(v);
    unsigned ccw = turn(v->prev, v, v->next) > 0 ? 1 : 0;
    if (ccw == below->inside) reverse_loop(v);
    classify_loop(v);
  }
  vert* p = v->prev;
  vert* n = v->next;
  switch (v->type) {
    // inside on a ray describes the region just above it. A start opens a filled region, so the
    // space it appears in must be empty.
    case vert_start: {
      ray* r = ray_below(v);
      if (r->inside == 1) in_error("bad orientation or intersecting edges");
      ray* r1 = new_edge(v, p, true);
      r1->inside = 0;
      ray* r2 = new_edge(v, n, false);
      r2->inside = 1;
      r2->last = v;
      // The order matters: r2 goes in second and lands between r and r1, putting the edge to n
      // under the edge to p.
      ray_insert_above(r, r1);
      ray_insert_above(r, r2);
      break;
    }
    // v->ray is the upper edge and the next ray the lower one; the region between them closes
    // here.
    case vert_end: {
      ray* r = v->ray;
      if (!r) break;
      check_linked(r, 2);
      tri_check(r->next && r->next->next, "ray->next->next");
      check_ray(v, r->prev, r->next->next);
      ray* s = r->next;
      // mustconnect means last is a merge vertex still waiting for a diagonal; the first vertex to
      // touch its region supplies it.
      if (s->mustconnect) {
        vert* copy = add_diagonal(v, s->last);
        triangulate_piece(copy);
      }
      triangulate_piece(v);
      ray_remove(r);
      ray_remove(s);
      break;
    }
    case vert_lower: {
      ray* r = v->ray;
      if (!r) break;
      check_linked(r, 1);
      check_ray(v, r->prev, r->next);
      // The ray that arrived from p now follows the edge to n, so n finds it as its own ray when
      // the sweep gets there.
      edge_to(r, v, n, false);
      if (r->mustconnect) {
        // v's ring is now the finished piece, while the copy keeps the old successor and carries
        // the open one on.
        r->last = add_diagonal(v, r->last);
        r->mustconnect = 0;
        triangulate_piece(v);
      } else {
        r->last = v;
      }
      if (!r->next) in_error("ray disconnected");
      // The space under a lower edge is outside the polygon, so no merge vertex can be waiting
      // there.
      if (r->next->mustconnect) in_error("ray must connect");
      break;
    }
    case vert_upper: {
      ray* r = v->ray;
      if (!r) break;
      check_linked(r, 1);
      check_ray(v, r->prev, r->next);
      // The upper chain is travelled against the sweep, so the ray moves on to p rather than n.
      edge_to(r, v, p, true);
      tri_check(r->next != nullptr, "ray->next");
      ray* s = r->next;
      if (s->mustconnect) {
        // Here the copy holds the finished piece, because v's old successor was already swept; v
        // stays in the open one.
        vert* copy = add_diagonal(v, s->last);
        triangulate_piece(copy);
        s->mustconnect = 0;
      }
      s->last = v;
      break;
    }
    // Two filled regions meet: the one above r and the one above s. Both rays between them go, and
    // s keeps the joined region.
    case vert_merge: {
      ray* r = v->ray;
      if (!r) break;
      check_linked(r, 2);
      tri_check(r->next && r->next->next, "ray->next->next");
      check_ray(v, r->prev, r->next->next);
      if (r->mustconnect) {
        vert* copy = add_diagonal(v, r->last);
        triangulate_piece(v);
        // The copy is the one still linked to the unfinished ring, so the steps below must
        // continue with it.
        v = copy;
      }
      ray* s = r->next->next;
      if (s->mustconnect) {
        vert* copy = add_diagonal(v, s->last);
        triangulate_piece(copy);
      }
      s->last = v;
      // v is reflex, so it needs a diagonal to a later vertex before its region is monotone.
      s->mustconnect = 1;
      ray_remove(r->next);
      ray_remove(r);
      break;
    }
    case vert_split: {
      ray* r = ray_below(v);
      if (r->inside != 1) in_error("bad orientation or intersecting edges");
      ray* r1 = new_edge(v, n, false);
      r1->inside = 1;
      ray* r2 = new_edge(v, p, true);
      r2->inside = 0;
      // The diagonal runs back to the region's last vertex, so it also serves a merge vertex
      // waiting there. The copy heads the region above the new gap, v the one below.
      r1->last = add_diagonal(v, r->last);
      r->mustconnect = 0;
      r->last = v;
      ray_insert_above(r, r1);
      ray_insert_above(r, r2);
      break;
    }
    // A loop of one vertex is its own neighbour and gets this type; it adds nothing.
    case vert_repeat:
      break;
    default:
      in_error("vertex/edge intersection");
  }
}

void clear_loop_chain() {
  state.loop_first = nullptr;
  state.loop_last = nullptr;
}

}  // namespace

bool vert_before(const vert* a, const vert* b) { return a->x < b->x || (a->x == b->x && a->y < b->y); }

void classify_loop(vert* first) {
  vert* v = first;
  do {
    v->type = classify(v);
    v = v->next;
  } while (v != first);
}

void monotonize() {
  // A snapshot, since add_diagonal makes new vertices during the sweep and those must not be
  // visited.
  std::vector<vert*> order(vlist_table(), vlist_table() + vlist_count());
  std::sort(order.begin(), order.end(), vert_before);
  // Sorting puts equal points side by side, so this also finds points shared by different loops.
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i]->x == order[i - 1]->x && order[i]->y == order[i - 1]->y) in_error("duplicate point");
  ray_reset();
  for (vert* v : order) {
    if (!v->next || !v->prev) in_error("misoriented or self-intersecting loops");
    sweep_vertex(v);
  }
}

// Does not return, and the checks above rely on that. The open flags keep their values;
// abandon_triangulation resets them.
void in_error(const char* message) {
  clear_triangulate_storage();
  clear_loop_chain();
  out_error(message);
  throw triangulate_failure{};
}

void clear_triangulate_storage() {
  triangulate_clear();
  ray_clear();
  vlist_clear();
}

void abandon_triangulation() {
  clear_triangulate_storage();
  clear_loop_chain();
  state.polygon_open = false;
  state.loop_open = false;
}

int in_bgnpoly(int /*hint*/) {
  try {
    if (state.loop_open) in_error("missing in_endloop/in_endpoly");
    if (state.polygon_open) in_error("missing in_endpoly");
    state.polygon_open = true;
    vlist_init();
    clear_loop_chain();
    return 0;
  } catch (const triangulate_failure&) {
    return 1;
  }
}

int in_bgnloop(int mode) {
  try {
    if (!state.polygon_open) in_error("missing in_bgnpoly");
    if (state.loop_open) in_error("missing in_endloop");
    state.loop_open = true;
    state.loop_mode = mode;
    clear_loop_chain();
    return 0;
  } catch (const triangulate_failure&) {
    return 1;
  }
}

// Only links v behind the previous vertex; the ring is closed by in_endloop.
vert* in_vertex(float x, float y, intptr_t data) {
  try {
    vert* v = vlist_new();
    if (!v) in_error("too many vertices");
    v->x = x;
    v->y = y;
    v->data = data;
    v->type = vert_unclassified;
    if (state.loop_last) {
      state.loop_last->next = v;
      v->prev = state.loop_last;
    } else {
      state.loop_first = v;
    }
    state.loop_last = v;
    return v;
  } catch (const triangulate_failure&) {
    return nullptr;
  }
}

int in_endloop() {
  try {
    if (!state.polygon_open) in_error("missing in_bgnpoly");
    if (!state.loop_open) in_error("missing in_bgnloop");
    state.loop_open = false;
    vert* first = state.loop_first;
    vert* last = state.loop_last;
    clear_loop_chain();
    // An empty loop is accepted and adds nothing.
    if (!first) return 0;
    first->prev = last;
    last->next = first;
    vert* low = smallest_of_loop(first);
    bool ccw = turn(low->prev, low, low->next) > 0;
    // Modes 0 and 1 force a direction: clockwise for a hole, counter-clockwise for an outline.
    // Mode 2 flips the loop as given and 3 trusts it. Mode 4 leaves the choice to the sweep.
    switch (state.loop_mode) {
      case 0:
        if (ccw) reverse_loop(first);
        classify_loop(first);
        break;
      case 1:
        if (!ccw) reverse_loop(first);
        classify_loop(first);
        break;
      case 2:
        reverse_loop(first);
        classify_loop(first);
        break;
      case 3:
        classify_loop(first);
        break;
      case 4: {
        vert* v = first;
        do {
          v->type = vert_unclassified;
          v = v->next;
        } while (v != first);
        break;
      }
      default:
        break;
    }
    return 0;
  } catch (const triangulate_failure&) {
    return 1;
  }
}

int in_endpoly() {
  try {
    if (state.loop_open) in_error("missing in_endloop");
    if (!state.polygon_open) in_error("missing in_bgnpoly");
    // Cleared before the work, so a failed sweep does not block the next in_bgnpoly.
    state.polygon_open = false;
    out_bgnpoly();
    monotonize();
    out_endpoly();
    return 0;
  } catch (const triangulate_failure&) {
    return 1;
  }
}

}  // namespace orvane
