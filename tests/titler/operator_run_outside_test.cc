// An operator's working run by real X input, as one program start: two
// lines typed; Time, Target (Disk, Targa, a folder of the test's own, a
// prefix) and Background (a constant blue) set in their dialogs; ten Targa
// frames rendered; the title saved, cleared and loaded; TIFF frames and
// mattes at a custom 1920 x 1080 with fields (the view then wider, with no
// line across it; Start Render unlit once the pointer left it during the
// render); a window render with a reel (the Window kind offering
// the custom size fitted to the screen first), which the player plays
// until Escape, its button unlit afterwards. Under a virtual X server xdotool
// moves, clicks and types where a hand would, and ImageMagick reads the
// screen back (`import -window root`) and the frames the program wrote. The screens read are goldens, remade by
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/titler_outside_tests --gtest_filter='OperatorRun*'
// and looked at before they are committed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"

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
// the load list's fourth row ("/..", the frames' folder, the program's own
// temporary folder, then the title saved).
constexpr spot kFileField = {214, 747}, kFileCheck = {329, 667}, kSavedTitle = {230, 875};
constexpr spot kPlayer = {272, 522};
// The TEXT panel's Point Size and Leading fields.
constexpr spot kPointSize = {150, 862}, kLeading = {150, 962};
// In the player's window.
constexpr spot kPlayerWindow = {640, 512};
// The RENDER panel's labels, each opening its dialog.
constexpr spot kTimeLabel = {240, 704}, kBackgroundLabel = {240, 794}, kTargetLabel = {240, 884};
// Time: the frames digit of End, and its check button.
constexpr spot kTimeEnd = {300, 854}, kTimeCheck = {350, 757};
// Target: its check button; the toggles of fields, reel and matte; the
// kinds; the disk panel's resolution and format pull-downs, the rows
// chosen in them, its path and prefix fields.
constexpr spot kTargetCheck = {378, 598};
constexpr spot kFields = {80, 637}, kReel = {230, 637}, kMatte = {375, 637};
constexpr spot kWindowKind = {90, 727}, kDiskKind = {220, 727};
constexpr spot kResolution = {280, 757}, kCustomRow = {155, 1008};
constexpr spot kFormat = {280, 817}, kTargaRow = {160, 798}, kTiffRow = {150, 917};
constexpr spot kPath = {300, 787}, kPrefix = {320, 848};
// The window kind's panel: its X and Y resolution fields.
constexpr spot kWindowX = {240, 968}, kWindowY = {240, 994};
// The Custom Resolution pop-up beside its row: X, Y and its check button.
constexpr spot kCustomX = {330, 972}, kCustomY = {330, 1002}, kCustomCheck = {403, 937};
// Background: its colour swatch, the colour tool's value ramp and colour
// wheel (a blue), the tool's close box; Background's check and close box.
constexpr spot kSwatch = {250, 329}, kValueRamp = {230, 798}, kBlue = {180, 690}, kColourToolClose = {50, 451};
constexpr spot kBackgroundCheck = {235, 247}, kBackgroundClose = {55, 202};
// Areas of the screen (x, y from the top left, w, h): the edit window's
// picture, the control window's panel below the mode switches, and the
// dialogs.
constexpr int kViewArea[4] = {498, 470, 720, 486};
// The edit window's picture at 1920 x 1080: the width limit, the height
// from the aspect.
constexpr int kWideViewArea[4] = {498, 535, 750, 421};
constexpr int kPanelArea[4] = {60, 625, 360, 360};
constexpr int kTimeArea[4] = {30, 700, 402, 204};
constexpr int kTimeLabelArea[4] = {90, 700, 300, 30};
constexpr int kTargetArea[4] = {0, 534, 460, 490};
// The rows of the Target area that show the test's own folder, which is
// named afresh each run.
constexpr int kPathRow[2] = {238, 32};
constexpr int kBackgroundArea[4] = {45, 190, 272, 206};
constexpr int kWholeScreen[4] = {0, 0, 1280, 1024};
// The window kind's size fields.
constexpr int kWindowSizeArea[4] = {14, 955, 432, 52};
// The player's window, in the middle of the screen, of the reel's 180 x 120.
constexpr int kPlayerArea[4] = {550, 452, 180, 120};
// A load puts the cursor, and the baseline with it, at the start of the
// loaded block: the pixels they cover there and covered before.
constexpr std::size_t kCursorAndBaseline = 1000;
// A dialog drawn again over the same state differs in the pointer's
// hilite of the control last pressed at most.
constexpr std::size_t kHilite = 600;

class OperatorRun : public testing::Test {
 protected:
  std::string xdotool = find_program("xdotool"), import = find_program("import"), convert = find_program("convert");
  std::string dir, grab, record;
  outside::x_server server;
  outside::child program;

