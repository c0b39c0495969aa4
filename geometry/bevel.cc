// Bevel faces: making them from band quads, cutting them by lines and by
// each other's planes, and the hidden-part removal that emits what stays
// visible.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/mesher_internal.h"
#include "scene/render_bag.h"

namespace orvane {

constinit thread_local int cutter_precedes = 0;
constinit thread_local int16_t piece_deleted = 0;

namespace {

// The mesher's state is the calling thread's own: letters can be meshed on
// several threads at once.
thread_local std::vector<bag_face*> bevel_faces;
thread_local std::vector<bag_face*> visible_faces;
thread_local std::vector<bag_face*> face_pieces;
// The boxes of face_pieces, entry for entry, while boxes_in_step: a piece
// meets many cutters and keeps its box until it is split.
thread_local std::vector<ring_box> piece_boxes;
thread_local bool boxes_in_step = false;
thread_local size_t visible_kept = 0;  // visible faces keep-marked so far

void copy_data(bag_vertex* to, const bag_vertex* from) {
  to->x = from->x, to->y = from->y, to->z = from->z;
  to->r = from->r, to->g = from->g, to->b = from->b;
  to->nx = from->nx, to->ny = from->ny, to->nz = from->nz;
}

float plane_distance(const float* p, const bag_vertex* v) { return p[0] * v->x + p[1] * v->y + p[2] * v->z + p[3]; }

void remove_bowties_ring(bag_vertex*& head) {
  bag_vertex* v = head;
  if (!v || !v->next || !v->prev) return;
  bag_vertex* good = nullptr;
  bag_vertex* a = nullptr;
  bag_vertex* b = nullptr;
  bool head_bad = false;
  do {
    const bag_vertex* p = v->prev;
    const bag_vertex* n = v->next;
    float k = (v->x - p->x) * (n->y - v->y) - (n->x - v->x) * (v->y - p->y);
    bool bad = outline_width_positive ? double(k) > 1e-6 : double(k) < -1e-6;
    if (!bad) {
      good = v;
    } else {
      if (!a) {
        a = v->prev;
      } else {
        b = v;
      }
      if (v == head) head_bad = true;
    }
    v = v->next;
  } while (v && v != head);
  if (!good) return;
  if (a && b) {
    bag_vertex *l, *r;
    subdivide_edge(b, a, &l, &r);
    if (l && r) {
      bag_vertex* x = outline_width_positive ? l : r;
      bag_vertex* after = b->next;
      x->next = after;
      after->prev = x;
    }
  }
  if (head_bad) head = good;
}

}  // namespace

bevel_lists get_bevel_lists() {
  return {bevel_faces.data(), int(bevel_faces.size()), visible_faces.data(), int(visible_faces.size()),
          face_pieces.data(), int(face_pieces.size())};
}

void clear_bevel_lists() {
  visible_kept = 0;
  boxes_in_step = false;
  bevel_faces.clear();
  visible_faces.clear();
  face_pieces.clear();
}

void append_visible_face(bag_face* face) { visible_faces.push_back(face); }

void keep_visible_faces(bool all) {
  size_t from = all ? 0 : std::min(visible_kept, visible_faces.size());
  for (size_t i = from; i < visible_faces.size(); ++i) keep_face(visible_faces[i]);
  visible_kept = visible_faces.size();
}

void remove_bowties(bag_poly* poly) { remove_bowties_ring(poly->head); }
void remove_bowties(bag_face* face) { remove_bowties_ring(face->head); }

void compute_face_plane(bag_face* face) {
  vector sum{0, 0, 0};
  bag_vertex* v = face->head;
  const bag_vertex* last = v;
  if (!v) return;
  do {
    vector d0{v->x - v->prev->x, v->y - v->prev->y, v->z - v->prev->z};
    vector d1{v->next->x - v->x, v->next->y - v->y, v->next->z - v->z};
    vector c;
    lvector_cross(&d0, &d1, &c);
    lvector_normalize(&c);
    lvector_add(&sum, &c, &sum);
    last = v;
    v = v->next;
  } while (v && v != face->head);
  lvector_normalize(&sum);
  face->a = sum.x, face->b = sum.y, face->c = sum.z;
  face->d = -(sum.x * last->x + sum.y * last->y + sum.z * last->z);
}

void add_poly_bevel(bag_poly* poly, const float* extent, int16_t plain) {
  bag_face* face = new_bag_face();
  if (!face) return;
  remove_bowties(poly);
  for (int i = 0; i < 6; ++i) face->extent[i] = extent[i];
  face->head = poly->head;
  face->flags = 0;
  keep_face(face);
  if (!plain) face->flags |= face_must_test;
  compute_face_plane(face);
  if (outline_width_positive == 1) reverse_poly(face);
  bevel_faces.push_back(face);
}

void add_poly_bevel2d(bag_poly* poly, const float* extent, int16_t plain) {
  const float six[6] = {extent[0], extent[1], 0.0f, extent[2], extent[3], 0.0f};
  add_poly_bevel(poly, six, plain);
}

namespace {

// Splits the face's own ring by the line through edge; the face becomes the
// left result.
void split_ring_by_line(bag_face* face, const bag_vertex* edge, bag_face** left, bag_face** right) {
  *left = *right = nullptr;
  const bag_vertex* e1 = edge->next;
  if (!face->head || !e1) return;
  int lefts = 0, rights = 0;
  bag_vertex* left_start = nullptr;
  bag_vertex* right_start = nullptr;
  bag_vertex* v = face->head;
  // Each corner's side once: it is the next edge's start side too, also
  // after a split, which puts the new corner between them.
  const cut_line line(edge, e1);
  int side = line.side(v);
  do {
    bag_vertex *l, *r;
    bag_vertex* w = v->next;
    const int next_side = w ? line.side(w) : 0;
    subdivide_edge_at_sides(edge, v, side, next_side, &l, &r);
    if (l) ++lefts;
    if (r) ++rights;
    if (l && r) {
      bag_vertex* x = v->next;
      if (l == v) {
        right_start = x;
      } else {
        left_start = x;
      }
      v = x->next;
    } else {
      if (side == 0) {
        if (next_side < 0) right_start = v;
        if (next_side > 0) left_start = v;
      }
      v = v->next;
    }
    side = next_side;
  } while (v && v != face->head);
  if (!lefts) {
    *right = face;
    return;
  }
  if (!rights || !left_start || !right_start) {
    *left = face;
    return;
  }
  bag_face* other = new_bag_face();
  bag_vertex* a = other ? new_bag_vertex() : nullptr;
  bag_vertex* b = a ? new_bag_vertex() : nullptr;
  if (!b) {
    *left = face;
    return;
  }
  for (int i = 0; i < 4; ++i) (&other->a)[i] = (&face->a)[i];
  for (int i = 0; i < 6; ++i) other->extent[i] = face->extent[i];
  copy_data(a, left_start);
  copy_data(b, right_start);
  bag_vertex* pl = right_start->prev;
  bag_vertex* pr = left_start->prev;
  pl->next = b, b->prev = pl, b->next = left_start, left_start->prev = b;
  pr->next = a, a->prev = pr, a->next = right_start, right_start->prev = a;
  face->head = left_start;
  other->head = right_start;
  *left = face;
  *right = other;
}

}  // namespace

void subdivide_face_edge(const bag_face* face, const bag_vertex* edge, bag_face** left, bag_face** right) {
  *left = *right = nullptr;
  bag_face* copy = copy_bag_face(face);
  if (!copy || !copy->head) return;
  split_ring_by_line(copy, edge, left, right);
}

ring_box box_of_ring(const bag_vertex* head) {
  ring_box b{0, 0, 0, 0};
  const bag_vertex* v = head;
  if (!v) return b;
  b = {v->x, v->y, v->x, v->y};
  do {
    b.x0 = std::min(b.x0, v->x), b.x1 = std::max(b.x1, v->x);
    b.y0 = std::min(b.y0, v->y), b.y1 = std::max(b.y1, v->y);
    v = v->next;
  } while (v && v != head);
  return b;
}

void split_piece_by_line(bag_face* piece, const bag_vertex* edge, bag_face** left, bag_face** right) {
  split_piece_by_line(piece, edge, cut_line(edge, edge->next), box_of_ring(piece->head), left, right);
}

void split_piece_by_line(bag_face* piece, const bag_vertex* edge, const cut_line& line, const ring_box& box,
                         bag_face** left, bag_face** right) {
  *left = *right = nullptr;
  const bag_vertex* v = piece->head;
  if (!v) return;
  // Only a line with vertices strictly on both sides splits: the same sides
  // subdivide_edge finds edge by edge.
  bool any_left = false, any_right = false;
  int whole = box_side(line, box);
  if (whole > 0) any_left = true;
  if (whole < 0) any_right = true;
  if (!whole) {
    do {
      int s = line.side(v);
      any_left = any_left || s > 0;
      any_right = any_right || s < 0;
      v = v->next;
    } while (v && v != piece->head && !(any_left && any_right));
  }
  if (!any_left) {
    *right = piece;
    return;
  }
  if (!any_right) {
    *left = piece;
    return;
  }
  bag_face* work = piece;
  if (!(piece->flags & face_scratch)) {
    work = copy_bag_face(piece);
    if (!work || !work->head) return;
    work->flags |= face_scratch;
  }
  split_ring_by_line(work, edge, left, right);
  if (*right && *right != work) (*right)->flags |= face_scratch;
}

void drop_piece(bag_face* piece) {
  if (piece && (piece->flags & face_scratch)) delete_face(piece);
}

bag_vertex* cut_edge_plane(bag_vertex* v, const float* plane) {
  bag_vertex* w = v->next;
  double d1 = std::abs(double(plane_distance(plane, v)));
  double d2 = std::abs(double(plane_distance(plane, w)));
  float t = float(d1 / (d1 + d2));
  bag_vertex* x = new_bag_vertex();
  if (!x) return nullptr;
  x->x = v->x + t * (w->x - v->x);
  x->y = v->y + t * (w->y - v->y);
  x->z = v->z + t * (w->z - v->z);
  x->r = v->r + t * (w->r - v->r);
  x->g = v->g + t * (w->g - v->g);
  x->b = v->b + t * (w->b - v->b);
  vector nv{v->nx, v->ny, v->nz}, nw{w->nx, w->ny, w->nz};
  lvector_normalize(&nv);
  lvector_normalize(&nw);
  vector n{nv.x + t * (nw.x - nv.x), nv.y + t * (nw.y - nv.y), nv.z + t * (nw.z - nv.z)};
  lvector_normalize(&n);
  x->nx = n.x, x->ny = n.y, x->nz = n.z;
  x->flags &= ~(vertex_positive | vertex_negative);
  x->prev = v;
  x->next = w;
  v->next = x;
  w->prev = x;
  return x;
}

namespace {

// The crossings a cut by the plane would collect: a clean cut has two chain
// ends on each side. Reads the vertex flags subdivide_face_face sets.
bool crosses_twice(const bag_face* piece) {
  int nn = 0, np = 0;
  const bag_vertex* v = piece->head;
  do {
    const bag_vertex* w = v->next;
    bool vp = v->flags & vertex_positive, vn = v->flags & vertex_negative;
    bool wp = w->flags & vertex_positive, wn = w->flags & vertex_negative;
    if ((vp && wn) || (vn && wp) || (!vp && !vn && (wn || wp))) ++nn, ++np;
    v = w;
  } while (v != piece->head);
  return nn == 2 && np == 2;
}

// cut_face; in place, the piece's own ring becomes the hidden part, and a
// piece that will not cut cleanly is left as it was.
void cut_by_plane(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept, bool in_place) {
  *hidden = *kept = nullptr;
  if (in_place && !crosses_twice(piece)) {
    *kept = piece;
    return;
  }
  const float plane[4] = {cutter->a, cutter->b, cutter->c, cutter->d};
  bag_face* k = new_bag_face();
  bag_face* h = !k ? nullptr : in_place ? piece : copy_bag_face(piece);
  if (!h || !h->head) {
    *kept = piece;
    return;
  }
  for (int i = 0; i < 4; ++i) (&k->a)[i] = (&piece->a)[i];
  bag_vertex* n_list[2];
  bag_vertex* p_list[2];
  int nn = 0, np = 0;
  bool overflow = false, first_negative = false, any = false;
  auto add = [&](bag_vertex** list, int& count, bag_vertex* x) {
    if (count == 2) {
      overflow = true;
      return;
    }
    list[count++] = x;
  };
  bag_vertex* v = h->head;
  do {
    bag_vertex* w = v->next;
    bool vp = v->flags & vertex_positive, vn = v->flags & vertex_negative;
    bool wp = w->flags & vertex_positive, wn = w->flags & vertex_negative;
    if (vp && wn) {
      bag_vertex* x = cut_edge_plane(v, plane);
      if (!x) overflow = true;
      add(n_list, nn, x), add(p_list, np, v);
      if (!any) first_negative = true;
      any = true;
    } else if (vn && wp) {
      bag_vertex* x = cut_edge_plane(v, plane);
      if (!x) overflow = true;
      add(p_list, np, x), add(n_list, nn, v);
      any = true;
    } else if (!vp && !vn && wn) {
      add(n_list, nn, v), add(p_list, np, v->prev);
      if (!any) first_negative = true;
      any = true;
    } else if (!vp && !vn && wp) {
      add(p_list, np, v), add(n_list, nn, v->prev);
      any = true;
    }
    v = w;
  } while (v != h->head && !overflow);
  bag_vertex* dn = nullptr;
  bag_vertex* dp = nullptr;
  if (!overflow && nn == 2 && np == 2) {
    dn = new_bag_vertex();
    dp = dn ? new_bag_vertex() : nullptr;
  }
  if (!dp) {
    if (h != piece) delete_face(h);
    delete_face(k);
    *kept = piece;
    return;
  }
  auto link = [](bag_vertex* a, bag_vertex* b) {
    a->next = b;
    b->prev = a;
  };
  if (first_negative) {
    copy_data(dn, n_list[0]);
    copy_data(dp, p_list[1]);
    link(p_list[0], dn), link(dn, p_list[1]);
    link(n_list[1], dp), link(dp, n_list[0]);
  } else {
    copy_data(dp, p_list[0]);
    copy_data(dn, n_list[1]);
    link(n_list[0], dp), link(dp, n_list[1]);
    link(p_list[1], dn), link(dn, p_list[0]);
  }
  h->head = n_list[0];
  k->head = p_list[0];
  for (int i = 0; i < 6; ++i) k->extent[i] = piece->extent[i];
  *hidden = h;
  *kept = k;
}

void classify_by_plane(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept, bool in_place) {
  *hidden = *kept = nullptr;
  const float plane[4] = {cutter->a, cutter->b, cutter->c, cutter->d};
  int pos = 0, neg = 0;
  bag_vertex* v = piece->head;
  if (!v) return;
  do {
    v->flags &= ~(vertex_positive | vertex_negative);
    float d = plane_distance(plane, v);
    if (d > mesher_tolerance) v->flags |= vertex_positive, ++pos;
    if (d < -mesher_tolerance) v->flags |= vertex_negative, ++neg;
    v = v->next;
  } while (v && v != piece->head);
  if (pos && !neg) {
    *kept = piece;
  } else if (pos && neg) {
    cut_by_plane(cutter, piece, hidden, kept, in_place);
  } else if (neg) {
    *hidden = piece;
  } else if (cutter_precedes == 1) {
    *kept = piece;
  }
}

}  // namespace

void subdivide_face_face(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept) {
  classify_by_plane(cutter, piece, hidden, kept, false);
}

void cut_face(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept) {
  cut_by_plane(cutter, piece, hidden, kept, false);
}

namespace {

struct cutter_edge {
  const bag_vertex* edge;
  cut_line line;
};
thread_local std::vector<cutter_edge> cutter_edges;

void take_cutter(const bag_face* cutter) {
  cutter_edges.clear();
  const bag_vertex* e = cutter->head;
  if (!e) return;
  do {
    cutter_edges.push_back({e, cut_line(e, e->next)});
    e = e->next;
  } while (e && e != cutter->head);
}

// Pieces pass on by reference where a line or plane leaves them whole; only
// real splits make new records, and scratch pieces are split in place.
// The parts left go to out, their boxes to out_boxes.
void cut_piece(const bag_face* cutter, bag_face* piece, ring_box box, std::vector<bag_face*>& out,
               std::vector<ring_box>& out_boxes) {
  bag_face* current = piece;
  if (cutter_edges.empty()) return;
  for (const cutter_edge& c : cutter_edges) {
    bag_face *l, *r;
    // Most lines leave the piece whole, which its box tells: what
    // split_piece_by_line answers then.
    const int whole = current->head ? box_side(c.line, box) : 0;
    if (whole > 0) continue;
    if (whole < 0) {
      out.push_back(current), out_boxes.push_back(box);
      return;
    }
    split_piece_by_line(current, c.edge, c.line, box, &l, &r);
    if (r) out.push_back(r), out_boxes.push_back(l ? box_of_ring(r->head) : box);
    if (!l) return;
    if (r) box = box_of_ring(l->head);  // split: the left part is smaller
    current = l;
  }
  bag_face *hidden, *kept;
  const bool scratch = current->flags & face_scratch;
  classify_by_plane(cutter, current, &hidden, &kept, scratch);
  if (kept) {
    if (kept != current) kept->flags |= face_scratch;
    out.push_back(kept);
    out_boxes.push_back(kept == current ? box : box_of_ring(kept->head));
  }
  if (hidden == current) {
    drop_piece(current);
  } else if (hidden) {
    delete_face(hidden);
  } else if (!kept) {
    drop_piece(current);
  }
}

// A face's pieces under the cutting, in a tree that follows how they were
// split, each node with bounds of the pieces below it: a cutter whose lines
// leave a whole subtree as it is is settled by the subtree's bounds, so it
// visits only the pieces it may change instead of every piece. In order, the
// leaves are the list that visiting every piece for every cutter makes, and
// every piece visited is cut by the same calls.
class piece_tree {
 public:
  // The face's pieces so far, with their boxes, in order.
  void start(const bag_face* face, const std::vector<bag_face*>& pieces, const std::vector<ring_box>& boxes) {
    frame_of(face);
    flat_.clear();
    for (size_t k = 0; k < pieces.size(); ++k) flat_.push_back({bounds_of(pieces[k]->head, boxes[k]), pieces[k], 0, 0});
    build();
  }
  bool empty() const { return leaves_ == 0; }

