/*
 * Follows windows from opening through iconifying, popping and moving to closing, along with the
 * cursor, overlay and full-screen state tied to them. A window is known in three ways: by its
 * index in the window list, by the platform's id and by its demon, and many checks convert between
 * these. The fixture's demons log the messages they get in inbox(), so a case empties it when it
 * wants to count from a certain step. Cases that detach, attach or redraw demons set demon_god
 * themselves, and the fixture clears it afterwards together with the services and the quit hook.
 */
#include <string>

#include "gl_test_support.h"
#include "core/truth.h"

using namespace orvane;
using gltest::GlTest;
using gltest::inbox;
using gltest::rgb;

namespace {

// Counts one demon's messages of one kind. The codes are those the fixture's class records: 1
// destroy, 19 draw, 27 visibility, 44 box out and 51 input enable.
int count(demon* who, int code) {
  int n = 0;
  for (const auto& m : inbox())
    if (m.who == who && m.code == code) ++n;
  return n;
}

int answer_yes(const char*) { return kTrue; }
int answer_no(const char*) { return 0; }
std::string asked;
// Keeps the question for the case to compare and answers no, so the window stays open.
int remember_question(const char* q) {
  asked = q;
  return 0;
}

int hook_calls = 0;
int hook_answer = 0;
// Adding through the pointer proves that the argument registered with the hook is the one handed
// to it, and that it ran once.
int quit_hook(void* argument) {
  ++hook_calls;
  *static_cast<int*>(argument) += 1;
  return hook_answer;
}

}  // namespace

