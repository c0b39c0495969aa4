// The real program, headless: the first demo title (a fixture of its own,
// so the demo may grow), then the mouse places the
// cursor, marks a word with a drag, grabs the marker high to drag the
// word's point size up and drags the right margin in. A golden
// screen after each stage, all from one run; its recording plays back to
// its last screen.
// The whole run also plays in-process with the database check after every
// event, and ends on the last golden screen.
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

// The stages' events one after the other.
void click(script& s) { s.click(1000, kLine2); }  // beside the second line: the cursor after "title"
void mark(script& s) { s.drag(kDemoLeft + 3, kLine2, kDemoRight - 3, kLine2); }  // marks "demo"
void grow(script& s) { s.drag(kMarkerX, kMarkerHigh, kMarkerX, kMarkerHigh + 30); }  // the marker grabbed high
void margin(script& s) { s.drag(kRightMargin, kLine2, 900, kLine2); }

TEST_F(MouseProgram, ClickMarkAndDragAMargin) {
  script s;
  click(s);
  s.stage("click");
  mark(s);
  s.stage("mark");
  grow(s);  // "demo" grows
  s.stage("point size");
  margin(s);
  s.stage("margin");
  stage(s, "", true, {"mouse_click.png", "mouse_mark.png", "mouse_point_size.png", "mouse_margin.png"});
}

TEST_F(MouseProgram, TheDatabaseHoldsAfterEveryEvent) {
  script s;
  for (auto step : {click, mark, grow, margin}) step(s);
  checks_dbase(s, "mouse_margin.png");
}

}  // namespace