  void cut(const bag_face* cutter) {
    take_cutter(cutter);
    // As the visit of every piece would: a cutter with no ring, or pools
    // run dry before it, leaves no piece.
    if (cutter_edges.empty() || mesher_pools_exhausted()) {
      nodes_.clear();
      leaves_ = 0;
      return;
    }
    take_lines();
    stop_ = false;
    int depth = 0;
    visit(0, cutter, 0, &depth);
    if (depth > 48 || nodes_.size() > 4 * size_t(leaves_) + 64) balance();
  }

  // The leaves in order, with their boxes.
  void flatten(std::vector<bag_face*>& pieces, std::vector<ring_box>& boxes) {
    pieces.clear();
    boxes.clear();
    leaves_in_order([&](const node& n) {
      pieces.push_back(n.piece);
      boxes.push_back(n.bounds.box);
    });
  }

 private:
  // A box in x and y and one along the face's own long edge and across it:
  // band faces are long and thin, and their neighbours' lines run beside
  // them at a slant that a box in x and y cannot settle.
  struct piece_bounds {
    ring_box box;
    double s0, s1, t0, t1;
  };
  struct node {
    piece_bounds bounds;
    bag_face* piece;  // a leaf's; null for a branch, or with no children for nothing left
    int32_t first, count;
  };

