// Bevel faces: making them from band quads, cutting them by lines and by
// each other's planes, and the hidden-part removal that emits what stays
// visible.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/mesher_internal.h"
#include "scene/render_bag.h"

namespace orvane {

int cutter_precedes = 0;
int16_t piece_deleted = 0;

namespace {

std::vector<bag_face*> bevel_faces;
std::vector<bag_face*> visible_faces;
std::vector<bag_face*> face_pieces;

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
  bevel_faces.clear();
  visible_faces.clear();
  face_pieces.clear();
}

void append_visible_face(bag_face* face) { visible_faces.push_back(face); }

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

void subdivide_face_edge(const bag_face* face, const bag_vertex* edge, bag_face** left, bag_face** right) {
  *left = *right = nullptr;
  bag_face* copy = copy_bag_face(face);
  if (!copy || !copy->head) return;
  const bag_vertex* e1 = edge->next;
  int lefts = 0, rights = 0;
  bag_vertex* left_start = nullptr;
  bag_vertex* right_start = nullptr;
  bag_vertex* v = copy->head;
  do {
    bag_vertex *l, *r;
    subdivide_edge(edge, v, &l, &r);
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
      if (side_of_cut_line(v, edge, e1) == 0) {
        int s = side_of_cut_line(v->next, edge, e1);
        if (s < 0) right_start = v;
        if (s > 0) left_start = v;
      }
      v = v->next;
    }
  } while (v && v != copy->head);
  if (!lefts) {
    *right = copy;
    return;
  }
  if (!rights || !left_start || !right_start) {
    *left = copy;
    return;
  }
  bag_face* other = new_bag_face();
  bag_vertex* a = other ? new_bag_vertex() : nullptr;
  bag_vertex* b = a ? new_bag_vertex() : nullptr;
  if (!b) {
    *left = copy;
    return;
  }
  for (int i = 0; i < 4; ++i) (&other->a)[i] = (&copy->a)[i];
  for (int i = 0; i < 6; ++i) other->extent[i] = copy->extent[i];
  copy_data(a, left_start);
  copy_data(b, right_start);
  bag_vertex* pl = right_start->prev;
  bag_vertex* pr = left_start->prev;
  pl->next = b, b->prev = pl, b->next = left_start, left_start->prev = b;
  pr->next = a, a->prev = pr, a->next = right_start, right_start->prev = a;
  copy->head = left_start;
  other->head = right_start;
  *left = copy;
  *right = other;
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

void subdivide_face_face(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept) {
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
    cut_face(cutter, piece, hidden, kept);
  } else if (neg) {
    *hidden = piece;
  } else if (cutter_precedes == 1) {
    *kept = piece;
  }
}

void cut_face(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept) {
  *hidden = *kept = nullptr;
  const float plane[4] = {cutter->a, cutter->b, cutter->c, cutter->d};
  bag_face* k = new_bag_face();
  bag_face* h = k ? copy_bag_face(piece) : nullptr;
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
    delete_face(h);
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

void bevel_face_face(const bag_face* cutter, bag_face* piece) {
  bag_face* current = piece;
  const bag_vertex* e = cutter->head;
  if (!e) return;
  do {
    bag_face *l, *r;
    subdivide_face_edge(current, e, &l, &r);
    if (r) face_pieces.push_back(r);
    if (current != piece) delete_face(current);
    if (!l) return;
    current = l;
    e = e->next;
  } while (e && e != cutter->head);
  bag_face *hidden, *kept;
  subdivide_face_face(cutter, current, &hidden, &kept);
  if (kept) face_pieces.push_back(kept);
  if (hidden) delete_face(hidden);
}

void bevel_face_pieces(const bag_face* cutter) {
  size_t n = face_pieces.size();
  for (size_t i = 0; i < n && !mesher_pools_exhausted(); ++i) bevel_face_face(cutter, face_pieces[i]);
  face_pieces.erase(face_pieces.begin(), face_pieces.begin() + std::ptrdiff_t(std::min(n, face_pieces.size())));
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

void do_bevel(const float* normals, const float* colours, const float* rect, const bag_vertex* clip_edges) {
  build_edge_bsp();
  bsp_node* root = get_bsp_root();
  size_t count = bevel_faces.size();
  for (size_t i = 0; i < count && !mesher_pools_exhausted(); ++i) {
    bag_face* f = bevel_faces[i];
    face_pieces.assign(1, f);
    for (size_t j = 0; j < count && !face_pieces.empty(); ++j) {
      if (j == i) continue;
      bag_face* g = bevel_faces[j];
      if (faces_extents_overlap(f, g) && !faces_share_edge(f, g)) {
        cutter_precedes = j < i ? 1 : 0;
        bevel_face_pieces(g);
      }
    }
    if (face_pieces.size() == 1 && !(f->flags & face_must_test)) {
      visible_faces.push_back(face_pieces[0]);
      continue;
    }
    if (root) {
      for (size_t k = 0; k < face_pieces.size(); ++k) {
        bag_face* p = face_pieces[k];
        set_bsp_pieces(&p, 1);
        set_bsp_range(0, 1);
        piece_deleted = 0;
        size_t before = visible_faces.size();
        cut_faces_bsp(root);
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
