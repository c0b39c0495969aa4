// The preview of a render bag through the graphics layer: each triangle as a
// filled polygon, in the object's one colour or with its per-vertex colours.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "scene/render_bag.h"

namespace orvane {

namespace {

// Attribute kinds the preview looks for.
constexpr int kKindX = 0, kKindY = 1, kKindRed = 2, kKindGreen = 3, kKindBlue = 4;

// The first float of a corner, or null when it lies outside the vertices.
const float* corner_vertex(const r_object* o, const r_corner& corner, int last_slot) {
  if (o->resolved) return corner.vertex;  // rendering has turned offsets into addresses
  int64_t total = static_cast<int64_t>(o->vertex_count) * o->floats_per_vertex;
  if (corner.offset < 0 || corner.offset + static_cast<int64_t>(last_slot) >= total) return nullptr;
  return o->vertices + corner.offset;
}

}  // namespace

void draw_triangle_bag(r_object* objects, int count) {
  if (!objects) return;
  for (int i = 0; i < count; i++) {
    r_object* o = &objects[i];
    if (!o->vertices || !o->triangles) continue;
    int xs = r_get_vertex_attrib_offset(o, kKindX), ys = r_get_vertex_attrib_offset(o, kKindY);
    // Without both slots there is nothing to place; never read before a vertex.
    if (xs < 0 || ys < 0) continue;
    bool per_vertex = false;
    bool has_colour = false;
    for (int a = 0; a < o->attribute_count; a++) {
      if (o->attributes[a].kind == kKindRed) {
        has_colour = true;
        per_vertex = o->attributes[a].per_vertex != 0;
        break;
      }
    }
    int rs = -1, gs = -1, bs = -1;
    if (per_vertex) {
      rs = r_get_vertex_attrib_offset(o, kKindRed);
      gs = r_get_vertex_attrib_offset(o, kKindGreen);
      bs = r_get_vertex_attrib_offset(o, kKindBlue);
      per_vertex = rs >= 0 && gs >= 0 && bs >= 0;
    } else if (has_colour) {
      float r = 0, g = 0, b = 0;
      r_object_get_attrib(o, kKindRed, &r);
      r_object_get_attrib(o, kKindGreen, &g);
      r_object_get_attrib(o, kKindBlue, &b);
      gfx::RGBcolor(static_cast<int>(r * 255.0), static_cast<int>(g * 255.0),
                    static_cast<int>(b * 255.0));
    }
    int last_slot = xs > ys ? xs : ys;
    if (per_vertex) {
      for (int s : {rs, gs, bs})
        if (s > last_slot) last_slot = s;
    }
    for (int t = 0; t < o->triangle_count; t++) {
      const float* corners[3];
      bool valid = true;
      for (int k = 0; k < 3; k++) {
        corners[k] = corner_vertex(o, o->triangles[t].corners[k], last_slot);
        valid = valid && corners[k];
      }
      if (!valid) continue;
      gfx::bgnpolygon();
      for (const float* v : corners) {
        if (per_vertex) {
          const float rgb[3] = {v[rs], v[gs], v[bs]};
          gfx::c3f(rgb);
        }
        const float p[3] = {v[xs], v[ys], 0.0f};
        gfx::v3f(p);
      }
      gfx::endpolygon();
    }
  }
}

}  // namespace orvane
