// The dialogs of the control window and its panels, worked by real X input
// under a virtual X server: each is opened by a click on its button, answered
// by its answer button and by its close box, and after it has closed the
// screen is the one from before it opened (nothing left drawn, the panel
// under it redrawn) and the control window's switches still answer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/outside_run.h"

namespace {

// X positions: x to the right, y down from the top of the 1280 x 1024 screen.
struct spot {
  int x = 0, y = 0;
};

struct dialog {
  const char* name;
  std::vector<spot> before;  // clicks that lead to the opener (a panel, a parent dialog)
  spot opener;
  std::vector<spot> answers;  // each closes it: Y where it has one, and its close box
  std::vector<spot> after;    // clicks that undo `before`
};

constexpr spot kMoves{252, 603}, kText{134, 603}, kPrefs{318, 557};

const std::vector<dialog> kDialogs = {
    {"Lights", {}, {381, 557}, {{365, 164}, {111, 118}}, {}},
    {"Export", {}, {190, 557}, {{21, 451}}, {}},
    {"Position", {}, {253, 557}, {{20, 632}}, {}},
    {"Preferences", {}, kPrefs, {{211, 497}}, {}},
    {"Video Setup", {kPrefs}, {489, 619}, {{754, 375}, {500, 330}}, {{211, 497}}},
    {"Fill Editor", {}, {151, 732}, {{254, 168}, {30, 122}}, {}},
    {"Load Titles", {}, {120, 647}, {{75, 622}}, {}},
    {"Keyframe Edit", {kMoves}, {326, 809}, {{11, 414}}, {kText}},
};

// A blank of the control window's panel: the pointer rests there between clicks, so
// that every screen is grabbed with the same focus and nothing under it.
constexpr spot kAside{240, 690};
constexpr spot kTitleSafe{80, 523};   // a switch of the control window

class DialogsOutside : public testing::Test {
 protected:
  std::string xdotool = outside::find_program("xdotool"), import = outside::find_program("import");
  std::string display, folder;
  int grabs = 0;

  void xdo(const std::vector<std::string>& args) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(outside::run(full), 0);
  }
  // A hand's click: onto the spot, a short rest, press and release.
  void click(spot s) {
    xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    xdo({"mousemove", std::to_string(s.x + 1), std::to_string(s.y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdo({"mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdo({"mouseup", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdo({"mousemove", std::to_string(kAside.x), std::to_string(kAside.y)});
  }
  std::vector<std::uint8_t> grab() {
    const std::string path = folder + "/grab.png";
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    if (outside::run({import, "-display", display, "-window", "root", path}) == 0) outside::read_rgb(path, &w, &h, &rgb);
    return rgb;
  }
  static std::size_t differ(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return a.size() + b.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  // Waits until the screen is (same) or is not (!same) the given one; the
  // last grab is kept as a file for the reader when it never comes.
  bool wait_screen(const std::vector<std::uint8_t>& than, bool same, const std::string& what, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 200) {
      if ((differ(grab(), than) == 0) == same) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::filesystem::copy_file(folder + "/grab.png", folder + "/" + what + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    return false;
  }
};

TEST_F(DialogsOutside, EachOpensClosesByEachAnswerAndLeavesTheControlsAnswering) {
  ASSERT_FALSE(import.empty() || xdotool.empty()) << "needs ImageMagick and xdotool";
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  display = server.display;
  char dir[] = "/tmp/orvane-dialogs-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  folder = dir;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("ORVANE_DISPLAY", "window", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("ORVANE_FONT_DIR", ORVANE_TEST_FONT_DIR, 1);
  setenv("ORVANE_DEFAULT_FONT", "NimbusRoman-Regular", 1);
  setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
  setenv("ORVANE_TEMP_DIR", dir, 1);
  setenv("HOME", dir, 1);
  unsetenv("ORVANE_SNAPSHOT");
  outside::child program;
  program.pid = outside::spawn({ORVANE_BIN_DIR "/orvane"}, nullptr);
  ASSERT_GT(program.pid, 0);

  // Up once the screen has stopped changing with the pointer aside.
  xdo({"mousemove", std::to_string(kAside.x), std::to_string(kAside.y)});
  std::vector<std::uint8_t> base;
  for (int waited = 0; waited < 60000; waited += 1000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::vector<std::uint8_t> now = grab();
    if (!now.empty() && differ(now, base) == 0) break;
    base = std::move(now);
  }
  ASSERT_FALSE(base.empty());
  ASSERT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "the program ended";
  // The title-safe switch answers and draws: on, then off again.
  click(kTitleSafe);
  ASSERT_TRUE(wait_screen(base, false, "title_safe_on")) << "the title safe switch does not answer";
  click(kTitleSafe);
  ASSERT_TRUE(wait_screen(base, true, "title_safe_off"));

  for (const dialog& d : kDialogs) {
    SCOPED_TRACE(d.name);
    for (std::size_t a = 0; a < d.answers.size(); ++a) {
      for (spot s : d.before) click(s);
      std::vector<std::uint8_t> under = grab();
      click(d.opener);
      const std::string tag = std::string(d.name) + "_" + std::to_string(a);
      EXPECT_TRUE(wait_screen(under, false, tag + "_open")) << "not opened";
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      click(d.answers[a]);
      EXPECT_TRUE(wait_screen(under, true, tag + "_closed")) << "answer " << a << " left the screen changed";
      for (spot s : d.after) click(s);
      if (!wait_screen(base, true, tag + "_after")) {
        ADD_FAILURE() << "the screen is not the starting one after answer " << a;
        base = grab();
      }
    }
    click(kTitleSafe);
    EXPECT_TRUE(wait_screen(base, false, std::string(d.name) + "_safe_on")) << "the control window no longer answers";
    click(kTitleSafe);
    EXPECT_TRUE(wait_screen(base, true, std::string(d.name) + "_safe_off"));
  }
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "the program ended";
  if (!HasFailure()) std::filesystem::remove_all(folder);
  else std::printf("screens kept in %s\n", folder.c_str());
}

}  // namespace
