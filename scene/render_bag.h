#pragma once
// The render bag: the one hand-over format from the geometry producers to the
// scanline renderer. The program thread builds into one shared bag, held in
// module state; a thread that must build objects apart from it (a worker
// meshing letters) holds an r_thread_bag, and a frame in flight has an r_bag
// of its own.
//
// Building an object:
//   1. take a precedence tag (r_new_fore_precedence, or a fixed tag such as 1);
//   2. r_open_object(tag, n, f) with n attribute entries and f floats per
//      vertex (f = number of per-vertex entries, x and y included);
//   3. r_object_set_attrib exactly n times, in layout order: x, y
//      (null_attribute, per-vertex), depth, colour or texture, ...;
//   4. r_create_triangle, sharing corners by passing offsets returned earlier
//      and -1 for new corners; per-vertex values through the vertex setters;
//   5. r_close_object.
// Then the pipeline maps the bag into image pixels (r_xform_object_bag,
// r_clip_object_bag), renders r_get_object_bag's array once and destroys the
// bag with r_destroy_object_bag. Rendering turns the triangles' tags and
// offsets into references (scanline_renderer.h); dumps and the preview read
// offsets and are used before rendering.
//
// A reference to an object of the bag stays valid only until the next
// r_open_object (the array may move when it grows).
#include <cstdint>

#include "core/vector.h"
#include "scene/render_state.h"

namespace orvane {

struct r_object;

// Corner of a triangle: a vertex offset while the bag is built, the address
// of the vertex's first float once the renderer has taken the triangle.
union r_corner {
  int32_t offset;
  float* vertex;
};

struct r_triangle {
  r_triangle* link;  // not set here; the renderer chains its line buckets with it
  union {
    int32_t tag;       // the 1-based number of the object opened last
    r_object* object;  // set by the renderer
  };
  r_corner corners[3];
};

struct r_attrib {
  float value;   // the constant value, used when the entry is not per-vertex
  int32_t kind;  // 0 unless given; the look-ups by kind compare against it
  attribute_function function;
  void* argument;
  int32_t per_vertex;  // non-zero: every vertex carries its own value
};

struct r_object {
  int32_t attribute_count;  // fixed at open
  r_attrib* attributes;
  int32_t precedence;
  r_triangle* triangles;  // null until the first triangle
  int32_t triangle_count;
  float* vertices;  // vertex v from float v * floats_per_vertex on
  int32_t floats_per_vertex;
  int32_t vertex_count;
  // Non-zero once the renderer has turned the triangles' tags and offsets
  // into references; a second render then reuses them.
  int32_t resolved;
};

// Limits, and the first sizes of the arrays, which then double when full.
inline constexpr int kBagObjectStep = 500;
inline constexpr int kBagVertexStep = 200;
inline constexpr int kBagTriangleStep = 100;
// A span holds at most 100 attribute records, x and y not counted.
inline constexpr int kMaxObjectAttributes = 102;
inline constexpr int kTriangle3dCounterLimit = 100000;

// ---- bag ----
// Appends a new object and makes it current. Null, with an "ERROR: " line on
// standard error, when the attribute count is outside 0 ... 102, the floats
// per vertex are 1 or negative, or memory runs out. An object of 0 floats per
// vertex is a marker: it refuses vertices and triangles.
r_object* r_open_object(int precedence, int attribute_count, int floats_per_vertex);
// Trims the vertex and triangle arrays to their counts.
void r_close_object(r_object* object);
// Opens a new object like source and copies its attribute table; returns
// source (null for null or when the copy cannot be made). The copy is reached
// through r_get_curr_object.
r_object* r_copy_curr_object(r_object* source);
r_object* r_get_curr_object();
r_object* r_get_object(int index);
r_object* r_get_object_bag(int* count_out);
// Frees the object's arrays; the record stays in the bag.
void r_destroy_object(r_object* object);
// Back to the start state: no objects, capacity 500, precedence counter 1.
void r_destroy_object_bag();

// While one lives, every call of this header on its thread builds and reads
// a bag of that thread's own, in the start state; it is destroyed with what
// it holds. Other threads keep the shared bag.
class r_thread_bag {
 public:
  r_thread_bag();
  ~r_thread_bag();
  r_thread_bag(const r_thread_bag&) = delete;
  r_thread_bag& operator=(const r_thread_bag&) = delete;

 private:
  void* own_;
  void* saved_;
};

// A bag that belongs to one frame rather than to a thread: built on one
// thread and rendered on another, one thread at a time, each binding it with
// an r_bag_scope for as long as it works on it. Destroyed with what it holds.
class r_bag {
 public:
  r_bag();
  ~r_bag();
  r_bag(const r_bag&) = delete;
  r_bag& operator=(const r_bag&) = delete;

