// The real program, headless: after the first demo title a second, narrower
// block is typed, the position dialog is opened with the grid drawn, the new
// block is centred, and then aligned right to the demo title. Each stage of
// fixtures/position_dialog.play (its lines whose comment holds "## stage ")
// has a golden screen data/position_<stage>.png; the recording of the whole
// plays back to the last. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='PositionProgram*'.
#include <fstream>
#include <string>
#include <vector>

#include "demo_title_run.h"

namespace {

class PositionProgram : public demo_run::DemoTitleRun {};

TEST_F(PositionProgram, GridCentringAndAlignment) {
  std::ifstream in(ORVANE_SOURCE_DIR "/tests/titler/fixtures/position_dialog.play");
  demo_run::script s;
  std::vector<std::string> stages;
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("## stage ");
    if (at != std::string::npos) {
      const std::string name = line.substr(at + 9);
      stages.push_back(name);
      SCOPED_TRACE(name);
      stage(s, "position_" + name + ".png", name == "align");
    }
    s.out += line + "\n";
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"grid", "center", "align"}));
}

}  // namespace
