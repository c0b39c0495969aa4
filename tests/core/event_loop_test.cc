// Translation, delivery, event filters, nested loops and the dispatch loop.

#include <algorithm>
#include <cstdio>

#include "demon_test_support.h"

namespace demontest {
namespace {

class EventLoopTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    gl_input_init();
    gfx::qreset();
  }
};

TEST_F(EventLoopTest, TranslationMapsKindsToMessages) {
  event e{};
  const int16_t at[2] = {10, 20};
  EXPECT_EQ(translate_event(1, 0, at, &e), 255);
  EXPECT_EQ(e.code, 45);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(translate_event(1, 0, at, &e), 0);  // unchanged position
  EXPECT_EQ(e.code, 36);
  EXPECT_EQ(translate_event(2, 'k', at, &e), 255);
  EXPECT_EQ(e.code, 48);
  EXPECT_EQ(e.keystroke, 'k');
  const std::pair<int, int> buttons[] = {{'a', 38}, {'A', 37}, {'b', 40}, {'B', 39}, {'c', 42},
                                         {'C', 41}, {'D', 56}, {'E', 57}, {'F', 58}, {'x', 36}};
  for (auto [code, message] : buttons) {
    EXPECT_EQ(translate_event(4, code, at, &e), 255);
    EXPECT_EQ(e.code, message) << static_cast<char>(code);
  }
  EXPECT_EQ(translate_event(8, 0, at, &e), 255);
  EXPECT_EQ(e.code, 36);
  EXPECT_EQ(translate_event(16, 0, at, &e), 0);
  EXPECT_EQ(translate_event(0, 0, at, &e), 0);
}

TEST_F(EventLoopTest, TheTopFilterTakesOnlyItsKinds) {
  demon* a = kid(god, 0, 0, 100, 100);
  demon* dialog = kid(god, 500, 500, 100, 100);
  event move = record(45, 10, 10);
  dispatch_event(1, &move);
  take_log();
  push_event_filter(dialog, 7);
  event key = record(48, 10, 10);
  dispatch_event(2, &key);
  event press = record(38, 10, 10);
  dispatch_event(4, &press);
  event tick = record(36);
  dispatch_event(8, &tick);
  // Kinds 7 include motion: the path now leads to the dialog, so the root
  // hands it the tick (twice: once by the plain method, once more by the
  // generic root).
  EXPECT_EQ(take_log(), (std::vector<heard>{{dialog, 48}, {dialog, 38}, {dialog, 36}, {dialog, 36}}));
  push_event_filter(a, 8);  // only the top entry counts: keys go to the root
  event move_a = record(45, 20, 20);
  dispatch_event(1, &move_a);
  take_log();
  dispatch_event(2, &key);
  EXPECT_EQ(take_log(), (std::vector<heard>{{a, 48}}));
  pop_event_filter();  // the dialog's motion filter relinks its path
  dispatch_event(2, &key);
  EXPECT_EQ(take_log(), (std::vector<heard>{{dialog, 48}}));
  pop_event_filter();
  pop_event_filter();  // empty: nothing happens
  set_event_filter(dialog, 2);
  set_event_filter(a, 2);
  dispatch_event(2, &key);
  EXPECT_EQ(take_log(), (std::vector<heard>{{a, 48}}));
  clear_event_filter();
  EXPECT_EQ(god->user_data, nullptr);
}

TEST_F(EventLoopTest, APointerFilterRelinksThePathToItsDemon) {
  demon* panel = kid(god, 0, 0, 100, 100);
  demon* inner = kid(panel, 10, 10, 10, 10);
  push_event_filter(inner, 1);
  EXPECT_EQ(god->kid_under_cursor, panel);
  EXPECT_EQ(panel->kid_under_cursor, inner);
  push_event_filter(panel, 2);
  push_event_filter(inner, 1);
  god->kid_under_cursor = nullptr;
  pop_event_filter();  // panel's filter takes no motion: no relink
  EXPECT_EQ(god->kid_under_cursor, nullptr);
  pop_event_filter();  // inner's motion filter is on top again
  EXPECT_EQ(god->kid_under_cursor, panel);
}

TEST_F(EventLoopTest, TheNoneEventDemonTakesEveryIdleTick) {
  demon* a = kid(god, 0, 0, 100, 100);
  demon* ticker = kid(nullptr, 0, 0, 1, 1);
  event move = record(45, 10, 10);
  dispatch_event(1, &move);
  take_log();
  const int16_t at[2] = {10, 10};
  event* e = gl_inq_event();
  gl_set_none_event_demon(ticker);
  push_event_filter(a, 8);
  EXPECT_EQ(translate_event(8, 0, at, e), 0);
  EXPECT_EQ(take_log(), (std::vector<heard>{{ticker, 36}}));
  gl_set_none_event_demon(nullptr);
  ASSERT_EQ(translate_event(8, 0, at, e), 255);
  dispatch_event(8, e);
  EXPECT_EQ(take_log(), (std::vector<heard>{{a, 36}}));
}

// A scripted run through the pump and nested loops: button 1 over the field
// opens a modal dialog (filter 7, nested loop); its keys go to the dialog
// until "q" bumps the nested loop; then keys follow the pointer again.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
demon* modal = nullptr;

