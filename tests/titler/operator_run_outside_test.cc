// An operator's working run by real X input, as one program start: under a
// virtual X server xdotool moves, clicks and types where a hand would, and
// ImageMagick reads the screen back (`import -window root`) and the frames
// the program wrote. The screens read are goldens, remade by
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_outside_tests --gtest_filter='OperatorRun*'
// and looked at before they are committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"

namespace {

using outside::find_program;
using outside::run;

// Places on the 1280 x 1024 screen in X's coordinates (y down), where the
// program's layout puts them.
struct spot {
  int x, y;
};
constexpr spot kEditWindow = {800, 700}, kDesktop = {1200, 60};
constexpr spot kText = {134, 602}, kRender = {368, 602};
constexpr spot kStartRender = {240, 945};
constexpr spot kLoad = {121, 647}, kSave = {238, 647}, kClear = {358, 647};
constexpr spot kClearYes = {317, 659};
// Where a switch shows it is on (yellow) and where a tool or a question
// shows its check button (green).
constexpr spot kTextLight = {81, 603}, kRenderLight = {314, 603};
// The file tool of save and load: its file field, its check button, and
// the load list's third row ("/..", the program's own temporary folder,
// then the title saved).
constexpr spot kFileField = {214, 747}, kFileCheck = {329, 667}, kSavedTitle = {230, 845};
constexpr spot kPlayer = {272, 522};
// The edit window's picture on the screen (x, y from the top left, w, h).
constexpr int kViewArea[4] = {498, 470, 720, 486};
// A load puts the cursor, and the baseline with it, at the start of the
// loaded block: the pixels they cover there and covered before.
constexpr std::size_t kCursorAndBaseline = 1000;

class OperatorRun : public testing::Test {
 protected:
  std::string xdotool = find_program("xdotool"), import = find_program("import"), convert = find_program("convert");
  std::string dir, grab;
  outside::x_server server;
  outside::child program;

  void SetUp() override {
    ASSERT_FALSE(import.empty() || xdotool.empty() || convert.empty()) << "needs ImageMagick and xdotool";
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    char name[] = "/tmp/orvane-operator-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    grab = dir + "/grab.png";
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir);
  }

