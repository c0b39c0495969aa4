#include <gtest/gtest.h>

#include <algorithm>

#include "titler/draw_fixture.h"
#include "titler/tools/margins.h"

namespace orvane::drawtest {
namespace {

using Baseline = DrawFixture;

// Overlay indices along the baseline's row across the drawing area.
std::vector<uint16_t> row_at(Baseline* f, float world_y, int* x0) {
  int x, y;
  f->window_pixel(0, world_y, &x, &y);
  *x0 = x;
  return f->overlay_of(x, y, Baseline::kW, 1);
}

TEST_F(Baseline, RunsFromMarginToMarginAtTheInsertionHeight) {
  if (titler_left_margin(&t) == titler_right_margin(&t)) GTEST_SKIP() << "the margin tool is not built in yet";
  t.insertion_point = {120, 100, 0};
  gl_set_win(window->window);
  gl_clear_over();
  send_message(&t.baseline->base.header, 20, cam, cam);  // hilite: solid
  int x0;
  const std::vector<uint16_t> row = row_at(this, 100, &x0);
  int first = -1, last = -1;
  for (int i = 0; i < kW; ++i)
    if (row[i] == 3) {
      if (first < 0) first = i;
      last = i;
    }
  // The current block's margins: 30 and 330, one world unit a pixel.
  EXPECT_NEAR(first, 30, 1);
  EXPECT_NEAR(last, 330, 1);
  EXPECT_EQ(std::count(row.begin() + first, row.begin() + last + 1, 3), last - first + 1) << "hilited solid";

  send_message(&t.baseline->base.header, 19, cam, cam);
  const std::vector<uint16_t> dashed = row_at(this, 100, &x0);
  const auto drawn = std::count(dashed.begin(), dashed.end(), 2);
  EXPECT_GT(drawn, (last - first) / 3);
  EXPECT_LT(drawn, last - first) << "drawn dashed";
  EXPECT_EQ(std::count(dashed.begin(), dashed.end(), 3), 0) << "drawing erases the hilite first";
}

TEST_F(Baseline, DrawsHilitesAndErasesOnlyInTextMode) {
  t.insertion_point = {120, 100, 0};
  int x0;
  auto count = [&](int value) {
    const std::vector<uint16_t> row = row_at(this, 100, &x0);
    return std::count(row.begin(), row.end(), value);
  };
  gl_set_win(window->window);
  gl_clear_over();
  send_message(&t.baseline->base.header, 20, cam, cam);
  const auto hilited = count(3);
  send_message(&t.baseline->base.header, 22, cam, cam);
  EXPECT_EQ(count(3), 0);
  EXPECT_EQ(count(2), 0);

  t.keyboard_mode = 0;
  send_message(&t.baseline->base.header, 20, cam, cam);
  EXPECT_EQ(count(3), 0) << "outside TEXT mode nothing is drawn";
  t.keyboard_mode = 1;
  send_message(&t.baseline->base.header, 20, cam, cam);
  t.keyboard_mode = 0;
  send_message(&t.baseline->base.header, 22, cam, cam);
  EXPECT_EQ(count(3), hilited) << "nor erased";
}

}  // namespace
}  // namespace orvane::drawtest