int field_key(object*, void*, void* argument, void*) {
  const int k = static_cast<event*>(argument)->keystroke;
  events().push_back(std::string("field ") + static_cast<char>(k));
  if (k == 'q' || events().size() > 20) bump();
  return 0;
}

int field_press(object*, void*, void*, void*) {
  events().push_back("open dialog");
  push_event_filter(modal, 7);
  main_event_loop();
  pop_event_filter();
  events().push_back("dialog closed");
  return 0;
}

int dialog_key(object*, void*, void* argument, void*) {
  const int k = static_cast<event*>(argument)->keystroke;
  events().push_back(std::string("dialog ") + static_cast<char>(k));
  if (k == 'q' || events().size() > 20) bump();
  return 0;
}

TEST_F(EventLoopTest, NestedLoopsEndOneBumpAtATime) {
  generic_demon* field = generic_kid(god, 0, 0, 200, 200);
  field->procedures[kGenKeystroke] = field_key;
  field->procedures[kGenB1Down] = field_press;
  generic_demon* dialog = generic_kid(god, 600, 600, 100, 100);
  dialog->procedures[kGenKeystroke] = dialog_key;
  modal = dialog;
  events().clear();
  event move = record(45, 50, 50);
  dispatch_event(1, &move);
  gl_inq_event()->x = 50;
  gl_inq_event()->y = 50;
  gl_input.cursor[0] = 50;
  gl_input.cursor[1] = 50;
  // After the dialog the pointer moves again, which routes keys back to
  // the field (the modal filter had led the path to the dialog).
  const int script[][2] = {{11, 1}, {11, 0}, {103, 1}, {103, 0}, {16, 1}, {10, 1},
                           {266, 51}, {21, 1}, {10, 1}, {20, 1}};
  for (const auto& s : script) gfx::qenter(s[0], static_cast<int16_t>(s[1]));
  main_event_loop();
  EXPECT_EQ(events(), (std::vector<std::string>{"field a", "open dialog", "dialog w", "dialog q",
                                                "dialog closed", "field x", "field q"}));
  // The z is still queued for whoever reads next.
  EXPECT_EQ(gfx::qtest(), 20);
}

TEST_F(EventLoopTest, CheckEventDeliversOtherKindsAndAnswersTheWantedCode) {
  demon* a = kid(god, 0, 0, 100, 100);
  event move = record(45, 10, 10);
  dispatch_event(1, &move);
  gl_inq_event()->x = 10;
  gl_inq_event()->y = 10;
  take_log();
  set_play_on(255);
  set_record_on(7);
  gfx::qenter(102, 1);
  gfx::qenter(36, 1);
  EXPECT_EQ(dispatch_check_event(2), 'b');
  EXPECT_EQ(take_log(), (std::vector<heard>{{a, 40}}));
  EXPECT_EQ(get_play_on(), 255);
  EXPECT_EQ(get_record_on(), 7);
  EXPECT_EQ(dispatch_check_event(2), 0);  // dry
  gl_input.mouse_queued = 0;
  gfx::unqdevice(gfx::MOUSEX);
  gfx::inject_pointer(40, 40);
  EXPECT_EQ(dispatch_check_event(2), 0);  // the polled mouse does not hold it
  // Moves read there reach no one, and are not lost: the loop after it
  // tells the kid the pointer left, which would otherwise stay lit.
  gfx::inject_pointer(500, 500);
  EXPECT_EQ(dispatch_check_event(2), 0);
  EXPECT_TRUE(take_log().empty());
  EXPECT_EQ(gl_inq_event()->x, 10);
  // A turn of the loop: the polled pointer, translated and delivered.
  int16_t k = 0, code = 0, at[2] = {0, 0};
  ASSERT_NE(gl_event_get(&k, &code, at, 0, nullptr, nullptr), 0);
  ASSERT_EQ(k, 1);
  if (translate_event(k, code, at, gl_inq_event())) dispatch_event(k, gl_inq_event());
  const std::vector<heard> after = take_log();
  EXPECT_NE(std::find(after.begin(), after.end(), heard{a, kMsgBoxOut}), after.end());
  EXPECT_EQ(gl_inq_event()->x, 500);
}

void bump_at_start(void*) { bump(); }

TEST_F(EventLoopTest, DispatchLoopReportsAFileThatDoesNotOpenAndEndsThroughBump) {
  set_start_up_call(bump_at_start, nullptr);
  testing::internal::CaptureStdout();
  dispatch_loop(1, 0, 0, "/nonexistent/dir/play.events", nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  set_start_up_call(nullptr, nullptr);
  EXPECT_EQ(out.find("playing from"), std::string::npos) << out;
  EXPECT_NE(out.find("cannot play from /nonexistent/dir/play.events file"), std::string::npos) << out;
}

TEST_F(EventLoopTest, HeadlessRunsWithoutInputEnd) {
  // No bump ever comes: the loop returns once the headless input is closed.
  gfx::qreset();
  main_event_loop();
  EXPECT_TRUE(gfx::input_closed());
}

}  // namespace
}  // namespace demontest
