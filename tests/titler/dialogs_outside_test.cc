// Every dialog and tool window of the control window and its panels, opened
// and left by real X input in one started program: under a virtual X
// server xdotool presses the button or label that opens it, and each way
// out it has (Y, N, its close box, Return, Escape) is taken in turn. Opened,
// the window lies whole on the screen and covers what was there; left, the
// screen where it lay is the one from before it opened (the panel under it
// redrawn, no frame lines left), and a control of the control window under
// it still answers a click.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"

namespace {

// Screen pixels of the 1280 x 1024 screen, y upwards as the program counts.
struct spot {
  int x = 0, y = 0;
};
struct area {
  int x = 0, y = 0, w = 0, h = 0;
};
constexpr int kTitleBar = 22;  // the window manager's, above each window

enum class mode { text, moves, render };
constexpr spot kModeButton[] = {{135, 421}, {252, 421}, {369, 421}};

// One way out of a dialog: a click on a spot of it, or a key typed with the
// pointer over the dialog's title panel; closes: the window goes away.
struct way {
  const char* name;
  enum { click, typed, close_box } kind;
  spot at;          // click
  const char* keys;  // typed
  bool closes;
};

// A control of the control window that answers a click by changing the
// screen in the watched area, and the click that puts it back.
struct probe {
  const char* name;
  spot press;
  area watch;
  spot undo;
};

struct dialog_case {
  const char* name;
  mode in;
  spot opener;
  area window;  // the content, without the title bar
  std::vector<way> ways;
  std::vector<probe> probes;
};

// The yes/no bar across the top of a dialog window.
spot yes_of(area a) { return {a.x + a.w - 70, a.y + a.h - 35}; }
spot no_of(area a) { return {a.x + a.w - 25, a.y + a.h - 35}; }
spot bar_of(area a) { return {a.x + 40, a.y + a.h - 35}; }

way Y(area a, bool closes = true) { return {"Y", way::click, yes_of(a), nullptr, closes}; }
way N(area a) { return {"N", way::click, no_of(a), nullptr, true}; }
way box() { return {"close box", way::close_box, {}, nullptr, true}; }
way key(const char* name, bool closes = true) { return {name, way::typed, {}, name, closes}; }

// Controls that lie under the dialogs.
const area kTimeWindow = {30, 120, 400, 180}, kTargetWindow = {0, 0, 460, 460},
           kBackgroundWindow = {45, 630, 270, 180};
const probe kTimeLabel = {"Time", {240, 319}, kTimeWindow, no_of(kTimeWindow)};
const probe kTargetLabel = {"Target", {240, 139}, kTargetWindow, no_of(kTargetWindow)};
const probe kBackgroundLabel = {"Background", {240, 229}, kBackgroundWindow, no_of(kBackgroundWindow)};
const probe kTitleSafe = {"title safe", {80, 501}, {70, 492, 20, 20}, {80, 501}};
const probe kWireframe = {"wireframe", {80, 465}, {70, 456, 20, 20}, {80, 465}};
const probe kSelectBlock = {"select block", {258, 250}, {248, 241, 20, 20}, {258, 250}};
const probe kWordWrap = {"word wrap", {258, 160}, {248, 151, 20, 20}, {258, 160}};
const probe kKern = {"kern", {258, 130}, {248, 121, 20, 20}, {258, 130}};

std::vector<dialog_case> cases() {
  const area lights = {100, 600, 300, 294}, fill = {20, 600, 270, 290}, outline = {310, 600, 270, 395},
             shadow = {600, 600, 270, 360}, font_load = {65, 45, 300, 300}, ascii_load = {115, 75, 300, 300},
             ascii_save = {115, 45, 300, 300}, title_load = {65, 90, 300, 300}, title_save = {65, 90, 300, 300};
  return {
      {"Time", mode::render, kTimeLabel.press, kTimeWindow,
       {Y(kTimeWindow), N(kTimeWindow), box(), key("Escape"), key("Return")},
       {kTargetLabel}},
      {"Target", mode::render, kTargetLabel.press, kTargetWindow, {Y(kTargetWindow), N(kTargetWindow), box()},
       {kTimeLabel}},
      {"Background from the RENDER panel", mode::render, kBackgroundLabel.press, kBackgroundWindow,
       {Y(kBackgroundWindow, false), N(kBackgroundWindow)},
       {kTimeLabel}},
      {"Background from the control window", mode::text, {358, 501}, kBackgroundWindow, {box()}, {kTitleSafe}},
      {"Lights", mode::text, {381, 465}, lights, {Y(lights), N(lights)}, {kWireframe}},
      {"Export", mode::text, {190, 465}, {10, 100, 520, 460}, {box()}, {kSelectBlock}},
      {"Position", mode::text, {253, 465}, {10, 100, 480, 280}, {box()}, {kKern}},
      {"Preferences", mode::text, {318, 465}, {200, 200, 395, 315}, {box()}, {kWordWrap}},
      {"Fill Editor", mode::text, {150, 292}, fill, {Y(fill, false)}, {kTitleSafe}},
      {"Outline Editor", mode::text, {150, 261}, outline, {Y(outline, false)}, {kTitleSafe}},
      {"Dropshadow Editor", mode::text, {150, 231}, shadow, {Y(shadow, false)}, {kTitleSafe}},
      {"load font", mode::text, {151, 192}, font_load, {box()}, {kKern}},
      {"read text file", mode::text, {328, 91}, ascii_load, {box()}, {kWordWrap}},
      {"write text file", mode::text, {328, 61}, ascii_save, {box()}, {kWordWrap}},
      {"load", mode::text, {120, 376}, title_load, {box()}, {kSelectBlock}},
      {"save", mode::text, {238, 376}, title_save, {box()}, {kSelectBlock}},
  };
}

// A part of the screen as X shows it (the area and the title bar above it),
// RGB rows from the top.
struct screen_grab {
  area a;
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  // Pixels that differ from a grab of the same area, and the box (y
  // upwards) that holds them.
  std::size_t differing(const screen_grab& other, area* where = nullptr) const {
    if (other.w != w || other.h != h || w == 0) return SIZE_MAX;
    std::size_t n = 0;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
        if (rgb[i] == other.rgb[i] && rgb[i + 1] == other.rgb[i + 1] && rgb[i + 2] == other.rgb[i + 2]) continue;
        ++n;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    // Rows from the top of the grab, which lies kTitleBar above the area.
    if (where) *where = {a.x + x0, a.y + a.h + kTitleBar - 1 - y1, x1 - x0 + 1, y1 - y0 + 1};
    return n;
  }
};

// The program's own drawn pointer and its marks where it passed, and a
// hilite left by the pointer's way: a lost redraw or a window left open
// changes far more.
constexpr std::size_t kPointerMarks = 400;

class DialogsOutside : public testing::Test {
 protected:
  struct shared {
    outside::x_server server;
    outside::child program;
    std::string dir;
  };
  static inline std::unique_ptr<shared> s;
  std::string xdotool = outside::find_program("xdotool"), import = outside::find_program("import");

