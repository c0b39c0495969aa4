#include "geometry/repair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane {

namespace {

enum { unmarked = 0, inside_edge = 1, outside_edge = 2 };
enum { plain_node = 0, intersection_node = 1, coincident_node = 2 };

const char* const mark_words[] = {"Unmarked Edge", "Inside Edge", "Outside Edge"};
const char* const kind_words[] = {"Original Edge", "Intersection Edge", "Coincident Edge"};

constexpr float repair_tolerance = 1e-5f;
constexpr double tolerance_squared = double(repair_tolerance) * double(repair_tolerance);
constexpr float start_separation = 0.0005f;
constexpr float nudge_distance = 0.0005f;
constexpr int node_block = 100;

struct intersect_node {
  float x, y;
  int mark;
  int kind;
  intersect_node* prev;
  intersect_node* next;
  int index;  // in the pool
};

// Nodes live in blocks of 100 and are only freed all at once.
struct node_pool {
  std::vector<std::unique_ptr<intersect_node[]>> blocks;
  int used = 0;

  intersect_node* at(int i) { return &blocks[i / node_block][i % node_block]; }
  int count() const { return used; }
  intersect_node* take() {
    if (used == int(blocks.size()) * node_block) blocks.emplace_back(new intersect_node[node_block]());
    intersect_node* n = at(used++);
    *n = intersect_node{};
    n->index = used - 1;
    return n;
  }
  void clear() {
    blocks.clear();
    used = 0;
  }
};

node_pool pool;
float separation_distance = start_separation;

struct point2 {
  float x, y;
};

point2 pos(const intersect_node* n) { return {n->x, n->y}; }
bool same(point2 a, point2 b) { return a.x == b.x && a.y == b.y; }

double side(point2 p, point2 o, point2 d) {
  return (double(d.x) - o.x) * (double(p.y) - o.y) - (double(p.x) - o.x) * (double(d.y) - o.y);
}
bool strictly_left(point2 p, point2 o, point2 d) { return side(p, o, d) > tolerance_squared; }
bool strictly_right(point2 p, point2 o, point2 d) { return side(p, o, d) < -tolerance_squared; }
bool on_line(point2 p, point2 o, point2 d) { return !strictly_left(p, o, d) && !strictly_right(p, o, d); }

// P strictly between U and V on one axis.
bool strictly_between(point2 p, point2 u, point2 v, bool y_axis) {
  float a = y_axis ? p.y : p.x, b = y_axis ? u.y : u.x, c = y_axis ? v.y : v.x;
  return a != b && a != c && ((b < a && a < c) || (c < a && a < b));
}

bool edge_boxes_overlap(const intersect_node* a, const intersect_node* b) {
  point2 a0 = pos(a), a1 = pos(a->next), b0 = pos(b), b1 = pos(b->next);
  float ax0 = std::min(a0.x, a1.x), ax1 = std::max(a0.x, a1.x);
  float ay0 = std::min(a0.y, a1.y), ay1 = std::max(a0.y, a1.y);
  if ((b0.x < ax0 && b1.x < ax0) || (b0.x > ax1 && b1.x > ax1)) return false;
  if ((b0.y < ay0 && b1.y < ay0) || (b0.y > ay1 && b1.y > ay1)) return false;
  return true;
}

intersect_node* new_intersect_node(point2 p, intersect_node* prev, intersect_node* next, int mark, int kind) {
  intersect_node* n = pool.take();
  n->x = p.x;
  n->y = p.y;
  n->mark = mark;
  n->kind = kind;
  n->prev = prev;
  n->next = next;
  if (prev) prev->next = n;
  if (next) next->prev = n;
  return n;
}

intersect_node* split_edge(intersect_node* e, point2 p) { return new_intersect_node(p, e, e->next, unmarked, plain_node); }

point2 unit(point2 v) {
  float length = float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y));
  if (length == 0) return v;
  return {v.x / length, v.y / length};
}

// The direction into the angle between a node's two edges.
point2 separation_direction(const intersect_node* a) {
  point2 u = unit({a->prev->x - a->x, a->prev->y - a->y});
  point2 v = unit({a->next->x - a->x, a->next->y - a->y});
  point2 w{u.x + v.x, u.y + v.y};
  if (std::sqrt(double(w.x) * w.x + double(w.y) * w.y) < repair_tolerance) {
    point2 back = unit({a->x - a->prev->x, a->y - a->prev->y});
    w = {back.x + v.x, back.y + v.y};
    if (side(pos(a->next), pos(a->prev), pos(a)) > 0)
      w = {-w.y, w.x};
    else
      w = {w.y, -w.x};
  }
  w = unit(w);
  return {w.x * separation_distance, w.y * separation_distance};
}

void separate_vertices(intersect_node* a, intersect_node* b) {
  if (!(double(separation_distance) < 0.01)) return;
  point2 common = pos(a);
  point2 w = separation_direction(a);
  a->x += w.x;
  a->y += w.y;
  point2 w2 = separation_direction(b);
  if (std::abs(w.x - w2.x) < repair_tolerance && std::abs(w.y - w2.y) < repair_tolerance) {
    w2.x *= 2;
    w2.y *= 2;
  }
  b->x += w2.x;
  b->y += w2.y;
  if (a->x == b->x && a->y == b->y) {
    separation_distance *= 2;
    a->x = b->x = common.x;
    a->y = b->y = common.y;
    separate_vertices(a, b);
  }
  separation_distance = start_separation;
}

void nudge_vertex(intersect_node* n, point2 p, point2 q, bool left) {
  point2 d{q.x - p.x, q.y - p.y};
  point2 normal = left ? point2{-d.y, d.x} : point2{d.y, -d.x};
  normal = unit(normal);
  n->x += normal.x * nudge_distance;
  n->y += normal.y * nudge_distance;
}

void cancel_coincident_edges(intersect_node* a, intersect_node* b) {
  intersect_node* p = b->next;
  intersect_node* r = a->prev;
  intersect_node* s = b->prev;
  intersect_node* t = a->next;
  a->kind = b->kind = coincident_node;
  a->mark = b->mark = inside_edge;
  if (a->prev != b) {
    r->next = p;
    p->prev = r;
    a->prev = b;
    b->next = a;
    if (!(on_line(pos(r), pos(p), pos(p->next)) && on_line(pos(r->prev), pos(p), pos(p->next)))) {
      p->mark = outside_edge;
      r->mark = outside_edge;
    }
  }
  if (a->next != b) {
    t->prev = s;
    s->next = t;
    a->next = b;
    b->prev = a;
    if (!(on_line(pos(t), pos(s), pos(s->prev)) && on_line(pos(t->next), pos(s), pos(s->prev)))) {
      t->mark = outside_edge;
      s->mark = outside_edge;
    }
  }
}

