// The orvane program under a virtual X server: its SDL window, grabbed from
// the X root with ImageMagick, equals the screen the program wrote after
// playing the demo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/outside_run.h"

namespace {

TEST(ProgramOutside, TheWindowShowsTheScreenAfterTheDemo) {
  const std::string import = outside::find_program("import");
  ASSERT_FALSE(import.empty()) << "needs ImageMagick";
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";

  char name[] = "/tmp/orvane-outside-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name, shot = dir + "/demo.png", grab = dir + "/grab.png";
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("ORVANE_DISPLAY", "window", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("ORVANE_FONT_DIR", ORVANE_TEST_FONT_DIR, 1);
  setenv("ORVANE_DEFAULT_FONT", "NimbusRoman-Regular", 1);
  setenv("ORVANE_TEMP_DIR", dir.c_str(), 1);
  setenv("ORVANE_SNAPSHOT", shot.c_str(), 1);
  outside::child program;
  program.pid = outside::spawn({ORVANE_BIN_DIR "/orvane", "-p", ORVANE_SOURCE_DIR "/titler/demo/demo.play"}, nullptr);
  ASSERT_GT(program.pid, 0);

  int w1 = 0, h1 = 0;
  std::vector<std::uint8_t> ours;
  bool written = false;
  for (int waited = 0; waited < 180000 && !written; waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    written = outside::read_rgb(shot, &w1, &h1, &ours);
  }
  ASSERT_TRUE(written) << "no screen after the demo";
  // The window stays up for live input.
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0);

  std::size_t differ = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    int w2 = 0, h2 = 0;
    std::vector<std::uint8_t> theirs;
    ASSERT_EQ(outside::run({import, "-display", server.display, "-window", "root", grab}), 0);
    ASSERT_TRUE(outside::read_rgb(grab, &w2, &h2, &theirs));
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    differ = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != theirs[i];
    if (differ == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(differ, 0u) << "the X screen differs from " << shot;
  if (differ == 0) std::filesystem::remove_all(dir);
}

// SIGTERM ends the program with a window at once, with 0: no "Do you want
// to exit?" waits for an answer nobody gives.
TEST(ProgramOutside, SigtermEndsTheWindowedProgramWithoutAQuestion) {
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  char name[] = "/tmp/orvane-outside-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name;
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("ORVANE_DISPLAY", "window", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("ORVANE_FONT_DIR", ORVANE_TEST_FONT_DIR, 1);
  setenv("ORVANE_DEFAULT_FONT", "NimbusRoman-Regular", 1);
  setenv("ORVANE_TEMP_DIR", dir.c_str(), 1);
  unsetenv("ORVANE_SNAPSHOT");
  // SDL's D-Bus connection is never freed; the leak check of the program's
  // own memory runs headless.
  setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
  outside::child program;
  program.pid = outside::spawn({ORVANE_BIN_DIR "/orvane"}, nullptr);
  ASSERT_GT(program.pid, 0);
  // The clear database is written last at start-up.
  const std::string clear_db = dir + "/orvane-" + std::to_string(getuid()) + "/clear_db.tle";
  struct stat st;
  for (int waited = 0; waited < 60000 && stat(clear_db.c_str(), &st) != 0; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(stat(clear_db.c_str(), &st), 0) << "the program did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(kill(program.pid, SIGTERM), 0);
  int status = -1;
  pid_t ended = 0;
  for (int waited = 0; waited < 10000 && ended == 0; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = waitpid(program.pid, &status, WNOHANG);
  }
  ASSERT_EQ(ended, program.pid) << "SIGTERM did not end the program";
  program.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::filesystem::remove_all(dir);
}

}  // namespace