  void frame_of(const bag_face* face) {
    ox_ = oy_ = 0, ux_ = 1, uy_ = 0;
    const bag_vertex* v = face->head;
    if (!v) return;
    ox_ = v->x, oy_ = v->y;
    double longest = 0;
    do {
      const double dx = double(v->next->x) - v->x, dy = double(v->next->y) - v->y;
      const double l = dx * dx + dy * dy;
      if (l > longest && std::isfinite(l)) longest = l, ux_ = dx, uy_ = dy;
      v = v->next;
    } while (v && v != face->head);
    const double l = std::sqrt(ux_ * ux_ + uy_ * uy_);
    if (l > 0 && std::isfinite(l))
      ux_ /= l, uy_ /= l;
    else
      ux_ = 1, uy_ = 0;
    if (!std::isfinite(ox_) || !std::isfinite(oy_)) ox_ = oy_ = 0;
  }

  piece_bounds bounds_of(const bag_vertex* head, const ring_box& box) const {
    piece_bounds b{box, 0, 0, 0, 0};
    const bag_vertex* v = head;
    if (!v) return b;
    bool first = true;
    do {
      const double x = double(v->x) - ox_, y = double(v->y) - oy_;
      const double s = x * ux_ + y * uy_, t = y * ux_ - x * uy_;
      if (first || s < b.s0) b.s0 = s;
      if (first || s > b.s1) b.s1 = s;
      if (first || t < b.t0) b.t0 = t;
      if (first || t > b.t1) b.t1 = t;
      first = false;
      v = v->next;
    } while (v && v != head);
    return b;
  }