void resolve_coincident_edges(intersect_node* a, intersect_node* b) {
  point2 a0 = pos(a), a1 = pos(a->next), b0 = pos(b), b1 = pos(b->next);
  if (b->next == a && !on_line(b0, a0, a1)) return;
  if (b->prev == a && !on_line(b1, a0, a1)) return;
  if (!edge_boxes_overlap(a, b) || a->kind == coincident_node || b->kind == coincident_node) return;
  if (same(b1, a0) && same(b0, a1)) {
    cancel_coincident_edges(a, b);
    return;
  }
  if (same(b0, a0) && same(b1, a1)) {
    separate_vertices(a, b);
    separate_vertices(a->next, b->next);
    return;
  }
  if (!on_line(a0, b0, b1) || !on_line(a1, b0, b1)) return;
  bool y_axis = a1.x == a0.x;
  auto in = [&](point2 p, point2 u, point2 v) { return strictly_between(p, u, v, y_axis); };
  if (in(a0, b0, b1)) {
    intersect_node* n = split_edge(b, a0);
    if (same(a1, b0)) {
      cancel_coincident_edges(a, b);
    } else if (in(a1, b0, a0)) {
      intersect_node* m = split_edge(b, a1);
      cancel_coincident_edges(a, m);
    } else if (in(a1, a0, b1)) {
      split_edge(n, a1);
      cancel_coincident_edges(a, n);
    } else if (in(b0, a0, a1)) {
      split_edge(a, b0);
      cancel_coincident_edges(a, b);
    } else if (in(b1, a0, a1)) {
      std::fputs("1e fix font error [aligned coincidence]\n", stderr);
      split_edge(a, b1);
    }
  } else if (in(a1, b0, b1)) {
    intersect_node* m = split_edge(b, a1);
    if (same(b1, a0)) {
      cancel_coincident_edges(a, m);
    } else if (in(b1, a0, a1)) {
      intersect_node* k = split_edge(a, b1);
      cancel_coincident_edges(m, k);
    } else if (in(b0, a0, a1)) {
      std::fputs("2c fix font error [aligned coincidence]\n", stderr);
      split_edge(a, b0);
    }
  } else if (in(b0, a0, a1)) {
    intersect_node* k = split_edge(a, b0);
    if (in(b1, a0, b0)) {
      intersect_node* j = new_intersect_node(b1, a, k, unmarked, plain_node);
      cancel_coincident_edges(b, j);
    } else if (in(b1, a1, b0)) {
      std::fputs("fix font error [aligned coincidence]\n", stderr);
      split_edge(k, b1);
      nudge_vertex(b, a0, a1, true);
      nudge_vertex(b->next, a0, a1, true);
    } else if (same(b1, a0)) {
      cancel_coincident_edges(a, b);
    }
  } else if (in(b1, a0, a1)) {
    intersect_node* k = split_edge(a, b1);
    if (same(b0, a1)) {
      cancel_coincident_edges(k, b);
    } else if (same(b0, a0)) {
      std::fputs("4b fix font error [aligned coincidence]\n", stderr);
      nudge_vertex(b, a0, a1, true);
      nudge_vertex(b->next, a0, a1, true);
    }
  }
}

void mark_touching_vertex(point2 x, point2 p1, point2 p2, point2 q0, point2 q1, intersect_node* node_a,
                          intersect_node* node_b) {
  bool q_convex = strictly_left(q1, q0, x);
  auto in_q = [&](point2 p) {
    bool l1 = strictly_left(p, q0, x), l2 = strictly_left(p, x, q1);
    return q_convex ? (l1 && l2) : (l1 || l2);
  };
  auto out_q = [&](point2 p) {
    bool r1 = strictly_right(p, q0, x), r2 = strictly_right(p, x, q1);
    return q_convex ? (r1 || r2) : (r1 && r2);
  };
  int ins = int(in_q(p1)) + int(in_q(p2));
  int outs = int(out_q(p1)) + int(out_q(p2));
  if (ins < 1 || outs < 1) return;
  if (!in_q(p1)) return;
  bool p_convex = strictly_left(p2, p1, x);
  bool l1 = strictly_left(q0, p1, x), l2 = strictly_left(q0, x, p2);
  bool q0_in = p_convex ? (l1 && l2) : (l1 || l2);
  if (q0_in) {
    node_b->mark = inside_edge;
    node_a->mark = inside_edge;
    node_b->next->mark = outside_edge;
    node_a->next->mark = outside_edge;
  } else {
    node_b->next->mark = inside_edge;
    node_a->mark = inside_edge;
    node_b->mark = outside_edge;
    node_a->next->mark = outside_edge;
  }
}

point2 line_intersection(point2 a0, point2 a1, point2 b0, point2 b1) {
  double x, y;
  if (a1.x == a0.x) {
    double m = (double(b1.y) - b0.y) / (double(b1.x) - b0.x);
    x = a0.x;
    y = a0.x * m + b0.y - b0.x * m;
  } else if (b1.x == b0.x) {
    double m = (double(a1.y) - a0.y) / (double(a1.x) - a0.x);
    x = b0.x;
    y = b0.x * m + a0.y - a0.x * m;
  } else {
    double ma = (double(a1.y) - a0.y) / (double(a1.x) - a0.x);
    double mb = (double(b1.y) - b0.y) / (double(b1.x) - b0.x);
    double ca = a0.y - a0.x * ma, cb = b0.y - b0.x * mb;
    x = (cb - ca) / (ma - mb);
    y = ma * x + ca;
  }
  return {float(x), float(y)};
}

void mark_by(intersect_node* n, point2 p, point2 o, point2 d) {
  if (strictly_left(p, o, d))
    n->mark = inside_edge;
  else if (strictly_right(p, o, d))
    n->mark = outside_edge;
}

void mark_pair(intersect_node* first, intersect_node* second, point2 p, point2 o, point2 d) {
  if (strictly_left(p, o, d)) {
    first->mark = inside_edge;
    second->mark = outside_edge;
  } else if (strictly_right(p, o, d)) {
    first->mark = outside_edge;
    second->mark = inside_edge;
  }
}

