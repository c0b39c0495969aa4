#pragma once
// Character triangulation: feeds a flattened character to the triangulator and
// keeps the result as a tmesh command list (display) and/or a triangle cache
// (rendering). Also the strip output the triangulator writes to, the
// strip-to-triangle converter, and the drawing of a tmesh list.

#include <cstdint>
#include <vector>

#include "geometry/font.h"

namespace orvane {

// Tmesh command list entries; 0 and above are vertex indices.
enum : int16_t {
  tmesh_begin_polygon = -1,
  tmesh_end_polygon = -2,
  tmesh_begin_strip = -3,
  tmesh_end_strip = -4,
  tmesh_swap = -5,
};

// Longest tmesh list a character can hold (its length is 16-bit).
constexpr int tmesh_length_cap = 32767;

using triangle_function = void (*)(intptr_t a, intptr_t b, intptr_t c);
using tmesh_function = void (*)(int16_t command);

// Null turns an output off.
void set_triangulate_function(triangle_function fn);
void set_tmesh_function(tmesh_function fn);
// Whether the tmesh output is on.
bool tmesh_output_on();
// The program's outputs: they append to the collection buffers.
void append_triangle(intptr_t a, intptr_t b, intptr_t c);
void append_tmesh_command(int16_t command);
// Does nothing (the converter's sink when no triangle output is set).
void trifunc(intptr_t a, intptr_t b, intptr_t c);

// 0 on success; non-zero when the triangulator rejected the outline (the
// character keeps what was finished), the strips were malformed, or the list
// would exceed tmesh_length_cap (the character then gets no list).
int triangulate_character(character* c);
int triangulate_font(qel_font* font);
int retmesh_font(qel_font* font);
int retriangulate_font(qel_font* font);

// The collection buffers, for callers that drive the triangulator directly.
void reset_tmesh_collection();
const std::vector<int16_t>& collected_tmesh_commands();
const std::vector<int16_t>& collected_triangles();

// The graphics calls draw_tmesh makes: the graphics layer's by default.
struct tmesh_graphics {
  void (*bgntmesh)();
  void (*swaptmesh)();
  void (*endtmesh)();
  void (*c3f)(const float rgb[3]);
  void (*v3f)(const float xyz[3]);
  void (*v2f)(const float xy[2]);  // draw_tmesh2d's; null: the graphics layer's
};
// Null restores the graphics layer's calls.
void set_tmesh_graphics(const tmesh_graphics* graphics);
void draw_tmesh(const int16_t* list, int length, const vector* vertices, const float* colours);
// The same over two-component vertices.
void draw_tmesh2d(const int16_t* list, int length, const vector2d* vertices, const float* colours);

// Strip output, called by the triangulator.
void out_bgnpoly();
void out_endpoly();
void out_bgntmesh();
void out_swaptmesh();
void out_vertex(intptr_t datum);
void out_endtmesh();
void out_error(const char* message);

// The strip-to-triangle converter (triangle-mesh semantics: each vertex after
// the second forms a triangle with the two kept vertices; a swap changes which
// kept vertex the next one replaces).
void mesh_callback(triangle_function fn);
void mesh_bgntmesh();
void mesh_vert(intptr_t v);
void mesh_swaptmesh();
void mesh_endtmesh();
// True when the converter met a malformed strip since the last reset.
bool mesh_failed();
void mesh_reset_failure();

}  // namespace orvane
