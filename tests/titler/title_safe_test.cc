/*
 * The title safe frame is checked first as plain arithmetic on boxes, then as pixels in the
 * overlay of a drawn window. The toggle sets the titler's switch and the view's flag and redraws;
 * drawing obeys that state, while erasing only takes the pixels away.
 */
#include <gtest/gtest.h>

#include "titler/draw_fixture.h"
#include "titler/tools/title_safe.h"

namespace orvane::drawtest {
namespace {

TEST(TitleSafeFrame, InsetsTenPercentTruncatingTowardZero) {
  struct row {
    int16_t area[4], frame[4];
  };
  // Boxes are x, y, width, height. The size is eight tenths of the area, cut on its own: a height
  // of 486 gives 388, not 486 - 2 * 48 = 390.
  const row rows[] = {
      {{0, 0, 640, 486}, {64, 48, 512, 388}},
      {{27, 27, 361, 241}, {63, 51, 288, 192}},
      {{5, 7, 9, 4}, {5, 7, 7, 3}},
  };
  for (const row& r : rows) {
    int16_t out[4];
    title_safe_frame_box(r.area, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], r.frame[i]) << "field " << i << " of " << r.area[2];
  }
}

using TitleSafe = DrawFixture;

// Overlay pixels of index 2 in the drawing area, and how many of them lie
// off the frame's outline.
std::pair<int, int> frame_pixels(TitleSafe* f, const int16_t frame[4]) {
  const int16_t* area = f->vd->drawing_area->box;
  // Boxes are in screen coordinates, but the overlay is read relative to the window.
  const int ox = f->window->box[0], oy = f->window->box[1];
  const std::vector<uint16_t> px = f->overlay_of(area[0] - ox, area[1] - oy, area[2], area[3]);
  int on = 0, off = 0;
  for (int y = 0; y < area[3]; ++y)
    for (int x = 0; x < area[2]; ++x) {
      if (px[static_cast<size_t>(y) * area[2] + x] != 2) continue;
      ++on;
      const int sx = area[0] + x, sy = area[1] + y;
      // The last column is x + width - 1: 64 and 512 give 575.
      const bool edge_x = sx == frame[0] || sx == frame[0] + frame[2] - 1;
      const bool edge_y = sy == frame[1] || sy == frame[1] + frame[3] - 1;
      const bool inside = sx >= frame[0] && sx < frame[0] + frame[2] && sy >= frame[1] && sy < frame[1] + frame[3];
      if (!inside || !(edge_x || edge_y)) ++off;
    }
  return {on, off};
}

TEST_F(TitleSafe, TheToggleShowsADashedFrameOnTheAreaAndHidesIt) {
  t.keyboard_mode = 0;  // no marker or baseline in the overlay
  // The window is made current before its overlay is cleared, so the counts start from nothing.
  gl_set_win(window->window);
  gl_clear_over();
  int16_t frame[4];
  title_safe_frame_box(vd->drawing_area->box, frame);
  titler_draw_title_safe(vd);
  EXPECT_EQ(frame_pixels(this, frame).first, 0) << "off, the frame draws nothing";

  titler_toggle_title_safe(&t);
  EXPECT_EQ(t.title_safe_on, 255);
  EXPECT_TRUE(vd->flags & 0x200);
  auto [on, off] = frame_pixels(this, frame);
  // The four corners belong to two sides each: 512 by 388 gives 1796.
  const int perimeter = 2 * (frame[2] + frame[3]) - 4;
  EXPECT_GT(on, perimeter / 3) << "the toggle's redraw shows the frame";
  EXPECT_LT(on, perimeter) << "dashed";
  EXPECT_EQ(off, 0);

  titler_erase_title_safe(vd);
  EXPECT_EQ(frame_pixels(this, frame).first, 0);
  // Drawn again, so that the toggle has something to clear.
  titler_draw_title_safe(vd);
  titler_toggle_title_safe(&t);
  EXPECT_EQ(t.title_safe_on, 0);
  EXPECT_FALSE(vd->flags & 0x200);
  EXPECT_EQ(frame_pixels(this, frame).first, 0) << "the redraw clears it";
}

}  // namespace
}  // namespace orvane::drawtest
