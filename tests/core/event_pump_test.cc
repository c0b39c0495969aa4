// The event pump under a scripted device queue.

#include "demon_test_support.h"

#include "core/key_codes.h"
#include "platform/screen/keys.h"

namespace demontest {
namespace {

class EventPumpTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    gl_input_init();
  }

  struct got {
    int result, kind, code, x, y;
  };

  got next(int wait = 0) {
    int16_t kind = -1, code = -1, position[2] = {-1, -1};
    const int r = gl_event_get(&kind, &code, position, wait, nullptr, nullptr);
    return {r, kind, code, position[0], position[1]};
  }

  // Queues the entry and reads one event.
  got feed(int device, int value) {
    gfx::qenter(device, static_cast<int16_t>(value));
    return next();
  }

  // The next event that is not a double-click timer tick.
  got key(int device, int value = 1) { return feed(device, value); }
};

TEST_F(EventPumpTest, KeysGiveTheirTableCodes) {
  struct row {
    int device, modifiers, caps, code;
  };
  const row rows[] = {
      {11, 0, 0, 'a'}, {11, 4, 0, 'A'}, {11, 0, 1, 'A'}, {11, 4, 1, 'A'}, {20, 0, 0, 'z'},
      {8, 0, 0, '1'},  {8, 4, 0, '!'},  {8, 0, 1, '1'},  {14, 4, 0, '@'}, {57, 0, 0, '\\'},
      {57, 4, 0, '|'}, {50, 4, 0, '"'}, {55, 4, 0, '~'}, {9, 4, 0, 9},    {51, 0, 0, 13},
      {60, 0, 0, 13},  {82, 0, 0, 13},  {61, 0, 0, 8},   {83, 0, 0, 32},
      {59, 0, 0, '0'}, {75, 0, 0, '9'}, {66, 0, 0, '.'}, {76, 0, 0, '-'}, {167, 0, 0, '/'},
      {168, 0, 0, '*'}, {169, 0, 0, '+'},
  };
  for (const row& r : rows) {
    gl_input.modifiers = r.modifiers;
    gl_input.caps_lock = static_cast<int16_t>(r.caps);
    const got g = key(r.device);
    EXPECT_EQ(g.result, 1);
    EXPECT_EQ(g.kind, 2) << r.device;
    EXPECT_EQ(g.code, r.code) << r.device << " modifiers " << r.modifiers << " caps " << r.caps;
    const got release = key(r.device, 0);
    EXPECT_EQ(release.result, 1);
    EXPECT_EQ(release.kind, 0) << r.device;
  }
}

TEST_F(EventPumpTest, EscapeCountsOnItsPressOnlyAndModifiersTrackTheirBits) {
  EXPECT_EQ(key(7, 1).code, 27);
  const got release = key(7, 0);
  EXPECT_EQ(release.kind, 0) << "an Escape release counted as a second Escape";
  EXPECT_EQ(key(6, 1).code, 1008);
  EXPECT_EQ(key(5, 1).code, 1010);
  EXPECT_EQ(key(5, 0).code, 1011);
  EXPECT_EQ(gl_input.modifiers & 4, 0);
  EXPECT_EQ(key(11).code, 'a');
  EXPECT_EQ(key(143, 1).code, 1000);
  EXPECT_EQ(key(145, 1).code, 1006);
  EXPECT_EQ(gl_input.modifiers, 3);
  EXPECT_EQ(key(144, 0).code, 1003);
  EXPECT_EQ(gl_input.modifiers, 2);
  key(4, 1);
  EXPECT_EQ(key(11).code, 'A');
  key(4, 0);
  EXPECT_EQ(key(11).code, 'a');
}

TEST_F(EventPumpTest, ArrowsMoveTheCursorWithoutAnEvent) {
  gl_set_valuator(100, 100);
  const got g = key(80, 1);
  EXPECT_EQ(g.kind, 0);
  EXPECT_EQ(g.x, 101);
  key(80, 0);
  key(81, 1);
  key(73, 1);
  key(74, 1);
  key(74, 1);
  EXPECT_EQ(gl_input.cursor[0], 100);
  EXPECT_EQ(gl_input.cursor[1], 99);
}

TEST_F(EventPumpTest, TwoNearPressesBeforeTheTimerResetMakeADoubleClick) {
  gl_input.cursor[0] = 200;
  gl_input.cursor[1] = 200;
  EXPECT_EQ(feed(103, 1).code, 'a');
  EXPECT_EQ(feed(103, 0).code, 'A');
  gl_input.cursor[0] = 204;
  gl_input.cursor[1] = 196;
  EXPECT_EQ(feed(103, 1).code, 'D');
  EXPECT_EQ(feed(103, 1).code, 'a');
  gl_input.cursor[0] = 210;  // too far: counter resets, no new first position
  EXPECT_EQ(feed(103, 1).code, 'a');
  EXPECT_EQ(feed(103, 1).code, 'a');
  EXPECT_EQ(feed(103, 1).code, 'D');
  EXPECT_EQ(feed(101, 1).code, 'c');
  EXPECT_EQ(feed(102, 1).code, 'b');
  EXPECT_EQ(feed(102, 1).code, 'E');
  EXPECT_EQ(feed(101, 1).code, 'F');
  EXPECT_EQ(feed(101, 1).kind, 4);
}

