// The real program, headless: the demo title, then the MOVES button turns
// the block into an agent, a click selects it and a press drags it (the edit
// window redraws through the moves-mode procedures), and the TEXT button
// brings the typing back. A golden screen after each stage, all from one
// run; its recording plays back to its last screen. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='MovesProgram*'.
#include "titler/demo_title_stages.h"

namespace {

using demo_stages::script;

class MovesProgram : public demo_stages::DemoTitleProgram {};

// Screen places (y up): the control window and its mode buttons, the view
// window below the title, and the word "demo" on the title's second line.
constexpr int kControlX = 200, kControlY = 480;
constexpr int kModeRow = 422, kText = 134, kMoves = 251;
constexpr int kViewX = 857, kViewY = 310;
constexpr int kDemoX = 630, kDemoY = 448;

TEST_F(MovesProgram, MovesButtonBlockDragAndBackToText) {
  script s;
  s.move(kControlX, kControlY);
  s.click(kMoves, kModeRow);
  s.stage("moves on");
  s.move(kViewX, kViewY);
  s.click(kDemoX, kDemoY);  // selects the block: its handles
  s.drag(kDemoX, kDemoY, kDemoX + 80, kDemoY - 60);
  s.stage("drag");
  s.move(kControlX, kControlY);
  s.click(kText, kModeRow);
  s.stage("text");
  stage(s, "", true, {"moves_on.png", "moves_drag.png", "moves_text.png"});
}

TEST_F(MovesProgram, TheDatabaseHoldsAfterEveryEvent) {
  script s;
  s.move(kControlX, kControlY);
  s.click(kMoves, kModeRow);
  s.move(kViewX, kViewY);
  s.click(kDemoX, kDemoY);
  s.drag(kDemoX, kDemoY, kDemoX + 80, kDemoY - 60);
  s.move(kControlX, kControlY);
  s.click(kText, kModeRow);
  checks_dbase(s, "moves_text.png");
}

}  // namespace