void resolve_crossing_edges(intersect_node* a, intersect_node* b) {
  if (b->next == a || b->prev == a || !edge_boxes_overlap(a, b) || a->kind == coincident_node ||
      b->kind == coincident_node)
    return;
  point2 a0 = pos(a), a1 = pos(a->next), b0 = pos(b), b1 = pos(b->next);
  point2 a2 = pos(a->next->next), ap = pos(a->prev), b2 = pos(b->next->next), bp = pos(b->prev);
  auto crossing = [](bool l1, bool r1, bool l2, bool r2) { return (l1 && r2) || (r1 && l2); };

  if (on_line(a0, b0, b1)) {
    if (same(a0, b0) || same(a0, b1)) {
      if (same(a0, b0) && a->kind != intersection_node)
        mark_touching_vertex(a0, ap, a1, bp, b1, a->prev, b->prev);
      if (same(a0, b1) && a->kind != intersection_node) mark_touching_vertex(a0, ap, a1, b0, b2, a->prev, b);
      return;
    }
    if (!strictly_between(a0, b0, b1, b1.x == b0.x)) return;
    bool pl = strictly_left(ap, b0, b1), pr = strictly_right(ap, b0, b1);
    bool nl = strictly_left(a1, b0, b1), nr = strictly_right(a1, b0, b1);
    if (crossing(pl, pr, nl, nr)) {
      intersect_node* n = split_edge(b, a0);
      mark_by(b, b0, a0, a1);
      mark_by(n, b1, a0, a1);
      mark_pair(a, a->prev, a1, b0, b1);
    } else if ((pl && nl) || (pr && nr)) {
      nudge_vertex(a, b0, b1, pl);
    } else {
      split_edge(b, a0);
    }
    return;
  }
  if (on_line(a1, b0, b1)) {
    if (same(a1, b0) || same(a1, b1)) {
      if (same(a1, b0) && a->next->kind != intersection_node)
        mark_touching_vertex(a1, a0, a2, bp, b1, a, b->prev);
      if (same(a1, b1) && a->next->kind != intersection_node) mark_touching_vertex(a1, a0, a2, b0, b2, a, b);
      return;
    }
    if (!strictly_between(a1, b0, b1, b1.x == b0.x)) return;
    bool pl = strictly_left(a0, b0, b1), pr = strictly_right(a0, b0, b1);
    bool nl = strictly_left(a2, b0, b1), nr = strictly_right(a2, b0, b1);
    if (crossing(pl, pr, nl, nr)) {
      intersect_node* n = split_edge(b, a1);
      mark_by(b, b0, a0, a1);
      mark_by(n, b1, a0, a1);
      mark_pair(a, a->next, a0, b0, b1);
    } else if ((pl && nl) || (pr && nr)) {
      nudge_vertex(a->next, b0, b1, pl);
    } else {
      split_edge(b, a1);
    }
    return;
  }
  if (on_line(b0, a0, a1)) {
    if (!strictly_between(b0, a0, a1, a1.x == a0.x)) return;
    bool pl = strictly_left(bp, a0, a1), pr = strictly_right(bp, a0, a1);
    bool nl = strictly_left(b1, a0, a1), nr = strictly_right(b1, a0, a1);
    if (crossing(pl, pr, nl, nr)) {
      intersect_node* n = split_edge(a, b0);
      mark_by(a, a0, b0, b1);
      mark_by(n, a1, b0, b1);
      mark_pair(b, b->prev, b1, a0, a1);
    } else if ((pl && nl) || (pr && nr)) {
      nudge_vertex(b, a0, a1, nl);
    } else {
      split_edge(a, b0);
    }
    return;
  }
  if (on_line(b1, a0, a1)) {
    if (!strictly_between(b1, a0, a1, a1.x == a0.x)) return;
    bool pl = strictly_left(b0, a0, a1), pr = strictly_right(b0, a0, a1);
    bool nl = strictly_left(b2, a0, a1), nr = strictly_right(b2, a0, a1);
    if (crossing(pl, pr, nl, nr)) {
      intersect_node* n = split_edge(a, b1);
      mark_by(a, a0, b0, b1);
      mark_by(n, a1, b0, b1);
      mark_pair(b, b->next, b0, a0, a1);
    } else if ((pl && nl) || (pr && nr)) {
      nudge_vertex(b->next, a0, a1, pl);
    } else {
      split_edge(a, b1);
    }
    return;
  }
  bool a_straddles = (strictly_left(a0, b0, b1) || strictly_left(a1, b0, b1)) &&
                     (strictly_right(a0, b0, b1) || strictly_right(a1, b0, b1));
  bool b_straddles = (strictly_left(b0, a0, a1) || strictly_left(b1, a0, a1)) &&
                     (strictly_right(b0, a0, a1) || strictly_right(b1, a0, a1));
  if (!a_straddles || !b_straddles) return;
  point2 crossing_point = line_intersection(a0, a1, b0, b1);
  int a_piece, b_piece;
  if (strictly_left(a0, b0, b1)) {
    a->mark = inside_edge;
    a_piece = outside_edge;
  } else {
    a->mark = outside_edge;
    a_piece = inside_edge;
  }
  if (strictly_left(b0, a0, a1)) {
    b->mark = inside_edge;
    b_piece = outside_edge;
  } else {
    b->mark = outside_edge;
    b_piece = inside_edge;
  }
  new_intersect_node(crossing_point, a, a->next, a_piece, intersection_node);
  new_intersect_node(crossing_point, b, b->next, b_piece, intersection_node);
}

bool edges_intersect(point2 a0, point2 a1, point2 b0, point2 b1) {
  if (std::min(a0.x, a1.x) > std::max(b0.x, b1.x) || std::min(b0.x, b1.x) > std::max(a0.x, a1.x)) return false;
  if (std::min(a0.y, a1.y) > std::max(b0.y, b1.y) || std::min(b0.y, b1.y) > std::max(a0.y, a1.y)) return false;
  auto within = [](point2 p, point2 u, point2 v) {
    return p.x >= std::min(u.x, v.x) && p.x <= std::max(u.x, v.x) && p.y >= std::min(u.y, v.y) &&
           p.y <= std::max(u.y, v.y);
  };
  struct probe {
    point2 p, o, d;
  };
  const probe probes[4] = {{a0, b0, b1}, {a1, b0, b1}, {b0, a0, a1}, {b1, a0, a1}};
  bool left[4];
  bool off[4];
  for (int i = 0; i < 4; ++i) {
    const probe& q = probes[i];
    left[i] = strictly_left(q.p, q.o, q.d);
    off[i] = left[i] || strictly_right(q.p, q.o, q.d);
    if (!off[i] && within(q.p, q.o, q.d)) return true;
  }
  int straddles = 0;
  if (off[1] && left[1] != left[0]) ++straddles;
  if (off[3] && left[3] != left[2]) ++straddles;
  return straddles == 2;
}

struct loop_run {
  int start, count;
  bool closed;
};

// The loop array as runs of vertices; false when it is not of the form
// (-1, n, -3)* -4 over the vertex array.
bool loop_runs(const character* c, std::vector<loop_run>& runs) {
  int index = 0;
  int i = 0;
  for (;;) {
    if (i >= c->loop_length) return false;
    int16_t e = c->loops[i];
    if (e == loops_done) break;
    if (e != loop_begin) {
      ++i;
      continue;
    }
    if (i + 1 >= c->loop_length) return false;
    int n = c->loops[i + 1];
    if (n < 1 || index + n > c->vertex_count) return false;
    bool closed = i + 2 < c->loop_length && c->loops[i + 2] == loop_end;
    if (!closed) return false;
    runs.push_back({index, n, closed});
    index += n;
    i += 2;
  }
  return true;
}

