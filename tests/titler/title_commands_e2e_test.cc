// The real program, headless, in a folder of its own: after the first demo
// title the TEXT panel's plain-text tool reads a file into a new block, the
// mouse marks "demo", "cut" takes it and "paste" puts it after "3D", the
// write tool writes the block out (answering the overwrite question), the
// load tool refuses an empty title file and says so, and "clear" empties
// the title. A golden screen after each stage, all from one run; its
// recording plays back to its last screen. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='TitleCommandsProgram*'.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "titler/event_script.h"

namespace {

using golden::compare_image;
using golden::slurp;
using golden::spit;
using outside::run_with;

using e2e::script;

// Screen places: the TEXT panel's buttons, the file tools' rows and accept
// button, the questions' buttons, the demo title's "demo" and its last line.
constexpr int kReadText[2] = {329, 90}, kWriteText[2] = {329, 60}, kCut[2] = {286, 220}, kPaste[2] = {329, 190},
              kClear[2] = {358, 375}, kLoad[2] = {121, 375};
constexpr int kReadSecondRow[2] = {250, 195}, kReadAccept[2] = {379, 343};
constexpr int kWriteThirdRow[2] = {165, 134};
constexpr int kLoadSecondRow[2] = {115, 210};
constexpr int kOverwriteYes[2] = {34, 123}, kClearYes[2] = {318, 365}, kMessageOk[2] = {34, 200};
constexpr int kLine2 = 448, kLine3 = 388, kDemoLeft = 592, kDemoRight = 672;

class TitleCommandsProgram : public testing::Test {
 protected:
  std::string dir, work;
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-commands-e2e");
    ASSERT_FALSE(dir.empty());
    work = dir + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    spit(work + "/in.txt", "Imported line one\n\tand a tab\n");
    spit(work + "/out.txt", "");
    spit(work + "/title.tle", "");
  }
  // The folder also holds the program's clear database.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // The goldens were made without icons: the ones beside the program stay
  // out of them.
  std::vector<std::string> settings(const std::string& shot) const {
    return {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
            "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + shot,
            "ICON_DIR=" + dir + "/no-icons"};
  }
  // One run of the demo title and the events; the screen at the n-th stage
  // line is compared with data/<stage_goldens[n - 1]>, and the recording
  // plays back to the run's last screen. The shots stay out of the folder
  // the file tools list.
  void stages(const script& s, const std::vector<std::string>& stage_goldens) {
    spit(work + "/out.txt", "");
    const std::string events = dir + "/events.play", shot = dir + "/shot.png", recorded = dir + "/recorded.play";
    spit(events, slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play") + s.out);
    std::vector<std::string> env = settings(shot);
    env.push_back("ORVANE_STAGE_SNAPSHOTS=" + dir + "/stage_");
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", recorded}, env, work.c_str()), 0);
    for (size_t n = 1; n <= stage_goldens.size(); ++n) {
      const std::string made = dir + "/stage_" + std::to_string(n) + ".png", diff = made + ".diff.png";
      const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/" + stage_goldens[n - 1];
      EXPECT_TRUE(golden::file_matches(made, golden, diff));
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/stage_" + std::to_string(stage_goldens.size() + 1) + ".png"));
    const std::string written = slurp(work + "/out.txt");
    const std::string again = dir + "/replay.png";
    spit(work + "/out.txt", "");
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(again), work.c_str()), 0);
    EXPECT_TRUE(slurp(again) == slurp(shot)) << "the recording played back to another screen";
    spit(work + "/out.txt", written);
  }
};

TEST_F(TitleCommandsProgram, ReadCutPasteWriteAndClear) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
  script s;
  // A press that jumps into another window is lost: each window is entered
  // first.
  s.move(200, 300, "into the control window");
  s.click(kReadText[0], kReadText[1], "read text file");
  s.move(300, 150, "into the tool");
  s.click(kReadSecondRow[0], kReadSecondRow[1], "in.txt");
  s.move(370, 330);
  s.click(kReadAccept[0], kReadAccept[1], "accept");
  s.stage("read");

  s.move(800, 200, "into the view");
  s.drag(kDemoLeft + 3, kLine2, kDemoRight - 3, kLine2, "mark demo");
  s.move(200, 300, "into the control window");
  s.click(kCut[0], kCut[1], "cut");
  s.move(800, 200, "into the view");
  s.click(1000, kLine3, "after 3D");
  s.move(200, 300, "into the control window");
  s.click(kPaste[0], kPaste[1], "paste");
  s.stage("cut and paste");

  s.click(kWriteText[0], kWriteText[1], "write text file");
  s.move(300, 150, "into the tool");
  // A double click accepts; the question, centred on the pointer near the
  // screen's edge, is held at the edge whatever the folder's name.
  s.click(kWriteThirdRow[0], kWriteThirdRow[1], "out.txt");
  s.line(103, kWriteThirdRow[0], kWriteThirdRow[1], 1);
  s.line(103, kWriteThirdRow[0], kWriteThirdRow[1], 0);
  s.move(200, 160, "into the question");
  s.click(kOverwriteYes[0], kOverwriteYes[1], "overwrite: yes");
  s.stage("written");

  // Loading an empty file: refused with a message, answered; the title and
  // its name stay as they were, and the wait cursor is gone.
  s.move(200, 300, "into the control window");
  s.click(kLoad[0], kLoad[1], "load");
  s.move(250, 150, "into the tool");
  // A double click accepts, so that the message, which names the random
  // folder, is held at the screen's edge.
  s.click(kLoadSecondRow[0], kLoadSecondRow[1], "title");
  s.line(103, kLoadSecondRow[0], kLoadSecondRow[1], 1);
  s.line(103, kLoadSecondRow[0], kLoadSecondRow[1], 0);
  s.move(150, 220, "into the message");
  s.click(kMessageOk[0], kMessageOk[1], "ok");
  s.stage("loaded");

  s.move(200, 300, "into the control window");
  s.click(kClear[0], kClear[1], "clear");
  s.move(350, 395, "into the question");
  s.click(kClearYes[0], kClearYes[1], "delete the database: yes");
  s.stage("cleared");
  stages(s, {"commands_read.png", "commands_cut_paste.png", "commands_written.png", "commands_loaded.png",
             "commands_cleared.png"});
  // Nothing after the write writes the file again.
  EXPECT_EQ(slurp(work + "/out.txt"), "Orvane Titler\nA  title\ntyped in 3Ddemo\n");
}

}  // namespace
