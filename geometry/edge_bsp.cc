// The edge BSP: a binary partition of the plane by a character's outline
// edges, built by insertion or, for long lists, by a sampled splitter choice;
// bevel face pieces are filtered down it. Builds and walks keep their own
// stacks: a convex run of edges makes a chain as deep as the run.
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/mesher.h"

namespace orvane {

namespace {

std::vector<bag_vertex*> edge_list;
std::vector<bag_vertex*> left_edges, right_edges;
bsp_node* root = nullptr;
int range_start = 0, range_end = 0;
std::vector<bag_face*> pieces;
std::vector<bag_face*> left_pieces, right_pieces;

// The 48-bit generator of drand48, kept here so the tree never depends on
// anyone else's use of the C library's one.
uint64_t rand_state = 0;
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
  for (int i = range_start; i < range_end; ++i) {
    const bag_vertex* e = edge_list[size_t(i)];
    if (e == edge) continue;
    float d0 = distance_to(e, edge, c1, length);
    float d1 = distance_to(e->next, edge, c1, length);
    if ((d0 > mesher_tolerance && d1 < -mesher_tolerance) || (d0 < -mesher_tolerance && d1 > mesher_tolerance))
      ++count;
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
  for (int k = start + 1; k < end; ++k) {
    bag_vertex* e = edge_list[size_t(k)];
    bag_vertex *l, *r;
    subdivide_edge(splitter, e, &l, &r);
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

void cut_faces_bsp(const bsp_node* node) {
  struct item {
    const bsp_node* node;
    int start, end;
  };
  std::vector<item> stack{{node, range_start, range_end}};
  while (!stack.empty() && !mesher_pools_exhausted()) {
    item it = stack.back();
    stack.pop_back();
    left_pieces.clear();
    right_pieces.clear();
    for (int i = it.start; i < it.end; ++i) {
      bag_face *l, *r;
      subdivide_face_edge(pieces[size_t(i)], it.node->edge, &l, &r);
      if (l) left_pieces.push_back(l);
      if (r) right_pieces.push_back(r);
    }
    size_t need = size_t(it.start) + left_pieces.size() + right_pieces.size();
    if (pieces.size() < need) pieces.resize(need);
    size_t at = size_t(it.start);
    for (bag_face* f : left_pieces) pieces[at++] = f;
    for (bag_face* f : right_pieces) pieces[at++] = f;
    int lc = int(left_pieces.size()), rc = int(right_pieces.size());
    // The band lies left of its edges for a positive width, right otherwise:
    // fragments reaching an empty cell on the far side are cut away.
    const bsp_node* keep_child = outline_width_positive ? it.node->left : it.node->right;
    const bsp_node* cut_child = outline_width_positive ? it.node->right : it.node->left;
    std::vector<bag_face*>& cut = outline_width_positive ? right_pieces : left_pieces;
    std::vector<bag_face*>& keep = outline_width_positive ? left_pieces : right_pieces;
    if (!cut_child && !cut.empty()) {
      for (bag_face* f : cut) delete_face(f);
      piece_deleted = 255;
    }
    if (!keep_child)
      for (bag_face* f : keep) append_visible_face(f);
    if (it.node->left && lc) stack.push_back({it.node->left, it.start, it.start + lc});
    if (it.node->right && rc) stack.push_back({it.node->right, it.start + lc, it.start + lc + rc});
  }
}

}  // namespace orvane
