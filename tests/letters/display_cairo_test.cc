// An outside check of the fill display: Cairo fills each letter's flattened
// loops even-odd, without anti-aliasing, through the letter's own world
// transform; the software GL's fill of the same letter must cover nearly
// the same pixels, for every printable ASCII glyph of one font.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "letters/edit_window_fixture.h"
#include "letters/letter_internal.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

using mask = std::vector<uint8_t>;  // one byte a pixel, row 0 at the bottom

class LetterDisplayCairoTest : public EditWindowTest {};

mask gl_fill(int w, int h) {
  std::vector<uint8_t> abgr(static_cast<size_t>(w) * h * 4);
  gfx::lrectread(0, 0, w - 1, h - 1, abgr.data());
  mask m(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < m.size(); ++i) m[i] = abgr[4 * i + 1] == 255 && abgr[4 * i + 2] == 255 && abgr[4 * i + 3] == 255;
  return m;
}

mask cairo_fill(letter* l, int w, int h) {
  character c = {};
  matrix world;
  mask m(static_cast<size_t>(w) * h);
  if (!letter_get_character(l, &c)) return m;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const loop_run& r : character_loop_runs(c)) {
    for (int k = 0; k < r.count; ++k) {
      vector p;
      matrix_multiply_vector(world, &c.vertices[r.start + k], &p);
      // World units are pixels with y up; Cairo's rows run down.
      if (k == 0)
        cairo_move_to(cr, p.x, h - p.y);
      else
        cairo_line_to(cr, p.x, h - p.y);
    }
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m[static_cast<size_t>(h - 1 - y) * w + x] = data[y * stride + x] != 0;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return m;
}

double intersection_over_union(const mask& a, const mask& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either ? static_cast<double>(both) / either : 1.0;
}

TEST_F(LetterDisplayCairoTest, FillMatchesCairoEvenOddOverPrintableAscii) {
  font* f = built_font("NimbusSans-Regular");
  double worst = 2.0;
  char worst_glyph = 0;
  for (int code = 33; code <= 126; ++code) {
    const std::string text(1, static_cast<char>(code));
    title t = make_title(f, text, 300, {200, 120, 0});
    clear(ortho_);
    send_message(&t.letters[0]->base.header, kMsgDraw, ortho_, ortho_);
    const double iou = intersection_over_union(gl_fill(kW, kH), cairo_fill(t.letters[0], kW, kH));
    EXPECT_GE(iou, 0.99) << "glyph '" << text << "'";
    if (iou < worst) {
      worst = iou;
      worst_glyph = static_cast<char>(code);
    }
    t.destroy();
  }
  std::printf("worst glyph '%c': intersection over union %.5f\n", worst_glyph, worst);
  RecordProperty("worst_glyph", std::string(1, worst_glyph));
  RecordProperty("worst_iou", std::to_string(worst));
}

}  // namespace
}  // namespace orvane
