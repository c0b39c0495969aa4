#pragma once
// The real program, headless, run on the demo title (a fixture of its own,
// so the demo may grow) and then a test's own events, in stages: the screen
// where each stage line is reached (as a run cut there ends) is compared
// with its golden in data/. Goldens are remade with ORVANE_UPDATE_GOLDENS=1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "playback_check.h"
#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "titler/event_script.h"

namespace demo_stages {

using script = e2e::script;

// The events of a file cut at each line whose comment holds "## stage ":
// every stage holds all the lines before its marker.
inline std::vector<std::string> stages_in(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream before;
  std::vector<std::string> stages;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("## stage ") != std::string::npos) stages.push_back(before.str());
    before << line << "\n";
  }
  return stages;
}

class DemoTitleProgram : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-stage");
    ASSERT_FALSE(dir.empty());
  }
  // The folder also holds the program's clear database; a failure's shots
  // and diffs stay.
  void TearDown() override {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir, ignored);
  }
  // The goldens were made without icons: the ones beside the program stay
  // out of them.
  std::vector<std::string> settings(const std::string& shot) const {
    return {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
            "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + shot,
            "ICON_DIR=" + dir + "/no-icons"};
  }
  // The shot against data/<golden_name>; a differing one keeps its diff.
  void expect_golden(const std::string& shot, const std::string& golden_name) {
    const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/" + golden_name;
    EXPECT_TRUE(golden::file_matches(shot, golden, shot.substr(0, shot.size() - 4) + "_diff.png"));
  }
  // Plays the demo and then these events; compares the last screen with
  // the golden of this name ("" for none) and the screen at the n-th stage
  // line of the events with stage_goldens[n - 1].
  void stage(const script& s, const std::string& golden_name, bool replay,
             const std::vector<std::string>& stage_goldens = {}) {
    const std::string events = dir + "/events.play", shot = dir + "/shot.png", recorded = dir + "/recorded.play";
    golden::spit(events, golden::slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play") + s.out);
    std::vector<std::string> env = settings(shot);
    env.push_back("ORVANE_STAGE_SNAPSHOTS=" + dir + "/stage_");
    ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", recorded}, env), 0);
    for (size_t n = 1; n <= stage_goldens.size(); ++n)
      expect_golden(dir + "/stage_" + std::to_string(n) + ".png", stage_goldens[n - 1]);
    EXPECT_FALSE(std::filesystem::exists(dir + "/stage_" + std::to_string(stage_goldens.size() + 1) + ".png"))
        << "more stages than goldens";
    if (!golden_name.empty()) expect_golden(shot, golden_name);
    if (!replay) return;
    const std::string again = dir + "/replay.png";
    ASSERT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(again)), 0);
    EXPECT_TRUE(golden::slurp(again) == golden::slurp(shot)) << "the recording played back to another screen";
  }
  // The demo and then the whole file in one run: the screen at each stage
  // line of the file is compared with its golden, and the run's recording
  // plays back to its last screen.
  void stages(const std::string& path, const std::vector<std::string>& stage_goldens) {
    stage(script{golden::slurp(path)}, "", true, stage_goldens);
  }
  // The same run in this process with the database checked after every
  // event; it must end on the golden of this name too.
  void checks_dbase(const script& s, const std::string& golden_name) {
    const std::string events = dir + "/events.play", shot = dir + "/shot.png";
    golden::spit(events, golden::slurp(ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play") + s.out);
    ASSERT_EQ(playback_check::start_fresh(), 0);
    EXPECT_GT(playback_check::play_checking_dbase(events, shot), 0);
    const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/" + golden_name;
    const bool same = golden::slurp(shot) == golden::slurp(golden);
    EXPECT_TRUE(same) << "in-process play ended on another screen than " << golden;
    if (!same) golden::compare_image(shot, golden, dir + "/diff.png");
  }
  // Each stage of the file, named by its marker's text, plays to
  // data/<prefix><name>.png; the one named last also runs in this process
  // with the database checked. Answers the names in order.
  std::vector<std::string> named_stages(const std::string& path, const std::string& prefix, const std::string& last) {
    std::ifstream in(path);
    script before_last;
    std::vector<std::string> names, goldens;
    bool found = false;
    std::string line;
    while (std::getline(in, line)) {
      const size_t at = line.find("## stage ");
      if (at != std::string::npos) {
        names.push_back(line.substr(at + 9));
        goldens.push_back(prefix + names.back() + ".png");
        found = found || names.back() == last;
      }
      if (!found) before_last.out += line + "\n";
    }
    stages(path, goldens);
    EXPECT_TRUE(found) << "no stage " << last;
    if (found) checks_dbase(before_last, prefix + last + ".png");
    return names;
  }
};

}  // namespace demo_stages
