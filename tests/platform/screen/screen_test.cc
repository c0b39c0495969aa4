// The screen's window stack, window manager and compositor, driven directly.

#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/screen/keys.h"

namespace {

// Fixture that opens a fresh 200 by 100 headless screen for each test. The screen calls back into
// it from both sides: events are appended to `events` in order of arrival, and the compositor
// fetches each window's pixels from `colour` by window id.
struct ScreenTest : ::testing::Test {
  std::map<int, std::vector<std::uint8_t>> colour;  // per window, A B G R
  std::vector<screen::event> events;

  void SetUp() override {
    screen::open(200, 100, screen::backend_kind::headless);
    screen::set_event_sink([this](const screen::event& e) { events.push_back(e); });
    // Hands out a pointer into the map's vector, so a window's pixels must not be resized while
    // the screen may still read them. An id without an entry gets default planes.
    screen::set_plane_source([this](int id) {
      screen::planes p;
      auto it = colour.find(id);
      if (it != colour.end()) p.colour = it->second.data();
      return p;
    });
    screen::set_top_layer(nullptr);
  }
  void TearDown() override {
    // Both callbacks capture this fixture, so they are taken away before it is destroyed.
    screen::set_event_sink(nullptr);
    screen::set_plane_source(nullptr);
    screen::close();
  }
  int window(int x, int y, int w, int h, std::uint8_t red, bool bordered = false) {
    int id = screen::create_window(x, y, w, h, "w", bordered);
    auto& c = colour[id];
    c.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < c.size(); i += 4) c[i] = 255, c[i + 3] = red;
    return id;
  }
  // Red is the last of the four bytes: (15, 15) on this 200 wide screen is byte (15 * 200 + 15) *
  // 4 + 3 = 12063.
  static int red_at(int x, int y) { return screen::pixels()[(static_cast<std::size_t>(y) * screen::width() + x) * 4 + 3]; }
};

TEST_F(ScreenTest, UpperWindowsCoverLowerOnesAndRaisingChangesThat) {
  int a = window(10, 10, 40, 30, 100);
  int b = window(30, 20, 40, 30, 200);
  screen::warp_pointer(150, 90);
  screen::compose();
  EXPECT_EQ(red_at(15, 15), 100);
  // The windows overlap in x 30 to 49 and y 20 to 39, so this point lies in both.
  EXPECT_EQ(red_at(35, 25), 200);  // b on top
  EXPECT_EQ(screen::window_at(35, 25), b);
  EXPECT_EQ(screen::depth(b), 1);
  screen::raise(a);
  screen::compose();
  EXPECT_EQ(red_at(35, 25), 100);
  EXPECT_EQ(screen::window_at(35, 25), a);
  EXPECT_EQ(screen::depth(a), 1);
  EXPECT_EQ(screen::depth(b), 2);
  // Depth counts from 1 at the top, which leaves 0 for an id that names no window.
  EXPECT_EQ(screen::depth(999), 0);
  // Iconified windows are neither shown nor found.
  screen::iconify(a, true);
  screen::compose();
  EXPECT_EQ(red_at(60, 45), 200);
  EXPECT_EQ(screen::window_at(15, 15), 0);
}

TEST_F(ScreenTest, TitleBarClickRaisesAndTheBarIsNoPartOfTheWindow) {
  int a = window(10, 10, 60, 30, 100, true);
  int b = window(40, 0, 60, 50, 200);
  // The window's own rows are 10 to 39, so y 45 is in the bar above them, and x 35 is left of b,
  // which starts at 40.
  screen::warp_pointer(35, 10 + 30 + 5);  // a's title bar, between its close box and b
  EXPECT_EQ(screen::window_at(35, 45), 0);
  events.clear();
  screen::button(103, true);
  screen::button(103, false);
  EXPECT_EQ(screen::depth(a), 1);
  EXPECT_EQ(screen::depth(b), 2);
  EXPECT_TRUE(events.empty());
  screen::compose();
  EXPECT_NE(red_at(35, 45), 100);  // title bar colour, not the window's
}

TEST_F(ScreenTest, FocusFollowsThePointerButAButtonHeldKeepsIt) {
  int a = window(10, 10, 40, 40, 100);
  screen::warp_pointer(20, 20);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, screen::event_kind::pointer);
  EXPECT_EQ(screen::focus(), a);
  // The press ties the focus to a; only the release looks again at what lies under the pointer,
  // which by then is bare screen.
  screen::button(103, true);
  events.clear();
  screen::pointer_moved(150, 80);  // dragged out of the window
  EXPECT_EQ(screen::focus(), a);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, screen::event_kind::pointer);
  EXPECT_EQ(events[0].x, 150);
  screen::button(103, false);
  EXPECT_EQ(screen::focus(), 0);
  EXPECT_EQ(events.back().kind, screen::event_kind::focus);
  EXPECT_EQ(events.back().window, 0);
  // Keys go nowhere without focus.
  events.clear();
  screen::key(11, true);
  EXPECT_TRUE(events.empty());
}

TEST_F(ScreenTest, ClosingTheDisplayShutsEveryWindow) {
  int a = window(0, 0, 10, 10, 1);
  int b = window(20, 0, 10, 10, 2);
  events.clear();
  screen::close_display();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, screen::event_kind::shut);
  EXPECT_EQ(events[0].window, a);
  EXPECT_EQ(events[1].window, b);
}

TEST_F(ScreenTest, KeyTableGivesTheCharacters) {
  EXPECT_EQ(screen::key_char(11, false, false), 'a');
  EXPECT_EQ(screen::key_char(11, true, false), 'A');
  EXPECT_EQ(screen::key_char(11, false, true), 'A');
  EXPECT_EQ(screen::key_char(8, false, true), '1');  // caps lock leaves digits
  EXPECT_EQ(screen::key_char(8, true, false), '!');
  EXPECT_EQ(screen::key_char(59, true, false), '0');
  // 27 is the ASCII escape character; a device without a character gives 0.
  EXPECT_EQ(screen::key_char(7, false, false), 27);
  EXPECT_EQ(screen::key_char(143, false, false), 0);
  EXPECT_EQ(screen::key_device_for_char('q'), 10);
  EXPECT_EQ(screen::key_device_for_char(' '), 83);
}

}  // namespace
