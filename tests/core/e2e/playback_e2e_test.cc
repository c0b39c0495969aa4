// End to end: two windows with a few generic demons, driven headless by an
// event file through the whole loop (pump, playback, translation, filters,
// routing); then a run is recorded and played back to the same messages and
// the same screen.
//
// The fixture two_windows.events moves into the edit window, clicks button
// A, waits two double-click timer ticks, double clicks button B, then moves
// over the tools window and types i and q; q takes the screenshot and ends
// the loop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/playback.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"
#include "support/temp_folder.h"

namespace {

using namespace orvane;

std::vector<std::string> heard;
std::string snapshot_path;
std::vector<uint32_t> window_pixels;
std::vector<std::string> centres;  // "name r g b" of each button at the end

std::string name_of(object* o) {
  char name[kDemonNameSize] = "";
  get_name_of_object(o, name);
  return name;
}

void hear(object* o, const std::string& what) { heard.push_back(name_of(o) + " " + what); }

// Each click flips the button between its two colours.
int press(object* o, void*, void*, void*) {
  auto* d = static_cast<demon*>(o);
  hear(o, "down");
  d->hilited = d->hilited ? 0 : 255;
  uint32_t packed = 0;
  gl_pack_color(&packed, d->hilited ? 200 : 40, 60, d->hilited ? 40 : 200);
  gl_set_color_map_entry(nullptr, gl_get_color_map_index(nullptr, d->color_block), packed);
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(d, kMsgDemonDraw, nullptr, &draw);
  return 0;
}

int twice(object* o, void*, void*, void*) {
  hear(o, "double");
  return 0;
}

int enter(object* o, void* sender, void* record, void* extra) {
  hear(o, "in");
  return demon_box_in(o, sender, record, extra);
}

int leave(object* o, void* sender, void* record, void* extra) {
  hear(o, "out");
  return demon_box_out(o, sender, record, extra);
}

void read_centre(demon* b) {
  gl_win_set(b->window);
  int ox = 0, oy = 0;
  gfx::getorigin(&ox, &oy);
  uint8_t abgr[4] = {0, 0, 0, 0};
  const int x = b->box[0] + b->box[2] / 2 - ox, y = b->box[1] + b->box[3] / 2 - oy;
  gfx::lrectread(x, y, x, y, abgr);
  centres.push_back(name_of(b) + " " + std::to_string(abgr[3]) + " " + std::to_string(abgr[2]) + " " +
                    std::to_string(abgr[1]));
}

void read_window_pixels() {
  centres.clear();
  for (const char* name : {"A", "B", "C"}) read_centre(static_cast<demon*>(get_named_object(name)));
  window_pixels.clear();
  for (int i = 0; i < num_wids; ++i) {
    demon* d = gl_get_wid_demon(i);
    if (!d) continue;
    gl_win_set(i);
    std::vector<uint8_t> bytes(4 * d->box[2] * d->box[3]);
    gfx::lrectread(0, 0, d->box[2] - 1, d->box[3] - 1, bytes.data());
    for (size_t k = 0; k < bytes.size(); k += 4) window_pixels.push_back(gfx::abgr_word(&bytes[k]));
  }
}

int key(object* o, void*, void* record, void*) {
  const int k = static_cast<event*>(record)->keystroke;
  hear(o, std::string("key ") + static_cast<char>(k));
  if (k == 'q') {
    gfx::screen_snapshot(snapshot_path.c_str());
    read_window_pixels();
    bump();
  }
  return 0;
}

generic_demon* button(demon* window, int x, int y, const char* name) {
  generic_demon* b = create_generic_demon(nullptr, 100, 50);
  b->box[0] = static_cast<int16_t>(x);
  b->box[1] = static_cast<int16_t>(y);
  set_demon_fill_color(b, 40, 60, 200);
  b->procedures[kGenB1Down] = press;
  b->procedures[kGenB1Double] = twice;
  b->procedures[kGenBoxIn] = enter;
  b->procedures[kGenBoxOut] = leave;
  add_demon(b, window);
  name_object(name, b);
  return b;
}

void build_ui() {
  // Each run stands for a fresh program: no clicks counted from before.
  for (int i = 0; i < 3; ++i) gl_input.clicks[i] = 0;
  gl_input.double_click_running = 1;
  gl_input.double_click_ticks = 0;
  gl_input.modifiers = 0;
  gl_input.mouse_queued = 1;
  system_forget();
  system_init();
  iris_window_demon* edit = create_iris_window_demon_pushed(nullptr, 100, 100, 500, 400, "edit", nullptr, nullptr);
  iris_window_demon* tools = create_iris_window_demon_pushed(nullptr, 700, 100, 300, 400, "tools", nullptr, nullptr);
  name_object("edit", edit);
  name_object("tools", tools);
  tools->procedures[kGenKeystroke] = key;
  // The first window makes the colour map the buttons take their blocks from.
  send_message(edit, kMsgPop, inq_demon_god());
  send_message(tools, kMsgPop, inq_demon_god());
  button(edit, 120, 150, "A");
  button(edit, 400, 150, "B");
  button(tools, 720, 200, "C");
  draw_ui();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlaybackEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    folder = orvane::support::make_temp_folder("orvane_e2e");
    ASSERT_FALSE(folder.empty());
    gfx::reset();
    gfx::settings().idle_timeout_ms = 3000;
  }
  void TearDown() override {
    for (const std::string& f : made) std::remove(f.c_str());
    rmdir(folder.c_str());
    timer2_function = nullptr;
    gfx::reset();
  }