  // The program in the test's folder (where frames go by default), with a
  // window on the virtual screen; started once the clear database, written
  // last at start-up, is there.
  void start() {
    const std::vector<std::pair<const char*, std::string>> settings = {
        {"DISPLAY", server.display},
        {"ORVANE_DISPLAY", "window"},
        {"SDL_RENDER_DRIVER", "software"},
        {"ORVANE_FONT_DIR", ORVANE_TEST_FONT_DIR},
        {"ORVANE_DEFAULT_FONT", "NimbusSans-Bold"},
        {"ICON_DIR", ORVANE_TEST_ICON_DIR},
        {"ORVANE_TEMP_DIR", dir},
        // SDL's D-Bus connection is never freed; the leak check of the
        // program's own memory runs headless.
        {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}};
    for (const auto& [name, value] : settings) setenv(name, value.c_str(), 1);
    unsetenv("ORVANE_SNAPSHOT");
    std::filesystem::current_path(dir);
    program.pid = outside::spawn({ORVANE_BIN_DIR "/orvane"}, nullptr);
    ASSERT_GT(program.pid, 0);
    const std::string clear_db = dir + "/orvane-" + std::to_string(getuid()) + "/clear_db.tle";
    struct stat st;
    for (int waited = 0; waited < 60000 && stat(clear_db.c_str(), &st) != 0; waited += 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(stat(clear_db.c_str(), &st), 0) << "the program did not start";
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }

  void xdo(const std::vector<std::string>& args, int ms = 250) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(run(full), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void move(spot s, int ms = 250) { xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}, ms); }
  // As a hand does: onto the place and a little further, press, release.
  void click(spot s) {
    move({s.x - 2, s.y}, 400);
    move(s);
    xdo({"mousedown", "1"}, 120);
    xdo({"mouseup", "1"}, 400);
  }
  // Pixels around a place of the screen in the yellow of a switch that is
  // on, or in the green of a check button.
  int count_at(spot s, bool yellow) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    if (!screen(&w, &h, &rgb)) return -1;
    int n = 0;
    for (int y = s.y - 12; y <= s.y + 12; ++y)
      for (int x = s.x - 12; x <= s.x + 12; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        n += yellow ? p[0] > 150 && p[1] > 150 && p[2] < 100 : p[1] > p[0] + 60 && p[1] > p[2] + 40;
      }
    return n;
  }
  bool shows(spot s, bool yellow, bool want, int ms = 4000) {
    for (int waited = 0; waited < ms; waited += 250) {
      if ((count_at(s, yellow) > 10) == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  }
  // A click that the loaded program may miss (a press that arrives with
  // the pointer's entry into a window) is given again until the screen
  // shows its effect.
  void click_until(spot s, spot sign, bool yellow, bool want) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      click(s);
      if (shows(sign, yellow, want)) return;
    }
    FAIL() << "the click at " << s.x << "," << s.y << " did nothing";
  }
  void type(const std::string& text) { xdo({"type", "--delay", "80", text}, 300); }
  void key(const char* name) { xdo({"key", name}, 400); }
  void erase_field(int keys) {
    for (int i = 0; i < keys; ++i) xdo({"key", "BackSpace"}, 30);
  }

  bool screen(int* w, int* h, std::vector<std::uint8_t>* rgb) {
    return run({import, "-display", server.display, "-window", "root", grab}) == 0 && outside::read_rgb(grab, w, h, rgb);
  }
  // The pixels of an area of the screen (x, y from the top left, w, h).
  std::vector<std::uint8_t> area(const int a[4]) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb, out;
    if (!screen(&w, &h, &rgb)) return out;
    for (int y = a[1]; y < a[1] + a[3] && y < h; ++y)
      out.insert(out.end(), rgb.begin() + (static_cast<std::ptrdiff_t>(y) * w + a[0]) * 3,
                 rgb.begin() + (static_cast<std::ptrdiff_t>(y) * w + a[0] + a[2]) * 3);
    return out;
  }
  static std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return SIZE_MAX;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }
  // The area, once the program has drawn it, against its golden: the pixels
  // that differ, grabbed until they are few or the tries run out. The
  // pointer waits on the desktop, where the program draws no cursor.
  std::size_t against_golden(const char* name, const int a[4], std::size_t allowed) {
    move(kDesktop, 600);
    const std::string golden = std::string(ORVANE_SOURCE_DIR "/tests/titler/data/") + name;
    EXPECT_TRUE(golden::labelled(golden));
    if (golden::updating()) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      int w = 0, h = 0;
      std::vector<std::uint8_t> rgb;
      if (!screen(&w, &h, &rgb)) return SIZE_MAX;
      const std::string crop = std::to_string(a[2]) + "x" + std::to_string(a[3]) + "+" + std::to_string(a[0]) + "+" +
                               std::to_string(a[1]);
      const std::string made = dir + "/golden_" + name;
      run({convert, grab, "-crop", crop, "+repage", made});
      EXPECT_TRUE(golden::file_matches(made, golden));
    }
    int gw = 0, gh = 0;
    std::vector<std::uint8_t> want;
    if (!outside::read_rgb(golden, &gw, &gh, &want) || gw != a[2] || gh != a[3]) return SIZE_MAX;
    std::size_t differ = SIZE_MAX;
    for (int attempt = 0; attempt < 30 && differ > allowed; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      differ = differing(area(a), want);
    }
    if (differ > allowed) std::filesystem::copy_file(grab, dir + "/" + name, std::filesystem::copy_options::overwrite_existing);
    return differ;
  }
  // Waits for the files, each whole (its size still a moment later).
  bool files_appear(const std::vector<std::string>& paths, int ms) {
    for (int waited = 0; waited < ms; waited += 500) {
      bool all = true;
      for (const std::string& p : paths) {
        struct stat st;
        all = all && stat(p.c_str(), &st) == 0 && st.st_size > 0;
      }
      if (all) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }
  // The share of a frame's pixels that are bright: the letters, lit, over
  // the black background.
  double lit_share(const std::string& frame) {
    const std::string out = dir + "/mean.txt";
    const pid_t pid = outside::spawn(
        {convert, frame, "-colorspace", "Gray", "-threshold", "50%", "-format", "%[fx:mean]", "info:"}, out.c_str());
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(golden::slurp(out).c_str());
  }
};