  // The screens kept for a failed run stay.
  static void TearDownTestSuite() {
    if (!s) return;
    const std::string dir = s->dir;
    s.reset();
    std::error_code ignored;
    if (!testing::UnitTest::GetInstance()->failed_test_count()) std::filesystem::remove_all(dir, ignored);
  }

  // The program under X, after its start-up events played.
  void start() {
    ASSERT_FALSE(import.empty() || xdotool.empty()) << "needs ImageMagick and xdotool";
    s = std::make_unique<shared>();
    ASSERT_FALSE(s->server.display.empty()) << "Xvfb did not start";
    char name[] = "/tmp/orvane-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    s->dir = name;
    const std::string events = s->dir + "/start.play", shot = s->dir + "/started.png";
    golden::spit(events, "266 700 225 0\n");
    const std::vector<std::string> env = {"ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
                                          "ORVANE_DEFAULT_FONT=NimbusRoman-Regular",
                                          "ORVANE_TEMP_DIR=" + s->dir,
                                          "ORVANE_SNAPSHOT=" + shot,
                                          "ICON_DIR=" ORVANE_TEST_ICON_DIR,
                                          "SDL_RENDER_DRIVER=software",
                                          "ORVANE_DISPLAY=window",
                                          "DISPLAY=" + s->server.display,
                                          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    for (const std::string& e : env) setenv(e.substr(0, e.find('=')).c_str(), e.substr(e.find('=') + 1).c_str(), 1);
    s->program.pid = outside::spawn({ORVANE_BIN_DIR "/orvane", "-p", events}, nullptr);
    ASSERT_GT(s->program.pid, 0);
    struct stat st;
    for (int waited = 0; waited < 120000 && stat(shot.c_str(), &st) != 0; waited += 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(stat(shot.c_str(), &st), 0) << "the program did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  static std::string x_y(int y) { return std::to_string(1023 - y); }
  void xdo(const std::vector<std::string>& args, int settle_ms = 200) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(outside::run(full), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  }
  void move(spot p) { xdo({"mousemove", std::to_string(p.x), x_y(p.y)}, 100); }
  void click(spot p) {
    move(p);
    xdo({"click", "1"}, 250);
  }
  // On the control window's own ground left of its panels, where no move
  // hilites anything: what the pointer left gets its box out, and the
  // control window keeps the focus (its title bar is drawn by it).
  void park() { move({54, 440}); }

  // The area and the title bar above it, cut to the screen.
  screen_grab grab(area a) {
    screen_grab g;
    const int x0 = std::max(a.x, 0), x1 = std::min(a.x + a.w, 1280);
    const int y0 = std::max(a.y, 0), y1 = std::min(a.y + a.h + kTitleBar, 1024);
    g.a = {x0, y0, x1 - x0, y1 - y0 - kTitleBar};
    const std::string file = s->dir + "/grab.png";
    const std::string crop = std::to_string(x1 - x0) + "x" + std::to_string(y1 - y0) + "+" + std::to_string(x0) + "+" +
                             std::to_string(1024 - y1);
    if (outside::run({import, "-display", s->server.display, "-window", "root", "-crop", crop, file}) == 0)
      outside::read_rgb(file, &g.w, &g.h, &g.rgb);
    return g;
  }
  void keep_screen(const std::string& name) {
    outside::run({import, "-display", s->server.display, "-window", "root", s->dir + "/" + name + ".png"});
  }
  // Waits until the area differs from the reference in more (changed) or
  // at most (unchanged) than the allowance; the last count.
  std::size_t settle(const screen_grab& reference, bool changed, std::size_t allowed, area* where = nullptr) {
    std::size_t n = SIZE_MAX;
    for (int attempt = 0; attempt < 25; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      n = grab(reference.a).differing(reference, where);
      if (n != SIZE_MAX && (changed ? n > allowed : n <= allowed)) break;
    }
    return n;
  }
  static std::string file_name(const std::string& text) {
    std::string out;
    for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
  }

  void enter(mode m) {
    click(kModeButton[static_cast<int>(m)]);
    park();
  }

  // Opens the dialog; true when its window came up whole and covers what
  // was there.
  bool open(const dialog_case& d, const screen_grab& before) {
    const area& a = d.window;
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, 1280);
    EXPECT_LE(a.y + a.h + kTitleBar, 1024);
    for (int attempt = 0; attempt < 2; ++attempt) {
      click(d.opener);
      park();
      // Most of the window and its title bar are new on the screen.
      const std::size_t covered = static_cast<std::size_t>(a.w) * (a.h + kTitleBar) / 4;
      if (settle(before, true, covered) > covered) return true;
    }
    return false;
  }

  void take(const dialog_case& d, const way& w) {
    switch (w.kind) {
      case way::click:
        click(w.at);
        break;
      case way::close_box:
        click({d.window.x + 11, d.window.y + d.window.h + 11});
        break;
      case way::typed:
        move(bar_of(d.window));
        xdo({"key", w.keys}, 300);
        break;
    }
    park();
  }

  void run_case(const dialog_case& d) {
    enter(d.in);
    const screen_grab before = grab(d.window);
    ASSERT_GT(before.w, 0);
    bool seen = false;
    for (const way& w : d.ways) {
      SCOPED_TRACE(w.name);
      ASSERT_TRUE(open(d, before)) << d.name << " did not open";
      if (!seen) keep_screen(file_name(d.name) + "_open");
      seen = true;
      take(d, w);
      if (!w.closes) {
        // Answered and still whole on the screen; the close box takes it
        // away.
        const std::size_t covered = static_cast<std::size_t>(d.window.w) * d.window.h / 4;
        EXPECT_GT(settle(before, true, covered), covered) << w.name << " closed it";
        take(d, box());
      }
      area where;
      const std::size_t left = settle(before, false, kPointerMarks, &where);
      EXPECT_LE(left, kPointerMarks) << w.name << " left the window or its marks on the screen, within (" << where.x
                                     << ", " << where.y << ") " << where.w << " x " << where.h;
      if (left > kPointerMarks) {
        // Looked at when the run fails; the close box, so that the next
        // dialog finds the screen free.
        keep_screen(file_name(d.name) + "_after_" + file_name(w.name));
        take(d, box());
        return;
      }
    }
    for (const probe& p : d.probes) {
      SCOPED_TRACE(p.name);
      const screen_grab quiet = grab(p.watch);
      click(p.press);
      park();
      EXPECT_GT(settle(quiet, true, 20), 20u) << p.name << " does not answer after " << d.name;
      click(p.undo);
      park();
    }
  }
};

TEST_F(DialogsOutside, EachDialogOpensWholeAndEveryWayOutLeavesThePanelsAnswering) {
  start();
  if (HasFatalFailure()) return;
  for (const dialog_case& d : cases()) {
    SCOPED_TRACE(d.name);
    run_case(d);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
