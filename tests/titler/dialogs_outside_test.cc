// Every dialog and tool window of the control window and its panels, opened
// and left by real X input in one started program: under a virtual X
// server xdotool presses the button or label that opens it, and each way
// out it has (Y, N, its close box, Return, Escape) is taken in turn. Opened,
// the window lies whole on the screen and covers what was there; left, the
// screen where it lay is the one from before it opened (the panel under it
// redrawn, no frame lines left), and a control of the control window under
// it still answers a click.
#include <gtest/gtest.h>
#include <png.h>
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
#include "support/temp_folder.h"

namespace {

// Pixels of the program's screen, y upwards as the program counts: the
// whole 1280 x 1024 X screen, or a small screen of the program's size
// setting, which its window shows in the middle of the X screen.
struct spot {
  int x = 0, y = 0;
};
struct area {
  int x = 0, y = 0, w = 0, h = 0;
};
constexpr int kTitleBar = 22;  // the window manager's, above each window

enum class mode { text, moves, render };

struct screen_layout {
  int w, h;
  spot modes[3];  // TEXT, MOVES, RENDER
  // On the control window's own ground left of its panels, where no move
  // hilites anything (on the small screen under a label of the Target
  // dialog too).
  spot park;
  int left() const { return (1280 - w) / 2; }
  int top() const { return (1024 - h) / 2; }
};
const screen_layout kLarge = {1280, 1024, {{135, 421}, {252, 421}, {369, 421}}, {54, 440}},
                    kSmall = {640, 512, {{76, 282}, {179, 282}, {281, 282}}, {20, 240}};

// One way out of a dialog: a click on a spot of it, or a key typed with the
// pointer over the dialog's title panel; closes: the window goes away. The
// clicks first are made in the opened dialog before it, and change what it
// shows (a kind's own panel); a way that keeps what they chose changes the
// screen under the dialog too, and the next way puts it back.
struct way {
  const char* name;
  enum { click, typed, close_box } kind;
  spot at;          // click
  const char* keys;  // typed
  bool closes;
  std::vector<spot> first = {};
  bool restores = true;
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
  // Clicks that show the window the opener lies in (each changes what
  // lies in shown), and that take it away again before the probes.
  std::vector<spot> setup = {}, teardown = {};
  area shown = {};
};

// The yes/no bar across the top of a dialog window.
spot yes_of(area a) { return {a.x + a.w - 70, a.y + a.h - 35}; }
spot no_of(area a) { return {a.x + a.w - 25, a.y + a.h - 35}; }
spot bar_of(area a) { return {a.x + 40, a.y + a.h - 35}; }

spot close_box_of(area a) { return {a.x + 11, a.y + a.h + 11}; }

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
// The MOVES panel: "color update", and ROLL (its panel takes the place of
// the keyframe buttons) put back by KEYFRAME.
const probe kColorUpdate = {"color update", {310, 187}, {300, 178, 20, 20}, {310, 187}};
const probe kRoll = {"ROLL", {251, 380}, {70, 180, 150, 80}, {133, 380}};

// The Target dialog's kind switches.
constexpr spot kWindowKind = {94, 296}, kDiskKind = {219, 296}, kRecorderKind = {366, 296};
way no_compare(way w) {
  w.restores = false;
  return w;
}
way with_kind(const char* name, spot kind, way w, bool restores = true) {
  w.name = name;
  w.first = {kind};
  w.restores = restores;
  return w;
}

std::vector<dialog_case> cases() {
  const area lights = {100, 600, 300, 294}, fill = {20, 600, 270, 290}, outline = {310, 600, 270, 395},
             shadow = {600, 600, 270, 360}, font_load = {65, 45, 300, 300}, ascii_load = {115, 75, 300, 300},
             ascii_save = {115, 45, 300, 300}, title_load = {65, 90, 300, 300}, title_save = {65, 90, 300, 300},
             keyframe_edit = {0, 180, 540, 418}, numeric = {0, 180, 250, 280}, motion = {0, 180, 250, 280},
             image_tool = {20, 80, 380, 480}, colour_tool = {20, 180, 280, 348}, prefs = {200, 200, 395, 315},
             video_setup = {490, 342, 300, 340}, swatch_tool = {420, 250, 360, 700};
  // The Fill Editor's surface kinds and its preview, whose press opens the
  // kind's tool.
  const spot fill_editor = {150, 292}, constant = {100, 783}, image = {100, 730}, preview = {225, 769};
  const spot fill_close = close_box_of(fill), prefs_close = close_box_of(prefs);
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
      {"Target with each kind", mode::render, kTargetLabel.press, kTargetWindow,
       {with_kind("Window, N", kWindowKind, N(kTargetWindow)),
        with_kind("Digital Disk Recorder, Escape", kRecorderKind, key("Escape")),
        with_kind("Window, Y", kWindowKind, Y(kTargetWindow), false),
        with_kind("Disk, Y", kDiskKind, Y(kTargetWindow))},
       {kTimeLabel}},
      {"Keyframe Edit", mode::moves, {326, 215}, keyframe_edit, {box()}, {kColorUpdate}},
      {"Numeric Control", mode::moves, {326, 240}, numeric, {box()}, {kRoll}},
      {"Motion Control", mode::moves, {152, 240}, motion, {box()}, {kRoll}},
      {"Fill Image Tool", mode::text, preview, image_tool, {Y(image_tool, false), box()}, {kKern},
       {fill_editor, image}, {constant, fill_close}, fill},
      {"Fill Color", mode::text, preview, colour_tool,
       {{"N", way::click, {273, 504}, nullptr, false}, box()}, {kTitleSafe}, {fill_editor, constant}, {fill_close},
       fill},
      {"Video Setup", mode::text, {489, 405}, video_setup,
       {Y(video_setup), N(video_setup), key("Escape"), key("Return"), box()}, {kWordWrap}, {{318, 465}},
       {prefs_close}, prefs},
      // N puts back the colours the preferences hold, which the view's
      // lines take then (they start white): last, and not compared.
      {"Swatch Tool", mode::text, {303, 405}, swatch_tool, {box(), no_compare(N(swatch_tool))}, {kWordWrap},
       {{318, 465}}, {prefs_close}, prefs},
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
  // Kept beside the screens of a failed run, to compare with.
  void keep(const std::string& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    if (w > 0) png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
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
    std::string dir, record;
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
  static inline screen_layout on = kLarge;

  void start(const screen_layout& layout = kLarge) {
    ASSERT_FALSE(import.empty() || xdotool.empty()) << "needs ImageMagick and xdotool";
    on = layout;
    s = std::make_unique<shared>();
    ASSERT_FALSE(s->server.display.empty()) << "Xvfb did not start";
    s->dir = orvane::support::make_temp_folder("orvane-dialogs");
    ASSERT_FALSE(s->dir.empty());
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
                                          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                          layout.w == 1280 ? "ORVANE_SCREEN_SIZE"
                                                           : "ORVANE_SCREEN_SIZE=" + std::to_string(layout.w) + "x" +
                                                                 std::to_string(layout.h)};
    s->record = s->dir + "/record.txt";
    pointer = recorded = {-1, -1};
    // The settings go to the program alone, not to the cases after this one.
    s->program.pid = outside::spawn_with({ORVANE_BIN_DIR "/orvane", "-p", events, "-r", s->record}, env, nullptr);
    ASSERT_GT(s->program.pid, 0);
    struct stat st;
    for (int waited = 0; waited < 120000 && stat(shot.c_str(), &st) != 0; waited += 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(stat(shot.c_str(), &st), 0) << "the program did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  static std::string x_y(int y) { return std::to_string(on.top() + on.h - 1 - y); }
  void xdo(const std::vector<std::string>& args, int settle_ms = 200) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(outside::run_with(full, {"DISPLAY=" + s->server.display}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  }
  // Where the pointer is, and where the program last recorded it: a move
  // onto either makes no new line in the record.
  static inline spot pointer = {-1, -1}, recorded = {-1, -1};
  static bool same(spot a, spot b) { return a.x == b.x && a.y == b.y; }
  // A busy program leaves the screen as it was too, so a grab waits until
  // the program read the move (and so acted on all before it). A move made
  // with a button held is read without recording: it is not waited on.
  void move(spot p, bool held = false) {
    const std::size_t from = outside::record_size(s->record);
    const bool news = !same(p, pointer) && !same(p, recorded);
    // A move the record will show is waited on there, not by the clock.
    xdo({"mousemove", std::to_string(on.left() + p.x), x_y(p.y)}, news && !held ? 0 : 100);
    pointer = p;
    if (held || !news) return;
    // An editor's preview reads moves without recording them too: there
    // the wait ends unanswered, and the grabs that follow wait instead.
    if (outside::record_reads(s->record, from, "266 " + std::to_string(p.x) + " " + std::to_string(p.y) + " ", 10000))
      recorded = p;
  }
  // A press may be followed in a loop of its own, which records nothing:
  // the move after it is what tells the click was taken.
  void click(spot p) {
    move(p);
    xdo({"click", "1"}, 250);
  }
  // What the pointer left gets its box out, and on the large screen the
  // control window keeps the focus (its title bar is drawn by it).
  void park() { move(on.park); }

  // The area and the title bar above it, cut to the screen.
  screen_grab grab(area a) {
    screen_grab g;
    const int x0 = std::max(a.x, 0), x1 = std::min(a.x + a.w, on.w);
    const int y0 = std::max(a.y, 0), y1 = std::min(a.y + a.h + kTitleBar, on.h);
    g.a = {x0, y0, x1 - x0, y1 - y0 - kTitleBar};
    const std::string file = s->dir + "/grab.png";
    const std::string crop = std::to_string(x1 - x0) + "x" + std::to_string(y1 - y0) + "+" +
                             std::to_string(on.left() + x0) + "+" + std::to_string(on.top() + on.h - y1);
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
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      n = grab(reference.a).differing(reference, where);
      if (n != SIZE_MAX && (changed ? n > allowed : n <= allowed)) break;
    }
    return n;
  }
  // The area once three grabs in a row agree: a window the setup opened is
  // drawn whole, and the pointer's last move is taken.
  screen_grab steady(area a) {
    screen_grab last = grab(a);
    for (int attempt = 0, same = 0; attempt < 25 && same < 2; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      screen_grab now = grab(a);
      same = now.rgb == last.rgb ? same + 1 : 0;
      last = std::move(now);
    }
    return last;
  }
  static std::string file_name(const std::string& text) {
    std::string out;
    for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
  }

  void enter(mode m) {
    click(on.modes[static_cast<int>(m)]);
    park();
  }

  // Opens the dialog; true when its window came up whole and covers what
  // was there.
  bool open(const dialog_case& d, const screen_grab& before) {
    const area& a = d.window;
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, on.w);
    EXPECT_LE(a.y + a.h + kTitleBar, on.h);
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
        click(close_box_of(d.window));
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
    for (spot at : d.setup) {
      // A click the program missed while busy is made again, as a hand
      // would on seeing nothing happen.
      const screen_grab unset = steady(d.shown);
      for (int attempt = 0; attempt < 2; ++attempt) {
        click(at);
        park();
        if (settle(unset, true, 200) > 200) break;
      }
    }
    const screen_grab before = steady(d.window);
    ASSERT_GT(before.w, 0);
    bool seen = false;
    for (const way& w : d.ways) {
      SCOPED_TRACE(w.name);
      ASSERT_TRUE(open(d, before)) << d.name << " did not open";
      if (!seen) keep_screen(file_name(d.name) + "_open");
      seen = true;
      if (!w.first.empty()) {
        const screen_grab opened = grab(d.window);
        for (spot at : w.first) {
          click(at);
          park();
        }
        // A panel of its own in the place of the last one.
        EXPECT_GT(settle(opened, true, 2000), 2000u) << w.name << ": its choice drew nothing";
        keep_screen(file_name(d.name) + "_" + file_name(w.name));
      }
      take(d, w);
      if (!w.closes) {
        // Answered and still whole on the screen; the close box takes it
        // away.
        const std::size_t covered = static_cast<std::size_t>(d.window.w) * d.window.h / 4;
        EXPECT_GT(settle(before, true, covered), covered) << w.name << " closed it";
        take(d, box());
      }
      if (!w.restores) {
        // Closed; the next way puts back what this one kept.
        const std::size_t covered = static_cast<std::size_t>(d.window.w) * d.window.h / 4;
        EXPECT_LT(settle(before, false, covered), covered) << w.name << " left the window on the screen";
        continue;
      }
      area where;
      const std::size_t left = settle(before, false, kPointerMarks, &where);
      EXPECT_LE(left, kPointerMarks) << w.name << " left the window or its marks on the screen, within (" << where.x
                                     << ", " << where.y << ") " << where.w << " x " << where.h;
      if (left > kPointerMarks) {
        // Looked at when the run fails; the close box, so that the next
        // dialog finds the screen free.
        keep_screen(file_name(d.name) + "_after_" + file_name(w.name));
        before.keep(s->dir + "/" + file_name(d.name) + "_before_" + file_name(w.name) + ".png");
        take(d, box());
        return;
      }
    }
    for (spot at : d.teardown) {
      click(at);
      park();
    }
    for (const probe& p : d.probes) {
      SCOPED_TRACE(p.name);
      const screen_grab quiet = grab(p.watch);
      click(p.press);
      park();
      EXPECT_GT(settle(quiet, true, 20), 20u) << p.name << " does not answer after " << d.name;
      for (int attempt = 0; attempt < 2; ++attempt) {
        click(p.undo);
        park();
        if (settle(quiet, false, kPointerMarks) <= kPointerMarks) break;
      }
    }
  }

  // The share of the area's pixels that have its commonest colour: near
  // one for a window opened with nothing drawn in it.
  static double plainness(const screen_grab& g) {
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < g.rgb.size(); i += 3)
      colours.push_back(static_cast<std::uint32_t>(g.rgb[i]) << 16 | g.rgb[i + 1] << 8 | g.rgb[i + 2]);
    if (colours.empty()) return 1;
    std::sort(colours.begin(), colours.end());
    std::size_t best = 0;
    for (std::size_t i = 0, j = 0; i < colours.size(); i = j) {
      while (j < colours.size() && colours[j] == colours[i]) ++j;
      best = std::max(best, j - i);
    }
    return static_cast<double>(best) / static_cast<double>(colours.size());
  }

  // The render setup editor in the Target dialog's Disk panel: its
  // resolution menu's "Custom..." opens a pop-up beside the menu with its
  // fields drawn in it, the pop-up's check button takes the size and
  // closes it; choosing the Window kind while it is open, or N, takes it
  // away, and N leaves the screen as it was.
  void run_custom_resolution() {
    enter(mode::render);
    const area popup = {225, 0, 205, 110}, inside = {235, 5, 185, 95};
    const screen_grab before = grab(kTargetWindow);
    const dialog_case target = {"Target", mode::render, kTargetLabel.press, kTargetWindow, {}, {}};
    ASSERT_TRUE(open(target, before));
    const screen_grab opened = grab(popup);
    auto custom = [&] {
      move({279, 266});  // resolution:
      xdo({"mousedown", "1"}, 400);
      move({152, 16}, true);  // Custom...
      xdo({"mouseup", "1"}, 400);
      EXPECT_GT(settle(opened, true, 5000), 5000u) << "no pop-up opened";
    };
    custom();
    keep_screen("custom_resolution_open");
    EXPECT_LT(plainness(grab(inside)), 0.7) << "the pop-up opened empty";
    // Its check button, reached straight from the menu.
    click({405, 86});
    EXPECT_LE(settle(opened, false, kPointerMarks), kPointerMarks) << "the pop-up stays";
    // Another kind's panel takes the pop-up away with the disk panel.
    click(kWindowKind);
    park();
    // Three like grabs of a program still busy with the click show the Disk
    // panel: the reference waits for the Window panel to replace it.
    EXPECT_GT(settle(opened, true, kPointerMarks), kPointerMarks) << "Window left the Disk panel";
    const screen_grab window_panel = steady(popup);
    click(kDiskKind);
    park();
    EXPECT_LE(settle(opened, false, kPointerMarks), kPointerMarks) << "Disk did not come back";
    custom();
    click(kWindowKind);
    park();
    EXPECT_LE(settle(window_panel, false, kPointerMarks), kPointerMarks) << "Window left the pop-up open";
    keep_screen("custom_resolution_then_window");
    click(kDiskKind);
    park();
    EXPECT_LE(settle(opened, false, kPointerMarks), kPointerMarks) << "Disk did not come back";
    // N, the pop-up open, closes both.
    custom();
    click(no_of(kTargetWindow));
    park();
    EXPECT_LE(settle(before, false, kPointerMarks), kPointerMarks) << "N left the dialog, its pop-up or marks";
    keep_screen("custom_resolution_then_n");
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
  SCOPED_TRACE("Custom Resolution");
  run_custom_resolution();
}

// The small screen's layout: the Target dialog, the largest, lies whole in
// the top left corner of a 640 x 512 screen over the control window, which
// comes over the view there; N and Escape close it and leave the RENDER
// panel as it was, and the control window's title safe switch under it
// answers.
TEST_F(DialogsOutside, OnA640WideScreenTheTargetDialogLiesWholeAndClosesCleanly) {
  start(kSmall);
  if (HasFatalFailure()) return;
  const area target = {0, 0, 460, 460};
  const probe title_safe = {"title safe", {29, 359}, {19, 350, 20, 20}, {29, 359}};
  run_case({"Target", mode::render, {171, 86}, target, {N(target), key("Escape")}, {title_safe}});
}

}  // namespace