  struct outcome {
    std::vector<std::string> messages;
    std::string screen;
    std::vector<uint32_t> pixels;
  };

  std::string file(const std::string& name) {
    made.push_back(folder + "/" + name);
    return made.back();
  }

  // One whole program run: build, loop (ending through q), shut down.
  outcome run(int play, const std::string& play_name, int record, const std::string& record_name,
              const std::string& screen_name) {
    heard.clear();
    snapshot_path = file(screen_name);
    build_ui();
    testing::internal::CaptureStdout();
    dispatch_loop(play, record, 0, play ? play_name.c_str() : nullptr, record ? record_name.c_str() : nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(gfx::input_closed()) << "the run did not end through q";
    outcome o{heard, slurp(snapshot_path), window_pixels};
    gfx::reset();
    return o;
  }

  std::string folder;
  std::vector<std::string> made;
};

const std::vector<std::string> kExpected = {
    "A in", "A down", "A out", "B in", "B down", "B double", "B out", "C in", "tools key i", "tools key q",
};

TEST_F(PlaybackEndToEnd, TheFixturePlaysToTheExpectedMessagesAndScreen) {
  const std::string fixture = std::string(ORVANE_SOURCE_DIR) + "/tests/core/e2e/data/two_windows.events";
  const outcome o = run(1, fixture, 0, "", "fixture.png");
  EXPECT_EQ(o.messages, kExpected);
  ASSERT_FALSE(o.screen.empty());
  EXPECT_EQ(o.screen.substr(1, 3), "PNG");
  // A and B were each pressed once (the double click's second press is
  // not a press): both show their second colour, C its first.
  EXPECT_EQ(centres, (std::vector<std::string>{"A 200 60 40", "B 200 60 40", "C 40 60 200"}));
}

TEST_F(PlaybackEndToEnd, ARecordingPlaysBackToTheSameMessagesAndScreen) {
  const std::string fixture = std::string(ORVANE_SOURCE_DIR) + "/tests/core/e2e/data/two_windows.events";
  const std::string recording = file("recorded.events");
  const outcome first = run(1, fixture, 1, recording, "first.png");
  EXPECT_EQ(first.messages, kExpected);
  const std::string lines = slurp(recording);
  EXPECT_NE(lines.find("//MOUSE3\t\t ## down"), std::string::npos) << lines;
  const outcome again = run(1, recording, 0, "", "again.png");
  EXPECT_EQ(again.messages, first.messages);
  EXPECT_EQ(again.pixels, first.pixels);
  EXPECT_TRUE(again.screen == first.screen) << "screenshots differ";
}

// A live run: a timer feeds the pointer, button and key presses through the
// window manager as a user would, while the run is recorded.
struct live_step {
  int kind;  // 0 pointer, 1 button, 2 key
  int a, b;
};
const live_step kLive[] = {
    {0, 150, 170}, {1, 103, 1}, {1, 103, 0}, {0, 420, 170}, {1, 103, 1}, {1, 103, 0},
    {0, 760, 220}, {0, 765, 220}, {2, 40, 1},  {2, 40, 0},  {2, 10, 1},
};
size_t live_next = 0;

void feed_live() {
  if (live_next >= std::size(kLive)) return;
  const live_step& s = kLive[live_next++];
  if (s.kind == 0) gfx::inject_pointer(s.a, s.b);
  if (s.kind == 1) gfx::inject_button(s.a, s.b != 0);
  if (s.kind == 2) gfx::inject_key(s.a, s.b != 0);
}

void start_feeding(void*) {
  live_next = 0;
  enable_timer2_events(feed_live, 2);
}

TEST_F(PlaybackEndToEnd, ALiveRunRecordedPlaysBackToTheSameMessagesAndWindows) {
  const std::string recording = file("live.events");
  set_start_up_call(start_feeding, nullptr);
  const outcome live = run(0, "", 1, recording, "live.png");
  set_start_up_call(nullptr, nullptr);
  timer2_function = nullptr;
  EXPECT_EQ(live.messages, (std::vector<std::string>{"A in", "A down", "A out", "B in", "B down", "B out", "C in",
                                                     "tools key i", "tools key q"}));
  const std::vector<std::string> live_centres = centres;
  const outcome back = run(1, recording, 0, "", "back.png");
  EXPECT_EQ(back.messages, live.messages);
  // The played run shows the playback cross in the overlay; the windows'
  // own pixels are the same.
  EXPECT_EQ(back.pixels, live.pixels);
  EXPECT_EQ(centres, live_centres);
}

}  // namespace
