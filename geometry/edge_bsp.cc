// The edge BSP: a binary partition of the plane by a character's outline
// edges, built by insertion or, for long lists, by a sampled splitter choice;
// bevel face pieces are filtered down it. Builds and walks keep their own
// stacks: a convex run of edges makes a chain as deep as the run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/mesher_internal.h"

namespace orvane {

namespace {

// The calling thread's own, as all the mesher's state.
thread_local std::vector<bag_vertex*> edge_list;
thread_local std::vector<bag_vertex*> left_edges, right_edges;
thread_local bsp_node* root = nullptr;
thread_local int range_start = 0, range_end = 0;
thread_local std::vector<bag_face*> pieces;
thread_local std::vector<bag_face*> left_pieces, right_pieces;
thread_local std::vector<ring_box> boxes, left_boxes, right_boxes;  // of the pieces beside them
thread_local bool reference_walk = false;

// The 48-bit generator of drand48, kept here so the tree never depends on
// anyone else's use of the C library's one.
thread_local uint64_t rand_state = 0;
void seed_rand(uint32_t seed) { rand_state = (uint64_t(seed) << 16) | 0x330e; }
double next_rand() {
  rand_state = (0x5deece66dULL * rand_state + 0xb) & ((uint64_t(1) << 48) - 1);
  return double(rand_state) / double(uint64_t(1) << 48);
}

float distance_to(const bag_vertex* p, const bag_vertex* c0, const bag_vertex* c1, float length) {
  float dx = c1->x - c0->x, dy = c1->y - c0->y;
  return (dx * (p->y - c0->y) - (p->x - c0->x) * dy) / length;
}

}  // namespace

void add_edge_bsp(const vector* from, const vector* to) {
  // A zero-length edge has no line: it would count every piece as on it.
  if (from->x == to->x && from->y == to->y) return;
  if (!std::isfinite(from->x) || !std::isfinite(from->y) || !std::isfinite(to->x) || !std::isfinite(to->y)) return;
  bag_vertex* a = new_bag_vertex();
  bag_vertex* b = a ? new_bag_vertex() : nullptr;
  if (!b) return;
  a->flags = b->flags = record_keep;
  a->x = from->x, a->y = from->y, a->z = from->z;
  b->x = to->x, b->y = to->y, b->z = to->z;
  a->prev = nullptr, a->next = b;
  b->prev = a, b->next = nullptr;
  edge_list.push_back(a);
}

void add_edge_bsp_tree(bag_vertex* edge, bsp_node* node) {
  if (!node) {
    root = new_bsp_node(edge);
    return;
  }
  struct item {
    bag_vertex* edge;
    bsp_node* node;
  };
  std::vector<item> stack{{edge, node}};
  while (!stack.empty()) {
    item it = stack.back();
    stack.pop_back();
    bag_vertex *l, *r;
    subdivide_edge(it.node->edge, it.edge, &l, &r);
    // Left first, as a recursive insertion would go.
    if (r) {
      r->flags = record_keep;
      if (r->next) r->next->flags |= record_keep;
      if (!it.node->right)
        it.node->right = new_bsp_node(r);
      else
        stack.push_back({r, it.node->right});
    }
    if (l) {
      l->flags = record_keep;
      if (l->next) l->next->flags |= record_keep;
      if (!it.node->left)
        it.node->left = new_bsp_node(l);
      else
        stack.push_back({l, it.node->left});
    }
  }
}

int subdiv_potential(const bag_vertex* edge) {
  const bag_vertex* c1 = edge->next;
  float dx = c1->x - edge->x, dy = c1->y - edge->y;
  float length = float(std::sqrt(double(dx * dx + dy * dy)));
  int count = 0;
  // Locals: the thread's own state is not read again each time round.
  const float tolerance = mesher_tolerance;
  bag_vertex* const* list = edge_list.data();
  for (int i = range_start, end = range_end; i < end; ++i) {
    const bag_vertex* e = list[i];
    if (e == edge) continue;
    float d0 = distance_to(e, edge, c1, length);
    float d1 = distance_to(e->next, edge, c1, length);
    if ((d0 > tolerance && d1 < -tolerance) || (d0 < -tolerance && d1 > tolerance)) ++count;
  }
  return count;
}

int fuchs_node() {
  int n = range_end - range_start;
  if (n <= 1) return 0;
  int candidates[5];
  int count = 0;
  if (n < 10) {
    for (int i = 0; i < 5 && i < n; ++i) candidates[count++] = i;
  } else {
    for (int k = 1; k <= 5; ++k) {
      int m = n - k;
      int r = int(next_rand() * m);
      std::swap(edge_list[size_t(range_start + m)], edge_list[size_t(range_start + r)]);
      candidates[count++] = m;
    }
  }
  int best = candidates[0];
  int best_potential = -1;
  for (int i = 0; i < count; ++i) {
    int p = subdiv_potential(edge_list[size_t(range_start + candidates[i])]);
    if (p == 0) return candidates[i];
    if (best_potential < 0 || p < best_potential) best = candidates[i], best_potential = p;
  }
  return best;
}

namespace {

// Splits the range by its chosen splitter into the node, writes the two
// sides back and reports their lengths.
bsp_node* split_range(int start, int end, int* left_count, int* right_count) {
  range_start = start, range_end = end;
  int i = fuchs_node();
  std::swap(edge_list[size_t(start)], edge_list[size_t(start + i)]);
  bag_vertex* splitter = edge_list[size_t(start)];
  bsp_node* node = new_bsp_node(splitter);
  *left_count = *right_count = 0;
  if (!node) return nullptr;
  splitter->flags |= record_keep;
  left_edges.clear();
  right_edges.clear();
  const cut_line line(splitter, splitter->next);
  for (int k = start + 1; k < end; ++k) {
    bag_vertex* e = edge_list[size_t(k)];
    bag_vertex *l = nullptr, *r = nullptr;
    // subdivide_edge's sides, the line's length taken once: only an edge
    // with its ends strictly on both sides needs splitting.
    int s0 = e->next ? line.side(e) : 0, s1 = e->next ? line.side(e->next) : 0;
    if ((s0 > 0 && s1 < 0) || (s0 < 0 && s1 > 0))
      subdivide_edge(splitter, e, &l, &r);
    else if (s0 > 0 || s1 > 0)
      l = e;
    else if (s0 < 0 || s1 < 0)
      r = e;
    if (l) l->flags |= record_keep;
    if (r) r->flags |= record_keep;
    if (e->next) e->next->flags |= record_keep;
    if (!l && !r) l = e;
    if (l) left_edges.push_back(l);
    if (r) right_edges.push_back(r);
  }
  size_t need = size_t(start) + left_edges.size() + right_edges.size();
  if (edge_list.size() < need) edge_list.resize(need);
  size_t at = size_t(start);
  for (bag_vertex* e : left_edges) edge_list[at++] = e;
  for (bag_vertex* e : right_edges) edge_list[at++] = e;
  *left_count = int(left_edges.size());
  *right_count = int(right_edges.size());
  return node;
}

}  // namespace

bsp_node* bsp_edges() {
  struct item {
    int start, end;
    bsp_node** slot;
  };
  bsp_node* top = nullptr;
  std::vector<item> stack{{range_start, range_end, &top}};
  while (!stack.empty() && !mesher_pools_exhausted()) {
    item it = stack.back();
    stack.pop_back();
    int lc, rc;
    bsp_node* node = split_range(it.start, it.end, &lc, &rc);
    *it.slot = node;
    if (!node) break;
    // The right side is built first: pushed last.
    if (lc) stack.push_back({it.start, it.start + lc, &node->left});
    if (rc) stack.push_back({it.start + lc, it.start + lc + rc, &node->right});
  }
  return top;
}

void build_edge_bsp() {
  root = nullptr;
  int count = int(edge_list.size());
  if (count == 0) return;
  if (count < bsp_recursive_threshold) {
    for (int i = 0; i < count; ++i) add_edge_bsp_tree(edge_list[size_t(i)], root);
    return;
  }
  seed_rand(12345);
  range_start = 0, range_end = count;
  root = bsp_edges();
}

bsp_node* get_bsp_root() { return root; }
void set_bsp_root(bsp_node* r) { root = r; }
bag_vertex** get_bsp_edge_list(int* count) {
  *count = int(edge_list.size());
  return edge_list.data();
}
void clear_bsp_edges() {
  edge_list.clear();
  root = nullptr;
  range_start = range_end = 0;
  pieces.clear();
}
void set_bsp_range(int start, int end) { range_start = start, range_end = end; }
void set_bsp_pieces(bag_face* const* p, int count) { pieces.assign(p, p + count); }
void set_bsp_reference_walk(bool on) { reference_walk = on; }
bool bsp_reference_walk() { return reference_walk; }

namespace {

// The node a piece of this box reaches whole from node: it stops at a line
// its box cannot settle or before an empty side.
const bsp_node* follow_box(const bsp_node* node, const ring_box& box, int* side) {
  for (;;) {
    *side = box_side(cut_line(node), box);
    const bsp_node* child = *side > 0 ? node->left : *side < 0 ? node->right : nullptr;
    if (!child) return node;
    node = child;
  }
}

}  // namespace

void bsp_start_nodes(const bsp_node* node, const ring_box* boxes, size_t n, const bsp_node** starts) {
  struct group {
    const bsp_node* node;
    size_t begin, end;
  };
  thread_local std::vector<size_t> order;
  thread_local std::vector<size_t> sorted;
  thread_local std::vector<group> stack;
  thread_local std::vector<int8_t> sides;
  order.resize(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  stack.assign(1, {node, 0, n});
  while (!stack.empty()) {
    const group g = stack.back();
    stack.pop_back();
    if (g.end - g.begin == 1) {
      starts[order[g.begin]] = g.node;
      continue;
    }
    ring_box all = boxes[order[g.begin]];
    for (size_t k = g.begin + 1; k < g.end; ++k) {
      const ring_box& b = boxes[order[k]];
      all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
      all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
    }
    int side;
    const bsp_node* at = follow_box(g.node, all, &side);
    if (side) {
      for (size_t k = g.begin; k < g.end; ++k) starts[order[k]] = at;
      continue;
    }
    // The line parts them: each piece whose own box settles it goes on with
    // the others of its side; the rest start here.
    sides.clear();
    for (size_t k = g.begin; k < g.end; ++k) {
      const int s = box_side(cut_line(at), boxes[order[k]]);
      sides.push_back(int8_t(s > 0 && at->left ? 1 : s < 0 && at->right ? -1 : 0));
    }
    sorted.clear();
    for (int want : {1, -1})
      for (size_t k = g.begin; k < g.end; ++k)
        if (sides[k - g.begin] == want) sorted.push_back(order[k]);
    for (size_t k = g.begin; k < g.end; ++k)
      if (!sides[k - g.begin]) starts[order[k]] = at;
    size_t lefts = 0;
    for (int8_t v : sides) lefts += v > 0;
    const size_t rights = sorted.size() - lefts;
    std::copy(sorted.begin(), sorted.end(), order.begin() + std::ptrdiff_t(g.begin));
    if (lefts) stack.push_back({at->left, g.begin, g.begin + lefts});
    if (rights) stack.push_back({at->right, g.begin + lefts, g.begin + lefts + rights});
  }
}

void cut_faces_bsp(const bsp_node* node) {
  struct item {
    const bsp_node* node;
    int start, end;
  };
  // Kept between calls: a character sends every piece down on its own.
  thread_local std::vector<item> stack;
  // The pieces handed in must stay whole: the caller emits one whole when
  // none of its fragments is cut away.
  if (boxes.size() < pieces.size()) boxes.resize(pieces.size());
  for (int i = range_start; i < range_end; ++i) {
    pieces[size_t(i)]->flags &= ~face_scratch;
    boxes[size_t(i)] = box_of_ring(pieces[size_t(i)]->head);
  }
  stack.assign(1, {node, range_start, range_end});
  while (!stack.empty() && !mesher_pools_exhausted()) {
    item it = stack.back();
    stack.pop_back();
    left_pieces.clear();
    right_pieces.clear();
    left_boxes.clear();
    right_boxes.clear();
    if (it.end - it.start == 1 && !reference_walk) {
      // Down a chain the piece's box alone carries it whole from node to
      // node, as the point tests would: no stack and no points until a
      // line the box cannot settle or an empty side.
      const ring_box& box = boxes[size_t(it.start)];
      for (;;) {
        const int s = box_side(cut_line(it.node), box);
        const bsp_node* child = s > 0 ? it.node->left : s < 0 ? it.node->right : nullptr;
        if (!child) break;
        it.node = child;
      }
    }
    const cut_line line = reference_walk ? cut_line(it.node->edge, it.node->edge->next) : cut_line(it.node);
    auto sort_piece = [&](int i, bag_face* l, bag_face* r) {
      const bool split = l && r;
      const ring_box& box = boxes[size_t(i)];
      if (l) left_pieces.push_back(l), left_boxes.push_back(split ? box_of_ring(l->head) : box);
      if (r) right_pieces.push_back(r), right_boxes.push_back(split ? box_of_ring(r->head) : box);
    };
    if (it.end - it.start == 1) {
      // Mostly one piece passing whole down a chain: it keeps its place.
      bag_face *l, *r;
      split_piece_by_line(pieces[size_t(it.start)], it.node->edge, line, boxes[size_t(it.start)], &l, &r);
      if (!l || !r) {
        bag_face* f = l ? l : r;
        if (!f) continue;
        const bsp_node* child = l ? it.node->left : it.node->right;
        if (child) {
          stack.push_back({child, it.start, it.end});
        } else if ((l != nullptr) != (outline_width_positive == 1)) {
          drop_piece(f);
          piece_deleted = 255;
        } else {
          append_visible_face(f);
        }
        continue;
      }
      sort_piece(it.start, l, r);
    } else {
      for (int i = it.start; i < it.end; ++i) {
        bag_face *l, *r;
        split_piece_by_line(pieces[size_t(i)], it.node->edge, line, boxes[size_t(i)], &l, &r);
        sort_piece(i, l, r);
      }
    }
    size_t need = size_t(it.start) + left_pieces.size() + right_pieces.size();
    if (pieces.size() < need) pieces.resize(need), boxes.resize(need);
    size_t at = size_t(it.start);
    for (size_t k = 0; k < left_pieces.size(); ++k, ++at) pieces[at] = left_pieces[k], boxes[at] = left_boxes[k];
    for (size_t k = 0; k < right_pieces.size(); ++k, ++at) pieces[at] = right_pieces[k], boxes[at] = right_boxes[k];
    int lc = int(left_pieces.size()), rc = int(right_pieces.size());
    // The band lies left of its edges for a positive width, right otherwise:
    // fragments reaching an empty cell on the far side are cut away.
    const bsp_node* keep_child = outline_width_positive ? it.node->left : it.node->right;
    const bsp_node* cut_child = outline_width_positive ? it.node->right : it.node->left;
    std::vector<bag_face*>& cut = outline_width_positive ? right_pieces : left_pieces;
    std::vector<bag_face*>& keep = outline_width_positive ? left_pieces : right_pieces;
    if (!cut_child && !cut.empty()) {
      for (bag_face* f : cut) drop_piece(f);
      piece_deleted = 255;
    }
    if (!keep_child)
      for (bag_face* f : keep) append_visible_face(f);
    if (it.node->left && lc) stack.push_back({it.node->left, it.start, it.start + lc});
    if (it.node->right && rc) stack.push_back({it.node->right, it.start + lc, it.start + lc + rc});
  }
}

}  // namespace orvane