TEST_F(EventPumpTest, TheSecondTimerTickForgetsTheFirstPress) {
  gl_input.cursor[0] = 200;
  gl_input.cursor[1] = 200;
  EXPECT_EQ(feed(103, 1).code, 'a');
  feed(gfx::TIMER1, 0);
  EXPECT_EQ(gl_input.double_click_running, 1);
  feed(gfx::TIMER1, 0);
  EXPECT_EQ(gl_input.double_click_running, 0);
  EXPECT_FALSE(gfx::isqueued(gfx::TIMER1));
  EXPECT_EQ(feed(103, 1).code, 'a');  // restarts the timer
  EXPECT_EQ(gl_input.double_click_running, 1);
  EXPECT_TRUE(gfx::isqueued(gfx::TIMER1));
  EXPECT_EQ(feed(103, 1).code, 'D');
}

TEST_F(EventPumpTest, TheMouseIsPolledWhileMovingAndQueuedAfterHalfASecondStill) {
  window(200, 300, 400, 300);  // pointer entries come only over a window
  gfx::inject_pointer(300, 400);
  gfx::qreset();
  gl_input.mouse_queued = 0;
  gfx::unqdevice(gfx::MOUSEX);
  gfx::unqdevice(gfx::MOUSEY);
  got g = next();
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.x, 300);
  EXPECT_EQ(g.y, 400);
  clock_now -= 400000;  // the profiling clock counts down
  g = next();
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.x, 300);
  EXPECT_EQ(gl_input.mouse_queued, 0);
  clock_now -= 200000;
  g = next();
  EXPECT_EQ(gl_input.mouse_queued, 1);
  EXPECT_TRUE(gfx::isqueued(gfx::MOUSEX));
  EXPECT_EQ(g.result, 0);  // nothing queued and no waiting
  gfx::inject_pointer(310, 400);
  for (int i = 0; i < 10 && (g = next(1)).kind == 0; ++i) {
  }
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.x, 310);
  EXPECT_EQ(gl_input.mouse_queued, 0);
  EXPECT_FALSE(gfx::isqueued(gfx::MOUSEX));
}

// A hand that moves onto a button, clicks and moves on while the program
// is busy: the press and the release are taken where they came, after a
// move there, and the pointer's last place comes after them.
TEST_F(EventPumpTest, PressesThatCameWhileBusyAreTakenWhereThePointerWasThen) {
  window(200, 300, 400, 300);
  gfx::inject_pointer(300, 400);
  gfx::qreset();
  gl_input.mouse_queued = 0;
  gfx::unqdevice(gfx::MOUSEX);
  gfx::unqdevice(gfx::MOUSEY);
  got g = next();
  ASSERT_EQ(g.kind, 1);
  ASSERT_EQ(g.x, 300);
  // All of it before the next read.
  gfx::inject_pointer(450, 520);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  gfx::inject_pointer(250, 350);
  const struct {
    int kind, code, x, y;
  } want[] = {{1, -1, 450, 520}, {4, 'a', 450, 520}, {4, 'A', 450, 520}, {1, -1, 250, 350}};
  for (const auto& w : want) {
    g = next();
    EXPECT_EQ(g.result, 1);
    EXPECT_EQ(g.kind, w.kind) << w.x << ", " << w.y;
    if (w.code >= 0) {
      EXPECT_EQ(g.code, w.code);
    }
    EXPECT_EQ(g.x, w.x);
    EXPECT_EQ(g.y, w.y);
  }
  // Entered presses (played events) carry no place and go where the pointer is.
  gl_input.cursor[0] = 260;
  gl_input.cursor[1] = 360;
  g = feed(gfx::LEFTMOUSE, 1);
  EXPECT_EQ(g.kind, 4);
  EXPECT_EQ(g.x, 260);
}

TEST_F(EventPumpTest, OnlyTheLowSixteenBitsOfWaitCount) {
  gfx::qreset();
  EXPECT_EQ(next(65536).result, 0);
}

TEST_F(EventPumpTest, IdleTicksOnlyWithNullEventsEnabled) {
  EXPECT_EQ(feed(gfx::TIMER0, 0).kind, 0);
  gl_input.null_events = 1;
  const got g = feed(gfx::TIMER0, 0);
  EXPECT_EQ(g.kind, 8);
  EXPECT_EQ(g.code, 0);
}