point2 vertex_at(const character* c, int i) { return {c->vertices[i].x, c->vertices[i].y}; }

bool character_self_intersects_all_pairs(const character* c, const std::vector<loop_run>& runs) {
  for (size_t l = 0; l < runs.size(); ++l) {
    int start = runs[l].start, n = runs[l].count;
    if (n == 2) return true;
    for (int j = 0; j < n; ++j) {
      point2 a0 = vertex_at(c, start + j), a1 = vertex_at(c, start + (j + 1) % n);
      if (j < n - 2 && same(vertex_at(c, start + j + 2), vertex_at(c, start + j + 1))) return true;
      if (j < n - 2 && n != 3) {
        for (int k = j + 2; k < n; ++k) {
          if (j == 0 && k == n - 1) continue;
          if (edges_intersect(a0, a1, vertex_at(c, start + k), vertex_at(c, start + (k + 1) % n))) return true;
        }
      }
      for (size_t m = l + 1; m < runs.size(); ++m) {
        int s2 = runs[m].start, n2 = runs[m].count;
        for (int k = 0; k < n2; ++k)
          if (edges_intersect(a0, a1, vertex_at(c, s2 + k), vertex_at(c, s2 + (k + 1) % n2))) return true;
      }
    }
  }
  return false;
}

// The same answer through a grid of cells about one edge box wide: only
// edges whose boxes share a cell are compared, each pair once, in the cell
// where their cell ranges first meet (the all-pairs test also starts with
// the boxes). Edges whose box would cover too many cells, or is not finite,
// are compared with every edge. A pair qualifies as in the all-pairs test:
// any two edges of different loops, two edges of one loop when they are not
// neighbours and the loop has more than three.
bool character_self_intersects(const character* c, const std::vector<loop_run>& runs) {
  struct edge_box {
    point2 a0, a1;
    float x0, y0, x1, y1;
    int loop, index, count;
    int cx0, cy0, cx1, cy1;
  };
  std::vector<edge_box> edges;
  double extent_sum = 0;
  for (size_t l = 0; l < runs.size(); ++l) {
    int start = runs[l].start, n = runs[l].count;
    if (n == 2) return true;
    for (int j = 0; j + 2 < n; ++j)
      if (same(vertex_at(c, start + j + 2), vertex_at(c, start + j + 1))) return true;
    for (int j = 0; j < n; ++j) {
      edge_box e{};
      e.a0 = vertex_at(c, start + j), e.a1 = vertex_at(c, start + (j + 1) % n);
      e.x0 = std::min(e.a0.x, e.a1.x), e.x1 = std::max(e.a0.x, e.a1.x);
      e.y0 = std::min(e.a0.y, e.a1.y), e.y1 = std::max(e.a0.y, e.a1.y);
      e.loop = int(l), e.index = j, e.count = n;
      const double extent = std::max(double(e.x1) - e.x0, double(e.y1) - e.y0);
      if (std::isfinite(extent)) extent_sum += extent;
      edges.push_back(e);
    }
  }
  auto qualifies = [](const edge_box& a, const edge_box& b) {
    if (a.loop != b.loop) return true;
    if (a.count <= 3) return false;
    int d = std::abs(a.index - b.index);
    return d != 1 && d != a.count - 1 && d != 0;
  };
  auto test = [&](const edge_box& a, const edge_box& b) {
    return qualifies(a, b) && edges_intersect(a.a0, a.a1, b.a0, b.a1);
  };
  double cell = extent_sum / double(edges.size());
  if (edges.size() < 64 || !(cell > 0) || !std::isfinite(cell)) {
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t j = i + 1; j < edges.size(); ++j)
        if (test(edges[i], edges[j])) return true;
    return false;
  }
  double ox = 0, oy = 0;
  bool any = false;
  for (const edge_box& e : edges)
    if (std::isfinite(e.x0) && std::isfinite(e.y0)) {
      if (!any || e.x0 < ox) ox = e.x0;
      if (!any || e.y0 < oy) oy = e.y0;
      any = true;
    }
  constexpr int64_t most_cells = 64;
  std::vector<size_t> everywhere;
  struct member {
    int cx, cy;
    size_t edge;
  };
  std::vector<member> members;
  for (size_t i = 0; i < edges.size(); ++i) {
    edge_box& e = edges[i];
    const double fx0 = (e.x0 - ox) / cell, fx1 = (e.x1 - ox) / cell;
    const double fy0 = (e.y0 - oy) / cell, fy1 = (e.y1 - oy) / cell;
    if (!(fx0 >= 0 && fy0 >= 0 && fx1 < 1e9 && fy1 < 1e9)) {
      everywhere.push_back(i);
      continue;
    }
    e.cx0 = int(fx0), e.cx1 = int(fx1), e.cy0 = int(fy0), e.cy1 = int(fy1);
    if (int64_t(e.cx1 - e.cx0 + 1) * int64_t(e.cy1 - e.cy0 + 1) > most_cells) {
      everywhere.push_back(i);
      continue;
    }
    for (int y = e.cy0; y <= e.cy1; ++y)
      for (int x = e.cx0; x <= e.cx1; ++x) members.push_back({x, y, i});
  }
  for (size_t i : everywhere)
    for (size_t j = 0; j < edges.size(); ++j)
      if (j != i && test(edges[i], edges[j])) return true;
  std::sort(members.begin(), members.end(), [](const member& a, const member& b) {
    return a.cy != b.cy ? a.cy < b.cy : a.cx != b.cx ? a.cx < b.cx : a.edge < b.edge;
  });
  for (size_t s = 0; s < members.size();) {
    size_t e = s;
    while (e < members.size() && members[e].cx == members[s].cx && members[e].cy == members[s].cy) ++e;
    for (size_t i = s; i < e; ++i)
      for (size_t j = i + 1; j < e; ++j) {
        const edge_box& a = edges[members[i].edge];
        const edge_box& b = edges[members[j].edge];
        // Once only: in the first cell both cover.
        if (std::max(a.cx0, b.cx0) != members[s].cx || std::max(a.cy0, b.cy0) != members[s].cy) continue;
        if (test(a, b)) return true;
      }
    s = e;
  }
  return false;
}

void build_intersect_rings(const character* c, const std::vector<loop_run>& runs) {
  for (const loop_run& run : runs) {
    intersect_node* first = nullptr;
    intersect_node* last = nullptr;
    for (int k = 0; k < run.count; ++k) {
      last = new_intersect_node(vertex_at(c, run.start + k), last, nullptr, unmarked, plain_node);
      if (!first) first = last;
    }
    if (run.closed) {
      last->next = first;
      first->prev = last;
    }
  }
}

// The passes below compare every pair of nodes, and each crossing found adds
// nodes, so an outline whose edges cross each other many times grows without
// end (n edges can meet n^2 times). Past this many nodes the repaired outline
// could not be kept anyway.
constexpr int node_limit = repair_vertex_cap;

