// The widget demo checked from outside: under a virtual X server xdotool
// clicks a switch, drags a slider and types into a field of the SDL window;
// after each step an X screen grab equals the demo's own snapshot, and the
// values the demo prints are the expected ones.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"

namespace {

using outside::child;
using outside::find_program;
using outside::read_rgb;
using outside::run;
using outside::spawn;

using golden::slurp;

class WidgetOutside : public testing::Test {
 protected:
  std::string xdotool = find_program("xdotool"), import = find_program("import");
  std::string display, folder, printed;
  int shots = 0;

  // Screen y runs up, X's down.
  std::string x_y(int y) const { return std::to_string(1023 - y); }
  void xdo(const std::vector<std::string>& args) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(run(full), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  bool wait_printed(const std::string& line, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (slurp(printed).find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The demo's own snapshot and an X grab agree pixel for pixel.
  void check_screen() {
    ++shots;
    xdo({"key", "s"});
    ASSERT_TRUE(wait_printed("shot " + std::to_string(shots))) << slurp(printed);
    const std::string ours = folder + "/shot" + std::to_string(shots) + ".png", theirs = folder + "/grab.png";
    int w1, h1, w2, h2;
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(read_rgb(ours, &w1, &h1, &a));
    std::size_t differ = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      ASSERT_EQ(run({import, "-display", display, "-window", "root", theirs}), 0);
      ASSERT_TRUE(read_rgb(theirs, &w2, &h2, &b));
      ASSERT_EQ(w1, w2);
      ASSERT_EQ(h1, h2);
      differ = 0;
      for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
      if (differ == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(differ, 0u) << "shot " << shots;
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
  }
};

TEST_F(WidgetOutside, ClicksDragsAndTypingReachTheWidgets) {
  ASSERT_FALSE(import.empty() || xdotool.empty()) << "needs ImageMagick and xdotool";
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  display = server.display;

  folder = orvane::support::make_temp_folder("orvane_outside");
  ASSERT_FALSE(folder.empty());
  printed = folder + "/printed.txt";
  setenv("DISPLAY", display.c_str(), 1);
  setenv("ORVANE_DISPLAY", "window", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
  child demo;
  demo.pid = spawn({ORVANE_BIN_DIR "/widget_demo", "-shots", folder}, printed.c_str());
  ASSERT_GT(demo.pid, 0);
  // Input sent before the windows are up is lost: wait for them.
  ASSERT_TRUE(wait_printed("ready", 20000)) << "the demo did not start";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  bool up = false;
  for (int i = 0; i < 20 && !up; ++i) {
    run({xdotool, "mousemove", "600", x_y(500), "key", "h"});
    up = wait_printed("alias h", 500);
  }
  ASSERT_TRUE(up) << "the demo takes no keys";
  check_screen();

  xdo({"mousemove", "278", x_y(560)});
  xdo({"mousemove", "280", x_y(560), "click", "1"});
  EXPECT_TRUE(wait_printed("switch on"));
  check_screen();

  xdo({"mousemove", "198", x_y(455)});
  // The slider follows the pointer while the button is down: each step
  // waits until the demo has taken the last one, or a busy machine lets the
  // pointer run ahead of the press and the release ahead of the move.
  xdo({"mousemove", "200", x_y(455), "mousedown", "1"});
  EXPECT_TRUE(wait_printed("slider 3.54"));
  xdo({"mousemove", "300", x_y(455)});
  EXPECT_TRUE(wait_printed("slider 7.71"));
  xdo({"mouseup", "1"});
  check_screen();

  xdo({"mousemove", "448", x_y(318)});
  xdo({"mousemove", "450", x_y(318), "click", "1"});
  xdo({"key", "x"});
  xdo({"key", "y"});
  xdo({"key", "Return"});
  EXPECT_TRUE(wait_printed("edit string Helloxy"));
  check_screen();

  xdo({"key", "q"});
  int status = 0;
  for (int i = 0; i < 100 && waitpid(demo.pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  demo.pid = -1;
  EXPECT_TRUE(wait_printed("quit"));
  std::remove(printed.c_str());
  rmdir(folder.c_str());
}

}  // namespace
