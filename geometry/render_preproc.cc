// The bracket of a render pass on the geometry side: the face and warp-mesh
// accumulators, the mapping onto pixels and the end of the pass.
#include "geometry/mesher_internal.h"
#include "scene/render_bag.h"

namespace orvane {

// Cuts mesh faces to a rectangle, fans them into the current render object and later scales the
// object bag to pixels. Each face starts as a ring on the stack, is copied to the pools, moved or
// warped if asked, and clipped only if its extent sticks out. The clip ring runs counterclockwise
// with y up, so the inside lies left of each edge, the side clipping keeps. Its links point into
// the caller's array, which must stay in place while in use. Both accumulators hand the pools back
// through reuse_geometry_data once their loops end.
void make_clip_ring(bag_vertex ring[4], float xmin, float ymin, float xmax, float ymax) {
  const float xy[4][2] = {{xmin, ymax}, {xmin, ymin}, {xmax, ymin}, {xmax, ymax}};
  for (int i = 0; i < 4; ++i) {
    ring[i] = bag_vertex{};
    ring[i].x = xy[i][0], ring[i].y = xy[i][1];
    ring[i].nz = 1.0f;
    ring[i].next = &ring[(i + 1) % 4];
    ring[i].prev = &ring[(i + 3) % 4];
  }
}

// Cuts by one edge after another, passing on the left piece, and returns null once nothing is
// left. The flag is only ever set to true, so the caller must clear it first; it may be null.
bag_poly* clip_poly_by_ring(bag_poly* poly, const bag_vertex* ring, bool* clipped) {
  const bag_vertex* c = ring;
  for (int i = 0; i < 4 && poly; ++i, c = c->next) {
    bag_poly *left, *right;
    subdivide_poly_edge(poly, c, &left, &right);
    if (left && right && clipped) *clipped = true;
    poly = left;
  }
  return poly;
}

// Gives the warp each vertex's place as a fraction of the rectangle: x = 50 in 0 to 200 gives
// 0.25. The rectangle is in the six-slot layout of get_extent_poly and needs a width and height
// other than zero. Only x and y are taken back.
void warp_ring(bag_vertex* head, const float* rect) {
  font_warp_function warp = get_font_warp_function();
  bag_vertex* v = head;
  if (!warp || !v) return;
  do {
    vector p{v->x, v->y, v->z};
    float u = (v->x - rect[0]) / (rect[3] - rect[0]);
    float w = (v->y - rect[1]) / (rect[4] - rect[1]);
    warp(u, w, &p);
    v->x = p.x, v->y = p.y;
    v = v->next;
  } while (v && v != head);
}

// Clips a ring to the rectangle bending the new edges with the warp, warps
// it, and clips what the warp pushed out again; false when nothing is left.
bool warp_and_clip(bag_poly* poly, const float* rect, const bag_vertex* clip) {
  float e[6];
  get_extent_poly(poly, e);
  if (sticks_out(e, rect[0], rect[1], rect[3], rect[4])) {
    const bag_vertex* c = clip;
    for (int i = 0; i < 4; ++i, c = c->next) {
      bag_poly *l, *r;
      subdivide_warped_poly_edge(poly, c, &l, &r, rect);
      if (!l) return false;
    }
  }
  warp_ring(poly->head, rect);
  // The earlier extent is stale once the warp has moved the vertices.
  get_extent_poly(poly, e);
  if (sticks_out(e, rect[0], rect[1], rect[3], rect[4])) return clip_poly_by_ring(poly, clip, nullptr) != nullptr;
  return true;
}

void init_render_preproc() {}

void terminate_render_preproc() {
  rewind_pools_to_start();
  r_destroy_object_bag();
}

// The rectangle is compared after the matrix is applied, so it belongs to the transformed space. A
// warp moves just the three corners here; the edges between them stay straight.
void accumulate_clipped_triangle_mesh(const character_triangles* triangles, const float* matrix,
                                      const extent* rect, double) {
  if (!triangles || !triangles->indices || !triangles->vertices || !matrix || !rect) return;
  const float r6[6] = {rect->min_x, rect->min_y, 0, rect->max_x, rect->max_y, 0};
  bag_vertex clip[4];
  make_clip_ring(clip, rect->min_x, rect->min_y, rect->max_x, rect->max_y);
  bool warp = get_font_warp_function() != nullptr;
  for (int32_t j = 0; j < triangles->triangle_count && !mesher_pools_exhausted(); ++j) {
    bag_vertex tri[3]{};
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      int16_t index = triangles->indices[3 * j + k];
      // One negative index drops the whole triangle, and the loop goes on with the next.
      if (index < 0) valid = false;
      if (!valid) break;
      tri[k].x = triangles->vertices[index].x, tri[k].y = triangles->vertices[index].y;
      tri[k].nz = 1.0f;
      tri[k].next = &tri[(k + 1) % 3];
      tri[k].prev = &tri[(k + 2) % 3];
    }
    if (!valid) continue;
    bag_poly source{0, 0, &tri[0]};
    // Clipping works on this pooled copy, since the source ring lives in a local array that ends
    // with the iteration.
    bag_poly* poly = copy_bag_poly(&source);
    if (!poly) break;
    transform_poly(poly, matrix);
    float e[6];
    get_extent_poly(poly, e);
    if (warp) {
      warp_ring(poly->head, r6);
      get_extent_poly(poly, e);
    }
    if (sticks_out(e, rect->min_x, rect->min_y, rect->max_x, rect->max_y)) poly = clip_poly_by_ring(poly, clip, nullptr);
    if (poly) triangulate_poly(poly);
  }
  // The fans have already passed the coordinates to the render object, so the polygons are no
  // longer needed. Running out of pool space breaks out of the loop instead of returning, so this
  // call is still reached.
  reuse_geometry_data();
}

