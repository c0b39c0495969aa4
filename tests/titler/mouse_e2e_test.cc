// The real program, headless: the first demo title (a fixture of its own,
// so the demo may grow), then the mouse places the
// cursor, marks a word with a drag, grabs the marker high to drag the
// word's point size up and drags the right margin in. A golden
// screen after each stage; the recording of the last plays back to it.
// Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='MouseProgram*'.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "titler/event_script.h"

namespace {

using golden::compare_image;
using golden::slurp;
using golden::spit;

using outside::run_with;

using e2e::script;

class MouseProgram : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/orvane-mouse-XXXXXX";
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
  // Plays the demo and then these events; compares the last screen with
  // the golden of this name.
  void stage(const script& s, const std::string& golden_name, bool replay) {
    const std::string events = dir + "/events.play", shot = dir + "/shot.png", recorded = dir + "/recorded.play";
    spit(events, slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play") + s.out);
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", recorded}, settings(shot)), 0);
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
