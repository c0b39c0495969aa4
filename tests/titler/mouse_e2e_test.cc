// The real program, headless: the first demo title (a fixture of its own,
// so the demo may grow), then the mouse places the
// cursor, marks a word with a drag, grabs the marker high to drag the
// word's point size up and drags the right margin in. A golden
// screen after each stage; the recording of the last plays back to it.
// The whole run also plays in-process with the database check after every
// event, and ends on the last golden screen.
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

#include "playback_check.h"
#include "support/golden_files.h"
#include "support/outside_run.h"

namespace {

using golden::compare_image;
using golden::slurp;
using golden::spit;

using outside::run_with;

// Event lines in screen pixels (y up).
struct script {
  std::string out;
  void line(int device, int x, int y, int value) {
    out += std::to_string(device) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(value) +
           "\t\t//E2E\t\t ## \n";
  }
  void move(int x, int y) { line(266, x, y, 0); }
  void click(int x, int y) {
    move(x, y);
    line(103, x, y, 1);
    line(103, x, y, 0);
  }
  void drag(int x0, int y0, int x1, int y1) {
    move(x0, y0);
    line(103, x0, y0, 1);
    move((x0 + x1) / 2, (y0 + y1) / 2);
    move(x1, y1);
    line(103, x1, y1, 0);
  }
};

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

// The stages' events one after the other.
void click(script& s) { s.click(1000, kLine2); }  // beside the second line: the cursor after "title"
void mark(script& s) { s.drag(kDemoLeft + 3, kLine2, kDemoRight - 3, kLine2); }  // marks "demo"
void grow(script& s) { s.drag(kMarkerX, kMarkerHigh, kMarkerX, kMarkerHigh + 30); }  // the marker grabbed high
void margin(script& s) { s.drag(kRightMargin, kLine2, 900, kLine2); }

TEST_F(MouseProgram, ClickMarkAndDragAMargin) {
  script s;
  click(s);
  stage(s, "mouse_click.png", false);
  mark(s);
  stage(s, "mouse_mark.png", false);
  grow(s);  // "demo" grows
  stage(s, "mouse_point_size.png", false);
  margin(s);
  stage(s, "mouse_margin.png", true);
}

TEST_F(MouseProgram, TheDatabaseHoldsAfterEveryEvent) {
  script s;
  for (auto step : {click, mark, grow, margin}) step(s);
  const std::string events = dir + "/events.play", shot = dir + "/shot.png";
  spit(events, slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play") + s.out);
  ASSERT_EQ(playback_check::start_fresh(), 0);
  EXPECT_GT(playback_check::play_checking_dbase(events, shot), 90);
  const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/mouse_margin.png";
  const bool same = slurp(shot) == slurp(golden);
  EXPECT_TRUE(same) << "in-process play ended on another screen than " << golden;
  if (!same) compare_image(shot, golden, dir + "/diff.png");
}

}  // namespace
