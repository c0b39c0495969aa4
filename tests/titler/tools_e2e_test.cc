// The real program, headless: after the demo title is typed, the tool
// events of fixtures/demo_tools.play kern a word, drag a marked run and the
// whole block, and raise a letter with the baseline. Stages end at lines
// whose comment holds "## stage " (those cut in the middle of a drag show
// the overlay as it moves); each gives data/tools_stage_<n>.png, and the
// recording of the whole file plays back to its last screen. Goldens are
// remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='ToolsProgram*'.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"

namespace {

using golden::compare_image;
using golden::slurp;
using golden::spit;

using outside::run_with;

class ToolsProgram : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/orvane-tools-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override {
    for (const char* f : {"/events.play", "/shot.png", "/replay.png", "/recorded.play", "/diff.png"})
      std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }
  std::vector<std::string> settings(const std::string& shot) const {
    return {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
            "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + shot};
  }
  void plays_to_golden(const std::string& events, const std::string& golden_name, bool replay) {
    const std::string file = dir + "/events.play", shot = dir + "/shot.png", recorded = dir + "/recorded.play";
    spit(file, events);
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", file, "-r", recorded}, settings(shot)), 0);
    const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/" + golden_name;
    if (std::getenv("ORVANE_UPDATE_GOLDENS")) spit(golden, slurp(shot));
    const bool same = !slurp(shot).empty() && slurp(shot) == slurp(golden);
    EXPECT_TRUE(same) << golden << " differs; see " << dir << "/diff.png";
    if (!same) compare_image(shot, golden, dir + "/diff.png");
    if (!replay) return;
    const std::string again = dir + "/replay.png";
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(again)), 0);
    EXPECT_TRUE(slurp(again) == slurp(shot)) << "the recording played back to another screen";
  }
};

TEST_F(ToolsProgram, EachToolStageGivesItsGoldenScreen) {
  const std::string title = slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play");
  std::ifstream in(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_tools.play");
  std::ostringstream before;
  std::vector<std::string> stages;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("## stage ") != std::string::npos) stages.push_back(before.str());
    before << line << "\n";
  }
  ASSERT_FALSE(stages.empty());
  for (size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE(i + 1);
    plays_to_golden(title + stages[i], "tools_stage_" + std::to_string(i + 1) + ".png", i + 1 == stages.size());
  }
}

// Screen pixels, y up.
struct script {
  std::string out;
  void move(int x, int y) { out += "266 " + std::to_string(x) + " " + std::to_string(y) + " 0\t\t//E2E\t\t ## \n"; }
  void button(int x, int y, int value) {
    out += "103 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(value) + "\t\t//E2E\t\t ## \n";
  }
  void click(int x, int y) {
    move(x + 1, y);
    move(x, y);
    button(x, y, 1);
    button(x, y, 0);
  }
  // Holds the button at the end unless released.
  void drag(int x0, int y0, int x1, int y1, bool release) {
    move(x0, y0);
    button(x0, y0, 1);
    move((x0 + x1) / 2, (y0 + y1) / 2);
    move(x1, y1);
    if (release) button(x1, y1, 0);
  }
};

// With grid snap on (grid 25, drawn) the block drag puts the block's left
// edge on the grid: the overlay in the middle of the drag, then the screen.
TEST_F(ToolsProgram, ABlockDragWithTheGridOn) {
  const std::string title = slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play");
  script s;
  s.move(1000, 300);
  s.click(1000, 448);  // the cursor after "title"
  s.move(157, 345);
  s.click(300, 251);  // select block
  s.move(300, 420);
  s.click(254, 465);  // position
  s.move(250, 290);
  s.click(95, 300);   // grid snap
  s.click(250, 300);  // grid draw
  s.move(1000, 300);
  script mid = s;
  mid.drag(763, 434, 800, 434, false);
  plays_to_golden(title + mid.out, "tools_grid_block_mid.png", false);
  s.drag(763, 434, 800, 434, true);
  plays_to_golden(title + s.out, "tools_grid_block.png", true);
}

}  // namespace
