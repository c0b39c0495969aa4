// The orvane program under a virtual X server: its SDL window, grabbed from
// the X root with ImageMagick, equals the screen the program wrote after
// playing the demo; SIGTERM ends it without a question; and xdotool's
// moves, clicks, held keys and wheel steps land as a hand's would.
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
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"

namespace {

TEST(ProgramOutside, TheWindowShowsTheScreenAfterTheDemo) {
  const std::string import = outside::find_program("import");
  ASSERT_FALSE(import.empty()) << "needs ImageMagick";
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";

  const std::string dir = orvane::support::make_temp_folder("orvane-outside"), shot = dir + "/demo.png", grab = dir + "/grab.png";
  ASSERT_FALSE(dir.empty());
  // The settings go to the program alone, not to the cases after this one.
  const std::vector<std::string> settings = {"DISPLAY=" + server.display,
                                             "ORVANE_DISPLAY=window",
                                             "SDL_RENDER_DRIVER=software",
                                             "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
                                             "ORVANE_DEFAULT_FONT=NimbusRoman-Regular",
                                             "ORVANE_TEMP_DIR=" + dir,
                                             "ORVANE_SNAPSHOT=" + shot};
  outside::child program;
  program.pid = outside::spawn_with({ORVANE_BIN_DIR "/orvane", "-p", ORVANE_SOURCE_DIR "/program/demo/demo.play"},
                                    settings, nullptr);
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
  const std::string dir = orvane::support::make_temp_folder("orvane-outside");
  ASSERT_FALSE(dir.empty());
  // SDL's D-Bus connection is never freed; the leak check of the program's
  // own memory runs headless.
  const std::vector<std::string> settings = {"DISPLAY=" + server.display,
                                             "ORVANE_DISPLAY=window",
                                             "SDL_RENDER_DRIVER=software",
                                             "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR,
                                             "ORVANE_DEFAULT_FONT=NimbusRoman-Regular",
                                             "ORVANE_TEMP_DIR=" + dir,
                                             "ORVANE_SNAPSHOT",
                                             "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
  outside::child program;
  program.pid = outside::spawn_with({ORVANE_BIN_DIR "/orvane"}, settings, nullptr);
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

// Escape typed over the player's window ends it also when every frame is
// late (a rate no display keeps up with): the player reads its input once
// a frame and not only while waiting for the next one.
TEST(ProgramOutside, ThePlayerEndsOnEscapeWhenItsFramesRunLate) {
  const std::string xdotool = outside::find_program("xdotool"), convert = outside::find_program("convert");
  ASSERT_FALSE(xdotool.empty() || convert.empty()) << "needs ImageMagick and xdotool";
  outside::x_server server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  const std::string dir = orvane::support::make_temp_folder("orvane-player");
  ASSERT_FALSE(dir.empty());
  for (const char* frame : {"red f1.tga", "blue f2.tga"}) {
    const std::string words = frame, colour = words.substr(0, words.find(' '));
    ASSERT_EQ(outside::run({convert, "-size", "320x240", "xc:" + colour, dir + "/" + words.substr(words.find(' ') + 1)}), 0);
  }
  const std::vector<std::string> on_x = {"DISPLAY=" + server.display};
  const std::string printed = dir + "/printed.txt";
  outside::child player;
  player.pid = outside::spawn_with({ORVANE_BIN_DIR "/orvane_player", "-rate", "1000", dir + "/f1.tga"},
                                   {"DISPLAY=" + server.display, "ORVANE_DISPLAY=window", "SDL_RENDER_DRIVER=software",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                                   printed.c_str());
  ASSERT_GT(player.pid, 0);
  bool shown = false;
  for (int waited = 0; waited < 20000 && !shown; waited += 200) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shown = outside::run_with({xdotool, "search", "--onlyvisible", "--name", "orvane"}, on_x) == 0;
  }
  ASSERT_TRUE(shown) << "no player window";
  // The window opens in the middle of the screen; the keys go where the
  // pointer is.
  ASSERT_EQ(outside::run_with({xdotool, "mousemove", "638", "510"}, on_x), 0);
  ASSERT_EQ(outside::run_with({xdotool, "mousemove", "640", "512"}, on_x), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(outside::run_with({xdotool, "key", "Escape"}, on_x), 0);
  int status = -1;
  pid_t ended = 0;
  for (int waited = 0; waited < 10000 && ended == 0; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = waitpid(player.pid, &status, WNOHANG);
  }
  ASSERT_EQ(ended, player.pid) << "Escape did not end the player";
  player.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(golden::slurp(printed).rfind("played ", 0), 0u) << golden::slurp(printed);
  std::filesystem::remove_all(dir);
}

// ---- live input: a hand's moves, clicks, held keys and the wheel ----

class LiveInput : public testing::Test {
 protected:
  std::string xdotool = outside::find_program("xdotool"), import = outside::find_program("import");
  std::string dir, shot, record;
  outside::x_server server;
  outside::child program;

  void SetUp() override {
    ASSERT_FALSE(import.empty() || xdotool.empty()) << "needs ImageMagick and xdotool";
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    dir = orvane::support::make_temp_folder("orvane-live");
    ASSERT_FALSE(dir.empty());
    shot = dir + "/played.png";
    record = dir + "/live.rec";
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir);
  }
  std::vector<std::string> settings(const std::string& snapshot, bool window) const {
    // Without icons, as the goldens were made; SDL's D-Bus connection is
    // never freed, so the leak check stays with the headless runs.
    std::vector<std::string> s = {"ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR, "ORVANE_DEFAULT_FONT=NimbusRoman-Regular",
                                  "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + snapshot,
                                  "SDL_RENDER_DRIVER=software", "ICON_DIR=" + dir + "/no-icons"};
    if (window) {
      s.push_back("ORVANE_DISPLAY=window");
      s.push_back("DISPLAY=" + server.display);
      s.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    } else {
      s.push_back("ORVANE_DISPLAY=headless");
      s.push_back("ORVANE_IDLE_TIMEOUT_MS=300");
    }
    return s;
  }
  // The program with a window, after it played the events (their last
  // screen written), ready for live input; in the folder given when one is
  // (where a render writes its frames).
  void start_live(const std::string& events, const char* cwd = nullptr) {
    const std::string file = dir + "/live.play";
    golden::spit(file, events);
    // The settings go to the program alone, not to the cases after this one.
    program.pid = outside::spawn_with({ORVANE_BIN_DIR "/orvane", "-p", file, "-r", record}, settings(shot, true), nullptr,
                                      cwd);
    ASSERT_GT(program.pid, 0);
    struct stat st;
    for (int waited = 0; waited < 120000 && stat(shot.c_str(), &st) != 0; waited += 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(stat(shot.c_str(), &st), 0) << "the events did not play";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // The screen the events give, played headless.
  std::string played(const std::string& events) {
    const std::string file = dir + "/reference.play", out = dir + "/reference.png";
    golden::spit(file, events);
    EXPECT_EQ(outside::run_with({ORVANE_BIN_DIR "/orvane", "-p", file}, settings(out, false)), 0);
    return out;
  }
  // Screen y runs up, X's down.
  static std::string x_y(int y) { return std::to_string(1023 - y); }
  void xdo(const std::vector<std::string>& args, int settle_ms = 250) {
    std::vector<std::string> full = {xdotool};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(outside::run_with(full, {"DISPLAY=" + server.display}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  }
  // One move straight onto the point, given back once the program read it:
  // a hand waits to see the window a click opened, which under load can
  // take seconds.
  // The record is the wait: no time is set aside for the move itself.
  void move_to(int x, int y) {
    const std::size_t from = outside::record_size(record);
    xdo({"mousemove", std::to_string(x), x_y(y)}, 0);
    EXPECT_TRUE(outside::record_reads(record, from, "266 " + std::to_string(x) + " " + std::to_string(y) + " "))
        << "the program did not read the move to " << x << " " << y;
  }
  // One move straight onto the point from wherever the pointer is, and a
  // click there.
  void move_and_click(int x, int y) {
    move_to(x, y);
    xdo({"click", "1"}, 400);
  }
  // The pixels where the X screen differs from the PNG from the row given
  // down (X's rows), grabbed until they are few or the tries run out. Up to
  // a few dozen a pointer move are the program's drawn cursor marks, left
  // where the pointer passed: a lost click changes far more.
  std::size_t pixels_differing_from(const std::string& png, std::size_t allowed, int first_row = 0) {
    int w1 = 0, h1 = 0;
    std::vector<std::uint8_t> want;
    if (!outside::read_rgb(png, &w1, &h1, &want)) return SIZE_MAX;
    const std::string grab = dir + "/grab.png";
    std::size_t differ = SIZE_MAX;
    for (int attempt = 0; attempt < 150 && differ > allowed; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      int w2 = 0, h2 = 0;
      std::vector<std::uint8_t> got;
      if (outside::run({import, "-display", server.display, "-window", "root", grab}) != 0) continue;
      if (!outside::read_rgb(grab, &w2, &h2, &got) || w1 != w2 || h1 != h2) continue;
      const std::size_t skip = static_cast<std::size_t>(first_row) * static_cast<std::size_t>(w1) * 3;
      differ = skip >= want.size() ? 0
                                   : pixels_differing({want.begin() + static_cast<std::ptrdiff_t>(skip), want.end()},
                                                      {got.begin() + static_cast<std::ptrdiff_t>(skip), got.end()});
    }
    return differ;
  }
  static std::size_t pixels_differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return SIZE_MAX;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }
  static constexpr std::size_t kCursorMarks = 40;  // a pointer move's

  // A box of the screen, in its pixels with y up, both corners in.
  struct box {
    int x0, y0, x1, y1;
  };
  // The box's pixels on the X screen now (empty when no grab was read).
  std::vector<std::uint8_t> grab_box(box b) {
    const std::string grab = dir + "/box.png";
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb, out;
    if (outside::run({import, "-display", server.display, "-window", "root", grab}) != 0) return out;
    if (!outside::read_rgb(grab, &w, &h, &rgb) || w != 1280 || h != 1024) return out;
    for (int y = b.y1; y >= b.y0; --y)
      for (int x = b.x0; x <= b.x1; ++x)
        for (int c = 0; c < 3; ++c) out.push_back(rgb[(static_cast<std::size_t>(1023 - y) * 1280 + x) * 3 + c]);
    return out;
  }
  // The box's pixels once they came to differ from (or, with same, equal)
  // the ones given, polled for up to the time given; empty if they never did.
  std::vector<std::uint8_t> box_once(box b, const std::vector<std::uint8_t>& than, bool same, int ms = 15000) {
    for (int waited = 0; waited <= ms; waited += 250) {
      std::vector<std::uint8_t> now = grab_box(b);
      if (!now.empty() && (now == than) == same) return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return {};
  }
  // The box's pixels once two grabs a while apart are the same: what a
  // stopped preview or render leaves; empty if they keep changing.
  std::vector<std::uint8_t> box_settled(box b, int ms = 15000) {
    std::vector<std::uint8_t> before = grab_box(b);
    for (int waited = 0; waited <= ms; waited += 800) {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      std::vector<std::uint8_t> now = grab_box(b);
      if (!now.empty() && now == before) return now;
      before = now;
    }
    return {};
  }
};

// The demo's events up to its n-th stage marker.
std::string demo_until_stage(int n) {
  std::ifstream in(ORVANE_SOURCE_DIR "/program/demo/demo.play");
  std::string line, out;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line.find("## stage ") != std::string::npos && ++seen == n) break;
    out += line + "\n";
  }
  return out;
}

// The old way round a lost press, in played events: a move beside the
// point first, then onto it, then the click.
std::string careful_click(int x, int y) {
  const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
  return "266 " + std::to_string(x + 1) + " " + std::to_string(y) + " 0\n266" + at + " 0\n103" + at + " 1\n103" +
         at + " 0\n";
}

std::string key_presses(int device, int times, int x, int y) {
  std::string out;
  const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
  for (int i = 0; i < times; ++i) out += std::to_string(device) + at + " 1\n" + std::to_string(device) + at + " 0\n";
  return out;
}

// The TEXT panel's "select block" switch and "Point Size:" field, each
// reached by one move from elsewhere, take the first press; Backspace held
// down deletes the field's text and what was typed after it. The screen is
// the one of the same clicks played the old careful way, with twenty single
// Backspaces.
TEST_F(LiveInput, OneMoveLandsOnTheTextPanelAndHeldBackspaceRepeats) {
  const std::string title = demo_until_stage(1);
  const std::string reference =
      played(title + "266 700 210 0\n" + careful_click(329, 250) + careful_click(175, 160) +
             key_presses(39, 3, 175, 160) + key_presses(61, 20, 175, 160) + key_presses(38, 1, 175, 160) +
             key_presses(46, 1, 175, 160) + key_presses(51, 1, 175, 160));
  start_live(title);
  move_to(700, 210);
  move_and_click(329, 250);  // select block on
  move_and_click(175, 160);  // Point Size:
  xdo({"type", "--delay", "80", "999"});
  xdo({"keydown", "BackSpace"}, 3000);
  xdo({"keyup", "BackSpace"});
  xdo({"type", "--delay", "80", "80"});
  xdo({"key", "Return"}, 600);
  // The window under the pointer has the focus, and a played run leaves it
  // on the edit window: the title bars (above row 460) are not compared.
  EXPECT_LE(pixels_differing_from(reference, 4 * kCursorMarks, 460), 4 * kCursorMarks);
}

// A file browser row, the browser's Y, the MOVES switch, a pull-down row
// (the time display's "cells", reached by one move from the pressed
// switch) and the Keyframe Edit window's part switches, each by one move:
// the screen is the one of the same clicks played the old careful way.
TEST_F(LiveInput, OneMoveLandsOnBrowserRowsPullDownRowsAndKeyframeEditButtons) {
  const struct {
    int x, y;
  } clicks[] = {{151, 192} /* load font */, {140, 165} /* C059-BdIta */, {329, 313} /* Y */,
                {251, 421} /* MOVES */},
    edits[] = {{326, 215} /* keyframe edit */, {156, 517} /* Camera */, {156, 481} /* Motion */,
               {156, 411} /* Lights */};
  std::string careful = "266 700 225 0\n";
  for (const auto& c : clicks) careful += careful_click(c.x, c.y);
  careful += "266 215 61 0\n266 214 61 0\n103 214 61 1\n266 195 16 0\n266 194 16 0\n103 194 16 0\n";
  for (const auto& c : edits) careful += careful_click(c.x, c.y);
  const std::string reference = played(careful + "266 700 225 0\n");
  start_live("266 700 225 0\n");
  for (const auto& c : clicks) move_and_click(c.x, c.y);
  move_to(214, 61);
  xdo({"mousedown", "1"}, 400);
  xdo({"mousemove", "194", x_y(16)});
  xdo({"mouseup", "1"}, 400);  // cells
  for (const auto& c : edits) move_and_click(c.x, c.y);
  move_to(700, 225);
  const std::size_t moves = std::size(clicks) + std::size(edits) + 3;
  EXPECT_LE(pixels_differing_from(reference, moves * kCursorMarks), moves * kCursorMarks);
}

// The wheel over the font browser's list scrolls it as many rows as the
// same wheel steps played give, and the list did move.
TEST_F(LiveInput, TheWheelScrollsAFileList) {
  const std::string open = "266 700 225 0\n266 152 192 0\n266 151 192 0\n103 151 192 1\n103 151 192 0\n"
                           "266 140 165 0\n";
  std::string wheel;
  for (int i = 0; i < 2; ++i) wheel += "171 140 165 1\n171 140 165 0\n";
  wheel += "266 700 225 0\n";
  const std::string still = played(open + "266 700 225 0\n");
  const std::string still_copy = dir + "/still.png";
  std::filesystem::copy_file(still, still_copy, std::filesystem::copy_options::overwrite_existing);
  const std::string scrolled = played(open + wheel);
  int w = 0, h = 0;
  std::vector<std::uint8_t> a, b;
  ASSERT_TRUE(outside::read_rgb(still_copy, &w, &h, &a) && outside::read_rgb(scrolled, &w, &h, &b));
  EXPECT_GT(pixels_differing(a, b), 40 * kCursorMarks) << "two wheel steps did not scroll the list";
  start_live("266 700 225 0\n");
  move_and_click(151, 192);  // load font
  move_to(140, 165);
  xdo({"click", "5"}, 200);
  xdo({"click", "5"}, 600);
  move_to(700, 225);
  EXPECT_LE(pixels_differing_from(scrolled, 4 * kCursorMarks), 4 * kCursorMarks);
}

// Escape pressed once stops a running preview once and a running render
// once: the next preview and the next render still run until the next
// Escape. The light key moved to cell 9999 makes both long: the preview
// loops ("Loop" playback) and the render runs 10000 frames. The preview
// button reads "stop" while the preview runs; the render panel's Time
// label counts the frames.
TEST_F(LiveInput, EscapeStopsAPreviewAndARenderOnceEach) {
  // Up to the scrub (keys at 0 and 60, the cell at 19); a light key set at
  // 19 and moved to 9999 ("set", "set time", the key time dialog's Y);
  // Playback set to Loop.
  const std::string at_9999 = "266 50 716 0\n103 50 716 1\n103 50 716 0\n266 250 694 0\n103 250 694 1\n"
                              "103 250 694 0\n" + key_presses(61, 6, 250, 694) + key_presses(39, 4, 250, 694) +
                              "266 245 730 0\n103 245 730 1\n103 245 730 0\n";
  start_live(demo_until_stage(23) + at_9999 +
             "266 282 93 0\n103 282 93 1\n266 272 45 0\n103 272 45 0\n266 1100 40 0\n",
             dir.c_str());
  const box preview_label = {70, 84, 145, 102};
  const std::vector<std::uint8_t> idle = grab_box(preview_label);
  ASSERT_FALSE(idle.empty());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("preview " + std::to_string(run));
    move_and_click(107, 93);
    xdo({"mousemove", "1100", x_y(40)});
    ASSERT_FALSE(box_once(preview_label, idle, false).empty()) << "the preview did not start";
    // Still running a while on: nothing left over from the last Escape.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(grab_box(preview_label), idle) << "the preview stopped without an Escape";
    xdo({"key", "Escape"});
    EXPECT_FALSE(box_once(preview_label, idle, true).empty()) << "Escape did not stop the preview";
  }

  // The render shows its count only when it ends; the frames it writes
  // in the program's folder say how far it got.
  auto frames_since = [&](std::filesystem::file_time_type since) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      n += e.path().extension() == ".rgb" && e.last_write_time() > since;
    return n;
  };
  // Settled is no new frame for three seconds: under load one frame can
  // take longer than a second.
  auto frames_once = [&](std::filesystem::file_time_type since, bool settled) {
    std::size_t last = frames_since(since);
    int quiet = 0;
    for (int waited = 0; waited <= 60000; waited += 1000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      const std::size_t now = frames_since(since);
      quiet = now == last ? quiet + 1 : 0;
      if (settled ? quiet >= 3 && now > 0 : now > 0) return true;
      last = now;
    }
    grab_box({0, 0, 0, 0});  // the screen stays behind in the folder
    return false;
  };
  move_and_click(369, 421);  // RENDER
  const box time_label = {100, 296, 380, 316};
  std::vector<std::uint8_t> aborted;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("render " + std::to_string(run));
    const auto start = std::filesystem::file_time_type::clock::now();
    move_and_click(239, 78);  // Start Render
    // The frames of the first run are there: Y to "Do the render anyway?".
    if (run == 2) move_and_click(165, 48);
    xdo({"mousemove", "1100", x_y(40)});
    ASSERT_TRUE(frames_once(start, false)) << "the render did not start";
    const std::size_t early = frames_since(start);
    bool more = false;
    for (int waited = 0; waited < 30000 && !more; waited += 250) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      more = frames_since(start) > early;
    }
    EXPECT_TRUE(more) << "the render stopped without an Escape";
    xdo({"key", "Escape"});
    ASSERT_TRUE(frames_once(start, true)) << "Escape did not stop the render";
    EXPECT_LT(frames_since(start), 5000u);
    // Both runs end the same way ("Aborted"), shown once the render ended.
    const std::vector<std::uint8_t> label = box_settled(time_label);
    ASSERT_FALSE(label.empty());
    if (run == 2) { EXPECT_EQ(label, aborted); }
    aborted = label;
  }
}

}  // namespace
