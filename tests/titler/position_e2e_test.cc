// The real program, headless: after the first demo title a second, narrower
// block is typed, the position dialog is opened with the grid drawn, the new
// block is centred, and then aligned right to the demo title. Each stage of
// fixtures/position_dialog.play (its lines whose comment holds "## stage ")
// has a golden screen data/position_<stage>.png; the recording of the whole
// plays back to the last. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='PositionProgram*'.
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

class PositionProgram : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/orvane-position-XXXXXX";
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
  // Plays the events and compares the last screen with the golden; with
  // replay, the recording of the run must play back to the same screen.
  void stage(const std::string& events_text, const std::string& name, bool replay) {
    const std::string events = dir + "/events.play", shot = dir + "/shot.png", recorded = dir + "/recorded.play";
    spit(events, events_text);
    ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", recorded}, settings(shot)), 0);
    const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/position_" + name + ".png";
    if (std::getenv("ORVANE_UPDATE_GOLDENS")) spit(golden, slurp(shot));
    const bool same = !slurp(shot).empty() && slurp(shot) == slurp(golden);
    EXPECT_TRUE(same) << golden << " differs; see " << dir << "/diff.png";
    if (!same) compare_image(shot, golden, dir + "/diff.png");
    if (!replay) return;
    const std::string again = dir + "/replay.png";
    ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(again)), 0);
    EXPECT_TRUE(slurp(again) == slurp(shot)) << "the recording played back to another screen";
  }
};

TEST_F(PositionProgram, GridCentringAndAlignment) {
  std::ifstream in(ORVANE_SOURCE_DIR "/tests/titler/fixtures/position_dialog.play");
  std::ostringstream events;
  events << slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play");
  std::vector<std::string> stages;
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("## stage ");
    if (at != std::string::npos) {
      const std::string name = line.substr(at + 9);
      stages.push_back(name);
      SCOPED_TRACE(name);
      stage(events.str(), name, name == "align");
    }
    events << line << "\n";
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"grid", "center", "align"}));
}

}  // namespace
