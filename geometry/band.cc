// The clipped outline band of a character: one quad per outline edge, from
// the edge to its offset points, lifted in depth; triangulated directly or
// handed to the beveller. Also the 2D forms of the band and the face mesh.
#include <cmath>
#include <cstdio>
#include <new>

#include "geometry/mesher_internal.h"
#include "scene/render_bag.h"

namespace orvane {

namespace {

// Brings the 3D and 2D public forms to one shape so that run_band has a single path. The arrays
// are borrowed from the caller, and rect holds the minimum corner in slots 0 and 1 and the maximum
// in 3 and 4.
struct band_input {
  bool two_d;
  const float* vertices;  // 3 or 2 floats a vertex
  int vertex_count;
  const int16_t* loops;
  int loop_length;
  // The edge leaving vertex v uses point 2v+1 and the edge arriving at it uses point 2v, so the
  // edge from 3 to 4 takes points 7 and 8.
  const float* offsets;  // 2 points a vertex
  const float* colours;
  const float* normals;  // 3D only
  const float* transform;
  float rect[6];
  double width, depth;
  vector up;
};

vector point_at(const band_input& in, const float* base, int index) {
  if (in.two_d) return {base[2 * index], base[2 * index + 1], 0.0f};
  return {base[3 * index], base[3 * index + 1], base[3 * index + 2]};
}

bool same_point(const vector& a, const vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool finite(const vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A vertex owns twelve floats, four triples: k = 3 of vertex 2 starts at float 33.
vector triple(const float* base, int vertex, int k) {
  const float* p = base + 12 * vertex + 3 * k;
  return {p[0], p[1], p[2]};
}

// Refuses a loop list whose counts run past the arrays given.
bool loops_valid(const band_input& in) {
  // The loop walks read the count after a marker and index the vertices unchecked, so this must
  // pass first. The length of offsets is not known here: the caller must supply two points for
  // each vertex.
  if (!in.loops || in.loop_length <= 0 || !in.vertices || !in.offsets) return false;
  // 64 bits keep index + n from overflowing when vertex_count is near the int limit.
  int64_t index = 0;
  for (int i = 0; i < in.loop_length && in.loops[i] != loops_done; ++i) {
    if (in.loops[i] != loop_begin) continue;
    if (i + 1 >= in.loop_length) return false;
    int n = in.loops[i + 1];
    // With 10 vertices, loops of 6 and 5 fail at the second, since 6 + 5 is 11.
    if (n < 0 || index + n > in.vertex_count) return false;
    index += n;
    ++i;
  }
  return true;
}

// The edge from vertex c to succ and its offset points, placed by the
// transform; false when a one-vertex loop or a repeated vertex gives no edge.
bool edge_quad(const band_input& in, int c, int succ, vector q[4]) {
  // The corners run round the quad: c, its offset point, succ's offset point, succ. The colours,
  // normals and heights in run_band rely on this order.
  q[0] = point_at(in, in.vertices, c), q[1] = point_at(in, in.offsets, 2 * c + 1);
  q[2] = point_at(in, in.offsets, 2 * succ), q[3] = point_at(in, in.vertices, succ);
  for (int k = 0; k < 4; ++k) {
    if (in.two_d)
      lmatrix_multiply_vector2d(in.transform, &q[k], &q[k]);
    else
      lmatrix_multiply_vector(in.transform, &q[k], &q[k]);
  }
  if (!finite(q[0]) || !finite(q[1]) || !finite(q[2]) || !finite(q[3])) return false;
  // Compared after the transform and in x and y only, so an edge that the transform flattens to a
  // point is dropped too.
  return !(q[0].x == q[3].x && q[0].y == q[3].y);
}

float edge_lift(const vector q[4]) {
  vector d{q[1].x - q[0].x, q[1].y - q[0].y, 0.0f};
  return lvector_length2d(&d);
}

// A lift of 6 gives 0.001. classify_by_plane treats corners closer than this to a cutter's plane
// as lying on it.
float lift_tolerance(float lift) { return float(std::abs(lift) * (1.0 / 6000.0)); }

// Turns each edge into a lifted, oriented and clipped quad. Without bevelling the quad is
// triangulated at once; with it, faces and outline edges are queued, and do_bevel works on them
// together at the end.
void run_band(const band_input& in) {
  // Set before any quad is made, because orienting, bowtie removal and the bevel's kept side all
  // read it. A width of zero counts as not positive.
  outline_width_positive = in.width > 0 ? 1 : 0;
  bag_vertex clip[4];
  make_clip_ring(clip, in.rect[0], in.rect[1], in.rect[3], in.rect[4]);
  if (!loops_valid(in)) {
    std::fprintf(stderr, "ERROR: outline loop list runs past its %d vertices\n", in.vertex_count);
    return;
  }
  const float cs = in.up.y, sn = in.up.x;
  const bool bevelling = get_bevelling() != 0;
  const bool warp = get_font_warp_function() != nullptr;
  // The first usable edge fixes the lift for the whole band, so all its quads rise to the same
  // height.
  bool have_lift = false;
  float lift = 0.0f;
  int index = 0;
  bool stop = false;
  for (int i = 0; i < in.loop_length && in.loops[i] != loops_done && !stop;) {
    if (in.loops[i] == loop_begin) {
      int n = in.loops[i + 1];
      int s0 = index;
      for (int j = 0; j < n && !stop; ++j) {
        int c = s0 + j;
        // The last vertex joins back to the first: a loop of 4 starting at 6 runs 6, 7, 8, 9, 6.
        int succ = j == n - 1 ? s0 : c + 1;
        vector q[4];
        const bool has_edge = edge_quad(in, c, succ, q);
        bool plain = same_point(point_at(in, in.offsets, 2 * c), q[1]) &&
                     same_point(point_at(in, in.offsets, 2 * succ + 1), q[2]);
        vector col[4], nrm[4];
        if (in.colours) {
          col[0] = triple(in.colours, c, 0), col[1] = triple(in.colours, c, 2);
          col[2] = triple(in.colours, succ, 3), col[3] = triple(in.colours, succ, 1);
        }
        if (in.normals) {
          nrm[0] = triple(in.normals, c, 0), nrm[1] = triple(in.normals, c, 2);
          nrm[2] = triple(in.normals, succ, 3), nrm[3] = triple(in.normals, succ, 1);
          // Turns the normal in x and y by the up vector. Up (0, 1) leaves it alone, while up (1,
          // 0) takes (1, 0) to (0, -1).
          for (vector& v : nrm) {
            v = {v.x * cs + v.y * sn, v.y * cs - v.x * sn, v.z};
            lvector_normalize(&v);
          }
        }
        if (!has_edge) continue;
        if (!have_lift) {
          lift = edge_lift(q);
          mesher_tolerance = lift_tolerance(lift);
          have_lift = true;
        }
        // A depth of 2 and a lift of 5 put the offset side at 7 for a positive width and at -3
        // otherwise. These heights replace the z that the transform gave.
        float up_z = float(in.width > 0 ? in.depth + lift : in.depth - lift);
        q[0].z = q[3].z = float(in.depth);
        q[1].z = q[2].z = up_z;
        // Without a quad the band ends here, but faces already queued still reach do_bevel.
        bag_poly* poly = make_outline_quad(q, in.colours ? col : nullptr, in.normals ? nrm : nullptr);
        if (!poly) {
          stop = true;
          break;
        }
        float e[6] = {0, 0, 0, 0, 0, 0};
        get_extent_poly(poly, e);
        int kept_order = orient_outline_quad(poly);
        // Clipping and the fans need a simple ring: undo a crossed quad while
        // it still turns the way remove_bowties expects.
        remove_bowties(poly);
        bool clipped = false;
        // A warp moves the corners, so clipping before it would cut in the wrong place;
        // warp_and_clip does both instead. When bevelling, the warp waits until do_bevel has its
        // visible faces.
        bool plain_warp = warp && !bevelling;
        if (!plain_warp && sticks_out(e, in.rect[0], in.rect[1], in.rect[3], in.rect[4]))
          poly = clip_poly_by_ring(poly, clip, &clipped);
        if (!bevelling) {
          // add_poly_bevel reverses its face for a positive width as well, so both paths emit the
          // same winding.
          if (poly && outline_width_positive) reverse_poly(poly);
          if (poly && plain_warp && !warp_and_clip(poly, in.rect, clip)) poly = nullptr;
          if (poly) {
            if (in.two_d)
              in.colours ? triangulate_colored_verts_poly(poly) : triangulate_poly(poly);
            else
              triangulate_with(poly, in.normals != nullptr, in.colours != nullptr);
          }
        } else {
          // The edge follows the quad's final direction, which puts the band on its left for a
          // positive width and on its right otherwise, the side do_bevel keeps. It is added even
          // when clipping leaves no polygon, since it still bounds the outline.
          if (kept_order)
            add_edge_bsp(&q[0], &q[3]);
          else
            add_edge_bsp(&q[3], &q[0]);
          if (poly) {
            // Clipping may have shrunk the quad, and do_bevel picks cutters by overlapping
            // extents. Clamping to the rectangle removes any overshoot left by rounding.
            get_extent_poly(poly, e);
            if (e[3] > in.rect[3]) e[3] = in.rect[3];
            if (e[4] > in.rect[4]) e[4] = in.rect[4];
            if (e[0] < in.rect[0]) e[0] = in.rect[0];
            if (e[1] < in.rect[1]) e[1] = in.rect[1];
            if (in.two_d) e[2] = e[5] = 0.0f;
            // The face takes over the polygon's ring. A clipped quad is passed as not plain, which
            // sets face_must_test and sends it through the edge tree even if no other face cuts
            // it.
            add_poly_bevel(poly, e, int16_t(plain && !clipped));
          }
        }
        if (mesher_pools_exhausted()) stop = true;
      }
      // Advances by the full count, including edges skipped above, so the next loop starts at its
      // own first vertex.
      index += n;
      i += 2;
    } else {
      i += 1;
    }
    if (mesher_escape_requested()) stop = true;
  }
  // Also runs after an early stop, on whatever was queued.
  if (bevelling) do_bevel(in.normals, in.colours, in.rect, clip);
}

// Running out of memory ends the band with a message, and the geometry is still released for reuse
// afterwards. Other exceptions pass through.
void guarded(const band_input& in) {
  try {
    run_band(in);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ERROR: out of memory meshing an outline band\n");
  }
  reuse_geometry_data();
}

// Reads the vectors as plain floats, so vector must stay three packed floats. rect is
// dereferenced, so callers check it first.
band_input band_of(const vector* vertices, int vertex_count, const int16_t* loops, int loop_length,
                   const vector* offsets, const float* colours, const float* normals, const float* transform,
                   const extent* rect, double width, double depth, const vector* up) {
  return {false,
          reinterpret_cast<const float*>(vertices),
          vertex_count,
          loops,
          loop_length,
          reinterpret_cast<const float*>(offsets),
          colours,
          normals,
          transform,
          {rect->min_x, rect->min_y, 0.0f, rect->max_x, rect->max_y, 0.0f},
          width,
          depth,
          up ? *up : vector{0.0f, 1.0f, 0.0f}};
}

}  // namespace

// Finds the tolerance and width sign that meshing this band would leave, without meshing it. It
// must keep in step with run_band: the sign is set even for a refused loop list, and the first
// usable edge decides the tolerance, which stays untouched if there is none.
void outline_mesh_state_after(const vector* vertices, int vertex_count, const int16_t* loops, int loop_length,
                              const vector* offsets, const float* transform, const extent* rect, double width,
                              float* tolerance, int* width_positive) {
  if (!transform || !rect) return;
  const band_input in =
      band_of(vertices, vertex_count, loops, loop_length, offsets, nullptr, nullptr, transform, rect, width, 0, nullptr);
  *width_positive = in.width > 0 ? 1 : 0;
  if (!loops_valid(in)) return;
  int index = 0;
  for (int i = 0; i < in.loop_length && in.loops[i] != loops_done;) {
    if (in.loops[i] != loop_begin) {
      i += 1;
      continue;
    }
    const int n = in.loops[i + 1];
    for (int j = 0; j < n; ++j) {
      const int c = index + j, succ = j == n - 1 ? index : c + 1;
      vector q[4];
      if (!edge_quad(in, c, succ, q)) continue;
      *tolerance = lift_tolerance(edge_lift(q));
      return;
    }
    index += n;
    i += 2;
  }
}

// Takes the turn at the head corner from a cross product and reverses the ring if it is the wrong
// way for the width's sign. Corners (0,0), (1,0), (1,1) about the head give k = 1, so a positive
// width reverses them and returns 0. A straight corner, k = 0, is also reversed for a positive
// width and kept otherwise.
int orient_outline_quad(bag_poly* poly) {
  const bag_vertex* h = poly->head;
  float k = (h->x - h->prev->x) * (h->next->y - h->y) - (h->y - h->prev->y) * (h->next->x - h->x);
  bool wanted = outline_width_positive ? k < 0 : k >= 0;
  if (wanted) return 1;
  reverse_poly(poly);
  return 0;
}

void accumulate_clipped_outline_triangle_mesh(const vector* vertices, int vertex_count, const int16_t* loops,
                                              int loop_length, const vector* offsets, const float* colours,
                                              const float* normals, const float* transform, const extent* rect,
                                              double width, double depth, const vector* up) {
  if (!transform || !rect) return;
  guarded(band_of(vertices, vertex_count, loops, loop_length, offsets, colours, normals, transform, rect, width,
                  depth, up));
}

void accumulate_clipped_outline_triangle_mesh2d(const float* vertices, int vertex_count, const int16_t* loops,
                                                int loop_length, const float* offsets, const float* colours,
                                                const float* transform, const float* rect, double width,
                                                double depth) {
  if (!transform || !rect) return;
  // The 2D rectangle has four floats, so its maximum moves from slots 2 and 3 to 3 and 4.
  band_input in{true,        vertices, vertex_count, loops, loop_length, offsets, colours, nullptr, transform,
                {rect[0], rect[1], 0.0f, rect[2], rect[3], 0.0f}, width, depth, {0.0f, 1.0f, 0.0f}};
  guarded(in);
}

// Handles each triangle on its own, placing it, clipping it if it sticks out, and triangulating
// what remains.
void accumulate_clipped_triangle_mesh2d(const character_triangles2d* triangles, const float* transform,
                                        const float* rect) {
  if (!triangles || !triangles->indices || !triangles->vertices || !transform || !rect) return;
  bag_vertex clip[4];
  make_clip_ring(clip, rect[0], rect[1], rect[2], rect[3]);
  for (int32_t j = 0; j < triangles->triangle_count && !mesher_pools_exhausted(); ++j) {
    bag_vertex tri[3]{};
    bool valid = true;
    for (int k = 0; k < 3 && valid; ++k) {
      int index = triangles->indices[3 * j + k];
      // A bad index drops only this triangle.
      if (index < 0 || index >= triangles->vertex_count) {
        valid = false;
        break;
      }
      tri[k].x = triangles->vertices[index].x, tri[k].y = triangles->vertices[index].y;
      tri[k].nz = 1.0f;
      tri[k].next = &tri[(k + 1) % 3];
      tri[k].prev = &tri[(k + 2) % 3];
    }
    if (!valid) continue;
    // The corners live on the stack, so a copy is made for the transform and clipping to change.
    bag_poly source{0, 0, &tri[0]};
    bag_poly* poly = copy_bag_poly(&source);
    if (!poly) break;
    transform_poly2d(poly, transform);
    float e[4];
    get_extent_poly2d(poly, e);
    const float six[6] = {e[0], e[1], 0, e[2], e[3], 0};
    if (sticks_out(six, rect[0], rect[1], rect[2], rect[3])) poly = clip_poly_by_ring(poly, clip, nullptr);
    if (poly) triangulate_poly(poly);
  }
  reuse_geometry_data();
}

}  // namespace orvane
