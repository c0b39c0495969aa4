// The orvane program as run.sh starts it, headless: the demo file types the
// demo title and the screen after it is the golden one; a recording of that
// run plays back to the same screen byte for byte. Goldens are remade by
// ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_tests --gtest_filter='Program*'.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/golden_files.h"

namespace {

using golden::compare_image;
using golden::slurp;
using golden::spit;

int run(const std::vector<std::string>& words, const std::vector<std::string>& settings) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  // The settings replace the test's own values of the same names.
  std::vector<std::string> env = settings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& s : settings) replaced = replaced || s.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class Program : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/orvane-program-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override {
    for (const char* f : {"/demo.png", "/replay.png", "/recorded.play", "/diff.png"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }
  std::vector<std::string> settings(const std::string& shot) const {
    return {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
            "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + shot};
  }
};

TEST_F(Program, TheDemoGivesTheGoldenScreenAndItsRecordingPlaysBackToIt) {
  const std::string shot = dir + "/demo.png", recorded = dir + "/recorded.play";
  ASSERT_EQ(run({ORVANE_BIN_DIR "/orvane", "-p", ORVANE_SOURCE_DIR "/titler/demo/demo.play", "-r", recorded},
                settings(shot)),
            0);
  const std::string golden = ORVANE_SOURCE_DIR "/tests/titler/data/demo_screen.png";
  if (std::getenv("ORVANE_UPDATE_GOLDENS")) spit(golden, slurp(shot));
  const bool same = !slurp(shot).empty() && slurp(shot) == slurp(golden);
  EXPECT_TRUE(same) << golden << " differs; see " << dir << "/diff.png";
  if (!same) compare_image(shot, golden, dir + "/diff.png");

  const std::string replay = dir + "/replay.png";
  ASSERT_EQ(run({ORVANE_BIN_DIR "/orvane", "-p", recorded}, settings(replay)), 0);
  EXPECT_FALSE(slurp(replay).empty());
  EXPECT_TRUE(slurp(replay) == slurp(shot)) << "the recording played back to another screen";
}

TEST_F(Program, EndsNonZeroWithoutAFont) {
  // The font question answers no once input is closed.
  std::vector<std::string> no_font = settings(dir + "/demo.png");
  no_font[3] = "ORVANE_DEFAULT_FONT=NoSuchFont";
  EXPECT_EQ(run({ORVANE_BIN_DIR "/orvane"}, no_font), 1);
}

}  // namespace
