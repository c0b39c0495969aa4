// The active edges of the sweep: a circular list between two sentinels, the
// head above every point and the tail below every point.

#include <deque>

#include "geometry/triangulator_internal.h"

namespace orvane {

namespace {

std::deque<ray> rays;  // stable addresses; freed as a whole
ray head_sentinel;
ray tail_sentinel;

// The line is a * x + b * y + c, zero at both ends. With from left of to, b is positive and so are
// values above the edge: from (0, 0) to (2, 0) gives 2 at (1, 1).
void set_coefficients(ray* r) {
  r->a = r->from->y - r->to->y;
  r->b = r->to->x - r->from->x;
  r->c = -r->b * r->to->y - r->a * r->to->x;
  tri_check(r->b >= 0.0f, "b >= 0.0");
}

}  // namespace

// With c at -1 and 1, ray_side() puts every point below the head and above the tail, so the search
// in ray_below() ends at the tail at the latest. Clearing rays invalidates earlier pointers from
// ray_new().
void ray_reset() {
  rays.clear();
  head_sentinel = ray{};
  tail_sentinel = ray{};
  head_sentinel.c = -1.0f;
  head_sentinel.inside = 1;
  tail_sentinel.c = 1.0f;
  tail_sentinel.inside = 0;
  head_sentinel.next = &tail_sentinel;
  head_sentinel.prev = &tail_sentinel;
  tail_sentinel.next = &head_sentinel;
  tail_sentinel.prev = &head_sentinel;
}

void ray_clear() {
  rays.clear();
  rays.shrink_to_fit();
}

ray* ray_head() { return &head_sentinel; }

ray* ray_new(vert* from, vert* to) {
  rays.emplace_back();
  ray* r = &rays.back();
  r->from = from;
  r->to = to;
  set_coefficients(r);
  return r;
}

void ray_set_edge(ray* r, vert* from, vert* to) {
  r->from = from;
  r->to = to;
  set_coefficients(r);
}

int ray_side(const ray* r, const vert* p) {
  float s = r->c + (r->a * p->x + r->b * p->y);
  double d = s;
  return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

// Walks down from the top; an edge passing through v, side 0, also stops the search.
ray* ray_below(const vert* v) {
  ray* r = &head_sentinel;
  while (ray_side(r, v) < 0) r = r->next;
  return r;
}

void ray_insert_above(ray* r, ray* fresh) {
  fresh->next = r;
  fresh->prev = r->prev;
  r->prev->next = fresh;
  r->prev = fresh;
}

// Only unlinks; the storage stays in rays until ray_reset() or ray_clear().
void ray_remove(ray* r) {
  if (r == &head_sentinel || r == &tail_sentinel) in_error("illegal data");
  r->prev->next = r->next;
  r->next->prev = r->prev;
  r->next = r->prev = nullptr;
}

}  // namespace orvane