// After the crossings: marks spread along the rings, and rings no inside
// mark reaches are outside.
bool mark_after_crossings() {
  if (pool.count() > node_limit) return false;
  for (int i = 0; i < pool.count(); ++i) {
    intersect_node* s = pool.at(i);
    if (s->mark == unmarked) continue;
    for (intersect_node* w = s->prev; w && w != s && w->mark == unmarked; w = w->prev) w->mark = s->mark;
    for (intersect_node* w = s->next; w && w != s && w->mark == unmarked; w = w->next) w->mark = s->mark;
  }
  int unmarked_count = 0;
  for (int i = 0; i < pool.count(); ++i)
    if (pool.at(i)->mark == unmarked) ++unmarked_count;
  for (int i = 0; i < pool.count(); ++i) {
    intersect_node* p = pool.at(i);
    if (p->mark != unmarked) continue;
    bool met_inside = false;
    intersect_node* w = p;
    int steps = 0;
    do {
      if (w->mark == inside_edge) met_inside = true;
      w = w->next;
      ++steps;
    } while (w && w != p && steps < unmarked_count);
    if (!met_inside && w == p) {
      intersect_node* m = p;
      do {
        m->mark = outside_edge;
        m = m->next;
      } while (m != p);
    }
  }
  return true;
}


// False when the rings grew past node_limit (nothing is then usable).
// Every pair of nodes in order; false once the nodes pass their limit (and
// with limit_each_pair, no pair runs past it).
template <typename Pair>
bool every_pair(Pair pair, bool limit_each_pair) {
  for (int i = 0; i < pool.count(); ++i) {
    if (pool.count() > node_limit) return false;
    for (int j = i + 1; j < pool.count() && (!limit_each_pair || pool.count() <= node_limit); ++j)
      pair(pool.at(i), pool.at(j));
  }
  return true;
}

// Vertices the first separation pulls apart: none of them on a coincident
// edge (r null: whether q could be one of them).
bool separable_off_coincident(const intersect_node* q, const intersect_node* r) {
  if (!r) return true;
  return q->kind != coincident_node && r->kind != coincident_node && q->prev->kind != coincident_node &&
         r->prev->kind != coincident_node;
}

bool find_intersections_all_pairs() {
  if (!every_pair([](intersect_node* a, intersect_node* b) { resolve_coincident_edges(a, b); }, false))
    return false;
  for (int i = 0; i < pool.count(); ++i) {
    for (int j = i + 1; j < pool.count(); ++j) {
      intersect_node* q = pool.at(i);
      intersect_node* r = pool.at(j);
      if (separable_off_coincident(q, r) && r->x == q->x && r->y == q->y) separate_vertices(q, r);
    }
  }
  if (!every_pair([](intersect_node* a, intersect_node* b) { resolve_crossing_edges(a, b); }, true)) return false;
  return mark_after_crossings();
}

// Walks a ring from n; false when it does not close within `limit` steps.
bool ring_measure(intersect_node* n, int limit, float& area) {
  float least_y = n->y;
  int steps = 0;
  intersect_node* w = n;
  do {
    if (!w->next || ++steps > limit) return false;
    if (w->y < least_y) least_y = w->y;
    w = w->next;
  } while (w != n);
  area = 0;
  w = n;
  do {
    area += (w->x - w->next->x) * ((w->y + w->next->y) / 2 - least_y);
    w = w->next;
  } while (w != n);
  return true;
}

void mark_ring(intersect_node* n, int mark) {
  intersect_node* w = n;
  do {
    w->mark = mark;
    w = w->next;
  } while (w != n);
}

// Each pair of loops a pinch split: the larger outside, the other inside.
int measure_pinched_pairs(const std::vector<std::pair<intersect_node*, intersect_node*>>& pairs, int total) {
  for (const auto& [l1, l2] : pairs) {
    float area1, area2;
    if (!ring_measure(l1, total, area1) || !ring_measure(l2, total, area2)) {
      std::fputs("fix font error [bogus loop]\n", stderr);
      return 1;
    }
    if (std::abs(area1) > std::abs(area2)) {
      mark_ring(l1, outside_edge);
      mark_ring(l2, inside_edge);
    } else {
      mark_ring(l1, inside_edge);
      mark_ring(l2, outside_edge);
    }
  }
  return 0;
}


using pinch_pairs = std::vector<std::pair<intersect_node*, intersect_node*>>;

// p leaves the outside for an inside vertex where q, on the outside, stands:
// p goes on to q and q's old predecessor to p's old successor, splitting off
// a loop. False when q does not fit.
bool splice_after(intersect_node* p, intersect_node* q, pinch_pairs& pairs) {
  if (!(q->prev != p && q->mark == outside_edge && q->kind != intersection_node && q->prev &&
        same(pos(q), pos(p->next))))
    return false;
  pairs.emplace_back(q->prev, p);
  intersect_node* pn = p->next;
  intersect_node* qp = q->prev;
  pn->prev = qp;
  qp->next = pn;
  p->next = q;
  q->prev = p;
  return true;
}

// The same where p is entered from the inside and q's successor stands at p.
bool splice_before(intersect_node* p, intersect_node* q, pinch_pairs& pairs) {
  if (!(q->next && q->next != p && q->mark == outside_edge && q->next->kind != intersection_node &&
        same(pos(q->next), pos(p))))
    return false;
  pairs.emplace_back(p->prev, q);
  intersect_node* pp = p->prev;
  intersect_node* qn = q->next;
  pp->next = qn;
  qn->prev = pp;
  p->prev = q;
  q->next = p;
  return true;
}

// Two intersection nodes at one position trade predecessors.
void swap_at_intersection(intersect_node* p, intersect_node* q, pinch_pairs& pairs) {
  if (q->kind != intersection_node || !same(pos(p), pos(q))) return;
  if (p->mark == inside_edge) pairs.emplace_back(q->prev, p->prev);
  if (p->mark == outside_edge) pairs.emplace_back(p->prev, q->prev);
  p->prev->next = q;
  q->prev->next = p;
  std::swap(p->prev, q->prev);
}

int split_pinched_loops_all_pairs() {
  pinch_pairs pairs;
  int total = pool.count();
  for (int i = 0; i < total; ++i) {
    intersect_node* p = pool.at(i);
    if (p->mark != outside_edge) continue;
    if (p->next && p->next->mark == inside_edge && p->next->kind != intersection_node)
      for (int j = 0; j < total; ++j)
        if (splice_after(p, pool.at(j), pairs)) break;
    if (p->prev && p->prev->mark == inside_edge && p->kind != intersection_node)
      for (int j = 0; j < total; ++j)
        if (splice_before(p, pool.at(j), pairs)) break;
  }
  for (int i = 0; i < total; ++i) {
    intersect_node* p = pool.at(i);
    if (p->kind != intersection_node) continue;
    for (int j = i + 1; j < total; ++j) swap_at_intersection(p, pool.at(j), pairs);
  }
  return measure_pinched_pairs(pairs, total);
}

