// End to end: a glyph adapted at a render tolerance, its face and bevelled
// band as two render objects, mapped onto pixels and rendered by the
// scanline renderer; the band against Cairo filling Clipper's band.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "support/mesher_test_util.h"
#include "scene/scanline_renderer.h"

namespace orvane {
namespace {

using namespace mesher_test;

TEST(MesherRender, BevelledBandRendersLikeCairoFillingTheReference) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  std::string path = std::string(ORVANE_TEST_FONT_DIR) + "/NimbusRoman-Regular";
  qel_font* font = load_vorn_font(path.c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  const int code = 'g';
  ASSERT_EQ(adapt_character(font, code, 1.0f), 1);
  // The character table starts at the font's first code, so a code has to be reduced by first_code
  // before it can index chars.
  character* c = &font->chars[code - font->first_code];
  const double width = 30;
  band_input in = band_of(*c, width);
  extent view{-60, -280, 0, 560, 520, 0};
  const int W = 186, H = 240;
  float m[16];
  lidentity_matrix(m);
  // The bag is shared state, and everything in it is rendered further down. It is emptied first so
  // that only the face and the band take part.
  r_destroy_object_bag();
  init_render_preproc();
  set_bevelling(255);
  // Face behind in red, band in front in green.
  r_object* face = r_open_object(1, 6, 2);
  // Six slots are declared but a vertex stores only two floats: the two leading slots, flagged 1,
  // are x and y. Depth and the three colour slots are constants, here depth 1 and colour (1, 0,
  // 0).
  r_object_set_attrib(face, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(face, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(face, const_Z, nullptr, 1, 0);
  r_object_set_attrib(face, const_RGB, nullptr, 1, 0);
  r_object_set_attrib(face, null_attribute, nullptr, 0, 0);
  r_object_set_attrib(face, null_attribute, nullptr, 0, 0);
  accumulate_clipped_triangle_mesh(c->triangles, m, &view);
  r_close_object(face);
  r_object* band = r_open_object(2, 6, 2);
  r_object_set_attrib(band, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(band, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(band, const_Z, nullptr, 2, 0);
  r_object_set_attrib(band, const_RGB, nullptr, 0, 0);
  r_object_set_attrib(band, null_attribute, nullptr, 1, 0);
  r_object_set_attrib(band, null_attribute, nullptr, 0, 0);
  vector up{0, 1, 0};
  accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                           int(in.loops.size()), in.offsets.data(), nullptr, nullptr, m, &view,
                                           width, 0.0, &up);
  r_close_object(r_get_curr_object());
  pixel_rect size{0, 0, W, H};
  resize_render_preproc(&view, &size, 0, 0);
  std::vector<unsigned char> pixels(size_t(W) * H * 4, 0);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  ImageBounds bounds{0, int16_t(W), 0, int16_t(H)};
  ASSERT_EQ(render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 3, 1), kRenderDone);
  terminate_render_preproc();

  // Cairo fills Clipper's band through the same mapping (its rows run down).
  Paths ref = reference_band(loops_to_paths(in.vertices, in.runs), width);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // The view is 620 by 800 units, which gives 185/620 = 0.298 and 239/800 = 0.299 pixels a unit,
  // so the band of 30 units is about 9 pixels wide.
  double sx = (W - 1) / (view.max_x - view.min_x), sy = (H - 1) / (view.max_y - view.min_y);
  for (const Path& p : ref) {
    for (size_t i = 0; i < p.size(); ++i) {
      // Clipper's integers are scaled back to units first. The subtraction from H turns y over:
      // -280 lands on 240, the bottom edge, and 520 on 1.
      double x = (p[i].X / clip_scale - view.min_x) * sx, y = H - (p[i].Y / clip_scale - view.min_y) * sy;
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  cairo_surface_flush(surface);
  const unsigned char* cov = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Undoes the flip, so both readers take y counted upwards: y = 0 reads Cairo's row 239. Rows are
  // stepped by Cairo's stride, which may exceed W.
  auto cairo_at = [&](int x, int y) { return int(cov[(H - 1 - y) * stride + x]); };
  // The face has no green, so whatever green is found here comes from the band.
  auto green_at = [&](int x, int y) { return int(pixels[(size_t(y) * W + x) * 4 + 2]); };
  double both = 0, either = 0;
  int cracks = 0, strays = 0;
  // The outermost pixels are left out because each test looks at the eight neighbours as well.
  for (int y = 1; y + 1 < H; ++y)
    for (int x = 1; x + 1 < W; ++x) {
      int lo = 255, hi = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) lo = std::min(lo, cairo_at(x + dx, y + dy)), hi = std::max(hi, cairo_at(x + dx, y + dy));
      int g = green_at(x, y);
      // A crack counts only where Cairo covers the whole 3 by 3 block, and a stray only where it
      // covers none of it, so differences in edge antialiasing trigger neither.
      if (lo == 255 && g < 250) ++cracks;
      if (hi == 0 && g > 0) ++strays;
      // Intersection over union on partial coverage: green 128 against Cairo's 64 adds 64 to both
      // and 128 to either.
      both += std::min(g, cairo_at(x, y));
      either += std::max(g, cairo_at(x, y));
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  double iou = both / either;
  std::printf("band against Cairo: IoU %.4f\n", iou);
  EXPECT_EQ(cracks, 0);
  EXPECT_EQ(strays, 0);
  EXPECT_GT(iou, 0.95);
  destroy_qel_font(font);
}

}  // namespace
}  // namespace orvane
