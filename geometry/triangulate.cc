// Triangulation of one x-monotone piece: the two chains are merged in x and
// reduced with a stack; every fan of triangles goes out as a triangle strip,
// continuing the open strip where its last two vertices allow.

#include <utility>
#include <vector>

#include "geometry/tmesh.h"
#include "geometry/triangulator_internal.h"

namespace orvane {

namespace {

// Working state for one piece, shared by the functions below. Between fans, a is the vertex the
// next strip vertex would replace and b the one that would stay; a null a means no strip is open.
// The end of data is the newest waiting vertex.
struct piece_stack {
  std::vector<vert*> data;  // vdata; its size is vdatatop
  int vcount = 0;
  int side = 0;             // 0 lower, 1 upper
  vert* a = nullptr;        // the open strip's last two vertices
  vert* b = nullptr;
};

piece_stack stack;

void vertex(const vert* v) { out_vertex(v->data); }

void begin_strip() {
  if (stack.a) out_endtmesh();
  out_bgntmesh();
}

// Takes twice the signed area of v-f0-f1, positive when counter-clockwise with y up. For v (2,0),
// f0 (1,1), f1 (0,0) it is 2, which the upper chain accepts. Zero passes on both sides, so
// collinear vertices are reduced too.
bool convex(const vert* v, const vert* f0, const vert* f1, int side) {
  double area = double(v->x) * (double(f0->y) - f1->y) - double(f0->x) * (double(v->y) - f1->y) +
                double(f1->x) * (double(v->y) - f0->y);
  return side == 1 ? area >= 0.0 : area <= 0.0;
}

// The fan v-f0-f1, ..., v-f(n-1)-fn of a same-side step.
void emit_same_side(vert* v, const std::vector<vert*>& f, int side) {
  // The fan needs at least two entries, which step ensures. Edges are matched by vertex pointer,
  // not by coordinates.
  int n = int(f.size()) - 1;
  if (side == 1) {
    // With n = 2, v replaces f0, the two swaps cancel, and f2 replaces f1, giving v-f0-f1 and
    // f2-v-f1. With n = 1 the single swap leaves v next to be replaced, as stack.a records.
    if (stack.a && stack.a == f[0] && stack.b == f[1]) {
      vertex(v);
      out_swaptmesh();
      for (int i = 2; i <= n; ++i) {
        out_swaptmesh();
        vertex(f[i]);
      }
      stack.a = v;
      stack.b = f[n];
    } else if (stack.a && stack.a == f[n - 1] && stack.b == f[n]) {
      // The open strip ends on the fan's far edge, so the fan is walked backwards. The swap makes
      // v replace f[n] and keeps f[n - 1] for the next triangle.
      out_swaptmesh();
      vertex(v);
      for (int i = n - 2; i >= 0; --i) {
        vertex(f[i]);
        out_swaptmesh();
      }
      stack.a = f[0];
      stack.b = v;
    } else {
      // The swap before each later vertex protects v from replacement, making it the pivot of the
      // whole fan.
      begin_strip();
      vertex(v);
      vertex(f[0]);
      for (int i = 1; i <= n; ++i) {
        out_swaptmesh();
        vertex(f[i]);
      }
      stack.a = v;
      stack.b = f[n];
    }
  } else {
    // The lower chain looks for the same edges with a and b exchanged; that keeps its triangles
    // wound the same way as the upper chain's.
    if (stack.a && stack.a == f[1] && stack.b == f[0]) {
      out_swaptmesh();
      vertex(v);
      for (int i = 2; i <= n; ++i) {
        vertex(f[i]);
        out_swaptmesh();
      }
      stack.a = f[n];
      stack.b = v;
    } else if (stack.a && stack.a == f[n] && stack.b == f[n - 1]) {
      vertex(v);
      out_swaptmesh();
      for (int i = n - 2; i >= 0; --i) {
        out_swaptmesh();
        vertex(f[i]);
      }
      stack.a = v;
      stack.b = f[0];
    } else {
      begin_strip();
      vertex(f[0]);
      vertex(v);
      for (int i = 1; i <= n; ++i) {
        vertex(f[i]);
        out_swaptmesh();
      }
      stack.a = f[n];
      stack.b = v;
    }
  }
}

// The fan from v to every stack vertex s0 (bottom) ... sm (top).
void emit_opposite(vert* v, const std::vector<vert*>& s) {
  // Joins v to each of the m stack edges. A stack of upper vertices uses the command patterns of a
  // lower fan in emit_same_side, and the reverse, because s runs from the oldest vertex up while f
  // runs from the newest down.
  int m = int(s.size()) - 1;
  if (stack.side == 1) {
    if (stack.a && stack.a == s[1] && stack.b == s[0]) {
      out_swaptmesh();
      vertex(v);
      for (int i = 2; i <= m; ++i) {
        vertex(s[i]);
        out_swaptmesh();
      }
      stack.a = s[m];
      stack.b = v;
    } else if (stack.a && stack.a == s[m] && stack.b == s[m - 1]) {
      vertex(v);
      out_swaptmesh();
      for (int i = m - 2; i >= 0; --i) {
        out_swaptmesh();
        vertex(s[i]);
      }
      stack.a = v;
      stack.b = s[0];
    } else {
      begin_strip();
      vertex(s[0]);
      vertex(v);
      for (int i = 1; i <= m; ++i) {
        vertex(s[i]);
        out_swaptmesh();
      }
      stack.a = s[m];
      stack.b = v;
    }
  } else {
    if (stack.a && stack.a == s[0] && stack.b == s[1]) {
      vertex(v);
      out_swaptmesh();
      for (int i = 2; i <= m; ++i) {
        out_swaptmesh();
        vertex(s[i]);
      }
      stack.a = v;
      stack.b = s[m];
    } else if (stack.a && stack.a == s[m - 1] && stack.b == s[m]) {
      out_swaptmesh();
      vertex(v);
      for (int i = m - 2; i >= 0; --i) {
        vertex(s[i]);
        out_swaptmesh();
      }
      stack.a = s[0];
      stack.b = v;
    } else {
      begin_strip();
      vertex(v);
      vertex(s[0]);
      for (int i = 1; i <= m; ++i) {
        out_swaptmesh();
        vertex(s[i]);
      }
      stack.a = v;
      stack.b = s[m];
    }
  }
}

void step(vert* v, int side) {
  tri_check(int(stack.data.size()) < stack.vcount, "vdatatop < vcount");
  stack.data.push_back(v);
  int size = int(stack.data.size());
  // Two vertices make no triangle yet; the second one settles which chain is waiting.
  if (size < 3) {
    stack.side = side;
    return;
  }
  int top = size - 1;
  if (side == stack.side) {
    auto f = [&](int k) { return stack.data[top - 1 - k]; };
    // A reflex corner cannot be cut off now, so v simply stays on the stack for a later vertex.
    if (!convex(v, f(0), f(1), side)) return;
    int n = 1;
    while (top - 1 - (n + 1) >= 0 && convex(v, f(n), f(n + 1), side)) ++n;
    std::vector<vert*> fan;
    for (int k = 0; k <= n; ++k) fan.push_back(f(k));
    emit_same_side(v, fan, side);
    // With four waiting vertices and n = 2, top is 4: entries 0 and 1 stay, entry 1 being fn, and
    // v goes back on top.
    stack.data.resize(top - n);  // keeps everything up to fn
    stack.data.push_back(v);
  } else {
    std::vector<vert*> below(stack.data.begin(), stack.data.begin() + top);
    emit_opposite(v, below);
    // The fan used up everything except the edge from sm to v, so these two start the next stack.
    vert* sm = below.back();
    stack.data.clear();
    stack.data.push_back(sm);
    stack.data.push_back(v);
    // Flipped instead of copied from side, which is 2 for the final vertex.
    stack.side = stack.side == 1 ? 0 : 1;
  }
}

}  // namespace

// The ring must hold exactly count vertices, with next leading along the lower chain from the
// first vertex and prev along the upper one. Any of them may be passed in.
void triangulate(vert* any, int count) {
  tri_check(count > 0, "vcount > 0");
  stack.data.clear();
  stack.data.reserve(count);
  stack.vcount = count;
  stack.side = 0;
  stack.a = stack.b = nullptr;

  vert* vfirst = any;
  vert* vlast = any;
  vert* w = any->next;
  for (int i = 1; i < count; ++i, w = w->next) {
    if (vert_before(w, vfirst)) vfirst = w;
    if (vert_before(vlast, w)) vlast = w;
  }
  tri_check(vfirst->prev && vfirst->next && vfirst->prev != vfirst && vfirst->next != vfirst,
            "vtop && vbottom");

  // Merge the upper chain (prev) and the lower chain (next) in x.
  std::vector<std::pair<vert*, int>> order;
  order.reserve(count);
  vert* upper = vfirst;
  vert* lower = vfirst;
  // Gives null once the chain has reached vlast or would run into the other cursor, so no vertex
  // is merged twice.
  auto next_upper = [&]() -> vert* {
    if (upper == vlast) return nullptr;
    vert* c = upper->prev;
    return c == lower ? nullptr : c;
  };
  auto next_lower = [&]() -> vert* {
    if (lower == vlast) return nullptr;
    vert* c = lower->next;
    return c == upper ? nullptr : c;
  };
  for (int guard = 0; guard < count; ++guard) {
    vert* u = next_upper();
    vert* l = next_lower();
    if (!u && !l) break;
    // Equal x goes to the lower chain. When both cursors offer vlast, lower takes it and
    // next_upper then gives null.
    if (u && (!l || u->x < l->x)) {
      order.emplace_back(u, 1);
      upper = u;
    } else {
      order.emplace_back(l, 0);
      lower = l;
    }
  }
  // Side 2 matches neither chain, so with three or more on the stack step fans the final vertex to
  // all the others.
  if (!order.empty()) order.back().second = 2;

  stack.data.push_back(vfirst);
  for (auto& [v, side] : order) step(v, side);
  if (stack.a) out_endtmesh();
  stack.a = stack.b = nullptr;
}

// Clearing between pieces keeps the stack's capacity for reuse; here the memory is given up as
// well.
void triangulate_clear() {
  stack.data.clear();
  stack.data.shrink_to_fit();
  stack.a = stack.b = nullptr;
  stack.vcount = 0;
}

}  // namespace orvane