  void SetUp() override {
    ASSERT_FALSE(import.empty() || xdotool.empty() || convert.empty()) << "needs ImageMagick and xdotool";
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    dir = orvane::support::make_temp_folder("orvane-operator");
    ASSERT_FALSE(dir.empty());
    grab = dir + "/grab.png";
    record = dir + "/record.txt";
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir);
  }

  // Further arguments for the next start, and settings that go before the
  // fixture's own (and so win over them).
  std::vector<std::string> extra_words, extra_settings;

  // The program in the test's folder (where frames go by default), with a
  // window on the virtual screen; started once the clear database, written
  // last at start-up, is there. The settings and the folder go to the
  // program alone: the test's own stay as they were for the cases after it.
  void start() {
    const std::vector<std::string> settings = {"DISPLAY=" + server.display,
                                               "ORVANE_DISPLAY=window",
                                               "SDL_RENDER_DRIVER=software",
                                               "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
                                               "ORVANE_DEFAULT_FONT=NimbusSans-Bold",
                                               "ICON_DIR=" ORVANE_TEST_ICON_DIR,
                                               "ORVANE_TEMP_DIR=" + dir,
                                               // SDL's D-Bus connection is never freed; the leak
                                               // check of the program's own memory runs headless.
                                               "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                               "ORVANE_SNAPSHOT",
                                               "ORVANE_SCREEN_SIZE"};
    std::vector<std::string> words = {ORVANE_BIN_DIR "/orvane", "-r", record};
    words.insert(words.end(), extra_words.begin(), extra_words.end());
    std::vector<std::string> all = extra_settings;
    all.insert(all.end(), settings.begin(), settings.end());
    program.pid = outside::spawn_with(words, all, nullptr, dir.c_str());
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
    ASSERT_EQ(outside::run_with(full, {"DISPLAY=" + server.display}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // Where the pointer is, and where the program last recorded it: a move
  // onto either makes no new line in the record.
  spot pointer = {-1, -1}, recorded = {-1, -1};
  // While the player runs the editor reads nothing.
  bool editor_waits = false;
  static bool same(spot a, spot b) { return a.x == b.x && a.y == b.y; }
  // A loaded program leaves the screen as it was for a while, so a move
  // waits until the program recorded reading it (its -r record, in its own
  // y-up coordinates): it reads its input in order, so by then it acted on
  // every press and key before the move. Moves the program hears without
  // recording are not waited on (unheard): a held button's, read by a loop
  // of the control's own, and one within a title bar, which is no input;
  // they, and moves that make no new record, are given ms instead.
  void move(spot s, int ms = 250, bool unheard = false,
            std::source_location from_line = std::source_location::current()) {
    const std::size_t from = outside::record_size(record);
    xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}, 0);
    const bool news = !same(s, pointer) && !same(s, recorded);
    pointer = s;
    if (news && !unheard && !editor_waits) {
      const std::string line = "266 " + std::to_string(s.x) + " " + std::to_string(1023 - s.y) + " ";
      // Read, and all before it acted on: no time is set aside.
      if (outside::record_reads(record, from, line, 20000)) {
        recorded = s;
        return;
      }
      std::fprintf(stderr, "OperatorRun: the move of line %u was not recorded\n", unsigned(from_line.line()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // Whether the program has a child process running, such as the player.
  bool has_child() {
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(program.pid) + "/task", ignored)) {
      std::string children = golden::slurp(task.path().string() + "/children");
      if (children.find_first_of("0123456789") != std::string::npos) return true;
    }
    return false;
  }
  // The first child process of the program (the player), or -1.
  pid_t child_pid() {
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(program.pid) + "/task", ignored)) {
      const std::string children = golden::slurp(task.path().string() + "/children");
      if (children.find_first_of("0123456789") != std::string::npos) return std::atoi(children.c_str());
    }
    return -1;
  }
  // What xdotool prints for these words, "" when it fails.
  std::string xdotool_says(const std::vector<std::string>& words) {
    const std::string out = dir + "/xdotool.txt";
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), words.begin(), words.end());
    if (outside::run_with(full, {"DISPLAY=" + server.display}, nullptr, nullptr, out.c_str()) != 0) return "";
    return golden::slurp(out);
  }
  // Whether the X window that has the keyboard is one of the process's.
  bool has_keyboard(pid_t pid) {
    std::string focus = xdotool_says({"getwindowfocus"});
    while (!focus.empty() && (focus.back() == '\n' || focus.back() == '\r')) focus.pop_back();
    if (focus.empty()) return false;
    const std::string windows = "\n" + xdotool_says({"search", "--pid", std::to_string(pid)});
    return windows.find("\n" + focus + "\n") != std::string::npos;
  }
  bool keyboard_goes_to(pid_t pid, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 200) {
      if (has_keyboard(pid)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Typed into the edit window after the player ended, once by Escape and
  // once killed, the letters show: the player hands the keyboard back, and
  // a player that could not (killed) leaves it to the titler, which takes
  // it when the pointer moves over it again.
  void keyboard_comes_back_after_the_player() {
    start();
    if (HasFatalFailure()) return;
    move(kEditWindow);
    type("AB");
    click_until(kRender, kRenderLight, true, true);
    move({kStartRender.x, kStartRender.y - 40}, 600);
    click(kStartRender);
    ASSERT_TRUE(files_appear({dir + "/test.001.rgb"}, 60000)) << "no frame to play";
    click_until(kText, kTextLight, true, true);
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(killed ? "player killed" : "player ended by Escape");
      move(kDesktop, 600);
      click(kPlayer);
      editor_waits = true;
      pid_t player = -1;
      for (int waited = 0; waited < 20000 && (player = child_pid()) <= 0; waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_GT(player, 0) << "no player";
      ASSERT_TRUE(keyboard_goes_to(player)) << "the player did not come up with the keyboard";
      if (killed) {
        kill(player, SIGKILL);
      } else {
        move(kPlayerWindow, 400);
        move({kPlayerWindow.x + 2, kPlayerWindow.y + 2}, 400);
        key("Escape");
      }
      for (int waited = 0; waited < 60000 && has_child(); waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_FALSE(has_child()) << "the player did not end";
      editor_waits = false;
      if (!killed) {
        EXPECT_TRUE(keyboard_goes_to(program.pid, 5000)) << "the player did not hand the keyboard back";
      }
      move(kEditWindow);
      type(killed ? "EF" : "CD");
    }
    EXPECT_LE(against_golden("operator_keyboard_back.png", kViewArea, 300), 300u);
  }

  // The program ended, so that start() can start another in the same folder.
  void stop() {
    if (program.pid > 0) {
      kill(program.pid, SIGTERM);
      waitpid(program.pid, nullptr, 0);
      program.pid = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir + "/orvane-" + std::to_string(getuid()), ignored);
    pointer = recorded = {-1, -1};
  }
  // Two clicks in quick succession on the place, as a hand double clicks.
  void double_click(spot s) {
    move({s.x - 2, s.y}, 400);
    move(s, 250);
    xdo({"click", "--repeat", "2", "--delay", "80", "1"}, 400);
  }

  // As a hand does: onto the place and a little further, press, release.
  // A click on a title bar (unheard) waits on nothing.
  void click(spot s, bool unheard = false) {
    move({s.x - 2, s.y}, 400, unheard);
    move(s, 250, unheard);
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
  // The middle of the check-button green within the area, waited for up to
  // ms; {-1, -1} when none shows.
  spot green_in(const int a[4], int ms = 15000) {
    for (int waited = 0; waited < ms; waited += 250) {
      int w = 0, h = 0;
      std::vector<std::uint8_t> rgb;
      long n = 0, sx = 0, sy = 0;
      if (screen(&w, &h, &rgb))
        for (int y = a[1]; y < a[1] + a[3] && y < h; ++y)
          for (int x = a[0]; x < a[0] + a[2] && x < w; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            if (p[1] > p[0] + 60 && p[1] > p[2] + 40) ++n, sx += x, sy += y;
          }
      if (n > 30) return {static_cast<int>(sx / n), static_cast<int>(sy / n)};
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return {-1, -1};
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
  // shows its effect. A check button reads its release in a loop of its own,
  // which records nothing, so the screen is the evidence: given long
  // enough for a loaded program that a second click never lands on what
  // the first one opened or closed.
  void click_until(spot s, spot sign, bool yellow, bool want, bool unheard = false) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      click(s, unheard);
      if (shows(sign, yellow, want, 15000)) return;
    }
    ADD_FAILURE() << "the click at " << s.x << "," << s.y << " did nothing";
  }
  void type(const std::string& text) { xdo({"type", "--delay", "80", text}, 300); }
  void key(const char* name) { xdo({"key", name}, 400); }
  // A field's text erased from its end, as held Backspace does.
  void erase_field(int keys) {
    std::vector<std::string> args = {"key", "--delay", "15", "End"};
    args.insert(args.end(), static_cast<std::size_t>(keys), "BackSpace");
    xdo(args, 200);
  }
  // A field clicked, emptied and given a new text with Return.
  void retype(spot field, int old_length, const std::string& text) {
    click(field);
    erase_field(old_length);
    type(text);
    key("Return");
  }
  // A pull-down held open, the row chosen, released.
  void choose(spot menu, spot row) {
    move({menu.x - 2, menu.y}, 300);
    move(menu);
    xdo({"mousedown", "1"}, 800);
    move({row.x, row.y - 6}, 300, true);
    move(row, 400, true);
    xdo({"mouseup", "1"}, 600);
  }
  // What a program prints, started with an argument vector.
  std::string output_of(const std::vector<std::string>& args) {
    const std::string out = dir + "/output.txt";
    const pid_t pid = outside::spawn(args, out.c_str());
    if (pid <= 0) return "";
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return golden::slurp(out);
  }
  // A frame as ImageMagick reads it, turned as its file says: its size, the
  // colour in its top left corner, and the box that holds its bright
  // pixels (the letters), as shares of the frame.
  struct frame_facts {
    int w = 0, h = 0;
    double r = -1, g = -1, b = -1;
    double x = -1, y = -1, bw = -1, bh = -1;
  };
  frame_facts read_frame(const std::string& path) {
    frame_facts f;
    const std::string size = output_of({convert, path, "-auto-orient", "-alpha", "off", "-format",
                                        "%w %h %[fx:p{4,4}.r] %[fx:p{4,4}.g] %[fx:p{4,4}.b]", "info:"});
    if (std::sscanf(size.c_str(), "%d %d %lf %lf %lf", &f.w, &f.h, &f.r, &f.g, &f.b) != 5 || f.w < 1 || f.h < 1)
      return frame_facts{};
    const std::string box = output_of({convert, path, "-auto-orient", "-alpha", "off", "-colorspace", "Gray",
                                       "-threshold", "70%", "-trim", "-format", "%X %Y %w %h", "info:"});
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(box.c_str(), "%d %d %d %d", &x, &y, &w, &h) == 4) {
      f.x = double(x) / f.w, f.y = double(y) / f.h, f.bw = double(w) / f.w, f.bh = double(h) / f.h;
    }
    return f;
  }
  // The two typed lines over the constant blue: letters in the top left,
  // two lines high, and the blue where there are none.
  void expect_title(const std::string& path, int w, int h) {
    SCOPED_TRACE(path);
    const frame_facts f = read_frame(path);
    EXPECT_EQ(f.w, w);
    EXPECT_EQ(f.h, h);
    EXPECT_GT(f.b, f.r + 0.2) << "the background is the blue chosen";
    EXPECT_GT(f.b, f.g + 0.2);
    EXPECT_GT(f.x, 0.0);
    EXPECT_LT(f.x, 0.15);
    EXPECT_GT(f.y, 0.0);
    EXPECT_LT(f.y, 0.15);
    EXPECT_GT(f.bw, 0.03);
    EXPECT_LT(f.bw, 0.2);
    EXPECT_GT(f.bh, 0.1) << "two lines";
    EXPECT_LT(f.bh, 0.35);
  }
  static std::vector<std::string> numbered(const std::string& folder, const char* pattern, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, pattern, i);
      out.push_back(folder + "/" + name);
    }
    return out;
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
  // Pixels that differ; rows from skip_from (counted from the area's top)
  // for skip_rows rows are left out.
  static std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width = 0,
                               int skip_from = 0, int skip_rows = 0) {
    if (a.size() != b.size()) return SIZE_MAX;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
      const int row = width > 0 ? static_cast<int>(i / 3 / static_cast<std::size_t>(width)) : -1;
      if (row >= skip_from && row < skip_from + skip_rows) continue;
      n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    }
    return n;
  }
  // The area, once the program has drawn it, against its golden: the pixels
  // that differ, grabbed until they are few or the tries run out. The
  // pointer waits on the desktop, where the program draws no cursor.
  std::size_t against_golden(const char* name, const int a[4], std::size_t allowed, int skip_from = 0,
                             int skip_rows = 0, std::source_location from_line = std::source_location::current()) {
    move(kDesktop, 600, false, from_line);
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
      differ = differing(area(a), want, a[2], skip_from, skip_rows);
    }
    if (differ > allowed) std::filesystem::copy_file(grab, dir + "/" + name, std::filesystem::copy_options::overwrite_existing);
    return differ;
  }
  // The longest run of a row or a column of the area, counted in pixels
  // unlike its most common colour: a line drawn across the picture, even a
  // dashed one, covers a good part of a row or column, letters little of one.
  std::size_t longest_line(const int a[4]) {
    const std::vector<std::uint8_t> px = area(a);
    if (px.size() != static_cast<std::size_t>(a[2]) * a[3] * 3) return SIZE_MAX;
    auto colour = [&](std::size_t i) { return px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]; };
    std::map<int, std::size_t> counts;
    for (std::size_t i = 0; i < px.size() / 3; ++i) ++counts[colour(i)];
    const int common = std::max_element(counts.begin(), counts.end(), [](const auto& l, const auto& r) {
                         return l.second < r.second;
                       })->first;
    std::vector<std::size_t> rows(a[3]), columns(a[2]);
    for (int y = 0; y < a[3]; ++y)
      for (int x = 0; x < a[2]; ++x)
        if (colour(static_cast<std::size_t>(y) * a[2] + x) != common) ++rows[y], ++columns[x];
    return std::max(*std::max_element(rows.begin(), rows.end()), *std::max_element(columns.begin(), columns.end()));
  }
  // Waits until the Time label shows (same) or no longer shows (!same)
  // what it showed.
  bool label_changes(const std::vector<std::uint8_t>& was, bool same, int ms) {
    for (int waited = 0; waited < ms; waited += 300) {
      if ((differing(area(kTimeLabelArea), was) < 20) == same) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
  }
  static std::size_t files_there(const std::vector<std::string>& paths) {
    std::size_t n = 0;
    for (const std::string& p : paths) {
      struct stat st;
      n += stat(p.c_str(), &st) == 0 && st.st_size > 0;
    }
    return n;
  }
  static bool all_there(const std::vector<std::string>& paths) { return files_there(paths) == paths.size(); }
  // The files made in a folder, as they are made.
  struct watch {
    int fd;
    explicit watch(const std::string& folder) : fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
      if (fd >= 0 && inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE) < 0) {
        close(fd);
        fd = -1;
      }
    }
    ~watch() {
      if (fd >= 0) close(fd);
    }
    watch(const watch&) = delete;
    watch& operator=(const watch&) = delete;
  };
  // Whether a file was made or written in the folder within ms (what came
  // before is taken too).
  static bool new_file_in(const watch& w, int ms) {
    pollfd p = {w.fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char events[4096];
    while (read(w.fd, events, sizeof events) > 0) {
    }
    return true;
  }
  // The program stopped (SIGSTOP, every thread) until this goes: what the
  // screen shows then stays as it is.
  struct held {
    pid_t pid;
    explicit held(pid_t p) : pid(p) {
      int status = 0;
      if (kill(pid, SIGSTOP) == 0) waitpid(pid, &status, WUNTRACED);
    }
    ~held() { kill(pid, SIGCONT); }
    held(const held&) = delete;
    held& operator=(const held&) = delete;
  };
  // Waits for the files, each whole (its size still a moment later).
  bool files_appear(const std::vector<std::string>& paths, int ms) {
    for (int waited = 0; waited < ms; waited += 500) {
      if (all_there(paths)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The screen that shows why stays with the failed run.
    run({import, "-display", server.display, "-window", "root", dir + "/files_missing.png"});
    return false;
  }
};

TEST_F(OperatorRun, SetsUpRendersSavesLoadsAndPlaysByHand) {
  const std::string frames = dir + "/frames";
  ASSERT_EQ(mkdir(frames.c_str(), 0700), 0);
  start();
  if (HasFatalFailure()) return;

  // Two lines into the title.
  move(kEditWindow);
  type("HI");
  key("Return");
  type("HO");
  EXPECT_LE(against_golden("operator_typed.png", kViewArea, 300), 300u);

  // Time: cells 0 to 9, confirmed; the dialog closes and the panel is
  // whole again.
  click_until(kRender, kRenderLight, true, true);
  click_until(kTimeLabel, kTimeCheck, false, true);
  click(kTimeEnd);
  key("End");
  type("9");
  key("Return");
  EXPECT_LE(against_golden("operator_time.png", kTimeArea, kHilite), kHilite);
  click_until(kTimeCheck, kTimeCheck, false, false);

  // Target: Disk, Targa, the test's own folder, a prefix, confirmed.
  click_until(kTargetLabel, kTargetCheck, false, true);
  click(kDiskKind);
  choose(kFormat, kTargaRow);
  retype(kPath, static_cast<int>(dir.size()) + 4, frames);
  retype(kPrefix, 8, "hiho.");
  EXPECT_LE(against_golden("operator_target_targa.png", kTargetArea, kHilite, kPathRow[0], kPathRow[1]), kHilite);
  click_until(kTargetCheck, kTargetCheck, false, false);

  // Background: a constant blue from the colour tool, applied, closed.
  click_until(kBackgroundLabel, kBackgroundCheck, false, true);
  click(kSwatch);
  click(kValueRamp);
  click(kBlue);
  click(kColourToolClose, true);
  click(kBackgroundCheck);
  EXPECT_LE(against_golden("operator_background.png", kBackgroundArea, kHilite), kHilite);
  click_until(kBackgroundClose, kBackgroundCheck, false, false, true);
  EXPECT_LE(against_golden("operator_render_panel.png", kPanelArea, kHilite), kHilite);

  // Start Render: ten Targa frames of the two lines over the blue, and the
  // Time label ends on "Done".
  move({kStartRender.x, kStartRender.y - 40}, 600);
  click(kStartRender);
  const std::vector<std::string> targa = numbered(frames, "hiho.%03d.tga", 10);
  ASSERT_TRUE(files_appear(targa, 60000)) << "no Targa frames in " << frames;
  for (const std::string& f : targa) expect_title(f, 720, 486);
  EXPECT_LE(against_golden("operator_rendered.png", kPanelArea, kHilite), kHilite);

  // Back in TEXT, saved under a name typed into the save tool's empty
  // field.
  click_until(kText, kTextLight, true, true);
  move(kDesktop, 1500);
  const std::vector<std::uint8_t> before_save = area(kViewArea);
  click_until(kSave, kFileCheck, false, true);
  click(kFileField);
  type("two");
  key("Return");
  click_until(kFileCheck, kFileCheck, false, false);
  ASSERT_TRUE(files_appear({dir + "/two.tle"}, 20000)) << "no title file";

  // Cleared: the empty title a fresh start shows, its background too.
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

  // Target again: TIFF on disk at a custom 1920 x 1080 with fields and
  // matte; the prefix typed stays. Ten frames and ten mattes, the Time
  // label counting the frames while they render.
  click_until(kRender, kRenderLight, true, true);
  click_until(kTargetLabel, kTargetCheck, false, true);
  choose(kFormat, kTiffRow);
  choose(kResolution, kCustomRow);
  retype(kCustomX, 5, "1920");
  retype(kCustomY, 5, "1080");
  click_until(kCustomCheck, kCustomCheck, false, false);
  click(kFields);
  click(kMatte);
  EXPECT_LE(against_golden("operator_target_tiff.png", kTargetArea, kHilite, kPathRow[0], kPathRow[1]), kHilite);
  click_until(kTargetCheck, kTargetCheck, false, false);
  // The picture widens to the output's aspect, and the dashed home box
  // stays outside it: no line runs across it.
  move(kDesktop, 1000);
  std::size_t line = SIZE_MAX;
  for (int tries = 0; tries < 20 && line >= 100; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    line = longest_line(kWideViewArea);
  }
  EXPECT_LT(line, 100u) << "a line across the view at 1920 x 1080";
  const std::vector<std::uint8_t> stopped = area(kTimeLabelArea);
  const watch frames_watch(frames);
  ASSERT_GE(frames_watch.fd, 0);
  move({kStartRender.x, kStartRender.y - 40}, 600);
  click(kStartRender);
  const std::vector<std::string> tiff = numbered(frames, "hiho.%03d_test.tif", 10);
  std::vector<std::string> written = tiff;
  for (const std::string& m : numbered(frames, "hiho.%03d_test_matte.tif", 10)) written.push_back(m);
  // The label is read while the program is held, and again only once the
  // program has written another file: however fast it renders, it cannot
  // count past a read of the screen.
  std::vector<std::vector<std::uint8_t>> counts;
  std::size_t looked_at = 0;
  for (int waited = 0; waited < 120000 && !all_there(written); waited += 50) {
    if (!new_file_in(frames_watch, 50)) continue;
    std::vector<std::uint8_t> label;
    {
      const held program_held(program.pid);
      const std::size_t files = files_there(written);
      if (files == looked_at) continue;
      looked_at = files;
      label = area(kTimeLabelArea);
      // The pointer leaves Start Render while the frames render.
      if (!same(pointer, kDesktop)) move(kDesktop, 0, true);
    }
    if (differing(label, stopped) > 50 && (counts.empty() || differing(label, counts.back()) > 20)) counts.push_back(label);
  }
  ASSERT_TRUE(files_appear(written, 5000)) << "no TIFF frames and mattes in " << frames;
  EXPECT_GE(counts.size(), 3u) << "the Time label did not count the frames while they rendered";
  EXPECT_TRUE(shows(kStartRender, true, false)) << "Start Render stays lit after the pointer left it during the render";
  for (const std::string& f : tiff) expect_title(f, 1920, 1080);
  EXPECT_LE(against_golden("operator_rendered_tiff.png", kPanelArea, kHilite), kHilite);

  // Target again: a small window and a reel (a quarter of the window's
  // size); the reel is written beside the frames.
  click_until(kTargetLabel, kTargetCheck, false, true);
  click(kWindowKind);
  // The window kind offers the disk's 1920 x 1080 as the window that would
  // open for it, fitted to the screen: 1279 x 719.
  EXPECT_LE(against_golden("operator_window_fitted.png", kWindowSizeArea, 50), 50u);
  retype(kWindowX, 5, "360");
  retype(kWindowY, 5, "243");
  click(kReel);
  EXPECT_LE(against_golden("operator_target_window.png", kTargetArea, kHilite, kPathRow[0], kPathRow[1]), kHilite);
  click_until(kTargetCheck, kTargetCheck, false, false);
  const std::vector<std::uint8_t> done = area(kTimeLabelArea);
  move({kStartRender.x, kStartRender.y - 40}, 600);
  click(kStartRender);
  // The Time label counts and ends on "Done" again.
  EXPECT_TRUE(label_changes(done, false, 30000)) << "the window render did not start";
  EXPECT_TRUE(label_changes(done, true, 180000)) << "the window render did not end";
  ASSERT_TRUE(files_appear({frames + "/test.reel"}, 5000)) << "no reel in " << frames;
  EXPECT_LE(against_golden("operator_rendered_window.png", kWholeScreen, 2000), 2000u);

  // "player" plays the reel in a window of its own in the middle of the
  // screen; the pointer on it, Escape ends it and the screen under it shows
  // again.
  move(kDesktop, 600);
  const std::vector<std::uint8_t> view = area(kViewArea);  // with the player's place
  click(kPlayer);
  editor_waits = true;
  EXPECT_LE(against_golden("operator_player.png", kPlayerArea, 100), 100u);
  EXPECT_GT(differing(area(kViewArea), view), 10000u) << "no player window";
  move(kPlayerWindow, 400);
  move({kPlayerWindow.x + 2, kPlayerWindow.y + 2}, 400);
  key("Escape");
  // The editor waits for the player's end before it reads input again: the
  // end first, then the screen.
  for (int waited = 0; waited < 60000 && has_child(); waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(has_child()) << "the player did not end on Escape";
  editor_waits = false;
  // The editor does not record this move (measured: it never did, a wait
  // of 20 s each run); the screen below is the evidence.
  move(kDesktop, 400, true);
  std::size_t back = SIZE_MAX;
  for (int tries = 0; tries < 40 && back > 300; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    back = differing(area(kViewArea), view);
  }
  EXPECT_LE(back, 300u) << "the player did not end on Escape";
  // The player's window took the pointer off its button: once the player
  // ended and the pointer is elsewhere the button is drawn unlit.
  EXPECT_TRUE(shows(kPlayer, true, false)) << "the player button stays lit after the player ended";
}

// "clear" after a title of other sizes than the start's, which scrolled the
// view, shows what a fresh start shows at once: the cursor and the baseline
// at the new block's start, nothing of the title before.
TEST_F(OperatorRun, ClearShowsTheScreenOfAFreshStartAtOnce) {
  start();
  if (HasFatalFailure()) return;
  double_click(kPointSize);
  type("80");
  key("Return");
  double_click(kLeading);
  type("30");
  key("Return");
  move(kEditWindow);
  type("BIG");
  key("Return");
  type("TITLE");
  click_until(kClear, kClearYes, false, true);
  click_until(kClearYes, kClearYes, false, false);
  EXPECT_LE(against_golden("operator_cleared.png", kViewArea, 300), 300u);
}

// Number and time fields typed as the README says: a click puts a number
// field's caret where it lands, a double click selects the whole number;
// a time field in timecode takes a whole timecode after a double click and
// a digit typed over the one clicked, at 24, 25 and 30 cells a second.
TEST_F(OperatorRun, NumberAndTimeFieldsTakeWhatIsTypedAsTheReadmeSays) {
  constexpr spot kLeadingBetween = {157, 962};  // between the 1 and the 0 of "10"
  constexpr int kPointSizeArea[4] = {62, 848, 170, 28}, kLeadingArea[4] = {62, 948, 170, 28};
  // The Time dialog's End field, and its seconds' second digit.
  constexpr int kEndArea[4] = {40, 842, 380, 24};
  constexpr spot kEndSeconds = {252, 854};
  const struct {
    int rate, preset;
  } rates[] = {{24, 2}, {25, 1}, {30, 0}};
  for (const auto& r : rates) {
    SCOPED_TRACE(std::to_string(r.rate) + " cells a second");
    const std::string home = dir + "/home" + std::to_string(r.rate);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    golden::spit(home + "/.orvane.prefs", "end colors\n----------------- VIDEO_SETUP_1.02 ---------------------\n" +
                                              std::to_string(r.rate) + " \t\t// Video Frame Rate\n" +
                                              std::to_string(r.preset) +
                                              " \t\t// Enumerated Video Frame Rate\n0 \t\t// Abekas Mode\n"
                                              "0 \t\t// Field Dominance\n");
    extra_settings = {"HOME=" + home};
    stop();
    start();
    if (HasFatalFailure()) return;
    if (r.rate == 24) {
      double_click(kPointSize);
      type("40");
      key("Return");
      EXPECT_LE(against_golden("operator_point_size_40.png", kPointSizeArea, 30), 30u);
      click(kLeadingBetween);
      type("4");
      key("Return");
      EXPECT_LE(against_golden("operator_leading_140.png", kLeadingArea, 30), 30u);
    }
    click_until(kRender, kRenderLight, true, true);
    click_until(kTimeLabel, kTimeCheck, false, true);
    double_click(kTimeEnd);
    type("00:00:03:00");
    key("Return");
    EXPECT_LE(against_golden("operator_end_3s.png", kEndArea, 30), 30u);
    click(kEndSeconds);
    type("5");
    key("Return");
    EXPECT_LE(against_golden("operator_end_5s.png", kEndArea, 30), 30u);
    click_until(kTimeCheck, kTimeCheck, false, false);
  }
}

// A title saved under a name is named with one blank after the colon; named
// on the command line it loads named so; a garbage one named there leaves
// its refusal alone on the screen, the loading box gone, and once answered
// the screen of a fresh start.
TEST_F(OperatorRun, TitlesNamedAtStartUpAreNamedAndAGarbageOneLeavesNoBox) {
  constexpr int kTitleNameArea[4] = {62, 460, 350, 30};
  start();
  if (HasFatalFailure()) return;
  move(kEditWindow);
  type("WALK");
  click_until(kSave, kFileCheck, false, true);
  click(kFileField);
  type("walk1");
  key("Return");
  click_until(kFileCheck, kFileCheck, false, false);
  ASSERT_TRUE(files_appear({dir + "/walk1.tle"}, 20000)) << "no title file";
  EXPECT_LE(against_golden("operator_title_name_walk1.png", kTitleNameArea, 30), 30u) << "after the save";
  stop();
  extra_words = {"walk1.tle"};
  start();
  if (HasFatalFailure()) return;
  EXPECT_LE(against_golden("operator_title_name_walk1.png", kTitleNameArea, 30), 30u) << "named at start-up";
  EXPECT_LE(against_golden("operator_walk1_loaded.png", kViewArea, 300), 300u);
  stop();
  golden::spit(dir + "/garbage.tle", "garbage, not a title\n");
  extra_words = {"garbage.tle"};
  // The refusal comes up where the pointer is, away from the loading box.
  xdo({"mousemove", "640", "250"});
  start();
  if (HasFatalFailure()) return;
  EXPECT_LE(against_golden("operator_garbage_refused.png", kWholeScreen, 2000), 2000u);
  constexpr int kMiddle[4] = {340, 300, 600, 400};
  const spot check = green_in(kMiddle);
  ASSERT_GE(check.x, 0) << "no refusal";
  click_until(check, check, false, false);
  EXPECT_LE(against_golden("operator_cleared.png", kViewArea, 300), 300u) << "not the screen of a fresh start";
}

// Export as a newcomer meets it: no settings, a search path that does not
// name the build, and the Wavefront script found beside the program.
TEST_F(OperatorRun, ExportFindsItsScriptBesideTheProgram) {
  constexpr spot kExport = {190, 557}, kExportFile = {270, 747}, kExportCheck = {484, 669};
  extra_settings = {"PATH=/usr/bin:/bin"};
  start();
  if (HasFatalFailure()) return;
  move(kEditWindow);
  type("AB");
  click_until(kExport, kExportCheck, false, true);
  click(kExportFile);
  type("ab");
  click_until(kExportCheck, kExportCheck, false, false);
  ASSERT_TRUE(files_appear({dir + "/ab.obj"}, 20000)) << "no OBJ file";
  const std::string obj = golden::slurp(dir + "/ab.obj");
  EXPECT_NE(obj.find("# 'A'"), std::string::npos);
  EXPECT_NE(obj.find("\nv "), std::string::npos);
}

// The preferences by hand: "set default" says that it wrote the file, and a
// click on a swatch's colour patch opens the colour tool on that colour as
// a click on its label does.
TEST_F(OperatorRun, SetDefaultSaysSoAndASwatchPatchOpensTheColourTool) {
  constexpr spot kPrefs = {318, 557}, kRenderWarpCheck = {414, 763};
  constexpr spot kSetDefault = {521, 574};
  // Where the message comes up, centred on the pointer: its width follows
  // the folder it names.
  constexpr int kMessageRow[4] = {150, 520, 700, 100};
  constexpr spot kEditColours = {303, 618}, kSwatchCheck = {699, 108};
  // The patches of "timecode display" (cyan) and "view tool gadget (hilit)"
  // (red), above their labels.
  constexpr spot kCyanPatch = {514, 564}, kRedPatch = {684, 616};
  constexpr int kColourToolArea[4] = {200, 152, 284, 366};
  const std::string home = dir + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  extra_settings = {"HOME=" + home};
  start();
  if (HasFatalFailure()) return;
  click_until(kPrefs, kRenderWarpCheck, true, true);
  click(kSetDefault);
  const spot check = green_in(kMessageRow);
  ASSERT_GE(check.x, 0) << "no message after set default";
  struct stat st;
  EXPECT_EQ(stat((home + "/.orvane.prefs").c_str(), &st), 0) << "no default preferences written";
  // The message's text names the test's own folder, made afresh each run,
  // in letters of their own widths: its row is left out, and the message is
  // compared from its left edge.
  const int message[4] = {check.x - 25, check.y - 50, 200, 76};
  EXPECT_LE(against_golden("operator_set_default.png", message, 100, 4, 18), 100u);
  click_until(check, check, false, false);
  click_until(kEditColours, kSwatchCheck, false, true);
  click(kCyanPatch);
  EXPECT_LE(against_golden("operator_swatch_patch.png", kColourToolArea, 300), 300u);
  click(kRedPatch);
  EXPECT_LE(against_golden("operator_swatch_patch_red.png", kColourToolArea, 300), 300u);
}

// Without a window manager X gives the keyboard to no window when the
// window that had it closes.
TEST_F(OperatorRun, TheKeyboardComesBackAfterThePlayerWithoutAWindowManager) {
  keyboard_comes_back_after_the_player();
}

TEST_F(OperatorRun, TheKeyboardComesBackAfterThePlayerUnderAWindowManager) {
  const std::string wm = find_program("evilwm");
  ASSERT_FALSE(wm.empty()) << "needs evilwm";
  outside::child manager;
  manager.pid = outside::spawn_with({wm}, {"DISPLAY=" + server.display}, nullptr);
  ASSERT_GT(manager.pid, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  keyboard_comes_back_after_the_player();
}

}  // namespace
