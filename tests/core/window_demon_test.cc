// Generic demons and GL window demons.

#include <cstring>

#include "core/demon_names.h"
#include "demon_test_support.h"

namespace demontest {
namespace {

using GenericDemonTest = ToolkitTest;
using WindowDemonTest = ToolkitTest;

int calls = 0;
// Returns 7 so that a test can tell a procedure's result from the 0 given when none runs. The
// counter is shared, so each test that reads it resets it first.
int count_call(object*, void*, void*, void*) {
  ++calls;
  return 7;
}

TEST_F(GenericDemonTest, WithoutProceduresItBehavesAsAPlainDemonAndIgnoresTheRest) {
  generic_demon* g = generic_kid(god, 10, 10, 100, 100);
  for (method m : g->procedures) EXPECT_EQ(m, nullptr);
  // With no procedure in place, these codes must return 0 and leave the caller's buffer as it was.
  for (int code : {2, 3, 8, 9, 12, 13, 14, 71}) {
    char buffer[kDemonNameSize] = "unchanged";
    EXPECT_EQ(send_message(g, code, nullptr, buffer), 0) << code;
    EXPECT_STREQ(buffer, "unchanged") << code;
  }
  demon* inner = kid(g, 20, 20, 10, 10);
  event e = record(45, 25, 25);
  send_message(god, kMsgLocatorMoved, nullptr, &e);
  // The outer demon hears the move before the inner one, and each hears 43 ahead of 45.
  EXPECT_EQ(take_log(), (std::vector<heard>{{g, 43}, {g, 45}, {inner, 43}, {inner, 45}}));
  event m = record(24, 1, 1);
  send_message(g, kMsgMoveBy, nullptr, &m);
  // Moving a demon carries its kids along: the inner left edge goes from 20 to 21.
  EXPECT_EQ(inner->box[0], 21);
}

TEST_F(GenericDemonTest, ProceduresRunOnlyWhenInputAndVisibilityAllow) {
  generic_demon* g = generic_kid(god, 10, 10, 100, 100);
  g->procedures[kGenB1Down] = count_call;
  g->procedures[kGenDraw] = count_call;
  calls = 0;
  event down = record(38);
  EXPECT_EQ(send_message(g, kMsgButton1Down, nullptr, &down), 7);
  event off = record(51);
  send_message(g, kMsgSetInputEnable, nullptr, &off);
  EXPECT_EQ(send_message(g, kMsgButton1Down, nullptr, &down), 0);
  // The disabled button message returned 0 without running the procedure, so the count stays at 1.
  // Drawing does not depend on input, and the next message still raises it to 2.
  EXPECT_EQ(calls, 1);
  event draw = record(19);
  send_message(g, kMsgDemonDraw, nullptr, &draw);
  EXPECT_EQ(calls, 2);
  event hide = record(27);
  send_message(g, kMsgSetVisibility, nullptr, &hide);
  send_message(g, kMsgDemonDraw, nullptr, &draw);
  EXPECT_EQ(calls, 2);
}

TEST_F(GenericDemonTest, InitPrintsOnceWithAProcedureAndReachesNoKids) {
  generic_demon* g = generic_kid(god, 10, 10, 100, 100);
  generic_demon* k = generic_kid(g, 20, 20, 10, 10);
  // Both demons share one counter, so if the message reached this kid as well, the final count
  // would exceed 1.
  k->procedures[kGenInit] = count_call;
  calls = 0;
  event init = record(5, 0, 0, 255);
  testing::internal::CaptureStdout();
  send_message(g, kMsgInit, nullptr, &init);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  g->procedures[kGenInit] = count_call;
  testing::internal::CaptureStdout();
  send_message(g, kMsgInit, nullptr, &init);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "self init\n");
  EXPECT_EQ(calls, 1);
}

TEST_F(GenericDemonTest, ARecycledObjectHasNoProcedures) {
  generic_demon* g = create_generic_demon(generic_set, 10, 10);
  g->procedures[kGenSet] = count_call;
  delete_object(g);
  generic_demon* again = create_generic_demon(generic_set, 10, 10);
  // The same address shows that the record really was reused; without that, the null check below
  // would not prove that old procedures are cleared.
  EXPECT_EQ(again, g);
  EXPECT_EQ(again->procedures[kGenSet], nullptr);
}

TEST_F(GenericDemonTest, TheKidUnderTheCursorHearsTheDefaultTickTwice) {
  generic_demon* g = generic_kid(god, 10, 10, 100, 100);
  demon* inner = kid(g, 20, 20, 10, 10);
  event e = record(45, 25, 25);
  send_message(god, kMsgLocatorMoved, nullptr, &e);
  // Drops what the pointer move logged, so that the next log holds the tick alone.
  take_log();
  event tick = record(36);
  send_message(g, kMsgIdle, nullptr, &tick);
  EXPECT_EQ(take_log(), (std::vector<heard>{{g, 36}, {inner, 36}, {inner, 36}}));
}

TEST_F(WindowDemonTest, PoppingTwiceOpensOnceAndPushingCloses) {
  iris_window_demon* w = create_iris_window_demon_pushed(window_set, 100, 100, 200, 150, "one", nullptr, nullptr);
  // A demon created pushed has no window yet, which -1 marks; popping it opens one.
  EXPECT_EQ(w->window, -1);
  send_message(w, kMsgPop, god);
  const int index = w->window;
  ASSERT_GE(index, 0);
  // Both the index and the id behind it are kept, since a window closed and opened again could get
  // the same index with a different id.
  const int id = gl_gl_to_iris_wid(index);
  send_message(w, kMsgPop, god);
  EXPECT_EQ(w->window, index);
  EXPECT_EQ(gl_gl_to_iris_wid(index), id);
  EXPECT_EQ(god->first_kid, w);
  event push = record(47);
  send_message(w, kMsgPush, nullptr, &push);
  // Pushing closes the window and moves the demon from god's list of kids to its list of pushed
  // ones, from which it can be popped again.
  EXPECT_EQ(w->window, -1);
  EXPECT_EQ(god->first_kid, nullptr);
  EXPECT_EQ(god->first_pushed, w);
  send_message(w, kMsgPop, god);
  EXPECT_GE(w->window, 0);
}

TEST_F(WindowDemonTest, MovingTheWindowMovesItsTreeOnRedraw) {
  iris_window_demon* w = window(100, 100, 200, 150);
  demon* inner = kid(w, 120, 130, 20, 20);
  // winmove acts on the current window, so w's window has to be selected first.
  gl_set_win(w->window);
  gfx::winmove(150, 80);
  event draw = record(19);
  send_message(w, kMsgDemonDraw, nullptr, &draw);
  // The position is read back rather than assumed to be 150, 80, because the window system may
  // place the window elsewhere.
  int x = 0, y = 0;
  gl_win_orig(&x, &y);
  EXPECT_EQ(w->box[0], x);
  EXPECT_EQ(w->box[1], y);
  // The kid keeps its offset from the window, here 20 across and 30 up: with the window at x = 150
  // its left edge would be 170.
  EXPECT_EQ(inner->box[0], 120 + x - 100);
  EXPECT_EQ(inner->box[1], 130 + y - 100);
}

std::vector<std::pair<object*, void*>>& client_news() {
  static std::vector<std::pair<object*, void*>> news;
  return news;
}

int note_client(object* o, void* sender, void* client, void* extra) {
  // Only messages that a demon sends to itself are noted. The call is then handed on, so the
  // client still changes as usual.
  if (sender == o) client_news().push_back({o, client});
  return demon_set_keyboard_client(o, sender, client, extra);
}

TEST_F(WindowDemonTest, KeysReachTheClientWhereverThePointerIs) {
  iris_window_demon* w = window(100, 100, 300, 200);
  generic_demon* a = generic_kid(w, 110, 110, 50, 50);
  generic_demon* b = generic_kid(w, 200, 110, 50, 50);
  event move = record(45, 120, 120);
  send_message(god, kMsgLocatorMoved, nullptr, &move);
  take_log();
  event key = record(48);
  key.keystroke = 'x';
  send_message(god, kMsgKeystroke, nullptr, &key);
  // No client has been set yet, so the key goes to the demon under the pointer, which rests inside
  // a.
  EXPECT_EQ(take_log(), (std::vector<heard>{{w, 48}, {a, 48}}));
  send_message(w, kMsgSetKeyboardClient, nullptr, b);
  take_log();
  send_message(god, kMsgKeystroke, nullptr, &key);
  // The pointer has not moved, yet the key now goes to b.
  EXPECT_EQ(take_log(), (std::vector<heard>{{w, 48}, {b, 48}}));
  demon* client = nullptr;
  // a and b are kids of the same window, and asking a gives the client that was set on that
  // window.
  send_message(a, kMsgGetKeyboardClient, nullptr, &client);
  EXPECT_EQ(client, b);
}

TEST_F(WindowDemonTest, ANewClientIsToldAfterTheOldOneLosesTheKeyboard) {
  iris_window_demon* w = window(100, 100, 300, 200);
  generic_demon* a = generic_kid(w, 110, 110, 50, 50);
  generic_demon* b = generic_kid(w, 200, 110, 50, 50);
  // Spy on the kids' own 54 through a copy of their class.
  static object_class* noting = nullptr;
  // The class is built once and reused if the test is repeated. The changed slot affects only the
  // two demons given this class below.
  if (!noting) {
    noting = create_generic_demon_class();
    noting->slots[kMsgSetKeyboardClient] = note_client;
  }
  a->cls = b->cls = noting;
  client_news().clear();
  send_message(w, kMsgSetKeyboardClient, nullptr, a);
  send_message(w, kMsgSetKeyboardClient, nullptr, b);
  // The second value in each pair is the client the demon was told of: itself when it gains the
  // keyboard, null when it loses it.
  EXPECT_EQ(client_news(), (std::vector<std::pair<object*, void*>>{{a, a}, {a, nullptr}, {b, b}}));
}

int closes = 0;
void count_close(void*) { ++closes; }

TEST_F(WindowDemonTest, DestroyFiresTheCallbackOnceAndGivesTheMemoryBack) {
  iris_window_demon* w = create_iris_window_demon(window_set, 100, 100, 200, 150, "gone", count_close, nullptr);
  ASSERT_GE(w->window, 0);
  add_demon(w, god);
  kid(w, 110, 110, 10, 10);
  // The count is compared before and after, because other tests may have left demons in the same
  // set.
  const int windows = num_objects_set(window_set);
  const int index = w->window;
  closes = 0;
  send_message(w, kMsgDestroy);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(gl_window_demon_destroyed(w), 255);
  // The index was saved before the destroy message; -1 means that it no longer stands for a
  // window.
  EXPECT_EQ(gl_gl_to_iris_wid(index), -1);
  EXPECT_EQ(num_objects_set(window_set), windows - 1);
  EXPECT_EQ(god->first_kid, nullptr);
  iris_demon_destroy(w);  // the once-only guard holds on the released record
  EXPECT_EQ(closes, 1);
}

TEST_F(WindowDemonTest, LongTitlesStayTerminated) {
  const std::string title(100, 't');
  // The title is cut to fit its array with the terminator, so 100 characters test this only while
  // kWindowTitleSize is at most 100. The demon is created pushed, so no window is needed.
  iris_window_demon* w = create_iris_window_demon_pushed(window_set, 0, 0, 10, 10, title.c_str(), nullptr, nullptr);
  EXPECT_EQ(std::strlen(w->title), static_cast<size_t>(kWindowTitleSize - 1));
  iris_window_demon* none = create_iris_window_demon_pushed(window_set, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  EXPECT_STREQ(none->title, "");
}

TEST_F(WindowDemonTest, TheRootAndWindowDemonsCarryNames) {
  EXPECT_EQ(get_named_object("god"), god);
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, 0, 0, 10, 10, "x", nullptr, nullptr);
  // The name is separate from the title "x" given at creation, and lookup works both ways, from
  // name to object and back.
  name_object("tools", w);
  EXPECT_EQ(get_named_object("tools"), w);
  char name[kDemonNameSize] = "";
  EXPECT_EQ(get_name_of_object(w, name), 1);
  EXPECT_STREQ(name, "tools");
}

TEST_F(WindowDemonTest, PickNeedsTheTopmostWindow) {
  iris_window_demon* under = window(100, 100, 300, 300);
  iris_window_demon* over = window(150, 150, 100, 100);
  // The point 200, 200 lies inside both windows, so only their stacking order can decide; 120, 120
  // below lies in the lower one alone.
  event e = record(45, 200, 200);
  send_message(god, kMsgLocatorMoved, nullptr, &e);
  EXPECT_EQ(god->kid_under_cursor, over);
  event e2 = record(45, 120, 120);
  send_message(god, kMsgLocatorMoved, nullptr, &e2);
  EXPECT_EQ(god->kid_under_cursor, under);
}

}  // namespace
}  // namespace demontest
