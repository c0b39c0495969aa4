// A fuzzed ".kfnt" through the load pipeline (flatten, repair, tmesh), then
// every character adapted to a render tolerance, meshed (face, plain band,
// bevelled band, each clipped to a rectangle through it and once warped),
// and adapted back.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "geometry/flatten.h"
#include "geometry/font.h"
#include "geometry/mesher.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"
#include "tests/support/band_offsets.h"
#include "text_readers_fuzz_support.h"

namespace {

// The bevel compares every face pair: keep hostile giants to the plain parts.
constexpr int bevel_vertex_limit = 3000;

// The rectangle that bend maps into. The callback receives only u, v and the point, so mesh must
// set this before it installs bend.
const orvane::extent* warp_rect = nullptr;
// Maps u and v from 0..1 onto warp_rect with a bulge in y: at u = 0.5 the point moves by 0.025 of
// the height, at u = 0 and u = 1 by nothing. It leaves z as it was.
void bend(float u, float v, orvane::vector* p) {
  p->x = warp_rect->min_x + (warp_rect->max_x - warp_rect->min_x) * u;
  p->y = warp_rect->min_y + (warp_rect->max_y - warp_rect->min_y) * (v + 0.1f * u * (1 - u));
}

void mesh(orvane::character* c) {
  using namespace orvane;
  if (!c->vertices || !c->loops || c->vertex_count <= 0) return;
  // Starts inside out, so that the first ordinary vertex sets all four sides.
  extent box{1e30f, 1e30f, 0, -1e30f, -1e30f, 0};
  for (int i = 0; i < c->vertex_count; ++i) {
    box.min_x = std::min(box.min_x, c->vertices[i].x), box.max_x = std::max(box.max_x, c->vertices[i].x);
    box.min_y = std::min(box.min_y, c->vertices[i].y), box.max_y = std::max(box.max_y, c->vertices[i].y);
  }
  // A glyph without width or height ends here, and so does one whose x or y values are all NaN:
  // they lose every comparison above and leave the box inside out.
  if (!(box.max_x > box.min_x) || !(box.max_y > box.min_y)) return;
  // Through the glyph, so every clip path runs.
  extent rect{box.min_x - 5, box.min_y - 5, 0, (box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2, 0};
  float m[16];
  lidentity_matrix(m);
  // Pass 0 meshes without a warp, pass 1 through bend.
  for (int pass = 0; pass < 2; ++pass) {
    warp_rect = &rect;
    set_font_warp_function(pass ? bend : nullptr);
    r_object* o = r_open_object(1, 3, 2);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, const_Z, nullptr, 1, 0);
    if (c->triangles) accumulate_clipped_triangle_mesh(c->triangles, m, &rect);
    for (double w : {12.0, -25.0}) {
      mesher_test::band_input in = mesher_test::band_of(*c, w);
      for (int bevel : {0, 255}) {
        // A glyph of 3001 vertices still gets its plain band, from the turn with bevel 0.
        if (bevel && c->vertex_count > bevel_vertex_limit) continue;
        set_bevelling(bevel);
        accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                                 int(in.loops.size()), in.offsets.data(), in.colours.data(),
                                                 in.normals.data(), m, &rect, w, 0.0, nullptr);
      }
    }
    r_close_object(o);
    r_destroy_object_bag();
  }
  // warp_rect points at the local rect, which is gone after the return, so bend must not stay
  // installed.
  set_font_warp_function(nullptr);
  terminate_render_preproc();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "pipe.kfnt");
  const std::string base = path.substr(0, path.size() - 5);
  orvane::qel_font* font = orvane::load_vorn_font(base.c_str(), nullptr);
  if (!font) return 0;
  for (int code = font->first_code; code <= font->last_code; ++code) {
    // The character array starts at first_code: with first_code 32, code 65 is chars[33]. A
    // character that fails to adapt is not meshed, but is still handed to unadapt_character.
    if (orvane::adapt_character(font, code, 2.5f) >= 0) mesh(&font->chars[code - font->first_code]);
    orvane::unadapt_character(font, code, orvane::display_tolerance);
  }
  orvane::retriangulate_font(font);
  orvane::destroy_qel_font(font);
  return 0;
}
