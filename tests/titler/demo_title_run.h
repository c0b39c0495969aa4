#pragma once
// The real program, headless, playing the first demo title (a fixture of
// its own, so the demo may grow) and then a test's own events; the screen
// at the end is compared with a golden of tests/titler/data/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"

namespace demo_run {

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

class DemoTitleRun : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/orvane-demo-run-XXXXXX";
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
  // the golden of this name. With replay, the recording of the run must
  // play back to the same screen.
  void stage(const script& s, const std::string& golden_name, bool replay) {
    using golden::slurp;
    const std::string events = dir + "/events.play", shot = dir + "/shot.png", recorded = dir + "/recorded.play";
    golden::spit(events, slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play") + s.out);
    ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", recorded}, settings(shot)), 0);
    const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/" + golden_name;
    if (std::getenv("ORVANE_UPDATE_GOLDENS")) golden::spit(golden, slurp(shot));
    const bool same = !slurp(shot).empty() && slurp(shot) == slurp(golden);
    EXPECT_TRUE(same) << golden << " differs; see " << dir << "/diff.png";
    if (!same) golden::compare_image(shot, golden, dir + "/diff.png");
    if (!replay) return;
    const std::string again = dir + "/replay.png";
    ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(again)), 0);
    EXPECT_TRUE(slurp(again) == slurp(shot)) << "the recording played back to another screen";
  }
};

}  // namespace demo_run
