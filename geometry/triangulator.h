#pragma once
// Polygon triangulator: loops (outer boundaries and holes, nested to any depth)
// are fed through begin/vertex/end calls; a sweep in x cuts the polygon into
// x-monotone pieces and each piece is written as triangle strips through the
// strip output (out_bgnpoly ... out_endpoly, geometry/tmesh.h).
//
// A failure prints "triangulate error [<message>]" on standard error, frees all
// storage and makes the running call return non-zero; strips finished before
// it stay written.

#include <cstdint>

namespace orvane {

struct ray;

struct vert {
  vert* next;
  vert* prev;
  orvane::ray* ray;
  unsigned type;  // 0 unclassified, 1 start ... 8 degenerate
  float x, y;
  intptr_t data;  // the caller's datum, handed back to out_vertex
};

// Vertex types.
enum : unsigned {
  vert_unclassified = 0,
  vert_start = 1,
  vert_end = 2,
  vert_lower = 3,
  vert_upper = 4,
  vert_merge = 5,
  vert_split = 6,
  vert_repeat = 7,
  vert_degenerate = 8,
};

// Most vertex records a polygon may use (inputs plus two per diagonal).
constexpr int triangulator_vertex_cap = 327680;

int in_bgnpoly(int hint);
// mode 0 clockwise, 1 counter-clockwise, 2 reversed, 3 as given, 4 oriented
// by nesting during the sweep.
int in_bgnloop(int mode);
// Null when the vertex pool is full.
vert* in_vertex(float x, float y, intptr_t data);
int in_endloop();
int in_endpoly();
void clear_triangulate_storage();
// Closes an open loop and polygon without output and frees all storage, so a
// caller can recover after a failed call (errors leave the flags as they were).
void abandon_triangulation();

}  // namespace orvane
