// Polygon copies, extents and transforms, outline quads, and the fans that
// hand rings to the current render object.
#include <algorithm>
#include <cmath>

#include "geometry/mesher.h"
#include "scene/render_bag.h"

namespace orvane {

namespace {

// Moves polygons held as rings of linked vertices between pool copies, measurements and the
// current render object. The walkers start at head and stop on coming back to it or on a null
// next, so an open list works as well as a closed ring. Changes are made in place or on fresh pool
// nodes. The triangulate functions at the end share one fan routine and differ just in which
// vertex attributes they pass on.
const vector default_colour{0.0f, 0.0f, 0.0f};
const vector default_normal{0.0f, 0.0f, 1.0f};

enum class fan_kind { plain, normals, colours, uv, shaded };

void set_vertex(r_object* o, int offset, const bag_vertex* v, fan_kind kind) {
  switch (kind) {
    case fan_kind::plain:
      break;
    case fan_kind::normals:
      r_vertex_set_nxyz(o, offset, v->nx, v->ny, v->nz);
      break;
    case fan_kind::colours:
      r_vertex_set_rgb(o, offset, v->r, v->g, v->b);
      break;
    case fan_kind::uv:
      // The texture coordinates travel in the red and green fields; blue is ignored.
      r_vertex_set_uv(o, offset, v->r, v->g);
      break;
    case fan_kind::shaded:
      r_vertex_set_rgb(o, offset, v->r, v->g, v->b);
      r_vertex_set_nxyz(o, offset, v->nx, v->ny, v->nz);
      break;
  }
}

// Flattens z to 0 and passes a negative offset back without setting attributes, so callers must
// test the result before using it as a corner.
int make_vertex(r_object* o, const bag_vertex* v, fan_kind kind) {
  vector p{v->x, v->y, 0.0f};
  int offset = r_create_vertex(o, &p);
  if (offset >= 0) set_vertex(o, offset, v, kind);
  return offset;
}

// Joins head to each edge not touching it, so a ring of n vertices gives n - 2 triangles, and
// returns the last one. The fan matches the outline only where head sees the whole ring, as in a
// convex polygon. Null means no object, fewer than three vertices or a failed creation; triangles
// made before a failure stay in the object.
r_triangle* fan(const bag_poly* poly, fan_kind kind) {
  r_object* o = r_get_curr_object();
  const bag_vertex* h = poly->head;
  if (!o || !h || !h->next || h->next == h || h->next->next == h) return nullptr;
  r_triangle* last = nullptr;
  int hv = make_vertex(o, h, kind);
  if (hv < 0) return nullptr;
  if (kind == fan_kind::plain) {
    // Offset of the previous triangle's third corner, which is the second corner of the next: ring
    // h, a, b, c gives (h, a, b), then (h, b, c) reusing b. It is -1 on the first round, when
    // there is nothing to reuse.
    int prev_third = -1;
    for (const bag_vertex* w = h->next; w->next && w->next != h; w = w->next) {
      vector pw{w->x, w->y, 0.0f}, pn{w->next->x, w->next->y, 0.0f};
      last = r_create_triangle(o, nullptr, &pw, &pn, hv, prev_third, -1);
      if (!last) return nullptr;
      prev_third = last->corners[2].offset;
    }
    return last;
  }
  // Attributes are set through vertex offsets, so here the corners are created first and passed as
  // offsets. The variable carries the shared corner forward, and a ring of four makes four
  // vertices, not six.
  int wi = -1;
  for (const bag_vertex* w = h->next; w->next && w->next != h; w = w->next) {
    int next = make_vertex(o, w->next, kind);
    if (next < 0) return nullptr;
    if (wi < 0) {
      wi = make_vertex(o, w, kind);
      if (wi < 0) return nullptr;
    }
    last = r_create_triangle(o, nullptr, nullptr, nullptr, hv, wi, next);
    if (!last) return nullptr;
    wi = next;
  }
  return last;
}

}  // namespace

// The copy is closed into a ring even when the source ends in null. An empty source gives a
// polygon with a null head, while a null result means a pool had nothing to give.
bag_poly* copy_bag_poly(const bag_poly* poly) {
  bag_poly* copy = new_bag_poly();
  if (!copy) return nullptr;
  copy->word0 = poly->word0, copy->word1 = poly->word1;
  copy->head = nullptr;
  const bag_vertex* v = poly->head;
  if (!v) return copy;
  bag_vertex* first = nullptr;
  bag_vertex* last = nullptr;
  do {
    bag_vertex* n = new_bag_vertex();
    if (!n) return nullptr;
    n->x = v->x, n->y = v->y, n->z = v->z;
    n->r = v->r, n->g = v->g, n->b = v->b;
    n->nx = v->nx, n->ny = v->ny, n->nz = v->nz;
    if (!first) first = n;
    // The comma keeps both assignments under the if; as separate statements the second would run
    // with last still null.
    if (last) last->next = n, n->prev = last;
    last = n;
    v = v->next;
  } while (v && v != poly->head);
  last->next = first;
  first->prev = last;
  copy->head = first;
  return copy;
}

// Fills slots 0, 1 (minimum) and 3, 4 (maximum) and leaves 2 and 5 untouched. An empty ring leaves
// the minimum above the maximum.
void get_extent_poly(const bag_poly* poly, float* e) {
  e[0] = e[1] = 1.7e38f;
  e[3] = e[4] = -2.9e37f;
  const bag_vertex* v = poly->head;
  if (!v) return;
  do {
    if (v->x < e[0]) e[0] = v->x;
    if (v->y < e[1]) e[1] = v->y;
    if (v->x > e[3]) e[3] = v->x;
    if (v->y > e[4]) e[4] = v->y;
    v = v->next;
  } while (v && v != poly->head);
}

void get_extent_poly2d(const bag_poly* poly, float* e) {
  float six[6];
  get_extent_poly(poly, six);
  e[0] = six[0], e[1] = six[1], e[2] = six[3], e[3] = six[4];
}

void transform_poly(bag_poly* poly, const float* m) {
  bag_vertex* v = poly->head;
  if (!v) return;
  do {
    vector p{v->x, v->y, v->z};
    lmatrix_multiply_vector(m, &p, &p);
    v->x = p.x, v->y = p.y, v->z = p.z;
    v = v->next;
  } while (v && v != poly->head);
}

// Leaves z as it was, where transform_poly writes it back; neither touches the normals.
void transform_poly2d(bag_poly* poly, const float* m) {
  bag_vertex* v = poly->head;
  if (!v) return;
  do {
    vector p{v->x, v->y, v->z};
    lmatrix_multiply_vector2d(m, &p, &p);
    v->x = p.x, v->y = p.y;
    v = v->next;
  } while (v && v != poly->head);
}

// Reads four positions and links them in the order given. Null colours or normals fall back to
// black and +z.
bag_poly* make_outline_quad(const vector* positions, const vector* colours, const vector* normals) {
  bag_poly* poly = new_bag_poly();
  if (!poly) return nullptr;
  poly->word0 = poly->word1 = 0;
  bag_vertex* q[4];
  for (int i = 0; i < 4; ++i) {
    q[i] = new_bag_vertex();
    if (!q[i]) return nullptr;
    const vector& c = colours ? colours[i] : default_colour;
    const vector& n = normals ? normals[i] : default_normal;
    q[i]->x = positions[i].x, q[i]->y = positions[i].y, q[i]->z = positions[i].z;
    q[i]->r = c.x, q[i]->g = c.y, q[i]->b = c.z;
    q[i]->nx = n.x, q[i]->ny = n.y, q[i]->nz = n.z;
  }
  for (int i = 0; i < 4; ++i) {
    q[i]->next = q[(i + 1) % 4];
    // Adding 3 steps back one place without a negative remainder: 0 goes to 3.
    q[i]->prev = q[(i + 3) % 4];
  }
  poly->head = q[0];
  return poly;
}

namespace {
// The vertex list that create_extent_square measures.
bag_vertex* const* extent_square_list = nullptr;
int16_t extent_square_count = 0;
}  // namespace

bag_poly* create_extent_square() {
  float x0 = 1.7e38f, y0 = 1.7e38f, x1 = -2.9e37f, y1 = -2.9e37f;
  for (int i = 0; i < extent_square_count; ++i) {
    const bag_vertex* v = extent_square_list[i];
    x0 = std::min(x0, v->x), y0 = std::min(y0, v->y);
    x1 = std::max(x1, v->x), y1 = std::max(y1, v->y);
  }
  const vector corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  return make_outline_quad(corners, nullptr, nullptr);
}

// Offsets the corner p1 to the left of the path along the mitre and returns what normalising the
// summed directions gave.
float outline_edge(const vector* p0, const vector* p1, const vector* p2, double width, vector* out) {
  vector d1, d2, b;
  lvector_subtract(p1, p0, &d1);
  lvector_normalize(&d1);
  lvector_subtract(p2, p1, &d2);
  lvector_normalize(&d2);
  lvector_add(&d1, &d2, &b);
  float length = lvector_normalize(&b);
  // Dividing by the cosine of half the turn keeps both offset edges at the full width. For (0,0),
  // (1,0), (1,1) and width 1 the cosine is 0.707, s is 1.414 and the result is (0,1). The sharper
  // the turn, the larger s grows.
  float s = float(width / lvector_dot(&b, &d1));
  *out = {p1->x - b.y * s, p1->y + b.x * s, p1->z};
  return length;
}

r_triangle* triangulate_poly(const bag_poly* poly) { return fan(poly, fan_kind::plain); }
r_triangle* triangulate_normals_verts_poly(const bag_poly* poly) { return fan(poly, fan_kind::normals); }
r_triangle* triangulate_colored_verts_poly(const bag_poly* poly) { return fan(poly, fan_kind::colours); }
r_triangle* triangulate_uv_poly_from_color(const bag_poly* poly) { return fan(poly, fan_kind::uv); }
r_triangle* triangulate_shaded_verts_poly(const bag_poly* poly) { return fan(poly, fan_kind::shaded); }

r_triangle* triangulate_with(const bag_poly* poly, bool normals, bool colours) {
  // Both flags must be tested first, or a polygon with both would lose its colours.
  if (normals && colours) return triangulate_shaded_verts_poly(poly);
  if (normals) return triangulate_normals_verts_poly(poly);
  if (colours) return triangulate_colored_verts_poly(poly);
  return triangulate_poly(poly);
}

}  // namespace orvane
