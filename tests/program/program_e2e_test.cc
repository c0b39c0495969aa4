// The orvane program as run.sh starts it, headless: the demo file types the
// demo title and restyles it through the TEXT panel, and the screen after it
// is the golden one; a recording of that run plays back to the same screen
// byte for byte. The demo's stages end at lines whose comment holds
// "## stage ": the screen a run of the events before each such line ends on
// is the golden data/demo_stage_<n>.png (later goldens of the same title
// join as further stages); the one run of the demo writes them all as it
// passes those lines. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/program_tests --gtest_filter='Program*'.
// The same event files also play in-process, with the database check after
// every event; the screen they end on is the program's golden one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "titler/playback_check.h"
#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "titler/demo_title_stages.h"

namespace {

using golden::compare_image;
using golden::slurp;
using golden::spit;

using outside::run_with;

// The font tool shows its path on screen, so the program runs in the test's
// directory and finds the fonts through a link of the same name everywhere.
class Program : public testing::Test {
 protected:
  std::string dir, back;
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-program");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(symlink(ORVANE_TEST_FONT_DIR, (dir + "/fonts").c_str()), 0);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    back = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (!back.empty() && chdir(back.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << back;
    // The folder also holds the program's clear database; a failure's
    // shots and diffs stay.
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir, ignored);
  }
  // Plays the events, compares the screen with the golden, and plays the
  // recording of that run back to the same screen. With a stage stem, the
  // screen at each stage line is compared with <stem><n>.png too (a golden
  // of "" checks the last screen only against the replay).
  void plays_to_golden(const std::string& events, const std::string& golden, const std::string& stage_stem = "") {
    const std::string shot = dir + "/demo.png", recorded = dir + "/recorded.play";
    std::vector<std::string> env = settings(shot);
    if (!stage_stem.empty()) env.push_back("ORVANE_STAGE_SNAPSHOTS=" + dir + "/stage_");
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", recorded}, env), 0);
    if (!stage_stem.empty()) {
      const size_t stages = demo_stages::stages_in(events).size();
      for (size_t n = 1; n <= stages; ++n)
        expect_golden(dir + "/stage_" + std::to_string(n) + ".png", stage_stem + std::to_string(n) + ".png");
      EXPECT_FALSE(std::filesystem::exists(dir + "/stage_" + std::to_string(stages + 1) + ".png"));
    }
    if (!golden.empty()) expect_golden(shot, golden);
    const std::string replay = dir + "/replay.png";
    ASSERT_EQ(run_with({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(replay)), 0);
    EXPECT_FALSE(slurp(replay).empty());
    EXPECT_TRUE(slurp(replay) == slurp(shot)) << "the recording of " << events << " played back to another screen";
  }
  void expect_golden(const std::string& shot, const std::string& golden) {
    EXPECT_TRUE(golden::file_matches(shot, golden, shot.substr(0, shot.size() - 4) + "_diff.png"));
  }
  // The goldens were made without icons: the ones beside the program stay
  // out of them.
  std::vector<std::string> settings(const std::string& shot) const {
    return {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=fonts",
            "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + shot,
            "ICON_DIR=" + dir + "/no-icons"};
  }
  // Each stage of an event file, up to a line whose comment holds
  // "## stage ", plays to the golden <stem><n>.png; answers the stages.
  int plays_stages(const std::string& events, const std::string& stem) {
    plays_to_golden(events, "", stem);
    return static_cast<int>(demo_stages::stages_in(events).size());
  }
};

// One run of the demo gives every stage's screen on its way.
constexpr int kDemoStages = 36;

TEST_F(Program, TheDemoGivesItsStagesAndTheGoldenScreenAndItsRecordingPlaysBackToIt) {
  ASSERT_EQ(demo_stages::stages_in(ORVANE_SOURCE_DIR "/program/demo/demo.play").size(),
            static_cast<size_t>(kDemoStages));
  plays_to_golden(ORVANE_SOURCE_DIR "/program/demo/demo.play", ORVANE_SOURCE_DIR "/tests/titler/data/demo_screen.png",
                  ORVANE_SOURCE_DIR "/tests/titler/data/demo_stage_");
}

