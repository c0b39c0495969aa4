#pragma once
// The mesher and beveller: turns flattened characters into render triangles
// in the current render object of the render bag (scene/render_bag.h).
//
// A render pass:
//   1. init_render_preproc();
//   2. set_bevelling, set_mesher_escape_function and set_font_warp_function
//      as the pass needs;
//   3. per render object: open it (r_open_object) with attributes matching
//      what the mesh writes, then accumulate_clipped_triangle_mesh (face),
//      accumulate_clipped_outline_triangle_mesh (band, bevelled when
//      bevelling is on) or accumulate_warp_mesh, and close it;
//   4. resize_render_preproc onto the output pixels, render;
//   5. terminate_render_preproc (rewinds the pools, destroys the bag).
//
// All geometry lives in four pools of fixed-size records that are rewound
// after every character. The pools, the settings above and every other
// piece of the mesher's state are the calling thread's own: a thread meshes
// its characters untouched by others (the pool caps are shared). The pools are capped (mesher_pool_caps);
// a character that runs into a cap stops as an escape stops it, with an
// "ERROR: " line on standard error, and what was built is still emitted.

#include <cstdint>

#include "core/vector.h"
#include "geometry/flatten.h"
#include "geometry/font.h"

namespace orvane {

// ---- records ---------------------------------------------------------------

enum : int32_t {
  vertex_positive = 1,  // strictly on the positive side of the cutting plane
  vertex_negative = 2,  // strictly on the negative side
  record_free = 4,      // on its pool's free list
  record_keep = 8,      // survives garbage_collect
  face_must_test = 16,  // goes through the hidden-part test even when uncut
  face_scratch = 32,    // a piece only the cutting holds: cut in place, freed when dropped
};

struct bag_vertex {
  int32_t flags;
  float x, y, z;
  float r, g, b;
  float nx, ny, nz;
  bag_vertex* prev;
  bag_vertex* next;
};

struct bag_poly {
  int32_t word0, word1;  // never interpreted; carried into faces
  bag_vertex* head;
};

struct bag_face {
  int32_t flags;
  bag_face* next;  // free-list link
  bag_vertex* head;
  float a, b, c, d;  // plane: unit normal (a, b, c), signed distance a.p + d
  float extent[6];   // xmin, ymin, zmin, xmax, ymax, zmax (x, y read)
};

struct bsp_node {
  bag_vertex* edge;  // first vertex of a two-vertex chain: the splitting line
  bsp_node* left;
  bsp_node* right;
  // The line's start, direction and length once a walk has needed them
  // (line_made): many pieces meet the same node.
  mutable float line_x0, line_y0, line_dx, line_dy, line_length;
  mutable int32_t line_made;
};

// ---- pools (mesh_pools.cc) -------------------------------------------------

inline constexpr int poly_block_records = 1000;
inline constexpr int vertex_block_records = 30000;
inline constexpr int face_block_records = 5000;
inline constexpr int node_block_records = 5000;

// Most blocks each pool may allocate; past them a character ends.
struct mesher_pool_caps {
  int poly_blocks;    // default 500    (500 000 polygons)
  int vertex_blocks;  // default 50     (1 500 000 vertices)
  int face_blocks;    // default 60     (300 000 faces)
  int node_blocks;    // default 100    (500 000 nodes)
};
// Tests lower the caps to reach them quickly; null restores the defaults.
void set_mesher_pool_caps(const mesher_pool_caps* caps);
mesher_pool_caps get_mesher_pool_caps();

// Null once a pool is at its cap or the heap refuses a block; the first
// refusal of a character prints an "ERROR: " line and raises
// mesher_pools_exhausted() until the next rewind.
bag_poly* new_bag_poly();
bag_vertex* new_bag_vertex();
bag_face* new_bag_face();
bsp_node* new_bsp_node(bag_vertex* edge);
bool mesher_pools_exhausted();
// Records refused so far, every thread's pools, the whole run.
int64_t mesher_refusal_count();

bag_face* copy_bag_face(const bag_face* face);
void delete_face(bag_face* face);
void keep_face(bag_face* face);
// The ring runs the other way; the head stays the head.
void reverse_poly(bag_poly* poly);
void reverse_poly(bag_face* face);
void garbage_collect();
void reuse_geometry_data();
// reuse_geometry_data, then every pool's current block from its first slot.
void rewind_pools_to_start();

// What the pools hold, for tests and the benchmark.
struct mesher_pool_state {
  int blocks_allocated[4];  // poly, vertex, face, node
  int blocks_in_use[4];
  int used_in_current[4];
  int64_t heap_blocks_made;  // every block the heap gave, all pools
};
mesher_pool_state get_mesher_pool_state();

// ---- settings and vector maths (mesher_maths.cc) ---------------------------

// constinit: read without a thread-local wrapper call in the hot loops.
extern constinit thread_local float mesher_tolerance;
extern constinit thread_local int outline_width_positive;

void set_bevelling(int flag);
int16_t get_bevelling();
using mesher_escape_function = int (*)();
void set_mesher_escape_function(mesher_escape_function fn);
mesher_escape_function get_mesher_escape_function();
// Polls the installed escape test (0 when none).
int mesher_escape_requested();

void lvector_add(const vector* a, const vector* b, vector* out);
void lvector_subtract(const vector* a, const vector* b, vector* out);
void lvector_scale(const vector* src, vector* dst, double factor);
void lvector_cross(const vector* a, const vector* b, vector* out);
float lvector_dot(const vector* a, const vector* b);
float lvector_length(const vector* v);
float lvector_normalize(vector* v);
int lpoints_equal(const vector* a, const vector* b);
int lleft_side(const vector* p, const vector* a, const vector* b);
int lright_side(const vector* p, const vector* a, const vector* b);
// a equal to b gives the distance from p to a.
float ldist_point_line(const vector* p, const vector* a, const vector* b);
int lon_line(const vector* p, const vector* a, const vector* b);
void lmatrix_multiply_vector(const float* m, const vector* v, vector* out);
void lreset_matrix(float* m);
void lidentity_matrix(float* m);
float lvector_length2d(const vector* v);
void lmatrix_multiply_vector2d(const float* m, const vector* in, vector* out);

// ---- subdivision and warping (subdivide.cc) --------------------------------

// The warp of this thread; the flattening bends and clips warped characters
// by it when they are adapted.
void set_font_warp_function(font_warp_function fn);
font_warp_function get_font_warp_function();

bag_vertex* insert_edge(bag_vertex* v);
int side_of_cut_line(const bag_vertex* p, const bag_vertex* c0, const bag_vertex* c1);
int subdivide_edge(const bag_vertex* c, bag_vertex* e, bag_vertex** out_left, bag_vertex** out_right);
void subdivide_poly_edge(bag_poly* poly, const bag_vertex* c, bag_poly** out_left, bag_poly** out_right);
// Refinement stops at this depth (each level halves the edge).
inline constexpr int max_warp_refine_depth = 24;
void subdivide_warped_edge(bag_vertex* e, const float* rect);
void subdivide_warped_poly_edge(bag_poly* poly, const bag_vertex* c, bag_poly** out_left,
                                bag_poly** out_right, const float* rect);
void split_line_intersection(const bag_vertex* c0, const bag_vertex* c1, const bag_vertex* e0,
                             const bag_vertex* e1, vector* out);

// ---- polygon copies and render triangles (render_poly.cc) ------------------

bag_poly* copy_bag_poly(const bag_poly* poly);
void get_extent_poly(const bag_poly* poly, float* extent);
void get_extent_poly2d(const bag_poly* poly, float* extent);
void transform_poly(bag_poly* poly, const float* m);
void transform_poly2d(bag_poly* poly, const float* m);
bag_poly* make_outline_quad(const vector* positions, const vector* colours, const vector* normals);
// A closed square at z = 0 on the x, y extent of the square's vertex list,
// which nothing fills: the empty list's square spans 1.7e38 to -2.9e37.
// Nothing calls it.
bag_poly* create_extent_square();
float outline_edge(const vector* p0, const vector* p1, const vector* p2, double width, vector* out);
// Fans into the current render object; null when nothing was made or the bag
// refused a vertex or triangle (the fan stops there).
struct r_triangle* triangulate_poly(const bag_poly* poly);
struct r_triangle* triangulate_normals_verts_poly(const bag_poly* poly);
struct r_triangle* triangulate_colored_verts_poly(const bag_poly* poly);
struct r_triangle* triangulate_uv_poly_from_color(const bag_poly* poly);
struct r_triangle* triangulate_shaded_verts_poly(const bag_poly* poly);
// The fan matching which per-vertex arrays a mesh was given.
struct r_triangle* triangulate_with(const bag_poly* poly, bool normals, bool colours);

// ---- render preprocessing (render_preproc.cc) ------------------------------

struct pixel_rect {
  int16_t x, y, width, height;
};

void init_render_preproc();
void terminate_render_preproc();
void accumulate_clipped_triangle_mesh(const character_triangles* triangles, const float* matrix,
                                      const extent* rect, double scale = 1.0);
// points: columns x rows (x, y) pairs, row after row.
void accumulate_warp_mesh(const float* points, int columns, int rows, const float* rect);
void resize_render_preproc(const extent* view, const pixel_rect* size, int first, int end);

// ---- bevel faces and cutting (bevel.cc) ------------------------------------

void add_poly_bevel(bag_poly* poly, const float* extent, int16_t plain);
void add_poly_bevel2d(bag_poly* poly, const float* extent, int16_t plain);
void compute_face_plane(bag_face* face);
void remove_bowties(bag_poly* poly);
void remove_bowties(bag_face* face);
void subdivide_face_edge(const bag_face* face, const bag_vertex* edge, bag_face** left, bag_face** right);
bag_vertex* cut_edge_plane(bag_vertex* v, const float* plane);
void subdivide_face_face(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept);
void cut_face(const bag_face* cutter, bag_face* piece, bag_face** hidden, bag_face** kept);
void bevel_face_face(const bag_face* cutter, bag_face* piece);
void bevel_face_pieces(const bag_face* cutter);
// On: do_bevel cuts a face's pieces by visiting every piece for every
// cutter, as it did before a tree of the pieces' boxes let a cutter pass by
// those it leaves whole; the same pieces in the same order, slower (for the
// benchmark and the tests that compare the two).
void set_face_cut_reference(bool on);
bool face_cut_reference();
// A face's pieces go into that tree once they are this many (0 or less:
// the default); this thread's own.
void set_pieces_for_tree(int pieces);
bool faces_extents_overlap(const bag_face* f, const bag_face* g);
bool faces_share_edge(const bag_face* f, const bag_face* g);
extern constinit thread_local int cutter_precedes;
extern constinit thread_local int16_t piece_deleted;
// clip_edges: the first of four vertices ringed counter-clockwise round the
// clip rectangle.
void do_bevel(const float* normals, const float* colours, const float* rect, const bag_vertex* clip_edges);

// The lists the beveller keeps (read by tests).
struct bevel_lists {
  bag_face** bevel_faces;
  int bevel_face_count;
  bag_face** visible_faces;
  int visible_face_count;
  bag_face** face_pieces;
  int face_piece_count;
};
bevel_lists get_bevel_lists();
void clear_bevel_lists();

// ---- edge BSP (edge_bsp.cc) ------------------------------------------------

// Builds at or above this many edges use the sampled recursive build.
inline constexpr int bsp_recursive_threshold = 66;
void add_edge_bsp(const vector* from, const vector* to);
void add_edge_bsp_tree(bag_vertex* edge, bsp_node* node);
bsp_node* bsp_edges();
int fuchs_node();
int subdiv_potential(const bag_vertex* edge);
void cut_faces_bsp(const bsp_node* node);
// On: cut_faces_bsp walks every node through the stack and the point tests,
// as it did before it let a piece's box carry it down a chain; the same
// pieces in the same order, slower (for the benchmark and the tests that
// compare the two).
void set_bsp_reference_walk(bool on);
bool bsp_reference_walk();
// Builds bsp_root from the edge list (insertion below the threshold).
void build_edge_bsp();
bsp_node* get_bsp_root();
void set_bsp_root(bsp_node* root);
bag_vertex** get_bsp_edge_list(int* count);
void clear_bsp_edges();
void set_bsp_range(int start, int end);
// Face pieces that cut_faces_bsp classifies.
void set_bsp_pieces(bag_face* const* pieces, int count);
void append_visible_face(bag_face* face);

// ---- outline band (band.cc) ------------------------------------------------

int orient_outline_quad(bag_poly* poly);
// vertices: vertex_count points; loops: loop_length entries (-1, n, -3 per
// loop, -4 at the end); offsets 2 points a vertex; colours and normals 4
// triples a vertex or null. A loop list whose counts overrun vertex_count or
// loop_length is refused with a message.
void accumulate_clipped_outline_triangle_mesh(const vector* vertices, int vertex_count, const int16_t* loops,
                                              int loop_length, const vector* offsets, const float* colours,
                                              const float* normals, const float* transform,
                                              const extent* rect, double width, double depth,
                                              const vector* up);
// The mesher tolerance and width sign that band would leave, without
// meshing it (unchanged when it has no edge).
void outline_mesh_state_after(const vector* vertices, int vertex_count, const int16_t* loops, int loop_length,
                              const vector* offsets, const float* transform, const extent* rect, double width,
                              float* tolerance, int* width_positive);
// 2D form: 2 floats a point, 3 x 3 transform, rect (xmin, ymin, xmax, ymax).
void accumulate_clipped_outline_triangle_mesh2d(const float* vertices, int vertex_count, const int16_t* loops,
                                                int loop_length, const float* offsets, const float* colours,
                                                const float* transform, const float* rect, double width,
                                                double depth);
struct character_triangles2d {
  int32_t triangle_count;
  const int16_t* indices;
  const vector2d* vertices;
  int32_t vertex_count;
};
void accumulate_clipped_triangle_mesh2d(const character_triangles2d* triangles, const float* transform,
                                        const float* rect);

// ---- edge clipping (edge_clip.cc) ------------------------------------------

bag_vertex* clip_edge(const bag_vertex* splitter, bag_vertex* v, bag_vertex** left, bag_vertex** right);
void cut_edges_bsp(const bsp_node* node);
void clip_warped_character(character* c, const float* to_clip, const float* back, const extent* rect);

}  // namespace orvane
