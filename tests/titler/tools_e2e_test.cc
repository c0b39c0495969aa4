// The real program, headless: after the demo title is typed, the tool
// events of fixtures/demo_tools.play kern a word, drag a marked run and the
// whole block, and raise a letter with the baseline. Stages end at lines
// whose comment holds "## stage " (those cut in the middle of a drag show
// the overlay as it moves); each gives data/tools_stage_<n>.png, and the
// recording of the whole file plays back to its last screen. Goldens are
// remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='ToolsProgram*'.
#include <string>
#include <vector>

#include "titler/demo_title_stages.h"

namespace {

using demo_stages::script;

class ToolsProgram : public demo_stages::DemoTitleProgram {};

TEST_F(ToolsProgram, EachToolStageGivesItsGoldenScreen) {
  const std::string path = ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_tools.play";
  const std::vector<std::string> stages = demo_stages::stages_in(path);
  ASSERT_FALSE(stages.empty());
  std::vector<std::string> goldens;
  for (size_t i = 0; i < stages.size(); ++i)
    goldens.push_back("tools_stage_" + std::to_string(i + 1) + ".png");
  this->stages(path, goldens);
  checks_dbase(script{stages.back()}, goldens.back());
}

// A drag that holds the button at its end.
void drag_held(script& s, int x0, int y0, int x1, int y1) {
  s.move(x0, y0);
  s.line(103, x0, y0, 1);
  s.move((x0 + x1) / 2, (y0 + y1) / 2);
  s.move(x1, y1);
}

void click_moving_in(script& s, int x, int y) {
  s.move(x + 1, y);
  s.click(x, y);
}

// With grid snap on (grid 25, drawn) the block drag puts the block's left
// edge on the grid: the overlay in the middle of the drag, then the screen.
TEST_F(ToolsProgram, ABlockDragWithTheGridOn) {
  script s;
  s.move(1000, 300);
  click_moving_in(s, 1000, 448);  // the cursor after "title"
  s.move(157, 345);
  click_moving_in(s, 300, 251);  // select block
  s.move(300, 420);
  click_moving_in(s, 254, 465);  // position
  s.move(250, 290);
  click_moving_in(s, 95, 300);   // grid snap
  click_moving_in(s, 250, 300);  // grid draw
  s.move(1000, 300);
  drag_held(s, 763, 434, 800, 434);
  s.stage("mid-drag");
  s.line(103, 800, 434, 0);
  s.stage("dropped");
  stage(s, "", true, {"tools_grid_block_mid.png", "tools_grid_block.png"});
}

}  // namespace
