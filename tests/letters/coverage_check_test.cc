// Outside checks. The coverage our whole letter path produces (flattening,
// triangulation, mesher, mapping onto pixels, scanline coverage): every
// printable ASCII glyph of two faces, filled white at 128 pixels per em,
// against FreeType rendering the Type 1 face the font builder read and
// against Cairo filling the same outline font's curves, both under the
// letter's world matrix and the bag's pixel mapping. And gradient colours
// against Cairo's mesh patterns.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/mesher.h"
#include "support/cairo_outline.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "letters/title_fixture.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

constexpr int kSide = 256;
using coverage = std::vector<uint8_t>;  // kSide x kSide, row 0 at the bottom

// Pixels of one glyph: font units to pixels.
struct mapping {
  double xx, xy, yx, yy, tx, ty;  // px = xx u + xy v + tx, py = yx u + yy v + ty
};

// A B G R pixels, row 0 at the bottom.
std::vector<uint8_t> render_pixels(title& t, camera* cam) {
  send_message(t.block_object(), kMsgRender, nullptr, cam);
  const extent view = {0, 0, 0, kSide, kSide, 0};
  const pixel_rect size = {0, 0, kSide, kSide};
  resize_render_preproc(&view, &size, 0, 0);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  std::vector<uint8_t> pixels(kSide * kSide * 4, 0);
  ImageBounds bounds = {0, kSide, 0, kSide};
  render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 3, 0);
  titler_terminate_render_preproc(nullptr);
  return pixels;
}

coverage render_ours(title& t, camera* cam) {
  const std::vector<uint8_t> pixels = render_pixels(t, cam);
  coverage c(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i) c[i] = pixels[4 * i];
  return c;
}

coverage render_freetype(FT_Library lib, FT_Face face, int code, const mapping& m) {
  coverage c(kSide * kSide, 0);
  if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return c;
  FT_Outline* outline = &face->glyph->outline;
  // To 26.6 pixels: the matrix in 16.16, the translation in 26.6.
  FT_Matrix t = {static_cast<FT_Fixed>(std::lround(m.xx * 64 * 65536)), static_cast<FT_Fixed>(std::lround(m.xy * 64 * 65536)),
                 static_cast<FT_Fixed>(std::lround(m.yx * 64 * 65536)), static_cast<FT_Fixed>(std::lround(m.yy * 64 * 65536))};
  FT_Outline_Transform(outline, &t);
  FT_Outline_Translate(outline, std::lround(m.tx * 64), std::lround(m.ty * 64));
  std::vector<uint8_t> top_down(kSide * kSide, 0);
  FT_Bitmap bm = {};
  bm.rows = kSide;
  bm.width = kSide;
  bm.pitch = kSide;
  bm.buffer = top_down.data();
  bm.num_grays = 256;
  bm.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Outline_Get_Bitmap(lib, outline, &bm);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) c[y * kSide + x] = top_down[(kSide - 1 - y) * kSide + x];
  return c;
}

coverage render_cairo(const character& ch, const mapping& m) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  auto to = [&](const font_point& p, double* x, double* y) {
    *x = m.xx * p.x + m.xy * p.y + m.tx;
    *y = kSide - (m.yx * p.x + m.yy * p.y + m.ty);
  };
  cairo_character_path(cr, ch, to);
  cairo_fill(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  coverage c(kSide * kSide);
  for (int yy = 0; yy < kSide; ++yy)
    for (int xx = 0; xx < kSide; ++xx) c[yy * kSide + xx] = data[(kSide - 1 - yy) * stride + xx];
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return c;
}

struct tally {
  double inter = 0, uni = 0;          // of pixels covered at least half
  double abs_sum = 0, signed_sum = 0;  // over pixels partly covered in either
  long partial = 0;
  void add(const coverage& ours, const coverage& ref) {
    for (size_t i = 0; i < ours.size(); ++i) {
      const bool a = ours[i] >= 128, b = ref[i] >= 128;
      inter += a && b;
      uni += a || b;
      const bool part = (ours[i] > 0 && ours[i] < 255) || (ref[i] > 0 && ref[i] < 255);
      if (!part) continue;
      const double d = (ours[i] - ref[i]) / 255.0;
      abs_sum += std::fabs(d);
      signed_sum += d;
      ++partial;
    }
  }
  double iou() const { return uni > 0 ? inter / uni : 1.0; }
};

struct face_case {
  const char* kfnt;
  const char* type1;
};

class CoverageCheck : public testing::TestWithParam<face_case> {};