// Takes the points row by row as x, y pairs. The rectangle here has four slots, minimum then
// maximum, unlike the six that warp_ring reads.
void accumulate_warp_mesh(const float* points, int columns, int rows, const float* rect) {
  if (!points || !rect || columns < 2 || rows < 2) return;
  bag_vertex clip[4];
  make_clip_ring(clip, rect[0], rect[1], rect[2], rect[3]);
  // The guard on two columns and rows keeps these divisors above zero. Five columns give steps of
  // 0.25, so the last column lands on 1.
  float du = 1.0f / float(columns - 1), dv = 1.0f / float(rows - 1);
  for (int j = 0; j + 1 < rows && !mesher_pools_exhausted(); ++j) {
    for (int i = 0; i + 1 < columns; ++i) {
      const int corner[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
      bag_vertex quad[4]{};
      for (int k = 0; k < 4; ++k) {
        // With five columns, column 2 of row 1 starts at float 2 * (1 * 5 + 2) = 14.
        const float* p = points + 2 * (size_t(corner[k][1]) * size_t(columns) + size_t(corner[k][0]));
        quad[k].x = p[0], quad[k].y = p[1];
        // Red and green carry the texture coordinates to triangulate_uv_poly_from_color.
        quad[k].r = float(corner[k][0]) * du;
        quad[k].g = float(corner[k][1]) * dv;
        quad[k].nz = 1.0f;
        quad[k].next = &quad[(k + 1) % 4];
        quad[k].prev = &quad[(k + 3) % 4];
      }
      bag_poly source{0, 0, &quad[0]};
      bag_poly* poly = copy_bag_poly(&source);
      if (!poly) break;
      float e[6];
      get_extent_poly(poly, e);
      if (sticks_out(e, rect[0], rect[1], rect[2], rect[3])) poly = clip_poly_by_ring(poly, clip, nullptr);
      if (poly) triangulate_uv_poly_from_color(poly);
    }
  }
  reuse_geometry_data();
}

// Maps the view's minimum to pixel 0 and its maximum to the last pixel, hence size minus one. A
// view from -5 to 5 on 101 pixels scales by 10 and shifts by 50, so 5 lands on 100. The view must
// have an extent in both directions.
void resize_render_preproc(const extent* view, const pixel_rect* size, int first, int end) {
  if (!view || !size) return;
  float sx = float(size->width - 1) / (view->max_x - view->min_x);
  float sy = float(size->height - 1) / (view->max_y - view->min_y);
  matrix m;
  lidentity_matrix(m);
  m[0] = sx, m[5] = sy;
  m[12] = -view->min_x * sx, m[13] = -view->min_y * sy;
  double w = size->width - 1, h = size->height - 1;
  // A range of 0, 0 stands for everything from the first object on.
  if (first == 0 && end == 0) end = INT32_MAX;
  r_xform_clip_part_object_bag(m, 0, 0, w, h, first, end);
}

}  // namespace orvane