TEST_F(GlTest, OpeningFillsAnEntryWithTheDemonAndItsWindow) {
  iris_window_demon* d = nullptr;
  const int index = open(100, 100, 200, 150, "first", &d);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(num_wids, 1);
  EXPECT_EQ(curr_wid, 0);
  EXPECT_EQ(gl_get_wid_demon(0), d);
  const int id = gl_gl_to_iris_wid(0);
  EXPECT_EQ(gfx::winget(), id);
  EXPECT_EQ(gl_iris_to_gl_wid(id), 0);
  EXPECT_EQ(gl_get_iris_wid_demon(d), id);
  EXPECT_EQ(gl_get_win(), 0);
  EXPECT_EQ(gl_window_demon_destroyed(d), 0);
  EXPECT_EQ(gl_window_demon_iconized(d), 0);
  // Cursor 2 is the ordinary one in these cases and 3 is the wait cursor.
  EXPECT_EQ(gfx::getcursor(), 2);
  EXPECT_EQ(gl_inq_screenspace(), 255);
  EXPECT_EQ(pixel(10, 10), (rgb{0, 0, 0}));
  EXPECT_TRUE(gfx::isqueued(gfx::LEFTMOUSE));  // input set up by the first window
  EXPECT_TRUE(gfx::isqueued(gfx::TIMER1));
  int x = 0, y = 0;
  gl_win_orig(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  int16_t ox = 0, oy = 0;
  gl_win_orig_wid(0, &ox, &oy);
  EXPECT_EQ(ox, 100);
  // Out-of-range queries.
  EXPECT_EQ(gl_get_wid_demon(5), nullptr);
  EXPECT_EQ(gl_gl_to_iris_wid(-1), -1);
  EXPECT_EQ(gl_iris_to_gl_wid(9999), -1);
  EXPECT_EQ(gl_win_set(7), 0);
  // A demon that never had a window is reported the same way as one whose window has been closed.
  EXPECT_EQ(gl_window_demon_destroyed(make_demon(0, 0, 1, 1)), 255);
}

TEST_F(GlTest, ClosingSendsDestroyAndTheNextWindowReusesTheEntry) {
  iris_window_demon* a = nullptr;
  open(0, 0, 50, 50, nullptr, &a);
  open(100, 0, 50, 50);
  // Kept to show that a reused index comes with a new platform id, so a stored id goes stale when
  // its window closes.
  const int old_id = gl_gl_to_iris_wid(0);
  gl_win_close(0);
  EXPECT_EQ(curr_wid, -1);
  EXPECT_EQ(gl_gl_to_iris_wid(0), -1);
  EXPECT_EQ(gl_get_wid_demon(0), nullptr);
  EXPECT_EQ(count(a, 1), 1);
  EXPECT_EQ(gl_window_demon_destroyed(a), 255);
  gl_win_close(0);  // already closed: nothing
  EXPECT_EQ(count(a, 1), 1);
  iris_window_demon* c = nullptr;
  EXPECT_EQ(open(200, 0, 50, 50, nullptr, &c), 0);
  // num_wids counts list entries, not open windows. Closing left entry 0 empty in the list, and
  // the third window fills it, so the number stays at 2.
  EXPECT_EQ(num_wids, 2);
  EXPECT_EQ(curr_wid, -1);  // a reused entry leaves it alone
  EXPECT_NE(gl_gl_to_iris_wid(0), old_id);
  EXPECT_EQ(gl_get_wid_demon(0), c);
  gl_close_iris_wid(gl_gl_to_iris_wid(1));
  EXPECT_EQ(gl_gl_to_iris_wid(1), -1);
  gl_close_iris_wid(12345);  // unknown id: nothing
}

TEST_F(GlTest, NeverClosedWindowsStayOpen) {
  iris_window_demon* d = nullptr;
  open(0, 0, 50, 50, nullptr, &d);
  // The flag stops the close before the destroy message goes out, so the demon's count stays at 0.
  d->flags |= kFlagNeverClose;
  gl_win_close(0);
  EXPECT_NE(gl_gl_to_iris_wid(0), -1);
  EXPECT_EQ(count(d, 1), 0);
}

TEST_F(GlTest, ConfirmedCloseAsksTheHookThenTheDialog) {
  // A hook settles the matter when there is one: 2 keeps the window although the dialog would say
  // yes, while 0 and 255 close it although the dialog would say no. The dialog's answer counts
  // only without a hook.
  struct {
    bool hook;
    int hook_answer;
    int (*dialog)(const char*);
    bool closed;
  } cases[] = {{true, 2, answer_yes, false}, {true, 0, answer_no, true}, {true, 255, answer_no, true},
               {false, 0, answer_yes, true},  {false, 0, answer_no, false}};
  for (const auto& c : cases) {
    widget_services s{};
    s.ask_yes_no = c.dialog;
    install_widget_services(s);
    int argument = 0;
    hook_calls = 0;
    hook_answer = c.hook_answer;
    set_quit_function(c.hook ? quit_hook : nullptr, &argument);
    iris_window_demon* d = nullptr;
    const int index = open(300, 400, 50, 60, "ask", &d);
    d->flags |= kFlagAskClose;
    gl_win_close(index);
    EXPECT_EQ(gl_gl_to_iris_wid(index) == -1, c.closed) << c.hook << " " << c.hook_answer;
    EXPECT_EQ(hook_calls, c.hook ? 1 : 0);
    EXPECT_EQ(argument, c.hook ? 1 : 0);
    // The cursor was moved to the window's upper-left corner first.
    EXPECT_EQ(gl_input.cursor[0], 300);
    // The box starts at y 400 and is 60 high, so its top row is 400 + 60 - 1 = 459.
    EXPECT_EQ(gl_input.cursor[1], 400 + 60 - 1);
    if (!c.closed) {
      // A window that survived its case loses the ask flag and is closed here, so the next case
      // doesn't start with it still open.
      d->flags = 0;
      gl_win_close(index);
    }
  }
  widget_services s{};
  s.ask_yes_no = remember_question;
  install_widget_services(s);
  set_quit_function(nullptr, nullptr);
  iris_window_demon* d = nullptr;
  const int index = open(0, 0, 50, 50, "ask", &d);
  d->flags |= kFlagAskClose;
  gl_win_close(index);
  EXPECT_EQ(asked, "Do you want to exit? ");
}

namespace {
int batch_on() { return 1; }
}  // namespace

TEST_F(GlTest, BatchModeOpensNothing) {
  widget_services s{};
  s.get_batch_mode = batch_on;
  install_widget_services(s);
  // The answer is -2, not a list index, and the platform has no current window either.
  EXPECT_EQ(open(0, 0, 10, 10), -2);
  EXPECT_EQ(num_wids, 0);
  EXPECT_EQ(gfx::winget(), 0);
}

TEST_F(GlTest, DemonBoxesAreKeptOnTheScreen) {
  // A box that reaches too far is moved to screen size less its own size less 1, and 30 more
  // vertically: 1280 - 200 - 1 = 1079 and 1024 - 100 - 30 - 1 = 893. The last two rows sit around
  // the limit. With width 50, x 1231 is left alone, but 1232 goes back to 1229, so a corrected box
  // moves further than the overlap. Negative positions become 0.
  struct {
    int x, y, w, h;
    int want_x, want_y;
  } cases[] = {{1200, 100, 200, 50, 1079, 100}, {100, 1000, 50, 100, 100, 893},
               {-20, -5, 50, 50, 0, 0},         {1231, 930, 50, 64, 1231, 930},
               {1232, 932, 50, 64, 1229, 929}};
  for (const auto& c : cases) {
    iris_window_demon* d = make_demon(c.x, c.y, c.w, c.h);
    // The child starts 5 and 7 away from its parent and has to keep that distance, so the
    // correction must shift the kids by the same amount.
    iris_window_demon* kid = make_demon(c.x + 5, c.y + 7, 10, 10);
    d->first_kid = kid;
    gl_check_demon_extent(d);
    EXPECT_EQ(d->box[0], c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(d->box[1], c.want_y) << c.x << "," << c.y;
    EXPECT_EQ(kid->box[0], c.want_x + 5);
    EXPECT_EQ(kid->box[1], c.want_y + 7);
  }
  // The window opens where the corrected box says.
  iris_window_demon* d = nullptr;
  open(1200, 1000, 200, 100, "t", &d);
  int x, y;
  gl_win_orig(&x, &y);
  EXPECT_EQ(x, 1079);
  EXPECT_EQ(y, 893);
}

TEST_F(GlTest, TopmostWindowAtAPointOrOverABox) {
  iris_window_demon *a = nullptr, *b = nullptr;
  open(0, 0, 100, 100, nullptr, &a);
  open(50, 50, 100, 100, nullptr, &b);
  const int16_t both[2] = {60, 60}, only_a[2] = {10, 10}, none[2] = {500, 500};
  EXPECT_EQ(gl_get_win_pos(both), 1);
  EXPECT_EQ(gl_get_win_pos(only_a), 0);
  EXPECT_EQ(gl_get_win_pos(none), -1);
  // Popping and pushing take the list index, while gl_win_freeze takes the platform id.
  gl_win_pop(0);
  EXPECT_EQ(gl_get_win_pos(both), 0);
  // This box covers 120 to 129, which only the second window reaches, so popping the first one
  // doesn't change the answer. The wide box, 90 to 109, touches both and follows the stacking
  // order.
  const int16_t box[4] = {120, 120, 10, 10};
  EXPECT_EQ(gl_get_top_win_box(box), 1);
  const int16_t wide[4] = {90, 90, 20, 20};
  EXPECT_EQ(gl_get_top_win_box(wide), 0);
  gl_win_push(0);
  EXPECT_EQ(gl_get_top_win_box(wide), 1);
  // A frozen window is never answered.
  gl_win_freeze(gl_gl_to_iris_wid(1));
  EXPECT_EQ(gl_get_win_pos(both), 0);
  EXPECT_EQ(gl_window_demon_iconized(b), 255);
}

TEST_F(GlTest, SetWinSelectsAndAlwaysEntersScreenSpace) {
  open(0, 0, 100, 100);
  open(200, 0, 100, 100);
  gl_set_win(0);
  EXPECT_EQ(curr_wid, 0);
  EXPECT_EQ(gfx::winget(), gl_gl_to_iris_wid(0));
  EXPECT_EQ(gl_inq_screenspace(), 255);
  const int16_t small[4] = {0, 0, 10, 10};
  // Setting a viewport leaves screen space, which makes it visible whether the next two calls
  // enter it again.
  gl_viewport(small);
  gl_win_set(0);  // already current: not even screen space
  EXPECT_EQ(gl_inq_screenspace(), 0);
  gl_set_win(0);
  EXPECT_EQ(gl_inq_screenspace(), 255);
  gl_win_set(1);
  EXPECT_EQ(curr_wid, 1);
}

TEST_F(GlTest, WaitCursorIsCounted) {
  open(0, 0, 50, 50);
  open(100, 0, 50, 50);
  // A cursor can be read only for the current window, so the helper switches to the wanted one and
  // then back. Otherwise the checks themselves would change the state being tested.
  auto cursor_of = [](int index) {
    const int keep = gfx::winget();
    gfx::winset(gl_gl_to_iris_wid(index));
    const int c = gfx::getcursor();
    gfx::winset(keep);
    return c;
  };
  const int current = gfx::winget();
  // Two calls on need two calls off before the ordinary cursor returns, so nested operations can
  // each ask for the wait cursor.
  gl_wait_cursor_on();
  gl_wait_cursor_on();
  EXPECT_EQ(cursor_of(0), 3);
  EXPECT_EQ(cursor_of(1), 3);
  EXPECT_EQ(gfx::winget(), current);
  // A cursor asked for during the wait is not shown and not remembered: when the count reaches
  // zero both windows go back to 2, not 1.
  gl_set_cursor(1);
  EXPECT_EQ(gfx::getcursor(), 3);
  gl_wait_cursor_off();
  EXPECT_EQ(cursor_of(0), 3);
  gl_wait_cursor_off();
  EXPECT_EQ(cursor_of(0), 2);
  EXPECT_EQ(cursor_of(1), 2);
  gl_wait_cursor_on();
  // Suspending shows the ordinary cursor and makes the count read 0, but the old count is kept and
  // resuming brings it back as 1.
  gl_suspend_wait_cursor();
  EXPECT_EQ(cursor_of(0), 2);
  EXPECT_EQ(gl_inq_wait_count(), 0);
  gl_resume_wait_cursor();
  EXPECT_EQ(cursor_of(1), 3);
  EXPECT_EQ(gl_inq_wait_count(), 1);
  gl_wait_cursor_off();
  gl_set_cursor(1);
  EXPECT_EQ(gfx::getcursor(), 1);
}

TEST_F(GlTest, ClearOverClearsOnlyTheOverlay) {
  open(0, 0, 50, 50);
  // The normal planes are painted red and the overlay gets 2, so clearing the wrong planes would
  // show up in one of the two reads below.
  gl_set_draw_value(157);
  gfx::clear();
  gl_set_draw_mode(0, 1);
  gl_set_draw_value(2);
  gfx::clear();
  gl_set_draw_mode(0, 0);
  EXPECT_EQ(overlay_pixel(5, 5), 2);
  gl_clear_over();
  EXPECT_EQ(overlay_pixel(5, 5), 0);
  EXPECT_EQ(pixel(5, 5), (rgb{255, 0, 0}));
  EXPECT_EQ(gl_get_draw_mode(), 0);
}

TEST_F(GlTest, FullScreenLockKeepsFullScreenDrawingOff) {
  open(0, 0, 50, 50);
  // While the lock is held gl_fullscrn has no effect, so drawing stays clipped to the 50 by 50
  // window and the box at 600 never appears. After the unlock the same steps reach the screen at
  // 700.
  gl_lock_fullscrn();
  gl_fullscrn();
  gl_fullscreenspace();
  gl_set_draw_value(157);
  const int16_t box[4] = {600, 600, 4, 4};
  gl_fill_box(box, 157);  // not full screen: off the window
  gl_unlock_fullscrn();
  gl_fullscrn();
  gl_fullscreenspace();
  const int16_t box2[4] = {700, 700, 4, 4};
  gl_fill_box(box2, 157);
  gl_endfullscrn();
  gfx::gflush();
  uint8_t abgr[4];
  gfx::lrectread(701, 701, 701, 701, abgr);  // outside the window: the screen
  EXPECT_EQ(abgr[3], 255);
  // The empty screen's colour isn't assumed. The pixel at 601, inside the first box, is compared
  // with one at 620 that neither box covers.
  uint8_t beside[4];
  gfx::lrectread(601, 601, 601, 601, abgr);
  gfx::lrectread(620, 620, 620, 620, beside);
  EXPECT_NE(abgr[3], 255);
  EXPECT_EQ(abgr[3], beside[3]);
}

TEST_F(GlTest, FreezeLeavesTheTreeAndThawComesBackAndRedraws) {
  iris_window_demon* god = make_demon(0, 0, 1280, 1024);
  // The root must exist before the freeze and thaw, which take the window's demon out of its kids
  // and put it back.
  demon_god = god;
  iris_window_demon* d = nullptr;
  const int index = open(10, 10, 50, 50, "w", &d);
  add_demon(d, god);
  // Dropping the messages sent so far lets the counts below begin at the freeze.
  inbox().clear();
  const int id = gl_gl_to_iris_wid(index);
  gl_win_freeze(id);
  EXPECT_EQ(god->first_kid, nullptr);
  EXPECT_EQ(count(d, 27), 1);
  int restored = 0;
  // A lambda without captures converts to a plain function pointer, so the counter has to travel
  // through the argument.
  gl_set_overlay_restore([](void* a) { ++*static_cast<int*>(a); }, &restored);
  inbox().clear();
  gl_refresh(id);  // iconified: nothing is drawn, the hook still runs
  EXPECT_EQ(count(d, 19), 0);
  EXPECT_EQ(restored, 1);
  gl_win_thaw(id);
  EXPECT_EQ(god->first_kid, d);
  EXPECT_EQ(gl_window_demon_iconized(d), 0);
  // Thawing redraws once and runs the restore hook a second time, so the overlay is rebuilt after
  // the window's contents.
  EXPECT_EQ(count(d, 19), 1);
  EXPECT_EQ(restored, 2);
  EXPECT_EQ(inq_doing_refresh(), 0);
  // The hook holds the address of a local variable, so it must be removed before the case returns.
  gl_set_overlay_restore(nullptr, nullptr);
}

TEST_F(GlTest, RefreshOfEverythingDrawsTheWholeInterface) {
  iris_window_demon* god = make_demon(0, 0, 1280, 1024);
  demon_god = god;
  open(10, 10, 50, 50);
  inbox().clear();
  // An id of -1 means the whole interface: the root demon gets one box-out and one draw message
  // instead of a single window being redrawn.
  gl_refresh(-1);
  EXPECT_EQ(count(god, 44), 1);
  EXPECT_EQ(count(god, 19), 1);
  gl_refresh(9999);  // not a window of the list
  EXPECT_EQ(count(god, 19), 1);
}

TEST_F(GlTest, PoppingAnIconifiedWindowReopensAndReattachesIt) {
  iris_window_demon* god = make_demon(0, 0, 1280, 1024);
  demon_god = god;
  iris_window_demon* d = nullptr;
  const int index = open(10, 10, 50, 50, "w", &d);
  std::snprintf(d->title, sizeof d->title, "%s", "again");
  add_demon(d, god);
  const int id = gl_gl_to_iris_wid(index);
  gl_win_freeze(id);
  inbox().clear();
  gl_win_pop(index);
  const int reopened = gl_gl_to_iris_wid(index);
  // The frozen window isn't mapped again. A new one is created with another id, while the list
  // index stays the same.
  EXPECT_NE(reopened, -1);
  EXPECT_NE(reopened, id);
  EXPECT_EQ(gl_window_demon_iconized(d), 0);
  EXPECT_EQ(god->first_kid, d);
  // Making sure of three messages first keeps n - 3 from wrapping round, since n is unsigned. The
  // order counts from the end: the demon is made visible, then its input is enabled, then it is
  // drawn.
  ASSERT_GE(inbox().size(), 3u);
  const auto& tail = inbox();
  const size_t n = tail.size();
  EXPECT_EQ(tail[n - 3].code, 27);
  EXPECT_EQ(tail[n - 3].value, 1);
  EXPECT_EQ(tail[n - 2].code, 51);
  EXPECT_EQ(tail[n - 1].code, 19);
  EXPECT_EQ(gfx::winget(), reopened);
  EXPECT_EQ(gl_inq_screenspace(), 255);
}

TEST_F(GlTest, ReopeningNeedsTheDemonsEntry) {
  iris_window_demon* d = nullptr;
  open(10, 10, 50, 50, nullptr, &d);
  // Reopening replaces the window of an existing entry, so a demon without one gets 0.
  EXPECT_EQ(gl_new_win("x", make_demon(0, 0, 5, 5), nullptr), 0);
  // A full title field without a terminator is read within the field.
  for (char& c : d->title) c = 'a';
  const int id = iris_demon_new_window(d, nullptr, nullptr);
  EXPECT_GT(id, 0);
  EXPECT_EQ(gl_gl_to_iris_wid(0), id);
  EXPECT_EQ(curr_wid, -1);  // reopening the current window forgets it
}

TEST_F(GlTest, PositionAndRenameOnlyTheDemonsOwnWindow) {
  iris_window_demon* d = nullptr;
  open(10, 10, 50, 50, "w", &d);
  // The limits come as left, right, bottom, top and are inclusive, so 100 to 199 is a width of 100
  // and 200 to 249 a height of 50.
  gl_win_position(d, 100, 199, 200, 249);
  EXPECT_EQ(d->box[0], 100);
  EXPECT_EQ(d->box[2], 100);
  EXPECT_EQ(d->box[3], 50);
  int x, y;
  gl_win_orig(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  gl_win_position(d, 1250, 1349, 0, 9);  // brought back onto the screen
  EXPECT_EQ(d->box[0], 1280 - 100 - 1);
  iris_window_demon* stranger = make_demon(0, 0, 10, 10);
  // The stranger claims window 0, but that entry belongs to another demon. The call compares the
  // two and leaves the stranger's box alone.
  stranger->window = 0;
  gl_win_position(stranger, 0, 9, 0, 9);
  EXPECT_EQ(stranger->box[2], 10);
  gl_win_rename(d, "renamed");
  gl_win_rename(stranger, "nope");
}

TEST_F(GlTest, TerminateFreesTheListAndTheDefaultMap) {
  open(0, 0, 10, 10);
  open(20, 0, 10, 10);
  // Ending the layer has to leave the globals empty, not just close the windows, so that a new
  // start counts from index 0 again.
  gl_terminate(0);
  EXPECT_EQ(wid_list, nullptr);
  EXPECT_EQ(num_wids, 0);
  EXPECT_EQ(default_color_map, nullptr);
  EXPECT_EQ(gfx::winget(), 0);
  // The layer starts again.
  gl_initialize();
  EXPECT_EQ(open(0, 0, 10, 10), 0);
  EXPECT_NE(default_color_map, nullptr);
}

TEST_F(GlTest, GodDemonOwnsTheRootEntry) {
  open(0, 0, 10, 10);
  // This demon is never opened as a window; it is only handed to the entry that inq_god_wid names.
  demon* god = make_demon(0, 0, 1280, 1024);
  gl_set_god_demon(god);
  EXPECT_EQ(gl_get_wid_demon(inq_god_wid()), god);
  int x0, y0, x1, y1;
  gl_get_device_extent(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x1, 1280);
  EXPECT_EQ(y1, 1024);
  virtual_device* v = gl_virtual_device(0);
  // Here 0 stands for the whole screen and not for list index 0, whose window is only 10 wide. The
  // device structure belongs to the caller, who releases it with std::free.
  gl_get_box_wid(0, v);
  EXPECT_EQ(v->box[2], 1280);
  std::free(v);
}