TEST_P(CoverageCheck, AgreesWithFreeTypeAndCairo) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const face_case& fc = GetParam();
  font* f = built_font(fc.kfnt);
  ASSERT_NE(f, nullptr);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, (std::string(ORVANE_TEST_FACE_DIR) + "/" + fc.type1).c_str(), 0, &face), 0);
  camera* cam = make_render_camera(kSide, kSide);
  const float box = f->outline_font->extent.max_y - f->outline_font->extent.min_y;
  // 128 pixels per 1000-unit em after the mapping of 256 view units onto 255 pixels.
  const double pixel_scale = (kSide - 1.0) / kSide;
  const float point_size = static_cast<float>(0.128 / pixel_scale * box);
  surface s = default_surface();
  tally fonts[2];
  double worst[2] = {2, 2};
  int worst_code[2] = {0, 0};
  std::string below[2];
  for (int code = 33; code <= 126; ++code) {
    title t = make_title(f, std::string(1, static_cast<char>(code)), point_size, {64, 64, 0}, s);
    letter* l = t.letters[0];
    matrix w;
    send_message(&l->base.header, kMsgGetWorldTransform, nullptr, w);
    const mapping m = {w[0] * pixel_scale, w[4] * pixel_scale, w[1] * pixel_scale,
                       w[5] * pixel_scale, w[12] * pixel_scale, w[13] * pixel_scale};
    const coverage ours = render_ours(t, cam);
    const coverage refs[2] = {render_freetype(lib, face, code, m),
                              render_cairo(f->outline_font->chars[code - f->outline_font->first_code], m)};
    for (int r = 0; r < 2; ++r) {
      tally g;
      g.add(ours, refs[r]);
      fonts[r].add(ours, refs[r]);
      // The renderer places edges on eighths of a pixel: a bar a few pixels
      // thin can lose a half-covered row, so 0.96 holds per face and most
      // glyphs; a glyph far below it has lost or gained a piece.
      EXPECT_GE(g.iou(), 0.85) << fc.kfnt << " '" << static_cast<char>(code) << "' against "
                               << (r ? "Cairo" : "FreeType");
      if (g.iou() < 0.96) below[r] += static_cast<char>(code);
      if (g.iou() < worst[r]) worst[r] = g.iou(), worst_code[r] = code;
    }
    t.destroy();
  }
  for (int r = 0; r < 2; ++r) {
    const double mean_abs = fonts[r].abs_sum / std::max(1L, fonts[r].partial);
    const double mean_signed = fonts[r].signed_sum / std::max(1L, fonts[r].partial);
    std::printf("%s against %s: IoU %.4f, worst '%c' %.4f, below 0.96 \"%s\", partial pixels %ld, mean |d| %.4f, "
                "signed %+.4f\n",
                fc.kfnt, r ? "Cairo" : "FreeType", fonts[r].iou(), worst_code[r], worst[r], below[r].c_str(),
                fonts[r].partial, mean_abs, mean_signed);
    EXPECT_LE(below[r].size(), 5u);
    EXPECT_GE(fonts[r].iou(), 0.985);
    EXPECT_LE(mean_abs, 0.12);
  }
  send_message(&cam->base.header, kMsgDestroy);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// A gradient fill against Cairo's bilinear mesh patch over the letter's
// texture box. Opposite corners sum equally, so the bilinear colour is affine
// and per-vertex colours are exact.
TEST(GradientCheck, FillColoursMatchCairosMeshPatch) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  font* f = built_font("NimbusSans-Regular");
  camera* cam = make_render_camera(kSide, kSide);
  surface s = default_surface();
  s.fill.color.mode = kSurfaceGradient;
  // Corner 1 top left, 2 top right, 3 bottom left, 4 bottom right.
  const float corners[12] = {0.2f, 0.7f, 0.5f, 0.7f, 0.7f, 0.3f, 0.2f, 0.2f, 0.6f, 0.7f, 0.2f, 0.4f};
  std::copy(corners, corners + 12, s.fill.color.corners);
  const float box = f->outline_font->extent.max_y - f->outline_font->extent.min_y;
  title t = make_title(f, "O", 0.2f * box, {20, 20, 0}, s);
  letter* l = t.letters[0];
  matrix w;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, w);
  const double k = (kSide - 1.0) / kSide;
  const std::vector<uint8_t> ours = render_pixels(t, cam);

  const extent& e = l->base.bounds;
  auto device = [&](float u, float v, double* x, double* y) {
    const vector p = {u, v, 0};
    vector q;
    matrix_multiply_vector(w, &p, &q);
    *x = q.x * k;
    *y = kSide - q.y * k;
  };
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(cs);
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  cairo_mesh_pattern_begin_patch(mesh);
  const float at[4][2] = {{e.min_x, e.max_y}, {e.max_x, e.max_y}, {e.max_x, e.min_y}, {e.min_x, e.min_y}};
  const int corner_of[4] = {0, 1, 3, 2};  // surface corner at each patch corner
  for (int i = 0; i < 4; ++i) {
    double x, y;
    device(at[i][0], at[i][1], &x, &y);
    i == 0 ? cairo_mesh_pattern_move_to(mesh, x, y) : cairo_mesh_pattern_line_to(mesh, x, y);
  }
  for (int i = 0; i < 4; ++i) {
    const float* c = corners + 3 * corner_of[i];
    cairo_mesh_pattern_set_corner_color_rgb(mesh, i, c[0], c[1], c[2]);
  }
  cairo_mesh_pattern_end_patch(mesh);
  cairo_set_source(cr, mesh);
  cairo_paint(cr);
  cairo_surface_flush(cs);
  const unsigned char* data = cairo_image_surface_get_data(cs);
  const int stride = cairo_image_surface_get_stride(cs);
  int full = 0, worst = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* p = &ours[4 * (y * kSide + x)];
      if (p[0] != 255) continue;
      ++full;
      const uint32_t c = *reinterpret_cast<const uint32_t*>(data + (kSide - 1 - y) * stride + 4 * x);
      const int ref[3] = {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};  // R, G, B
      const int got[3] = {p[3], p[2], p[1]};
      for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(got[ch] - ref[ch]));
    }
  std::printf("gradient fill against Cairo: %d fully covered pixels, largest difference %d levels\n", full, worst);
  EXPECT_GT(full, 1000);
  EXPECT_LE(worst, 2);
  cairo_pattern_destroy(mesh);
  cairo_destroy(cr);
  cairo_surface_destroy(cs);
  t.destroy();
  send_message(&cam->base.header, kMsgDestroy);
}

INSTANTIATE_TEST_SUITE_P(Faces, CoverageCheck,
                         testing::Values(face_case{"NimbusSans-Regular", "NimbusSans-Regular.t1"},
                                         face_case{"NimbusRoman-Regular", "NimbusRoman-Regular.t1"}));

}  // namespace
}  // namespace orvane
