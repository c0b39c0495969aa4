// The device queue: entries from scripted pointer and key input, window
// manager entries, timers and the headless end of input.

#include <utility>

#include "gfx_fixture.h"
#include "platform/screen/screen.h"

namespace {

using gfx_test::fake_time;
using gfx_test::GfxTest;
using entry = std::pair<gfx::Device, int>;

std::vector<entry> drain() {
  std::vector<entry> out;
  while (gfx::qtest()) {
    std::int16_t v;
    gfx::Device d = gfx::qread(&v);
    out.push_back({d, v});
  }
  return out;
}

int bordered(int x, int y, int w, int h, const char* title) {
  gfx::prefposition(x, x + w - 1, y, y + h - 1);
  return gfx::winopen(title);
}

TEST_F(GfxTest, WindowsOpenAtExactPlacesAndStack) {
  int a = bordered(100, 200, 50, 40, "a");
  int b = open(120, 210, 30, 20);
  const screen::window_info* ia = screen::info(a);
  ASSERT_NE(ia, nullptr);
  EXPECT_EQ(ia->x, 100);
  EXPECT_EQ(ia->y, 200);
  EXPECT_EQ(ia->w, 50);
  EXPECT_EQ(ia->h, 40);
  EXPECT_TRUE(ia->bordered);
  EXPECT_FALSE(screen::info(b)->bordered);
  EXPECT_EQ(gfx::windepth(b), 1);
  EXPECT_EQ(gfx::windepth(a), 2);
  gfx::winset(a);
  int x, y, w, h;
  gfx::getorigin(&x, &y);
  gfx::getsize(&w, &h);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(w, 50);
  gfx::winpop();
  EXPECT_EQ(gfx::windepth(a), 1);
  gfx::winpush();
  EXPECT_EQ(gfx::windepth(a), 2);
  gfx::winmove(10, 20);
  gfx::getorigin(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  gfx::winposition(0, 99, 0, 49);
  gfx::getsize(&w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  gfx::winclose(b);
  EXPECT_EQ(screen::info(b), nullptr);
  EXPECT_EQ(gfx::winget(), a);
}

TEST_F(GfxTest, ScriptedPointerAndKeysProduceQueueEntries) {
  int a = open(100, 100, 50, 50);
  int b = open(300, 100, 50, 50);
  gfx::qdevice(gfx::LEFTMOUSE);
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gfx::qdevice(gfx::AKEY);
  gfx::qdevice(gfx::LEFTSHIFTKEY);
  gfx::qdevice(gfx::KEYBD);
  drain();
  gfx::inject_pointer(110, 120);  // into a
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  gfx::inject_key(gfx::AKEY, true);
  gfx::inject_key(gfx::AKEY, false);
  gfx::inject_key(gfx::LEFTSHIFTKEY, true);
  gfx::inject_key(gfx::AKEY, true);
  gfx::inject_pointer(310, 120);  // into b: only x changes
  gfx::inject_pointer(10, 10);    // over no window: the move that leaves b is still told
  gfx::inject_pointer(12, 12);    // a move over no window is not
  gfx::inject_key(gfx::AKEY, true);  // no focus: not delivered
  const std::vector<entry> want = {
      {gfx::INPUTCHANGE, a}, {gfx::MOUSEX, 110}, {gfx::MOUSEY, 120}, {gfx::LEFTMOUSE, 1}, {gfx::LEFTMOUSE, 0},
      {gfx::AKEY, 1}, {gfx::KEYBD, 'a'}, {gfx::AKEY, 0}, {gfx::LEFTSHIFTKEY, 1}, {gfx::AKEY, 1},
      {gfx::KEYBD, 'A'}, {gfx::INPUTCHANGE, b}, {gfx::MOUSEX, 310}, {gfx::INPUTCHANGE, 0},
      {gfx::MOUSEX, 10}, {gfx::MOUSEY, 10}};
  EXPECT_EQ(drain(), want);
  EXPECT_EQ(gfx::getvaluator(gfx::MOUSEX), 12);
  EXPECT_EQ(gfx::getbutton(gfx::LEFTSHIFTKEY), 1);
  EXPECT_EQ(gfx::getbutton(gfx::LEFTMOUSE), 0);
  // Setting the valuators moves the pointer without queue entries.
  gfx::setvaluator(gfx::MOUSEX, 5000, 0, 1279);
  gfx::setvaluator(gfx::MOUSEY, 130, 0, 1023);
  EXPECT_EQ(gfx::getvaluator(gfx::MOUSEX), 1279);
  EXPECT_EQ(gfx::getvaluator(gfx::MOUSEY), 130);
  std::vector<entry> none;
  EXPECT_EQ(drain(), none);
  gfx::Device devs[2] = {gfx::MOUSEX, gfx::LEFTSHIFTKEY};
  std::int16_t vals[2];
  gfx::getdev(2, devs, vals);
  EXPECT_EQ(vals[0], 1279);
  EXPECT_EQ(vals[1], 1);
}

TEST_F(GfxTest, WindowManagerMovesClosesAndIconifies) {
  int a = bordered(100, 100, 80, 60, "a");
  gfx::qdevice(gfx::WINQUIT);
  gfx::qdevice(gfx::WINFREEZE);
  gfx::qdevice(gfx::WINTHAW);
  gfx::qdevice(gfx::LEFTMOUSE);
  EXPECT_EQ(drain(), (std::vector<entry>{{gfx::REDRAW, a}}));
  // Drag the title bar by (30, -20): the window follows, a redraw follows.
  int ty = 100 + 60 + screen::title_height / 2;
  gfx::inject_pointer(140, ty);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_pointer(155, ty - 10);
  gfx::inject_pointer(170, ty - 20);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  EXPECT_EQ(screen::info(a)->x, 130);
  EXPECT_EQ(screen::info(a)->y, 80);
  EXPECT_EQ(drain(), (std::vector<entry>{{gfx::REDRAW, a}}));  // no button entries for the frame
  // The iconify box at the right of the bar: freeze; clicking the icon: thaw.
  const screen::window_info* i = screen::info(a);
  int bx = i->x + i->w - 4 - screen::box_size / 2, by = i->y + i->h + screen::title_height / 2;
  gfx::inject_pointer(bx, by);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  EXPECT_TRUE(screen::info(a)->iconified);
  EXPECT_EQ(drain(), (std::vector<entry>{{gfx::WINFREEZE, a}}));
  gfx::inject_pointer(10, 10);  // the first icon sits at the bottom left
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  EXPECT_FALSE(screen::info(a)->iconified);
  EXPECT_EQ(drain(), (std::vector<entry>{{gfx::WINTHAW, a}}));
  // The close box at the left of the bar.
  i = screen::info(a);
  gfx::inject_pointer(i->x + 4 + screen::box_size / 2, by);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
  EXPECT_EQ(drain(), (std::vector<entry>{{gfx::WINQUIT, a}}));
  EXPECT_NE(screen::info(a), nullptr);  // closing is the program's decision
}

TEST_F(GfxTest, QenterQresetAndQueueFull) {
  gfx::settings().queue_capacity = 5;
  gfx::reset();
  gfx::settings().queue_capacity = 5;
  gfx::settings().clock_us = [] { return fake_time(); };
  gfx::qenter(gfx::REDRAW, 7);
  gfx::qenter(gfx::WINQUIT, 3);
  EXPECT_EQ(gfx::qtest(), gfx::REDRAW);
  gfx::qreset();
  EXPECT_EQ(gfx::qtest(), gfx::NULLDEV);
  for (int k = 0; k < 9; ++k) gfx::qenter(gfx::KEYBD, static_cast<std::int16_t>('a' + k));
  auto got = drain();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[3], (entry{gfx::KEYBD, 'd'}));
  EXPECT_EQ(got[4], (entry{gfx::QFULL, 0}));
}

TEST_F(GfxTest, TimersQueueOneEntryEveryNoiseTicks) {
  gfx::qdevice(gfx::TIMER1);
  gfx::noise(gfx::TIMER1, 6);  // every 0.1 s
  fake_time() += 50000;
  EXPECT_EQ(gfx::qtest(), gfx::NULLDEV);
  fake_time() += 60000;
  EXPECT_EQ(gfx::qtest(), gfx::TIMER1);
  // While one is unread no more pile up.
  fake_time() += 1000000;
  EXPECT_EQ(drain().size(), 1u);
  // A blocking read waits for the next tick.
  std::int64_t before = fake_time();
  gfx::qenter(gfx::KEYBD, 'x');  // activity keeps the input open
  std::int16_t v;
  EXPECT_EQ(gfx::qread(&v), gfx::KEYBD);
  EXPECT_EQ(gfx::qread(&v), gfx::TIMER1);
  EXPECT_GT(fake_time(), before);
  EXPECT_LE(fake_time(), before + 100000 + 1);
  gfx::unqdevice(gfx::TIMER1);
}

TEST_F(GfxTest, HeadlessInputClosesAfterTheIdleTime) {
  gfx::settings().idle_timeout_ms = 500;
  int calls = 0;
  gfx::set_input_closed_handler([&] { ++calls; });
  gfx::qdevice(gfx::TIMER0);
  gfx::noise(gfx::TIMER0, 3);
  std::int64_t start = fake_time();
  testing::internal::CaptureStderr();
  int ticks = 0;
  std::int16_t v;
  gfx::Device d;
  while ((d = gfx::qread(&v)) == gfx::TIMER0) ++ticks;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(d, gfx::NULLDEV);
  EXPECT_TRUE(gfx::input_closed());
  EXPECT_EQ(calls, 1);
  EXPECT_NE(err.find("input closed"), std::string::npos);
  EXPECT_GE(ticks, 5);  // 20 ticks a second for half a second
  EXPECT_GE(fake_time() - start, 500000);
  EXPECT_LT(fake_time() - start, 700000);
  // Later reads return at once without a second message.
  testing::internal::CaptureStderr();
  EXPECT_EQ(gfx::qread(&v), gfx::NULLDEV);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(calls, 1);
}

// A busy machine takes long over the last event; the timers that event set
// still come due before the input closes, so a run ends on the same screen
// however loaded the machine is.
TEST_F(GfxTest, HeadlessIdleTimeRunsFromTheWaitNotFromTheEvent) {
  gfx::settings().idle_timeout_ms = 300;
  gfx::qenter(gfx::KEYBD, 'x');
  std::int16_t v;
  EXPECT_EQ(gfx::qread(&v), gfx::KEYBD);
  fake_time() += 2000000;  // the event's work
  gfx::qdevice(gfx::TIMER0);
  gfx::noise(gfx::TIMER0, 12);  // due in 200 ms
  EXPECT_EQ(gfx::qread(&v), gfx::TIMER0);
  EXPECT_FALSE(gfx::input_closed());
  gfx::unqdevice(gfx::TIMER0);
  EXPECT_EQ(gfx::qread(&v), gfx::NULLDEV);
  EXPECT_TRUE(gfx::input_closed());
}

TEST_F(GfxTest, HeadlessInputWithoutTimersClosesAtOnce) {
  int calls = 0;
  gfx::set_input_closed_handler([&] { ++calls; });
  gfx::qenter(gfx::KEYBD, 'q');
  std::int16_t v;
  EXPECT_EQ(gfx::qread(&v), gfx::KEYBD);
  EXPECT_EQ(v, 'q');
  testing::internal::CaptureStderr();
  std::int64_t before = fake_time();
  EXPECT_EQ(gfx::qread(&v), gfx::NULLDEV);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake_time(), before);
  EXPECT_EQ(calls, 1);
  // Closed, entries still queued read as none everywhere (a loop reading
  // while qtest answers must end); reopened, they are read again.
  gfx::qenter(gfx::KEYBD, 'r');
  EXPECT_EQ(gfx::qtest(), gfx::NULLDEV);
  EXPECT_EQ(gfx::qread(&v), gfx::NULLDEV);
  gfx::reopen_input();
  EXPECT_FALSE(gfx::input_closed());
  EXPECT_EQ(gfx::qtest(), gfx::KEYBD);
  EXPECT_EQ(gfx::qread(&v), gfx::KEYBD);
  EXPECT_EQ(v, 'r');
}

TEST_F(GfxTest, DescribesTheDisplay) {
  EXPECT_TRUE(gfx::headless());
  EXPECT_EQ(gfx::getgdesc(gfx::GD_XPMAX), 1280);
  EXPECT_EQ(gfx::getgdesc(gfx::GD_YPMAX), 1024);
  EXPECT_EQ(gfx::getgdesc(gfx::GD_BITS_NORM_SNG_RED) + gfx::getgdesc(gfx::GD_BITS_NORM_SNG_GREEN) +
                gfx::getgdesc(gfx::GD_BITS_NORM_SNG_BLUE),
            24);
  EXPECT_EQ(gfx::getgdesc(gfx::GD_BLEND), 1);
  gfx::reset();
  gfx::settings().screen_width = 1152;
  gfx::settings().screen_height = 900;
  EXPECT_EQ(gfx::getgdesc(gfx::GD_XPMAX), 1152);
  EXPECT_EQ(gfx::getgdesc(gfx::GD_YPMAX), 900);
  gfx::settings().color_bits = 12;  // a display without full colour
  EXPECT_EQ(gfx::getgdesc(gfx::GD_BITS_NORM_SNG_RED) + gfx::getgdesc(gfx::GD_BITS_NORM_SNG_GREEN) +
                gfx::getgdesc(gfx::GD_BITS_NORM_SNG_BLUE),
            12);
  gfx::settings().color_bits = 24;
}

}  // namespace
