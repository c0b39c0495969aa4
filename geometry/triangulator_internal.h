#pragma once
// Shared state of the triangulator modules (vlist, ray, monotonize,
// triangulate). Not for callers outside the triangulator.

#include "geometry/triangulator.h"

namespace orvane {

struct ray {
  ray* next;
  ray* prev;
  vert* last;
  vert* from;
  vert* to;
  unsigned inside;
  int mustconnect;
  float a, b, c;
};

// Thrown by in_error and caught by the interface call that is running.
struct triangulate_failure {};

[[noreturn]] void in_error(const char* message);
// Checks an internal invariant; a broken one fails through in_error.
inline void tri_check(bool condition, const char* text) {
  if (!condition) in_error(text);
}

// vlist: the vertex pool.
void vlist_init();
bool vlist_ready();
vert* vlist_new();
int vlist_count();
vert** vlist_table();
void vlist_clear();

// ray: the active edge list.
void ray_reset();
void ray_clear();
ray* ray_head();
ray* ray_new(vert* from, vert* to);
void ray_set_edge(ray* r, vert* from, vert* to);
// +1 above, -1 below, 0 on the line.
int ray_side(const ray* r, const vert* p);
ray* ray_below(const vert* v);
void ray_insert_above(ray* r, ray* fresh);
void ray_remove(ray* r);

// monotonize: the sweep.
void monotonize();
void classify_loop(vert* first);
bool vert_before(const vert* a, const vert* b);

// triangulate: one monotone piece.
void triangulate(vert* any, int count);
void triangulate_clear();

}  // namespace orvane