 private:
  friend class r_bag_scope;
  void* state_;
};

// While one lives, every call of this header on its thread builds and reads
// the bag given.
class r_bag_scope {
 public:
  explicit r_bag_scope(r_bag& bag);
  ~r_bag_scope();
  r_bag_scope(const r_bag_scope&) = delete;
  r_bag_scope& operator=(const r_bag_scope&) = delete;

 private:
  void* saved_;
};

// ---- precedence ----
int r_new_fore_precedence();
int r_new_back_precedence();
// The counter the next precedence is drawn from; a thread bag set to the
// shared bag's counter numbers its objects as the shared bag would.
int r_get_precedence_counter();
void r_set_precedence_counter(int counter);

// ---- attributes ----
// Writes the entry at the write index and advances it; ignored once the table
// is full. `kind` is what the look-ups below compare against.
void r_object_set_attrib(r_object* object, attribute_function function, void* argument,
                         double value, int per_vertex, int kind = 0);
void r_object_set_attrib_argument(r_object* object, int kind, void* argument);
void r_object_get_attrib(r_object* object, int kind, float* out);
// The float index within a vertex of the first per-vertex entry of that
// kind, or -1.
int r_get_vertex_attrib_offset(r_object* object, int kind);

// ---- vertices ----
// Return the new vertex's offset, or -1 when memory runs out (with an
// "ERROR: " line).
int r_create_vertex(r_object* object, const vector* point);
int r_create_vertex_3d(r_object* object, const vector* point);
// The setters do nothing while the object has no vertex array.
void r_vertex_set_xy(r_object* object, int offset, double x, double y);
void r_vertex_set_xyz(r_object* object, int offset, double x, double y, double z);
void r_vertex_set_rgb(r_object* object, int offset, double r, double g, double b);
void r_vertex_set_uv(r_object* object, int offset, double u, double v);
void r_vertex_set_nxyz(r_object* object, int offset, double nx, double ny, double nz);
void r_vertex_set_attrib(r_object* object, int offset, int slot, double value);
void r_vertex_get_attrib(r_object* object, int offset, int kind, float* out);

// ---- triangles ----
// Corners of -1 are made from the points; other corners are offsets already
// returned. Returns the triangle (valid until the next one is added), or
// null when memory runs out (with an "ERROR: " line).
r_triangle* r_create_triangle(r_object* object, const vector* p0, const vector* p1,
                              const vector* p2, int corner0, int corner1, int corner2);
r_triangle* r_create_triangle_3d(r_object* object, const vector* p0, const vector* p1,
                                 const vector* p2, int corner0, int corner1, int corner2);

// ---- whole meshes ----
// Bulk forms of the calls above for geometry made earlier: the results are
// those of `count` r_create_vertex calls each followed by setting all its
// floats, and of `count` r_create_triangle calls with corners base +
// corners[3i ... 3i + 2], with one growth of the arrays each.
// r_append_vertices returns the first new vertex's offset (-1, with an
// "ERROR: " line and nothing added, when memory runs out; for a count of 0
// the offset the next vertex would take, and no array is made).
// r_append_triangles returns false and adds nothing when memory runs out or
// a corner lies outside the object's vertices.
int r_append_vertices(r_object* object, const float* floats, int count);
bool r_append_triangles(r_object* object, const int32_t* corners, int count, int base);

// ---- whole-bag geometry ----
// (x, y, 0, 1) x m, keeping x and y; other floats untouched.
void r_xform_object(const matrix m, r_object* object);
void r_xform_object_bag(const matrix m);
void r_xform_part_object_bag(const matrix m, int first, int end);
// Clamps every vertex into the box (triangles are flattened, not split).
void r_clip_object(double xmin, double ymin, double xmax, double ymax, r_object* object);
void r_clip_object_bag(double xmin, double ymin, double xmax, double ymax);
void r_clip_part_object_bag(double xmin, double ymin, double xmax, double ymax, int first, int end);
// r_xform_object_bag then r_clip_object_bag over [first, end) in one walk
// of the vertices, with the same results.
void r_xform_clip_part_object_bag(const matrix m, double xmin, double ymin, double xmax, double ymax, int first,
                                  int end);

// ---- preview and dump ----
// Filled polygons of `count` objects through the graphics layer (render_preview.cc).
void draw_triangle_bag(r_object* objects, int count);
void r_print_bag();
void r_print_object(r_object* object);
void r_print_what_is(int kind);

}  // namespace orvane