  static piece_bounds merged(const piece_bounds& a, const piece_bounds& b) {
    return {{std::min(a.box.x0, b.box.x0), std::min(a.box.y0, b.box.y0), std::max(a.box.x1, b.box.x1),
             std::max(a.box.y1, b.box.y1)},
            std::min(a.s0, b.s0),
            std::max(a.s1, b.s1),
            std::min(a.t0, b.t0),
            std::max(a.t1, b.t1)};
  }

  // box_side over the bounds along the face, with its margin for the float
  // arithmetic of cut_line::side: the distance is affine, so its extremes
  // over the points are bounded by the box's corners, worked in doubles
  // from float inputs, far inside that margin; the reach from the line's
  // start is bounded through the face's first corner.
  struct line_terms {
    double at_origin, du, dv, reach0, length;
    bool usable;
  };
  void take_lines() {
    lines_.clear();
    for (const cutter_edge& c : cutter_edges) {
      const cut_line& line = c.line;
      const double dx = line.dx, dy = line.dy;
      line_terms t{};
      t.at_origin = dx * (oy_ - double(line.y0)) - (ox_ - double(line.x0)) * dy;
      t.du = dx * uy_ - ux_ * dy;  // along (ux, uy)
      t.dv = dx * ux_ + uy_ * dy;  // along (-uy, ux)
      t.reach0 = std::abs(ox_ - double(line.x0)) + std::abs(oy_ - double(line.y0));
      t.length = line.length;
      t.usable = line.length > 1e-18f && std::isfinite(t.at_origin) && std::isfinite(t.du) && std::isfinite(t.dv) &&
                 std::isfinite(t.reach0);
      lines_.push_back(t);
    }
  }
  int side(const line_terms& l, const piece_bounds& b) const {
    if (!l.usable) return 0;
    const double least = l.at_origin + std::min(b.s0 * l.du, b.s1 * l.du) + std::min(b.t0 * l.dv, b.t1 * l.dv);
    const double most = l.at_origin + std::max(b.s0 * l.du, b.s1 * l.du) + std::max(b.t0 * l.dv, b.t1 * l.dv);
    const double smax = std::max(-b.s0, b.s1), tmax = std::max(-b.t0, b.t1);
    const double reach = l.reach0 + (std::abs(ux_) + std::abs(uy_)) * (smax + tmax);
    const double slack = 1e-9 * (std::abs(l.at_origin) + std::abs(l.du) * smax + std::abs(l.dv) * tmax);
    const double margin = (double(mesher_tolerance) + 1e-5 * reach) * l.length + slack;
    if (least > margin) return 1;
    if (most < -margin) return -1;
    return 0;
  }

