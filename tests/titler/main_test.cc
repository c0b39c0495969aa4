// The orvane program as run.sh starts it, headless: it plays the demo file,
// writes the screen to the file ORVANE_SNAPSHOT names and ends with 0.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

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

TEST(Program, PlaysTheDemoHeadlessAndWritesTheScreen) {
  char dir[] = "/tmp/orvane-main-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string shot = std::string(dir) + "/demo.png";
  const std::vector<std::string> settings = {
      "ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
      "ORVANE_DEFAULT_FONT=NimbusRoman-Regular", std::string("ORVANE_TEMP_DIR=") + dir, "ORVANE_SNAPSHOT=" + shot};
  EXPECT_EQ(run({ORVANE_BIN_DIR "/orvane", "-p", ORVANE_SOURCE_DIR "/titler/demo/demo.play"}, settings), 0);
  std::ifstream png(shot, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // Without a font the program ends non-zero (the question answers no when
  // input is closed).
  std::vector<std::string> no_font = settings;
  no_font[3] = "ORVANE_DEFAULT_FONT=NoSuchFont";
  EXPECT_EQ(run({ORVANE_BIN_DIR "/orvane"}, no_font), 1);
  std::remove(shot.c_str());
  rmdir(dir);
}

}  // namespace