void separate_outside_vertices_all_pairs() {
  for (int i = 0; i < pool.count(); ++i) {
    intersect_node* p = pool.at(i);
    if (p->mark != outside_edge) continue;
    for (int j = i + 1; j < pool.count(); ++j) {
      intersect_node* q = pool.at(j);
      if (q->mark == outside_edge && same(pos(p), pos(q))) separate_vertices(p, q);
    }
  }
}

// ---- the passes without every pair ----
//
// The passes above visit pairs (i, j), i < j, in order, and a pair does
// something only when its edge boxes overlap (the edge passes) or its nodes
// stand at one position (the others). The forms below visit, in the same
// order, only such pairs: the edge passes through a grid of edge boxes kept
// up to date after every pair that changed the rings, the others through an
// index of node positions. They give the same rings as the passes above.

bool use_all_pairs = false;

// Node positions as keys: -0 counts as 0; a position that is not a number
// equals nothing.
bool position_key(const intersect_node* n, uint64_t* key) {
  if (std::isnan(n->x) || std::isnan(n->y)) return false;
  float x = n->x == 0 ? 0.0f : n->x, y = n->y == 0 ? 0.0f : n->y;
  uint32_t a, b;
  std::memcpy(&a, &x, sizeof a);
  std::memcpy(&b, &y, sizeof b);
  *key = (uint64_t(a) << 32) | b;
  return true;
}

class position_index {
 public:
  void build() {
    at_.clear();
    keys_.assign(size_t(pool.count()), 0);
    placed_.assign(size_t(pool.count()), false);
    for (int i = 0; i < pool.count(); ++i) place(i);
  }
  // After node i moved.
  void update(int i) {
    uint64_t key = 0;
    bool now = position_key(pool.at(i), &key);
    if (placed_[size_t(i)] && now && key == keys_[size_t(i)]) return;
    if (placed_[size_t(i)]) {
      std::vector<int>& list = at_[keys_[size_t(i)]];
      list.erase(std::lower_bound(list.begin(), list.end(), i));
      placed_[size_t(i)] = false;
    }
    place(i);
  }
  // The nodes at n's position, ascending; null when none can equal it.
  const std::vector<int>* at(const intersect_node* n) const {
    uint64_t key = 0;
    if (!position_key(n, &key)) return nullptr;
    auto it = at_.find(key);
    return it == at_.end() ? nullptr : &it->second;
  }
  // The first node past `after` at n's position, or -1.
  int next_after(const intersect_node* n, int after) const {
    const std::vector<int>* list = at(n);
    if (!list) return -1;
    auto it = std::upper_bound(list->begin(), list->end(), after);
    return it == list->end() ? -1 : *it;
  }

 private:
  void place(int i) {
    uint64_t key = 0;
    if (!position_key(pool.at(i), &key)) return;
    std::vector<int>& list = at_[key];
    list.insert(std::upper_bound(list.begin(), list.end(), i), i);
    keys_[size_t(i)] = key;
    placed_[size_t(i)] = true;
  }
  std::unordered_map<uint64_t, std::vector<int>> at_;
  std::vector<uint64_t> keys_;
  std::vector<bool> placed_;
};

// The boxes of the edges from each node to its next, by cells. Two boxes
// that overlap as edge_boxes_overlap sees it share a cell; boxes that are not
// finite or cover many cells are wide: compared with every edge.
class edge_grid {
 public:
  void build() {
    double sum = 0;
    int finite = 0;
    bool any = false;
    for (int i = 0; i < pool.count(); ++i) {
      float b[4];
      if (!box_of(i, b)) continue;
      sum += std::max(double(b[2]) - b[0], double(b[3]) - b[1]);
      ++finite;
      if (!any || b[0] < ox_) ox_ = b[0];
      if (!any || b[1] < oy_) oy_ = b[1];
      any = true;
    }
    cell_ = finite ? sum / finite : 1;
    if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
    cells_.clear();
    wide_.clear();
    slots_.clear();
    listed_wide_.clear();
    grow();
  }
  // Places the nodes added since and re-places node i when its box moved to
  // other cells; true when anything was placed anew.
  bool refresh(int i) {
    if (size_t(i) >= slots_.size()) return grow();
    slot now = slot_of(i);
    const slot old = slots_[size_t(i)];
    if (now == old) return false;
    slots_[size_t(i)] = now;
    // Cells keep the nodes that left them; the queries read a cell's nodes
    // through their slots.
    place(i, old);
    return true;
  }
  bool grow() {
    bool grew = false;
    while (slots_.size() < size_t(pool.count())) {
      int i = int(slots_.size());
      slots_.push_back(slot_of(i));
      listed_wide_.push_back(false);
      place(i, slot{});
      grew = true;
    }
    return grew;
  }
  bool wide(int i) const { return slots_[size_t(i)].wide; }
  // Most pairs of edges share a cell: the grid would only add work.
  bool dense() const {
    double shared = 0;
    for (const auto& [key, list] : cells_) shared += double(list.size()) * double(list.size());
    const double n = double(slots_.size());
    shared += 2 * double(wide_.size()) * n;
    return shared > 0.25 * n * n;
  }
  struct cells {
    int64_t cx0, cy0, cx1, cy1;
  };
  cells cells_of(int i) const {
    const slot& s = slots_[size_t(i)];
    return {s.cx0, s.cy0, s.cx1, s.cy1};
  }
  // Node i (not wide) lies in the cells.
  bool within(int i, const cells& c) const {
    const slot& s = slots_[size_t(i)];
    return !s.wide && s.cx0 >= c.cx0 && s.cx1 <= c.cx1 && s.cy0 >= c.cy0 && s.cy1 <= c.cy1;
  }
  // Node x is wide or shares one of the cells.
  bool meets(int x, const cells& c) const {
    const slot& s = slots_[size_t(x)];
    return s.wide || !(s.cx1 < c.cx0 || s.cx0 > c.cx1 || s.cy1 < c.cy0 || s.cy0 > c.cy1);
  }
  // The nodes past `after` that are wide or share one of the cells,
  // ascending.
  void candidates(const cells& c, int after, std::vector<int>& out) const {
    out.clear();
    for (int j : wide_)
      if (j > after && slots_[size_t(j)].wide) out.push_back(j);
    for (int64_t y = c.cy0; y <= c.cy1; ++y)
      for (int64_t x = c.cx0; x <= c.cx1; ++x) {
        auto it = cells_.find(cell_key(x, y));
        if (it == cells_.end()) continue;
        for (int j : it->second)
          if (j > after && holds(slots_[size_t(j)], x, y)) out.push_back(j);
      }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  struct slot {
    bool wide = false;
    int64_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    bool operator==(const slot&) const = default;
  };
  static bool box_of(int i, float b[4]) {
    const intersect_node* n = pool.at(i);
    if (!n->next) return false;
    b[0] = std::min(n->x, n->next->x), b[2] = std::max(n->x, n->next->x);
    b[1] = std::min(n->y, n->next->y), b[3] = std::max(n->y, n->next->y);
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]) &&
           !std::isnan(n->x) && !std::isnan(n->y) && !std::isnan(n->next->x) && !std::isnan(n->next->y);
  }
  static uint64_t cell_key(int64_t x, int64_t y) { return (uint64_t(uint32_t(int32_t(y))) << 32) | uint32_t(int32_t(x)); }
  slot slot_of(int i) const {
    slot s;
    float b[4];
    // A node without a next has no edge: edge_boxes_overlap would read it,
    // so it is compared with everything, as before.
    if (!box_of(i, b)) {
      s.wide = true;
      return s;
    }
    const double x0 = std::floor((double(b[0]) - ox_) / cell_), x1 = std::floor((double(b[2]) - ox_) / cell_);
    const double y0 = std::floor((double(b[1]) - oy_) / cell_), y1 = std::floor((double(b[3]) - oy_) / cell_);
    if (!(std::abs(x0) < 1e9 && std::abs(x1) < 1e9 && std::abs(y0) < 1e9 && std::abs(y1) < 1e9) ||
        (x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
      s.wide = true;
      return s;
    }
    s.cx0 = int64_t(x0), s.cx1 = int64_t(x1), s.cy0 = int64_t(y0), s.cy1 = int64_t(y1);
    return s;
  }
  static bool holds(const slot& s, int64_t x, int64_t y) {
    return !s.wide && x >= s.cx0 && x <= s.cx1 && y >= s.cy0 && y <= s.cy1;
  }
  // Lists node i in the cells of its slot that `before` did not hold.
  void place(int i, const slot& before) {
    const slot& s = slots_[size_t(i)];
    if (s.wide) {
      // Listed once; the list is read through the slots' flags.
      if (!listed_wide_[size_t(i)]) wide_.push_back(i), listed_wide_[size_t(i)] = true;
      return;
    }
    for (int64_t y = s.cy0; y <= s.cy1; ++y)
      for (int64_t x = s.cx0; x <= s.cx1; ++x)
        if (!holds(before, x, y)) cells_[cell_key(x, y)].push_back(i);
  }
  double cell_ = 1, ox_ = 0, oy_ = 0;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  std::vector<int> wide_;
  std::vector<bool> listed_wide_;
  std::vector<slot> slots_;
};