TEST_F(OperatorRun, TypesRendersSavesClearsAndLoadsByHand) {
  start();
  if (HasFatalFailure()) return;

  // Two lines into the title.
  move(kEditWindow);
  type("HI");
  key("Return");
  type("HO");
  EXPECT_LE(against_golden("operator_typed.png", kViewArea, 300), 300u);

  // RENDER and Start Render: the title's own target, a frame on disk in the
  // folder the program started in.
  click_until(kRender, kRenderLight, true, true);
  move({kStartRender.x, kStartRender.y - 40}, 600);
  click(kStartRender);
  const std::string frame = dir + "/test.001.rgb";
  ASSERT_TRUE(files_appear({frame}, 60000)) << "no frame in " << dir;
  const double lit = lit_share(frame);
  EXPECT_GT(lit, 0.001) << frame << " shows no text";
  EXPECT_LT(lit, 0.5) << frame;

  // Back in TEXT, saved under a name typed into the save tool's field.
  click_until(kText, kTextLight, true, true);
  move(kDesktop, 1500);
  const std::vector<std::uint8_t> before_save = area(kViewArea);
  click_until(kSave, kFileCheck, false, true);
  click(kFileField);
  erase_field(8);
  type("two");
  key("Return");
  click_until(kFileCheck, kFileCheck, false, false);
  ASSERT_TRUE(files_appear({dir + "/two.tle"}, 20000)) << "no title file";

  // Cleared: the empty title a fresh start shows.
  click_until(kClear, kClearYes, false, true);
  click_until(kClearYes, kClearYes, false, false);
  EXPECT_LE(against_golden("operator_cleared.png", kViewArea, 300), 300u);

  // Loaded from the load tool's list: the two lines as they were before
  // the save, the cursor at the block's start.
  click_until(kLoad, kFileCheck, false, true);
  click(kSavedTitle);
  click_until(kFileCheck, kFileCheck, false, false);
  EXPECT_LE(against_golden("operator_loaded.png", kViewArea, 300), 300u);
  EXPECT_LE(differing(area(kViewArea), before_save), kCursorAndBaseline);

  // "player" plays the frames in a window of its own.
  const int whole[4] = {0, 0, 1280, 1024};
  const std::vector<std::uint8_t> editor = area(whole);
  click(kPlayer);
  EXPECT_LE(against_golden("operator_player.png", whole, 300), 300u);
  // Both programs' windows are named "orvane"; the player's, mapped last,
  // is the last found. Without a window manager it takes the keys once it
  // is given the focus.
  const std::string found = dir + "/windows.txt";
  const pid_t search = outside::spawn({xdotool, "search", "--onlyvisible", "--name", "orvane"}, found.c_str());
  ASSERT_GT(search, 0);
  waitpid(search, nullptr, 0);
  std::string ids = golden::slurp(found);
  while (!ids.empty() && ids.back() == '\n') ids.pop_back();
  const std::string player = ids.substr(ids.rfind('\n') == std::string::npos ? 0 : ids.rfind('\n') + 1);
  ASSERT_FALSE(player.empty()) << "no player window";
  // Escape does not reach the player under a server without a window
  // manager; it is ended as its window's owner, and the editor, which
  // waits for it, goes on.
  const std::string owner = dir + "/player_pid.txt";
  const pid_t ask = outside::spawn({xdotool, "getwindowpid", player}, owner.c_str());
  ASSERT_GT(ask, 0);
  waitpid(ask, nullptr, 0);
  const pid_t player_pid = static_cast<pid_t>(std::atol(golden::slurp(owner).c_str()));
  ASSERT_GT(player_pid, 0) << "the player's window names no process";
  ASSERT_NE(player_pid, program.pid);
  kill(player_pid, SIGTERM);
  std::size_t back = SIZE_MAX;
  for (int tries = 0; tries < 40 && back > 2000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    back = differing(area(whole), editor);
  }
  EXPECT_LE(back, 2000u) << "the player did not end";
}

}  // namespace