// The demo up to its first stage (the title typed), then every control of
// the TEXT panel.
std::string text_panel_events() {
  std::ifstream demo(ORVANE_SOURCE_DIR "/program/demo/demo.play");
  std::ifstream panel(ORVANE_SOURCE_DIR "/tests/titler/fixtures/text_panel.play");
  std::ostringstream events;
  std::string line;
  while (std::getline(demo, line) && line.find("## stage ") == std::string::npos) events << line << "\n";
  events << panel.rdbuf();
  return events.str();
}

TEST_F(Program, TheTextPanelPlaysToItsGoldenScreen) {
  spit(dir + "/stage.play", text_panel_events());
  plays_to_golden(dir + "/stage.play", ORVANE_SOURCE_DIR "/tests/titler/data/text_panel_screen.png");
}

// The export dialog from the control window: Ascii with its three options
// and the tolerance dragged, Alias without options, Wavefront again with the
// slider as it was left. The browser starts in the working directory, so
// the program runs in one of a fixed name that holds only the fonts; runs
// on one machine (other checkouts too) take turns in it under a lock.
TEST_F(Program, TheExportDialogPlaysToItsGoldenScreens) {
  namespace fs = std::filesystem;
  struct working_directory {
    int lock = open("/tmp/orvane-export-dialog.lock", O_RDWR | O_CREAT, 0666);
    fs::path kept = fs::current_path(), here = "/tmp/orvane-export-dialog";
    working_directory() {
      if (lock >= 0) flock(lock, LOCK_EX);
      fs::remove_all(here);
      fs::create_directory(here);
      // Where a relative font folder is looked for.
      fs::create_directory_symlink(ORVANE_TEST_FONT_DIR, here / "fonts");
      fs::current_path(here);
    }
    ~working_directory() {
      fs::current_path(kept);
      fs::remove_all(here);
      if (lock >= 0) close(lock);
    }
  } empty;
  EXPECT_EQ(plays_stages(ORVANE_SOURCE_DIR "/tests/titler/fixtures/export_dialog.play",
                         ORVANE_SOURCE_DIR "/tests/titler/data/export_dialog_"),
            3);
}

// In-process: the check after every event, and the program's screen. (The
// mouse run checks tests/titler/fixtures/demo_title.play, its first part.)
TEST_F(Program, TheDatabaseHoldsAfterEveryEventOfTheDemoAndTheTextPanel) {
  const std::string shot = dir + "/demo.png";
  struct run {
    std::string events, golden;
  };
  // The panel's "clear" asks a question in a loop of its own, which reads the
  // program's play file, not this one: the panel plays here up to it.
  const std::string panel = text_panel_events();
  spit(dir + "/stage.play", panel.substr(0, panel.rfind('\n', panel.find("## clear")) + 1));
  const run runs[] = {
      {ORVANE_SOURCE_DIR "/program/demo/demo.play", ORVANE_SOURCE_DIR "/tests/titler/data/demo_screen.png"},
      {dir + "/stage.play", ""},
  };
  for (const run& r : runs) {
    SCOPED_TRACE(r.events);
    ASSERT_EQ(playback_check::start_fresh("fonts"), 0);
    std::remove(shot.c_str());
    EXPECT_GT(playback_check::play_checking_dbase(r.events, shot), 50);
    if (r.golden.empty()) continue;
    const bool same = slurp(shot) == slurp(r.golden);
    EXPECT_TRUE(same) << "in-process play ended on another screen than " << r.golden;
    if (!same) compare_image(shot, r.golden, dir + "/diff.png");
  }
}

TEST_F(Program, EndsNonZeroWithoutAFont) {
  // The font question answers no once input is closed.
  const std::string empty = dir + "/no-fonts";
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  std::vector<std::string> no_font = settings(dir + "/demo.png");
  no_font[2] = "ORVANE_FONT_DIR=" + empty;
  no_font[3] = "ORVANE_DEFAULT_FONT=NoSuchFont";
  EXPECT_EQ(run_with({ORVANE_BIN_DIR "/orvane"}, no_font), 1);
  // With the fonts there, a setting that names none of them falls back.
  no_font[2] = "ORVANE_FONT_DIR=fonts";
  const std::string err = dir + "/err.txt";
  EXPECT_EQ(run_with({ORVANE_BIN_DIR "/orvane"}, no_font, nullptr, err.c_str()), 0);
  EXPECT_NE(slurp(err).find("orvane: no font 'NoSuchFont' (ORVANE_DEFAULT_FONT); starting on NimbusRoman-Regular"),
            std::string::npos)
      << slurp(err);
}

}  // namespace