  // -1: no piece within is changed by the cutter's lines (every one is
  // wholly right of a line after wholly left of those before it); 1: every
  // piece passes every line whole on the left; 0: only the pieces can tell.
  int settle(const piece_bounds& b) const {
    for (const line_terms& l : lines_) {
      const int s = side(l, b);
      if (s <= 0) return s;
    }
    return 1;
  }

  template <typename Leaf>
  void leaves_in_order(Leaf leaf) {
    if (nodes_.empty()) return;
    stack_.assign(1, 0);
    while (!stack_.empty()) {
      const node& n = nodes_[size_t(stack_.back())];
      stack_.pop_back();
      if (n.piece) {
        leaf(n);
        continue;
      }
      for (int32_t c = n.first + n.count - 1; c >= n.first; --c) stack_.push_back(c);
    }
  }

  void kill(int32_t at) {
    node& n = nodes_[size_t(at)];
    if (n.piece) --leaves_;
    n.piece = nullptr;
    const int32_t first = n.first, count = n.count;
    n.count = 0;
    for (int32_t c = first; c < first + count; ++c) kill(c);
  }

  // In order; once the pools run dry every later piece is left out, as the
  // visit of every piece stops there.
  void visit(int32_t at, const bag_face* cutter, int level, int* depth) {
    *depth = std::max(*depth, level);
    if (stop_) {
      kill(at);
      return;
    }
    const node n = nodes_[size_t(at)];
    if (!n.piece && !n.count) return;
    if (settle(n.bounds) < 0) return;
    if (n.piece) {
      parts_.clear();
      part_boxes_.clear();
      cut_piece(cutter, n.piece, n.bounds.box, parts_, part_boxes_);
      if (mesher_pools_exhausted()) stop_ = true;
      if (parts_.size() == 1 && parts_[0] == n.piece) {
        nodes_[size_t(at)].bounds = bounds_of(n.piece->head, part_boxes_[0]);
        return;
      }
      --leaves_;
      const int32_t first = int32_t(nodes_.size());
      piece_bounds all{};
      for (size_t k = 0; k < parts_.size(); ++k) {
        const piece_bounds b = bounds_of(parts_[k]->head, part_boxes_[k]);
        nodes_.push_back({b, parts_[k], 0, 0});
        all = k ? merged(all, b) : b;
      }
      leaves_ += int(parts_.size());
      node& leaf = nodes_[size_t(at)];
      leaf.piece = nullptr;
      leaf.first = first;
      leaf.count = int32_t(parts_.size());
      leaf.bounds = all;
      return;
    }
    bool any = false;
    piece_bounds all{};
    for (int32_t c = n.first; c < n.first + n.count; ++c) {
      visit(c, cutter, level + 1, depth);
      const node& child = nodes_[size_t(c)];
      if (!child.piece && !child.count) continue;
      all = any ? merged(all, child.bounds) : child.bounds;
      any = true;
    }
    node& self = nodes_[size_t(at)];
    if (!any)
      self.count = 0;
    else
      self.bounds = all;
  }