edge_grid& grid = *new edge_grid;
position_index& positions = *new position_index;

// Runs one pair of an edge pass and brings the grid up to date: a pair moves
// or relinks only its nodes and their neighbours, and adds nodes. `placed`
// gets the nodes placed anew (added, or moved to other cells).
template <typename Pair>
void run_pair(int i, int j, Pair pair, std::vector<int>& placed) {
  placed.clear();
  intersect_node* a = pool.at(i);
  intersect_node* b = pool.at(j);
  intersect_node* near[6] = {a->prev, a, a->next, b->prev, b, b->next};
  struct seen {
    float x, y;
    const intersect_node* next;
  } was[6];
  for (int k = 0; k < 6; ++k)
    if (near[k]) was[k] = {near[k]->x, near[k]->y, near[k]->next};
  const int before = pool.count();
  pair(a, b);
  // Most pairs change nothing: the grid is looked at only when one did.
  bool changed = pool.count() != before;
  for (int k = 0; k < 6 && !changed; ++k)
    if (near[k]) {
      const intersect_node* n = near[k];
      changed = !(n->x == was[k].x && n->y == was[k].y && n->next == was[k].next);
    }
  if (!changed) return;
  for (intersect_node* n : near)
    if (n && n->index < before && grid.refresh(n->index)) placed.push_back(n->index);
  for (int k = before; k < pool.count(); ++k) {
    grid.refresh(k);
    placed.push_back(k);
    intersect_node* n = pool.at(k);
    if (n->prev && n->prev->index < before && grid.refresh(n->prev->index)) placed.push_back(n->prev->index);
  }
}

// One edge pass: for every i, the pairs (i, j) whose boxes may overlap, in
// ascending j. A pair whose boxes do not overlap does nothing, so the list
// may hold more than those: after a pair changed the rings, the nodes placed
// anew that now share a cell with i's first cells join it, and only when i's
// own box left those cells is the list asked again. False when the rings grew
// past node_limit (checked where the pass above checks it).
template <typename Pair>
bool edge_pass(Pair pair, bool limit_each_pair) {
  grid.build();
  if (grid.dense()) return every_pair(pair, limit_each_pair);
  std::vector<int> near, placed;
  for (int i = 0; i < pool.count(); ++i) {
    if (pool.count() > node_limit) return false;
    int j = i;  // the last pair visited
    bool ask = true;
    edge_grid::cells asked{};
    size_t k = 0;
    bool every = false;
    for (;;) {
      if (limit_each_pair && pool.count() > node_limit) break;
      // A wide edge meets every edge: the pairs in order, as before.
      if (every || grid.wide(i)) {
        if (++j >= pool.count()) break;
      } else {
        if (ask) {
          asked = grid.cells_of(i);
          grid.candidates(asked, j, near);
          k = 0;
          ask = false;
          // Where most edges meet this one, every pair in order is cheaper.
          if (near.size() * 2 > size_t(pool.count() - j)) every = true;
        }
        if (k >= near.size()) break;
        j = near[k++];
      }
      run_pair(i, j, pair, placed);
      if (every || placed.empty() || grid.wide(i)) continue;
      if (!grid.within(i, asked)) {
        ask = true;
        continue;
      }
      for (int x : placed) {
        if (x <= j || !grid.meets(x, asked)) continue;
        auto at = std::lower_bound(near.begin() + std::ptrdiff_t(k), near.end(), x);
        if (at == near.end() || *at != x) near.insert(at, x);
      }
    }
  }
  return true;
}

// A pass that separates nodes standing at one position: for every i, the
// nodes past i at its position, asked again after it moved.
template <typename Wanted>
void separate_pass(Wanted wanted) {
  positions.build();
  for (int i = 0; i < pool.count(); ++i) {
    intersect_node* q = pool.at(i);
    if (!wanted(q, nullptr)) continue;
    int j = i;
    for (;;) {
      j = positions.next_after(q, j);
      if (j < 0) break;
      intersect_node* r = pool.at(j);
      if (!wanted(q, r)) continue;
      separate_vertices(q, r);
      positions.update(i);
      positions.update(j);
    }
  }
}

bool find_intersections() {
  if (use_all_pairs) return find_intersections_all_pairs();
  if (!edge_pass([](intersect_node* a, intersect_node* b) { resolve_coincident_edges(a, b); }, false)) return false;
  separate_pass(separable_off_coincident);
  if (!edge_pass([](intersect_node* a, intersect_node* b) { resolve_crossing_edges(a, b); }, true)) return false;
  return mark_after_crossings();
}

