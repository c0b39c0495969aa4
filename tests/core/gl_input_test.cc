/*
 * Checks cursor position, cursor filters, key and button queries, timers and the event queue.
 * Playback is the main switch: with it off, queries read the live devices, and with it on they
 * answer from the values held in gl_input. Filters form a stack whose top entry is mirrored in
 * gl_input and decides which function cursor_filter points to. These are globals that outlive a
 * case, so the fixture clears and restores them around each one that uses it.
 */
#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;

namespace {

class GlInput : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    saved = gl_input;
    set_filter(0, nullptr, -1);
    set_play_on(0);
  }
  void TearDown() override {
    // The stack is emptied before the saved state goes back, because set_filter writes
    // gl_input.filter_window and would otherwise alter the restored copy.
    set_filter(0, nullptr, -1);
    gl_input = saved;
    timer2_function = nullptr;
    timer3_function = nullptr;
    GlTest::TearDown();
  }
  input_state saved{};
};

int ticks = 0;
void tick() { ++ticks; }

}  // namespace

TEST_F(GlInput, ValuatorsMoveUnlessPlayingBack) {
  gl_set_valuator(300, 400);
  EXPECT_EQ(gfx::getvaluator(gfx::MOUSEX), 300);
  EXPECT_EQ(gfx::getvaluator(gfx::MOUSEY), 400);
  int16_t x, y;
  // The device is moved directly here, so the 10 read back must come from the valuator. The query
  // also copies it into gl_input.cursor.
  gfx::setvaluator(gfx::MOUSEX, 10, 0, 1280);
  gl_get_valuator(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(gl_input.cursor[0], 10);
  set_play_on(255);
  gl_set_valuator(700, 800);  // only the stored position
  EXPECT_EQ(gl_input.cursor[0], 700);
  EXPECT_EQ(gfx::getvaluator(gfx::MOUSEX), 10);
  gl_get_valuator(&x, &y);  // the stored position, not the valuators
  EXPECT_EQ(x, 700);
  EXPECT_EQ(y, 800);
}

TEST_F(GlInput, MouseBoxTellsWhetherThePairChanged) {
  // A pair of -1 matches neither coordinate below, so the first call has to count as a change
  // whatever an earlier case left. Later on, a difference in one coordinate is enough.
  gl_input.mouse_box_pair[0] = gl_input.mouse_box_pair[1] = -1;
  EXPECT_EQ(gl_set_mouse_box(5, 6, nullptr), 1);
  EXPECT_EQ(gl_set_mouse_box(5, 6, nullptr), 0);
  EXPECT_EQ(gl_input.cursor[1], 6);
  EXPECT_EQ(gl_set_mouse_box(5, 7, nullptr), 1);
}

TEST_F(GlInput, BoxFilterClampsUnlessOverAnotherWindow) {
  open(0, 0, 200, 200);    // index 0
  open(500, 0, 200, 200);  // index 1
  const int16_t box[4] = {10, 20, 30, 40};  // x 10..39, y 20..59
  // Both axes are clamped separately to the last pixel inside the box. For 5, 100 the x rises to
  // 10 and the y falls to 20 + 40 - 1 = 59. The filter's window decides whether that happens: -1
  // clamps everywhere, while another number lets the point through when a different window lies
  // under it.
  struct {
    int window;
    int16_t in[2];
    int16_t out[2];
  } cases[] = {
      {-1, {5, 100}, {10, 59}},    // any window: clamped
      {0, {5, 100}, {10, 59}},     // over the filter window: clamped
      {0, {600, 100}, {600, 100}}, // over another window: unchanged
      {0, {1000, 900}, {39, 59}},  // over no window: clamped
      {1, {100, 10}, {100, 10}},   // filter window 1, over window 0
      {-1, {25, 30}, {25, 30}},    // inside the box
  };
  for (const auto& c : cases) {
    push_filter(box, c.window);
    EXPECT_EQ(cursor_filter, box_filter);
    int16_t out[2] = {0, 0};
    cursor_filter(c.in, out);
    EXPECT_EQ(out[0], c.out[0]) << c.window << " " << c.in[0] << "," << c.in[1];
    EXPECT_EQ(out[1], c.out[1]) << c.window << " " << c.in[0] << "," << c.in[1];
    // The filter has to move the real cursor when it changes a point. For an unchanged point
    // nothing is asked of the valuators, since this case never put them there.
    if (out[0] != c.in[0] || out[1] != c.in[1]) {
      EXPECT_EQ(gfx::getvaluator(gfx::MOUSEX), out[0]);
      EXPECT_EQ(gfx::getvaluator(gfx::MOUSEY), out[1]);
    }
    // Each case takes its own filter off again, so the next push starts from an empty stack.
    EXPECT_EQ(pop_filter(), 1);
  }
}

class GlInputSmall : public GlInput {
 protected:
  void SetUp() override {
    screen_w = 800;
    screen_h = 600;
    GlInput::SetUp();
  }
};

TEST_F(GlInputSmall, BoxFilterKeepsTheCursorOnASmallScreen) {
  const int16_t box[4] = {700, 500, 300, 300};  // reaches past the screen
  push_filter(box, -1);
  const int16_t in[2] = {1000, 1000};
  int16_t out[2];
  box_filter(in, out);
  // The returned point is limited by the box alone, 700 + 300 - 1 = 999, which is past the 800
  // pixel screen. The valuators have a second limit, the screen size, so the two can differ.
  EXPECT_EQ(out[0], 999);
  EXPECT_EQ(gl_inq_app_display_mode()->width, 800);
  EXPECT_LE(gfx::getvaluator(gfx::MOUSEX), 800);
  EXPECT_LE(gfx::getvaluator(gfx::MOUSEY), 600);
}

TEST_F(GlInput, FilterStackKeepsTheTopBoxCurrent) {
  // Popping an empty stack answers 0 and leaves the pass-through filter in place.
  EXPECT_EQ(pop_filter(), 0);
  EXPECT_EQ(cursor_filter, null_filter);
  const int16_t a[4] = {0, 0, 10, 10}, b[4] = {50, 50, 5, 5};
  filter_node* first = push_filter(a, 3);
  EXPECT_EQ(first->window, 3);
  push_filter(b, -1);
  EXPECT_EQ(gl_input.filter_box[0], 50);
  EXPECT_EQ(gl_input.filter_window, -1);
  EXPECT_EQ(pop_filter(), 1);
  // After a pop the entry underneath is copied back into gl_input, with both its box and its
  // window.
  EXPECT_EQ(gl_input.filter_box[0], 0);
  EXPECT_EQ(gl_input.filter_window, 3);
  EXPECT_EQ(cursor_filter, box_filter);
  set_filter(1, b, 2);
  set_filter(7, a, 1);  // other modes do nothing
  EXPECT_EQ(gl_input.filter_window, 2);
  // Mode 0 drops whatever is still stacked, and the window passed with it is not used: the stored
  // one becomes -1, not 0.
  set_filter(0, nullptr, 0);
  EXPECT_EQ(filter_stack, nullptr);
  EXPECT_EQ(cursor_filter, null_filter);
  EXPECT_EQ(gl_input.filter_window, -1);
  const int16_t in[2] = {-4, 9000};
  int16_t out[2];
  null_filter(in, out);
  EXPECT_EQ(out[0], -4);
  EXPECT_EQ(out[1], 9000);
}

TEST_F(GlInput, ModifierAndButtonQueriesFollowPlayback) {
  open(0, 0, 100, 100);
  gfx::inject_pointer(50, 50);  // keys go to the window under the pointer
  gfx::inject_key(gfx::RIGHTSHIFTKEY, true);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  EXPECT_EQ(is_shift_key_down(), 255);
  EXPECT_EQ(is_alt_key_down(), 0);
  EXPECT_EQ(gl_inq_b1_down(), 1);
  EXPECT_EQ(gl_inq_b3_down(), 0);
  // The shift key and left button are still held down at this point. Playback must hide them, so
  // the recorded fields are set to the opposite of the live state. Recorded values come back as
  // stored, which is why alt answers 1 where a live key answers 255.
  set_play_on(255);
  gl_input.rec_shift = 0;
  gl_input.rec_alt = 1;
  gl_input.rec_right = 1;
  gl_input.rec_left = 0;
  EXPECT_EQ(is_shift_key_down(), 0);
  EXPECT_EQ(is_alt_key_down(), 1);
  EXPECT_EQ(is_ctrl_key_down(), 0);
  EXPECT_EQ(gl_inq_b1_down(), 0);
  EXPECT_EQ(gl_inq_b3_down(), 1);
  gfx::inject_key(gfx::RIGHTSHIFTKEY, false);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  // These two queries read the stored modifier bits, not the keyboard, and inq_special_key returns
  // them whole: 1 | 4 is 5.
  gl_input.modifiers = 1 | 4;
  EXPECT_EQ(inq_last_alt_key_state(), 255);
  EXPECT_EQ(inq_special_key(), 5);
  gl_input.modifiers = 2;
  EXPECT_EQ(inq_last_alt_key_state(), 0);
}

TEST(GlArrowKeys, OnlyTheLowByteOfTheFourArrowsCounts) {
  // 0x100 + 73 is 329, whose low byte is 73, so it counts as an arrow. The numbers 72 and 75 lie
  // right beside arrows and must not.
  struct {
    int device;
    int answer;
  } cases[] = {{73, 255}, {74, 255}, {80, 255}, {81, 255}, {75, 0}, {0x100 + 73, 255}, {72, 0}};
  for (const auto& c : cases) EXPECT_EQ(gl_arrow_key(c.device), c.answer) << c.device;
}

TEST_F(GlInput, SwitchesAndCursorSpeed) {
  set_record_on(0);
  EXPECT_EQ(get_record_on(), 0);
  // The value 7 is kept as given and is not turned into 255.
  set_play_on(7);
  EXPECT_EQ(get_play_on(), 7);
  locator_step_on();
  EXPECT_EQ(inq_locator_step(), 255);
  locator_step_off();
  EXPECT_EQ(inq_locator_step(), 0);
  gl_input.cursor_speed = 1;
  gl_toggle_cursor_speed();
  EXPECT_EQ(gl_input.cursor_speed, 10);
  gl_toggle_cursor_speed();
  EXPECT_EQ(gl_input.cursor_speed, 1);
}

TEST_F(GlInput, TimersQueueTheirDevices) {
  enable_null_events(5);
  EXPECT_EQ(gl_input.null_events, 1);
  EXPECT_TRUE(gfx::isqueued(gfx::TIMER0));
  adjust_null_event_freq(9);
  disable_null_events();
  EXPECT_EQ(gl_input.null_events, 0);
  EXPECT_FALSE(gfx::isqueued(gfx::TIMER0));
  enable_timer2_events(tick, 3);
  // A timer without a function is still queued; the function is stored separately from the device.
  enable_timer3_events(nullptr, 4);
  EXPECT_TRUE(gfx::isqueued(gfx::TIMER2));
  EXPECT_TRUE(gfx::isqueued(gfx::TIMER3));
  EXPECT_EQ(timer2_function, tick);
  EXPECT_EQ(timer3_function, nullptr);
  testing::internal::CaptureStdout();
  post_null_event();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tick...\n");
}

TEST_F(GlInput, FirstWindowQueuesTheInputDevicesButNotRedraw) {
  // The pointer is placed before the window opens, because opening the first window sets up the
  // input and takes the starting cursor position from the device.
  gfx::inject_pointer(123, 456);
  open(0, 0, 10, 10);
  for (int d : {143, 144, 155, 156, 157, 266, 267, 101, 102, 103, 5, 6, 145, 3, 7, 11, 20, 8, 46,
                53, 57, 51, 83, 9, 60, 61, 62, 59, 76, 167, 169, 516, 4, 546, 542, 535, 73, 81,
                539, 540, 534})
    EXPECT_TRUE(gfx::isqueued(d)) << d;
  EXPECT_EQ(gl_input.cursor[0], 123);
  EXPECT_EQ(gl_input.cursor[1], 456);
  EXPECT_EQ(gl_input.last_motion_time, 0);
  EXPECT_GT(gl_read_event_timer(), 86000LL * 1000000);
}

TEST_F(GlInput, WaitingForAKeystrokeDropsOtherEntries) {
  gfx::qdevice(gfx::KEYBD);
  gfx::qdevice(gfx::LEFTMOUSE);
  // One entry goes in before the keystroke and one after it. The wait discards the first and
  // consumes the key, so the next read must give the 0 of the release and not the 1 of the press.
  gfx::qenter(gfx::LEFTMOUSE, 1);
  gfx::qenter(gfx::KEYBD, 'a');
  gfx::qenter(gfx::LEFTMOUSE, 0);
  gl_debug_wait_for_keystroke();
  int16_t v;
  EXPECT_EQ(gfx::qread(&v), gfx::LEFTMOUSE);
  EXPECT_EQ(v, 0);
  gfx::qenter(gfx::LEFTMOUSE, 1);
  gl_qreset();
  EXPECT_EQ(gfx::qtest(), 0);
}