  // A tree of two children a branch over the leaves in order.
  void balance() {
    flat_.clear();
    leaves_in_order([&](const node& n) { flat_.push_back(n); });
    build();
  }
  void build() {
    nodes_.clear();
    leaves_ = int(flat_.size());
    if (flat_.empty()) return;
    nodes_.resize(1);
    fill(0, 0, flat_.size());
  }
  void fill(int32_t at, size_t lo, size_t hi) {
    if (hi - lo == 1) {
      nodes_[size_t(at)] = flat_[lo];
      return;
    }
    const int32_t first = int32_t(nodes_.size());
    nodes_.resize(nodes_.size() + 2);
    const size_t mid = lo + (hi - lo) / 2;
    fill(first, lo, mid);
    fill(first + 1, mid, hi);
    nodes_[size_t(at)] = {merged(nodes_[size_t(first)].bounds, nodes_[size_t(first) + 1].bounds), nullptr, first, 2};
  }

  double ox_ = 0, oy_ = 0, ux_ = 1, uy_ = 0;
  std::vector<line_terms> lines_;
  std::vector<node> nodes_, flat_;
  std::vector<int32_t> stack_;
  std::vector<bag_face*> parts_;
  std::vector<ring_box> part_boxes_;
  int leaves_ = 0;
  bool stop_ = false;
};

thread_local piece_tree face_piece_tree;
// Below this many pieces visiting each for every cutter costs less than the
// tree's bounds (instruction counts over the benchmark's glyphs).
constexpr int default_pieces_for_tree = 128;
thread_local size_t pieces_for_tree = default_pieces_for_tree;
thread_local bool linear_cutting = false;

}  // namespace

void set_face_cut_reference(bool on) { linear_cutting = on; }
bool face_cut_reference() { return linear_cutting; }
void set_pieces_for_tree(int pieces) { pieces_for_tree = size_t(pieces > 0 ? pieces : default_pieces_for_tree); }

void bevel_face_face(const bag_face* cutter, bag_face* piece) {
  take_cutter(cutter);
  cut_piece(cutter, piece, box_of_ring(piece->head), face_pieces, piece_boxes);
  boxes_in_step = false;
}

void bevel_face_pieces(const bag_face* cutter) {
  size_t n = face_pieces.size();
  if (!boxes_in_step || piece_boxes.size() != n) {
    piece_boxes.resize(n);
    for (size_t i = 0; i < n; ++i) piece_boxes[i] = box_of_ring(face_pieces[i]->head);
  }
  take_cutter(cutter);
  // What is left of the pieces replaces them.
  thread_local std::vector<bag_face*> parts;
  thread_local std::vector<ring_box> part_boxes;
  parts.clear();
  part_boxes.clear();
  for (size_t i = 0; i < n && !mesher_pools_exhausted(); ++i)
    cut_piece(cutter, face_pieces[i], piece_boxes[i], parts, part_boxes);
  face_pieces.swap(parts);
  piece_boxes.swap(part_boxes);
  boxes_in_step = true;
}

bool faces_extents_overlap(const bag_face* f, const bag_face* g) {
  const float* a = f->extent;
  const float* b = g->extent;
  return !(a[3] < b[0] || b[3] < a[0] || a[4] < b[1] || b[4] < a[1]);
}

bool faces_share_edge(const bag_face* f, const bag_face* g) {
  auto same = [](const bag_vertex* p, const bag_vertex* q) { return p->x == q->x && p->y == q->y && p->z == q->z; };
  const bag_vertex* u = f->head;
  if (!u || !g->head) return false;
  do {
    const bag_vertex* w = g->head;
    do {
      if ((same(u, w) && same(u->next, w->next)) || (same(u, w->next) && same(u->next, w))) return true;
      w = w->next;
    } while (w && w != g->head);
    u = u->next;
  } while (u && u != f->head);
  return false;
}

namespace {

// The faces whose extents overlap or touch a face's, in list order, found
// through a grid of cells over all extents instead of by testing every pair.
// Cell numbers grow with the coordinate, so two extents that touch share a
// cell. A face whose extent is not finite is a candidate for every face, as
// the overlap test would make it.
class extent_grid {
 public:
  void build(const std::vector<bag_face*>& faces) {
    count_ = faces.size();
    everywhere_.clear();
    bool any = false;
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    for (size_t j = 0; j < count_; ++j) {
      const float* e = faces[j]->extent;
      if (!finite_extent(e)) {
        everywhere_.push_back(j);
        continue;
      }
      for (int a = 0; a < 2; ++a) {
        if (!any || e[a] < lo[a]) lo[a] = e[a];
        if (!any || e[3 + a] > hi[a]) hi[a] = e[3 + a];
      }
      any = true;
    }
    cells_ = int(std::clamp(std::sqrt(double(count_)), 1.0, 512.0));
    for (int a = 0; a < 2; ++a) {
      origin_[a] = double(lo[a]);
      double span = double(hi[a]) - double(lo[a]);
      scale_[a] = span > 0 ? cells_ / span : 0.0;
    }
    start_.assign(size_t(cells_) * size_t(cells_) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(start_.back());
        fill_ = start_;
      }
      for (size_t j = 0; j < count_; ++j) {
        const float* e = faces[j]->extent;
        if (!finite_extent(e)) continue;
        int x0 = cell(0, e[0]), x1 = cell(0, e[3]), y0 = cell(1, e[1]), y1 = cell(1, e[4]);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            size_t c = size_t(y) * size_t(cells_) + size_t(x);
            if (pass == 0)
              ++start_[c + 1];
            else
              members_[fill_[c]++] = j;
          }
      }
    }
    seen_.assign(count_, count_);
  }