bool rings_linked_both_ways() {
  for (int i = 0; i < pool.count(); ++i) {
    const intersect_node* n = pool.at(i);
    if ((n->next && n->next->prev != n) || (n->prev && n->prev->next != n)) return false;
  }
  return true;
}

int split_pinched_loops() {
  // The search for a node whose next stands at a position goes through that
  // position's nodes' prevs, which needs rings linked both ways.
  if (use_all_pairs || !rings_linked_both_ways()) return split_pinched_loops_all_pairs();
  pinch_pairs pairs;
  int total = pool.count();
  positions.build();  // nothing moves here
  std::vector<int> prevs;
  for (int i = 0; i < total; ++i) {
    intersect_node* p = pool.at(i);
    if (p->mark != outside_edge) continue;
    if (p->next && p->next->mark == inside_edge && p->next->kind != intersection_node) {
      if (const std::vector<int>* list = positions.at(p->next))
        for (int j : *list)
          if (splice_after(p, pool.at(j), pairs)) break;
    }
    if (p->prev && p->prev->mark == inside_edge && p->kind != intersection_node) {
      prevs.clear();
      if (const std::vector<int>* list = positions.at(p))
        for (int w : *list)
          if (pool.at(w)->prev) prevs.push_back(pool.at(w)->prev->index);
      std::sort(prevs.begin(), prevs.end());
      prevs.erase(std::unique(prevs.begin(), prevs.end()), prevs.end());
      for (int j : prevs)
        if (splice_before(p, pool.at(j), pairs)) break;
    }
  }
  for (int i = 0; i < total; ++i) {
    intersect_node* p = pool.at(i);
    if (p->kind != intersection_node) continue;
    const std::vector<int>* list = positions.at(p);
    if (!list) continue;
    for (auto it = std::upper_bound(list->begin(), list->end(), i); it != list->end(); ++it)
      swap_at_intersection(p, pool.at(*it), pairs);
  }
  return measure_pinched_pairs(pairs, total);
}

void separate_outside_vertices() {
  if (use_all_pairs) return separate_outside_vertices_all_pairs();
  separate_pass([](const intersect_node* p, const intersect_node* q) {
    return q ? q->mark == outside_edge : p->mark == outside_edge;
  });
}

void rebuild_character_loops(character* c) {
  int outside = 0;
  for (int i = 0; i < pool.count(); ++i)
    if (pool.at(i)->mark == outside_edge) ++outside;
  if (outside == 0) return;
  std::vector<vector> vertices;
  std::vector<int32_t> loops;
  vertices.reserve(outside);
  loops.reserve(size_t(3) * outside + 1);  // a kept ring may hold a single node
  for (int i = 0; i < pool.count(); ++i) {
    intersect_node* q = pool.at(i);
    if (q->mark != outside_edge || q->kind == coincident_node) continue;
    loops.push_back(loop_begin);
    int count = 0;
    intersect_node* w = q;
    do {
      if (w->mark != outside_edge || w->kind == coincident_node) {
        std::fputs("1 fix font error [loop unclosed]\n", stderr);
        return;
      }
      w->mark = unmarked;
      vertices.push_back({w->x, w->y, 0.0f});
      ++count;
      w = w->next;
    } while (w && w != q && w->mark == outside_edge);
    if (w != q) {
      std::fputs("2 fix font error [loop unclosed]\n", stderr);
      return;
    }
    loops.push_back(count);
    loops.push_back(loop_end);
  }
  loops.push_back(loops_done);
  if (vertices.size() > size_t(repair_vertex_cap) || loops.size() > 32767) {
    std::fprintf(stderr, "fix font error [more than %d vertices]\n", repair_vertex_cap);
    return;
  }
  std::free(c->vertices);
  std::free(c->loops);
  c->vertex_count = int16_t(vertices.size());
  c->vertices = static_cast<vector*>(std::malloc(sizeof(vector) * (vertices.empty() ? 1 : vertices.size())));
  std::copy(vertices.begin(), vertices.end(), c->vertices);
  c->loop_length = int16_t(loops.size());
  c->loops = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * loops.size()));
  for (size_t i = 0; i < loops.size(); ++i) c->loops[i] = int16_t(loops[i]);
  if (c->triangles) c->triangles->vertices = c->vertices;
}

}  // namespace

int self_intersect_character(character* c, int fix) {
  if (!c) return 0;
  if (!fix && !c->self_intersecting) return 0;
  std::vector<loop_run> runs;
  if (!c->vertices || !c->loops || !loop_runs(c, runs) || !character_self_intersects(c, runs)) {
    if (fix) c->self_intersecting = 0;
    return 0;
  }
  build_intersect_rings(c, runs);
  if (!find_intersections()) {
    // The character keeps its outline, as when the result is too large.
    std::fprintf(stderr, "fix font error [more than %d vertices]\n", repair_vertex_cap);
    pool.clear();
    if (fix) c->self_intersecting = 1;
    return 1;
  }
  if (split_pinched_loops() != 0) {
    pool.clear();
    if (fix) c->self_intersecting = 0;
    return 1;
  }
  separate_outside_vertices();
  rebuild_character_loops(c);
  pool.clear();
  if (fix) c->self_intersecting = 1;
  return 1;
}

void set_repair_all_pairs(bool on) { use_all_pairs = on; }
bool repair_all_pairs() { return use_all_pairs; }

bool outline_self_intersects(const character* c, bool all_pairs) {
  std::vector<loop_run> runs;
  if (!c || !c->vertices || !c->loops || !loop_runs(c, runs)) return false;
  return all_pairs ? character_self_intersects_all_pairs(c, runs) : character_self_intersects(c, runs);
}

void self_intersect_font(qel_font* font, int fix) {
  if (!font || !font->chars) return;
  for (int i = 0; i < font->char_count; ++i) self_intersect_character(&font->chars[i], fix);
}

void print_intersect_nodes() {
  for (int i = 0; i < pool.count(); ++i) {
    intersect_node* n = pool.at(i);
    std::printf("%lx <- %lx (%f %f %s %s) -> %lx\n", (unsigned long)(uintptr_t)n->prev, (unsigned long)(uintptr_t)n,
                n->x, n->y, mark_words[n->mark], kind_words[n->kind], (unsigned long)(uintptr_t)n->next);
  }
}

void print_duplicated_nodes() {
  for (int i = 0; i < pool.count(); ++i)
    for (int j = i + 1; j < pool.count(); ++j) {
      intersect_node* p = pool.at(i);
      intersect_node* q = pool.at(j);
      if (same(pos(p), pos(q)) && p->kind != coincident_node && q->kind != coincident_node)
        std::printf("$$$$$$$$$$$$$$$$$$ %f %f DUPLICATED $$$$$$$$$$$$$$$$$$$$\n", p->x, p->y);
    }
}

}  // namespace orvane
