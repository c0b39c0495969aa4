// The real program, headless: the first demo title (a fixture of its own,
// so the demo may grow), then the mouse places the
// cursor, marks a word with a drag, grabs the marker high to drag the
// word's point size up and drags the right margin in. A golden
// screen after each stage; the recording of the last plays back to it.
// Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='MouseProgram*'.
#include "titler/demo_title_stages.h"

namespace {

using demo_stages::script;

class MouseProgram : public demo_stages::DemoTitleProgram {};

// Screen places of the demo title: its second line's baseline and middle,
// the word "demo" on it, the block's right margin; the marker in front of
// "demo" (baseline 424, one point size 50 high) above its 0.75 tick.
constexpr int kLine2 = 448, kDemoLeft = 592, kDemoRight = 672, kRightMargin = 1168;
constexpr int kMarkerX = 590, kMarkerHigh = 468;

TEST_F(MouseProgram, ClickMarkAndDragAMargin) {
  script s;
  s.click(1000, kLine2);  // beside the second line: the cursor after "title"
  stage(s, "mouse_click.png", false);
  s.drag(kDemoLeft + 3, kLine2, kDemoRight - 3, kLine2);  // marks "demo"
  stage(s, "mouse_mark.png", false);
  s.drag(kMarkerX, kMarkerHigh, kMarkerX, kMarkerHigh + 30);  // the marker grabbed high: "demo" grows
  stage(s, "mouse_point_size.png", false);
  s.drag(kRightMargin, kLine2, 900, kLine2);
  stage(s, "mouse_margin.png", true);
}

}  // namespace