  // Candidates for face i, ascending, without i itself.
  const std::vector<size_t>& near(size_t i, const float* e) {
    found_.clear();
    seen_[i] = i;
    for (size_t j : everywhere_) take(i, j);
    if (finite_extent(e)) {
      int x0 = cell(0, e[0]), x1 = cell(0, e[3]), y0 = cell(1, e[1]), y1 = cell(1, e[4]);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          size_t c = size_t(y) * size_t(cells_) + size_t(x);
          for (size_t k = start_[c]; k < start_[c + 1]; ++k) take(i, members_[k]);
        }
    } else {
      for (size_t j = 0; j < count_; ++j) take(i, j);
    }
    std::sort(found_.begin(), found_.end());
    return found_;
  }

 private:
  static bool finite_extent(const float* e) {
    return std::isfinite(e[0]) && std::isfinite(e[1]) && std::isfinite(e[3]) && std::isfinite(e[4]);
  }
  int cell(int axis, float v) const {
    double t = (double(v) - origin_[axis]) * scale_[axis];
    if (!(t > 0)) return 0;
    if (t >= cells_) return cells_ - 1;
    return int(t);
  }
  void take(size_t i, size_t j) {
    if (seen_[j] == i) return;
    seen_[j] = i;
    found_.push_back(j);
  }

  size_t count_ = 0;
  int cells_ = 1;
  double origin_[2] = {0, 0}, scale_[2] = {0, 0};
  std::vector<size_t> start_, fill_, members_, everywhere_, seen_, found_;
};

