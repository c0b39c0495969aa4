// Clipping a character's loops to the warp rectangle before they are bent:
// the loop edges are cut down a BSP of the rectangle's sides, and the chains
// left inside are closed again along the border.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/mesher.h"

namespace orvane {

namespace {

// Each entry stands for the edge from that vertex to its next. cut_edges_bsp rewrites the list in
// place while edges are split.
thread_local std::vector<bag_vertex*> clip_vertex_list;  // the calling thread's own
thread_local std::vector<bag_vertex*> clipped_edges;
// The range handed to the BSP walk. clip_end is the number of input vertices, and clip_rings still
// uses it as that count after the list has been cleared.
thread_local int clip_start = 0, clip_end = 0;

// Flag bit on the start vertex of an inside edge that has not yet gone into an output ring.
// Clearing it spends the edge, so no ring is gathered twice.
constexpr int32_t unvisited = 1;

void set_defaults(bag_vertex* v) {
  v->r = v->g = v->b = 0.0f;
  v->nx = v->ny = 0.0f;
  v->nz = 1.0f;
}

// Signed distance of p from the line through s, positive on the left of the direction s to
// s->next. For a side from (0,0) to (10,0) the point (3,4) gives 4; with the side reversed it
// gives -4. Only axis-parallel splitters work, since just one coordinate is compared.
float side_value(const bag_vertex* s, const bag_vertex* p, bool vertical) {
  const bag_vertex* s1 = s->next;
  if (vertical) return s1->y > s->y ? -(p->x - s->x) : p->x - s->x;
  return s1->x < s->x ? -(p->y - s->y) : p->y - s->y;
}

struct rect_corners {
  float x[4], y[4];
};

// Side k runs from corner k to corner k + 1; a point strictly inside it.
int point_inside_rect_side(const rect_corners& r, const bag_vertex* w) {
  for (int k = 0; k < 4; ++k) {
    int t = (k + 1) % 4;
    if (r.x[k] == r.x[t]) {
      float lo = std::min(r.y[k], r.y[t]), hi = std::max(r.y[k], r.y[t]);
      // Exact comparison is enough because clip_edge copies the side's coordinate into the
      // vertices it inserts. The range is open, so a point on a corner belongs to no side and
      // yields -1.
      if (w->x == r.x[k] && w->y > lo && w->y < hi) return k;
    } else {
      float lo = std::min(r.x[k], r.x[t]), hi = std::max(r.x[k], r.x[t]);
      if (w->y == r.y[k] && w->x > lo && w->x < hi) return k;
    }
  }
  return -1;
}

// The marked clipped-edge start nearest to (cx, cy) on the segment to corner t.
bag_vertex* nearest_chain_start(const rect_corners& r, float cx, float cy, int t) {
  // The segment runs along one side of the rectangle, so either x or y is shared exactly by both
  // of its ends.
  bool vertical = cx == r.x[t];
  bag_vertex* best = nullptr;
  float best_d = 0.0f;
  for (bag_vertex* e : clipped_edges) {
    if (!(e->flags & unvisited)) continue;
    float d;
    if (vertical) {
      if (e->x != cx) continue;
      float lo = std::min(cy, r.y[t]), hi = std::max(cy, r.y[t]);
      // Both ends count here, unlike in point_inside_rect_side, so a chain that starts exactly on
      // a corner can still be found.
      if (e->y < lo || e->y > hi) continue;
      d = std::abs(e->y - cy);
    } else {
      if (e->y != cy) continue;
      float lo = std::min(cx, r.x[t]), hi = std::max(cx, r.x[t]);
      if (e->x < lo || e->x > hi) continue;
      d = std::abs(e->x - cx);
    }
    // On equal distance the earlier entry of clipped_edges stays the choice.
    if (!best || d < best_d) best = e, best_d = d;
  }
  return best;
}

// Replaces the outward link of w by a path along the border: one new vertex for each listed
// corner, then e. With no corners, w is linked straight to e.
void join_along_rect(bag_vertex* w, const std::vector<int>& corners, const rect_corners& r, bag_vertex* e,
                     const float* rect6) {
  bag_vertex* end = w;
  for (int k : corners) {
    bag_vertex* n = new_bag_vertex();
    // Running out of vertices skips the remaining corners but still links the chain to e.
    // clip_rings asks for pool exhaustion after each chain and then discards the whole result.
    if (!n) break;
    n->x = r.x[k], n->y = r.y[k], n->z = 0.0f;
    set_defaults(n);
    n->prev = end;
    n->next = nullptr;
    end->next = n;
    // The edge has to be linked before it is passed on, because it is named by its start vertex
    // alone.
    subdivide_warped_edge(end, rect6);
    end = n;
  }
  end->next = e;
  e->prev = end;
  subdivide_warped_edge(end, rect6);
}

// 1 when the chain from v could be closed into a ring through start.
int walk_clip_chain(bag_vertex* v, bag_vertex* start, const rect_corners& r, const float* rect6) {
  // Every join consumes a marked chain start; more joins than there are
  // means the chains point round in a circle that misses start.
  size_t joins = 0;
  for (;;) {
    size_t steps = 0;
    while (v->next && v->next != start && (v->next->flags & unvisited) && steps++ < clip_vertex_list.size() * 4 + 16)
      v = v->next;
    // v starts the last marked edge reached, so w is that edge's far end, the point where the
    // chain leaves the rectangle.
    bag_vertex* w = v->next;
    if (w == start) return 1;
    if (!w) return 0;
    int k = point_inside_rect_side(r, w);
    if (k < 0) return 0;
    float cx = w->x, cy = w->y;
    std::vector<int> corners;
    int m = k;
    bag_vertex* e = nullptr;
    for (;;) {
      // The search follows the corner order, counterclockwise with y up. If a chain leaves on side
      // 0 and the next start lies on side 2, the segments to corners 1 and 2 find nothing, the
      // segment to corner 3 finds it, and corners 1 and 2 go into the join.
      int t = (m + 1) % 4;
      e = nearest_chain_start(r, cx, cy, t);
      if (e) break;
      corners.push_back(t);
      if (corners.size() == 4) {
        join_along_rect(w, {}, r, start, rect6);
        return 1;
      }
      cx = r.x[t], cy = r.y[t];
      m = t;
    }
    join_along_rect(w, corners, r, e, rect6);
    if (e == start) return 1;
    if (++joins > clipped_edges.size()) return 0;
    // Another chain was met before start, so its edges become part of the same ring and the walk
    // goes on from there.
    v = e;
  }
}

// Follows the ring from first, handing every vertex to fn; false when it
// does not come back to first.
template <class F>
bool each_in_ring(bag_vertex* first, size_t limit, F fn) {
  bag_vertex* v = first;
  for (size_t i = 0; i < limit; ++i) {
    // fn has already seen the vertices of a ring that later proves open, so callers whose fn has
    // effects must check closure beforehand.
    fn(v);
    v = v->next;
    if (!v) return false;
    if (v == first) return true;
  }
  return false;
}

// Even-odd test of a point against the loops of the clip list (clip space).
bool inside_loops(const std::vector<std::pair<int, int>>& rings, const std::vector<vector>& pts, float px, float py) {
  bool inside = false;
  for (auto [start, n] : rings) {
    for (int i = 0; i < n; ++i) {
      const vector& a = pts[size_t(start + i)];
      const vector& b = pts[size_t(start + (i + 1) % n)];
      // One end counts as above only when strictly greater, so a vertex shared by two edges is not
      // counted twice and a horizontal edge is skipped, which also keeps the division below from a
      // zero divisor. For the point (0,0) in a square from -5 to 5 only the right side toggles,
      // giving inside.
      if ((a.y > py) != (b.y > py)) {
        double x = a.x + (double(py) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
        if (x > px) inside = !inside;
      }
    }
  }
  return inside;
}

}  // namespace

// Sorts the edge from v to its next by the splitter's line. left and right receive the start
// vertex of the part on that side, or null; the return value is the inserted vertex, or null when
// nothing was cut.
bag_vertex* clip_edge(const bag_vertex* splitter, bag_vertex* v, bag_vertex** left, bag_vertex** right) {
  *left = *right = nullptr;
  // Taken before the insertion, so w still names the far end when the crossing is interpolated.
  bag_vertex* w = v->next;
  if (!w) return nullptr;
  bool vertical = splitter->x == splitter->next->x;
  float s0 = side_value(splitter, v, vertical);
  float s1 = side_value(splitter, w, vertical);
  bool any_left = s0 > 0 || s1 > 0, any_right = s0 < 0 || s1 < 0;
  // An edge lying along the splitter goes to neither side and drops out of the walk; the border is
  // rebuilt later by the joins.
  if (!any_left && !any_right) return nullptr;
  // An end on the line belongs to both sides, so values 0 and 5 go left whole, without a cut.
  if (!any_right) {
    *left = v;
    return nullptr;
  }
  if (!any_left) {
    *right = v;
    return nullptr;
  }
  bag_vertex* n = insert_edge(v);
  if (!n) return nullptr;
  set_defaults(n);
  n->z = 0.0f;
  if (vertical) {
    // The ends are strictly on opposite sides here, so the divisor is not zero. From x 2 to x 10
    // with the splitter at 4, t is 0.25.
    float t = (splitter->x - v->x) / (w->x - v->x);
    // Copied rather than interpolated, since the border searches compare this coordinate for
    // equality.
    n->x = splitter->x;
    n->y = v->y + t * (w->y - v->y);
  } else {
    float t = (splitter->y - v->y) / (w->y - v->y);
    n->y = splitter->y;
    n->x = v->x + t * (w->x - v->x);
  }
  // v keeps the side of its own value, and the new vertex starts the part on the other side.
  if (s0 > 0) {
    *left = v;
    *right = n;
  } else {
    *left = n;
    *right = v;
  }
  return n;
}

// Filters the edges down the tree with an explicit stack. Each item owns a range of
// clip_vertex_list, which is replaced by its left parts followed by its right parts.
void cut_edges_bsp(const bsp_node* node) {
  struct item {
    const bsp_node* node;
    int start, end;
  };
  std::vector<item> stack{{node, clip_start, clip_end}};
  std::vector<bag_vertex*> lefts, rights;
  while (!stack.empty() && !mesher_pools_exhausted()) {
    item it = stack.back();
    stack.pop_back();
    lefts.clear();
    rights.clear();
    for (int i = it.start; i < it.end; ++i) {
      bag_vertex *l, *r;
      clip_edge(it.node->edge, clip_vertex_list[size_t(i)], &l, &r);
      if (l) lefts.push_back(l);
      if (r) rights.push_back(r);
    }
    // Cut edges appear on both sides, so the range may outgrow the one it replaces: 10 edges with
    // 2 cut become 12 entries.
    size_t need = size_t(it.start) + lefts.size() + rights.size();
    if (clip_vertex_list.size() < need) clip_vertex_list.resize(need);
    size_t at = size_t(it.start);
    for (bag_vertex* e : lefts) clip_vertex_list[at++] = e;
    for (bag_vertex* e : rights) clip_vertex_list[at++] = e;
    int lc = int(lefts.size()), rc = int(rights.size());
    // The inside is where a node has no left child, so these edges survive. Right parts without a
    // right child are outside and are dropped.
    if (!it.node->left) clipped_edges.insert(clipped_edges.end(), lefts.begin(), lefts.end());
    // The left range must be pushed first. The right range, which lies behind it, is then finished
    // before the left one grows over it; in the other order a growing left range would overwrite
    // edges still waiting.
    if (it.node->left && lc) stack.push_back({it.node->left, it.start, it.start + lc});
    if (it.node->right && rc) stack.push_back({it.node->right, it.start + lc, it.start + lc + rc});
  }
}

namespace {

// The clipped rings as points (clip space) and (start, count) runs; false
// when a pool ran out.
bool clip_rings(character* c, const extent* rect, std::vector<vector>& pts, std::vector<std::pair<int, int>>& rings) {
  // The corners run counterclockwise with y up, which puts the inside to the left of each side, as
  // the BSP walk expects.
  rect_corners r{{rect->min_x, rect->max_x, rect->max_x, rect->min_x}, {rect->min_y, rect->min_y, rect->max_y, rect->max_y}};
  const float rect6[6] = {rect->min_x, rect->min_y, 0.0f, rect->max_x, rect->max_y, 0.0f};
  clear_bsp_edges();
  for (int k = 0; k < 4; ++k) {
    vector a{r.x[k], r.y[k], 0.0f}, b{r.x[(k + 1) % 4], r.y[(k + 1) % 4], 0.0f};
    add_edge_bsp(&a, &b);
  }
  int side_count;
  bag_vertex** sides = get_bsp_edge_list(&side_count);
  set_bsp_root(nullptr);
  // The root is fetched anew for each side because the tree starts out as null.
  for (int k = 0; k < side_count; ++k) add_edge_bsp_tree(sides[k], get_bsp_root());
  bsp_node* root = get_bsp_root();

  clip_vertex_list.clear();
  std::vector<std::pair<int, int>> in_rings;  // the input loops, for the even-odd test
  int index = 0;
  // A loop is stored as loop_begin, a vertex count and a third entry, normally loop_end. Other
  // entries are stepped over one at a time.
  for (int i = 0; i < c->loop_length && c->loops[i] != loops_done;) {
    if (c->loops[i] != loop_begin || i + 1 >= c->loop_length) {
      ++i;
      continue;
    }
    int n = c->loops[i + 1];
    // A negative count, or one reaching past the vertex array, ends the reading; the loops taken
    // so far are still clipped.
    if (n < 0 || index + n > c->vertex_count) break;
    bag_vertex* first = nullptr;
    bag_vertex* last = nullptr;
    for (int k = 0; k < n; ++k) {
      bag_vertex* v = new_bag_vertex();
      if (!v) return false;
      const vector& p = c->vertices[index + k];
      v->x = p.x, v->y = p.y, v->z = p.z;
      set_defaults(v);
      if (last) last->next = v, v->prev = last;
      if (!first) first = v;
      last = v;
      clip_vertex_list.push_back(v);
    }
    if (first && i + 2 < c->loop_length && c->loops[i + 2] == loop_end) {
      last->next = first;
      first->prev = last;
    }
    in_rings.push_back({index, n});
    index += n;
    i += 3;
  }
  clipped_edges.clear();
  clip_start = 0, clip_end = int(clip_vertex_list.size());
  if (root && clip_end > 0) cut_edges_bsp(root);
  if (mesher_pools_exhausted()) return false;

  clip_vertex_list.clear();
  // Bounds the ring walks in case the links never return to their start. For 100 input vertices it
  // is 800 + 1048576 = 1049376 steps.
  size_t limit = size_t(clip_end) * 8 + (size_t(1) << 20);
  auto collect = [&](bag_vertex* first) {
    int start = int(pts.size());
    each_in_ring(first, limit, [&](bag_vertex* v) {
      pts.push_back({v->x, v->y, v->z});
      v->flags &= ~unvisited;
    });
    rings.push_back({start, int(pts.size()) - start});
  };
  if (clipped_edges.empty()) {
    // Nothing crosses the inside: the rectangle lies wholly in or out.
    std::vector<vector> source(c->vertices, c->vertices + index);
    // The centre of the rectangle decides for all of it. Outside the loops, the result is true
    // with no rings, and the character becomes empty.
    if (!inside_loops(in_rings, source, (r.x[0] + r.x[1]) / 2, (r.y[1] + r.y[2]) / 2)) return true;
    bag_vertex* q[4];
    for (int k = 0; k < 4; ++k) {
      q[k] = new_bag_vertex();
      if (!q[k]) return false;
      q[k]->x = r.x[k], q[k]->y = r.y[k], q[k]->z = 0.0f;
      set_defaults(q[k]);
    }
    // All four links are set before the first edge is subdivided, as each edge needs its end.
    for (int k = 0; k < 4; ++k) q[k]->next = q[(k + 1) % 4], q[k]->prev = q[(k + 3) % 4];
    for (int k = 0; k < 4; ++k) subdivide_warped_edge(q[k], rect6);
    collect(q[0]);
    return !mesher_pools_exhausted();
  }
  for (bag_vertex* e : clipped_edges) e->flags |= unvisited;
  for (bag_vertex* e : clipped_edges) {
    if (!(e->flags & unvisited)) continue;
    // Back up to the first marked vertex, where the chain enters the rectangle. Coming round to e
    // instead means the loop lies wholly inside and needs no joining.
    bag_vertex* f = e;
    size_t steps = 0;
    while (f->prev && (f->prev->flags & unvisited) && f->prev != e && steps++ < limit) f = f->prev;
    if (f->prev == e) {
      collect(e);
      continue;
    }
    // Closure is checked with an empty visitor first, because collect would append the points of
    // an open chain before noticing.
    if (walk_clip_chain(f, f, r, rect6) && each_in_ring(f, limit, [](bag_vertex*) {})) {
      collect(f);
    } else {
      // An open chain (its exit on a corner, or a dead end) is left out;
      // its starts are spent so it is not tried again.
      for (bag_vertex* v = f; v && (v->flags & unvisited) && steps++ < limit; v = v->next) v->flags &= ~unvisited;
    }
    if (mesher_pools_exhausted()) return false;
  }
  return true;
}

// Replaces the character's arrays by the clipped rings carried back by
// `back`; false, leaving the character as it is, when memory ran out.
bool bag_loops_to_char(character* c, const std::vector<vector>& pts, const std::vector<std::pair<int, int>>& rings,
                       const float* back) {
  // Three entries for each ring and a closing loops_done, so two rings take 7.
  const size_t loop_entries = rings.size() * 3 + 1;
  // No points means null arrays and zero counts, which is a success. rings is empty then too, as
  // collect puts at least one point in each ring.
  vector* nv = pts.empty() ? nullptr : static_cast<vector*>(std::calloc(pts.size(), sizeof(vector)));
  int16_t* nl = pts.empty() ? nullptr : static_cast<int16_t*>(std::calloc(loop_entries, sizeof(int16_t)));
  if (!pts.empty() && (!nv || !nl)) {
    std::free(nv);
    std::free(nl);
    return false;
  }
  size_t at = 0;
  for (auto [start, n] : rings) {
    nl[at++] = loop_begin;
    nl[at++] = int16_t(n);
    nl[at++] = loop_end;
  }
  if (nl) nl[at++] = loops_done;
  for (size_t i = 0; i < pts.size(); ++i) matrix_multiply_vector(back, &pts[i], &nv[i]);
  // The old arrays go only after both new ones exist, which lets the caller restore the character
  // on failure.
  std::free(c->vertices);
  std::free(c->loops);
  c->vertices = nv;
  c->loops = nl;
  c->vertex_count = int16_t(pts.size());
  c->loop_length = int16_t(nl ? at : 0);
  return true;
}

}  // namespace

void clip_warped_character(character* c, const float* to_clip, const float* back, const extent* rect) {
  if (!c || !c->vertices || !c->loops || c->vertex_count <= 0 || !to_clip || !back || !rect) return;
  // The untouched coordinates are kept so that they can be put back exactly, without rounding from
  // a trip through both matrices.
  std::vector<vector> kept(c->vertices, c->vertices + c->vertex_count);
  for (int i = 0; i < c->vertex_count; ++i) matrix_multiply_vector(to_clip, &c->vertices[i], &c->vertices[i]);
  const float cx[4] = {rect->min_x, rect->max_x, rect->max_x, rect->min_x};
  const float cy[4] = {rect->min_y, rect->min_y, rect->max_y, rect->max_y};
  bool all_inside = true;
  for (int i = 0; i < c->vertex_count && all_inside; ++i) {
    const vector& p = c->vertices[i];
    for (int k = 0; k < 4; ++k) {
      int t = (k + 1) % 4;
      // The cross product is negative to the right of a side, which is outside; points on the
      // border pass. For the side (0,0) to (10,0), the point (3,-1) gives -10.
      if ((cx[t] - cx[k]) * (p.y - cy[k]) - (cy[t] - cy[k]) * (p.x - cx[k]) < 0) {
        all_inside = false;
        break;
      }
    }
  }
  if (all_inside) {
    std::copy(kept.begin(), kept.end(), c->vertices);
    return;
  }
  std::vector<vector> pts;
  std::vector<std::pair<int, int>> rings;
  bool ok;
  try {
    ok = clip_rings(c, rect, pts, rings);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  // pts and rings hold copies and no bag vertex is used from here on, so this can run before the
  // arrays are rebuilt, and after a failure as well.
  reuse_geometry_data();
  size_t loop_entries = rings.size() * 3 + 1;
  // Checked before bag_loops_to_char narrows the counts to 16 bits.
  if (!ok || pts.size() > size_t(flatten_vertex_cap) || loop_entries > size_t(flatten_vertex_cap)) {
    std::fprintf(stderr, "ERROR: warped character clipping %s; character left unclipped\n",
                 ok ? "outgrew the vertex and loop counts" : "ran out of memory");
    std::copy(kept.begin(), kept.end(), c->vertices);
    return;
  }
  if (!bag_loops_to_char(c, pts, rings, back)) {
    std::fprintf(stderr, "ERROR: warped character clipping ran out of memory; character left unclipped\n");
    std::copy(kept.begin(), kept.end(), c->vertices);
  }
}

}  // namespace orvane