TEST_F(EventPumpTest, AFullQueueIsReported) {
  testing::internal::CaptureStdout();
  const got g = feed(gfx::QFULL, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: Input Queue Overflow.\n         Events have been lost. \n");
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(g.kind, 0);
}

TEST_F(EventPumpTest, LosingTheFocusQueuesThePolledMouse) {
  gl_input.mouse_queued = 0;
  gfx::unqdevice(gfx::MOUSEX);
  gfx::unqdevice(gfx::MOUSEY);
  feed(gfx::INPUTCHANGE, 0);
  EXPECT_EQ(gl_input.mouse_queued, 1);
  EXPECT_TRUE(gfx::isqueued(gfx::MOUSEY));
}

// A press that runs a program holding the pointer (the player): its
// release and one move off every window arrive together once it ends. The
// move comes after the release, though the mouse was polled when it came,
// so what the pointer left learns it.
TEST_F(EventPumpTest, AMoveOffEveryWindowThatCameWhileBusyIsReportedAfterTheRelease) {
  window(200, 300, 400, 300);
  gfx::inject_pointer(300, 400);
  gfx::qreset();
  gl_input.mouse_queued = 0;
  gfx::unqdevice(gfx::MOUSEX);
  gfx::unqdevice(gfx::MOUSEY);
  ASSERT_EQ(next().kind, 1);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  ASSERT_EQ(next().code, 'a');
  gfx::inject_button(gfx::LEFTMOUSE, false);
  gfx::inject_pointer(900, 900);
  const struct {
    int kind, code, x, y;
  } want[] = {{4, 'A', 300, 400}, {1, -1, 900, 900}};
  for (const auto& w : want) {
    const got g = next();
    EXPECT_EQ(g.result, 1);
    EXPECT_EQ(g.kind, w.kind) << w.x << ", " << w.y;
    if (w.code >= 0) {
      EXPECT_EQ(g.code, w.code);
    }
    EXPECT_EQ(g.x, w.x);
    EXPECT_EQ(g.y, w.y);
  }
  EXPECT_EQ(gl_input.mouse_queued, 1);
}

TEST_F(EventPumpTest, RefreshChecksAnswerTheLastEscapeOrPress) {
  gfx::qenter(7, 1);
  gfx::qenter(103, 1);
  EXPECT_EQ(gl_refresh_escape_left_mouse_check(), 2);
  gfx::qenter(7, 1);
  gfx::qenter(103, 1);
  gfx::qenter(7, 0);  // the release of the Escape before the press
  EXPECT_EQ(gl_refresh_escape_left_mouse_check(), 2);
  gfx::qenter(103, 1);
  gfx::qenter(7, 1);
  EXPECT_EQ(gl_refresh_escape_left_mouse_check(), 1);
  gfx::qenter(7, 0);
  EXPECT_EQ(gl_refresh_escape_check(), 0);
  gfx::qenter(103, 0);
  EXPECT_EQ(gl_refresh_escape_left_mouse_check(), 0);
  gfx::qenter(7, 1);
  EXPECT_EQ(gl_refresh_check(), 0);
  EXPECT_EQ(gfx::qtest(), 0);
  gfx::qenter(7, 1);
  EXPECT_EQ(gl_refresh_escape_check(), 1);
}

// Home, End, Page Up, Page Down, Delete (not a second Backspace) and the
// wheel's steps give their codes on the press only; the queue takes them
// from the start.
TEST_F(EventPumpTest, ScrollKeysAndWheelStepsGiveTheirCodesOnPress) {
  const struct {
    int device, code;
  } rows[] = {{screen::kHomeDevice, kKeyHome},         {screen::kEndDevice, kKeyEnd},
              {screen::kPageUpDevice, kKeyPageUp},     {screen::kPageDownDevice, kKeyPageDown},
              {screen::kWheelUpDevice, kKeyWheelUp}, {screen::kWheelDownDevice, kKeyWheelDown},
              {62, kKeyDelete}};
  for (const auto& r : rows) {
    EXPECT_TRUE(gfx::isqueued(r.device)) << r.device;
    const got press = key(r.device, 1);
    EXPECT_EQ(press.kind, 2) << r.device;
    EXPECT_EQ(press.code, r.code) << r.device;
    EXPECT_EQ(key(r.device, 0).kind, 0) << r.device;
  }
}

TEST_F(EventPumpTest, WindowQuitClosesTheWindow) {
  iris_window_demon* w = window(100, 100, 200, 100);
  const int id = gl_gl_to_iris_wid(w->window);
  gfx::qreset();
  const got g = feed(gfx::WINQUIT, static_cast<int16_t>(id));
  EXPECT_EQ(g.kind, 0);
  EXPECT_EQ(gl_iris_to_gl_wid(id), -1);
}

}  // namespace
}  // namespace demontest