thread_local extent_grid face_grid;
thread_local std::vector<ring_box> group_boxes;
thread_local std::vector<const bsp_node*> group_starts;

// The node below which the pieces' ways part: from the root, while their
// common box lies wholly on one side of a node's line, each piece would go
// down that side whole. fate says when that ends in an empty cell instead:
// 1 a kept one, -1 a cut one.
const bsp_node* common_bsp_start(const bsp_node* root, const std::vector<bag_face*>& pieces, int* fate) {
  *fate = 0;
  bool any = false;
  ring_box all{0, 0, 0, 0};
  for (const bag_face* p : pieces) {
    if (!p->head) continue;
    ring_box b = box_of_ring(p->head);
    if (!any) {
      all = b;
    } else {
      all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
      all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
    }
    any = true;
  }
  if (!any) return root;
  const bsp_node* node = root;
  for (;;) {
    int side = box_side(cut_line(node->edge, node->edge->next), all);
    if (!side) return node;
    const bsp_node* child = side > 0 ? node->left : node->right;
    if (!child) {
      // The band's side of the outline is kept: left for a positive width.
      *fate = (side > 0) == (outline_width_positive == 1) ? 1 : -1;
      return node;
    }
    node = child;
  }
}


}  // namespace

void do_bevel(const float* normals, const float* colours, const float* rect, const bag_vertex* clip_edges) {
  build_edge_bsp();
  bsp_node* root = get_bsp_root();
  size_t count = bevel_faces.size();
  face_grid.build(bevel_faces);
  for (size_t i = 0; i < count && !mesher_pools_exhausted(); ++i) {
    bag_face* f = bevel_faces[i];
    face_pieces.assign(1, f);
    boxes_in_step = false;
    // Few pieces are cheapest visited one by one; past that, the tree.
    bool in_tree = false;
    for (size_t j : face_grid.near(i, f->extent)) {
      if (in_tree ? face_piece_tree.empty() : face_pieces.empty()) break;
      bag_face* g = bevel_faces[j];
      if (!faces_extents_overlap(f, g) || faces_share_edge(f, g)) continue;
      cutter_precedes = j < i ? 1 : 0;
      if (in_tree) {
        face_piece_tree.cut(g);
        continue;
      }
      bevel_face_pieces(g);
      if (!linear_cutting && face_pieces.size() >= pieces_for_tree) {
        face_piece_tree.start(f, face_pieces, piece_boxes);
        in_tree = true;
      }
    }
    if (in_tree) {
      face_piece_tree.flatten(face_pieces, piece_boxes);
      boxes_in_step = true;
    }
    if (face_pieces.size() == 1 && !(f->flags & face_must_test)) {
      visible_faces.push_back(face_pieces[0]);
      continue;
    }
    if (root) {
      // Down to the first line through the pieces' common box, every piece
      // goes the same way whole: walk that part once for them all.
      int fate = 0;  // 1: every piece reaches a kept cell whole, -1: a cut one
      const bsp_node* start = common_bsp_start(root, face_pieces, &fate);
      const size_t n = face_pieces.size();
      if (!fate && !bsp_reference_walk()) {
        // Below the common start each piece still goes on whole with its
        // neighbours for a while: walk those stretches once for the group.
        group_boxes.resize(n);
        for (size_t k = 0; k < n; ++k)
          group_boxes[k] = boxes_in_step && piece_boxes.size() == n ? piece_boxes[k] : box_of_ring(face_pieces[k]->head);
        group_starts.resize(n);
        bsp_start_nodes(start, group_boxes.data(), n, group_starts.data());
      }
      for (size_t k = 0; k < n; ++k) {
        bag_face* p = face_pieces[k];
        if (fate && p->head) {
          if (fate > 0) visible_faces.push_back(p);
          continue;
        }
        set_bsp_pieces(&p, 1);
        set_bsp_range(0, 1);
        piece_deleted = 0;
        size_t before = visible_faces.size();
        cut_faces_bsp(!p->head ? root : bsp_reference_walk() ? start : group_starts[k]);
        if (!piece_deleted) {
          visible_faces.resize(before);
          visible_faces.push_back(p);
        }
      }
    } else {
      visible_faces.insert(visible_faces.end(), face_pieces.begin(), face_pieces.end());
    }
    garbage_collect();
    if (mesher_escape_requested()) break;
  }
  bool warp = get_font_warp_function() != nullptr;
  for (size_t i = 0; i < visible_faces.size(); ++i) {
    bag_poly tmp{0, 0, visible_faces[i]->head};
    if (warp && !warp_and_clip(&tmp, rect, clip_edges)) continue;
    triangulate_with(&tmp, normals != nullptr, colours != nullptr);
  }
}

}  // namespace orvane
