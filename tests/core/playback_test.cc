// Recording events to a file and playing them back.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/playback.h"
#include "platform/screen/screen.h"
#include "demon_test_support.h"
#include "support/temp_folder.h"

namespace demontest {
namespace {

// Adds a private folder and one event file to the toolkit fixture. The playback state is global,
// so SetUp resets it before each case.
class PlaybackTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    folder = orvane::support::make_temp_folder("playback");
    ASSERT_FALSE(folder.empty());
    path = folder + "/events";
    reset_playback_state();
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the event file has to go first.
    std::remove(path.c_str());
    rmdir(folder.c_str());
    ToolkitTest::TearDown();
  }

  // Runs body on a freshly opened record file and returns what was written. The file is closed
  // before it is read, since the text may still sit in the stream's buffer.
  std::string recorded(const std::function<void(FILE*)>& body) {
    FILE* f = open_record_file(path.c_str());
    EXPECT_NE(f, nullptr);
    body(f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The temporary ofstream is closed at the end of its statement, so the text is on disk before
  // fopen. The reader closes the file and nulls the pointer at the end; a case that stops earlier
  // closes it itself.
  FILE* play(const std::string& text) {
    std::ofstream(path) << text;
    return std::fopen(path.c_str(), "r");
  }

  std::string folder, path;
};

TEST_F(PlaybackTest, LinesCarryDeviceNamesAndDetails) {
  const std::string text = recorded([](FILE* f) {
    record_event(f, 266, 10, 20, 0);
    record_event(f, 266, 10, 20, 0);  // still: nothing
    // Device 267 differs from 266 in the number written but shares its name, and the changed x is
    // enough for a new line.
    record_event(f, 267, 11, 20, 0);
    record_event(f, 103, 11, 20, 1);
    record_event(f, 103, 11, 20, 0);
    record_event(f, 73, 11, 20, 1);
    record_event(f, 513, 0, 0, 'k');
    // The timer's 9 is written as 0, so the value passed in does not reach the file.
    record_event(f, 515, 0, 0, 9);
    record_event(f, 7, 0, 0, 1);
    // A device without a name of its own still gets a line, marked UNTYPED.
    record_event(f, 40, 1, 2, 1);
  });
  EXPECT_EQ(text,
            "266 10 20 0\t\t//MOUSE\t\t ## \n"
            "267 11 20 0\t\t//MOUSE\t\t ## \n"
            "103 11 20 1\t\t//MOUSE3\t\t ## down\n"
            "103 11 20 0\t\t//MOUSE3\t\t ## up\n"
            "73 11 20 1\t\t//LEFTARROWKEY\t\t ## down\n"
            "513 0 0 107\t\t//KEYBD\t\t ## k\n"
            "515 0 0 0\t\t//TIMER0\t\t ## \n"
            "7 0 0 1\t\t//ESCKEY\t\t ## \n"
            "40 1 2 1\t\t//UNTYPED\t\t ## \n");
}

TEST_F(PlaybackTest, F12TogglesRecordingAndIsNeverWritten) {
  testing::internal::CaptureStdout();
  const std::string text = recorded([](FILE* f) {
    // The first press stops recording, so its own release and the event after it are dropped. The
    // second press starts recording again and is not written, but its release comes while
    // recording is on and gives the one line expected.
    record_event(f, 157, 0, 0, 1);
    record_event(f, 157, 0, 0, 0);
    record_event(f, 11, 0, 0, 1);
    record_event(f, 157, 0, 0, 1);
    record_event(f, 157, 0, 0, 0);
  });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOT RECORDING\nRECORDING\n");
  EXPECT_EQ(text, "157 0 0 0\t\t//UNTYPED\t\t ## \n");
}

TEST_F(PlaybackTest, WindowLinesNameTheWindowsDemonAndUnknownRedrawsAreDropped) {
  iris_window_demon* w = window(100, 200, 300, 100);
  name_object("control window", w);
  // Events carry the screen's window id, while the file holds the toolkit's index, so the two are
  // kept apart here.
  const int id = gl_gl_to_iris_wid(w->window);
  const std::string text = recorded([id](FILE* f) {
    // No window has the id 999. A redraw for it is dropped, while the input change below is still
    // written, with -1 as its window.
    record_event(f, 528, 0, 0, 999);
    record_event(f, 528, 0, 0, id);
    record_event(f, 539, 0, 0, id);
    record_event(f, 534, 0, 0, 999);
  });
  int x = 0, y = 0;
  // gl_win_orig reports on the current window, so the window is made current first. The redraw
  // line must hold this origin, not the 0 0 passed in; the freeze line keeps 0 0.
  gl_set_win(w->window);
  gl_win_orig(&x, &y);
  const std::string index = std::to_string(w->window);
  EXPECT_EQ(text, "528 " + std::to_string(x) + " " + std::to_string(y) + " " + index +
                      "\t\t//REDRAW\t\t ## control window\n"
                      "539 0 0 " + index + "\t\t//WINFREEZE\t\t ## control window\n"
                      "534 0 0 -1\t\t//INPUTCHANGE\t\t ## \n");
}

TEST_F(PlaybackTest, AMovedWindowIsRecordedWhereItWasMovedTo) {
  iris_window_demon* w = window(100, 200, 300, 100);
  name_object("moved window", w);
  const int id = gl_gl_to_iris_wid(w->window);
  gfx::winset(id);
  // The window is moved through gfx directly, so the recorder has to ask for the present origin.
  // Using the position given at creation would write 100 200.
  gfx::winmove(640, 300);
  const std::string text = recorded([id](FILE* f) { record_event(f, 528, 0, 0, id); });
  EXPECT_EQ(text, "528 640 300 " + std::to_string(w->window) + "\t\t//REDRAW\t\t ## moved window\n");
}

TEST_F(PlaybackTest, RecordFilesAreForTheirOwnerOnly) {
  // With an empty mask nothing is taken away from the requested mode, so 0600 can only come from
  // open_record_file itself. The mask belongs to the whole process and is restored at once.
  const mode_t old = umask(0);
  FILE* f = open_record_file(path.c_str());
  umask(old);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(open_record_file((folder + "/no/such/dir").c_str()), nullptr);
}

TEST_F(PlaybackTest, ReadingAppliesSideEffectsAndSkipsBadLines) {
  FILE* f = play(
      "3 0 0 1\t\t//UNTYPED\t\t ## \n"
      "garbage line\n"
      "\n"
      "5 0 0 7\n"
      "99999 0 0 1\t\t//too big\n"
      "103 0 0 1 extra\t\t//trailing word\n"
      "101 0 0 1\t\t//MOUSE1\t\t ## down\n"
      "266 40 50 0\t\t//MOUSE\t\t ## \n");
  ASSERT_NE(f, nullptr);
  int d, x, y, v;
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(gl_input.rec_ctrl, 1);
  testing::internal::CaptureStderr();
  // Passes over the garbage and the blank line to reach device 5. Its value 7 is stored as 1,
  // since only down or up matters.
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(gl_input.rec_shift, 1);
  // Skips the device that is too big and the line with an extra word, then returns the mouse
  // button.
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("line 2 does not parse"), std::string::npos) << errors;
  EXPECT_NE(errors.find("line 5 does not parse"), std::string::npos) << errors;
  EXPECT_NE(errors.find("line 6 does not parse"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("line 3"), std::string::npos) << errors;
  EXPECT_EQ(d, 101);
  EXPECT_EQ(gl_input.rec_right, 1);
  EXPECT_EQ(gl_input.rec_left, 0);
  // While playback is on, the shift state comes from the recorded keys, where device 5 has left it
  // down.
  set_play_on(255);
  EXPECT_EQ(is_shift_key_down(), 1);
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(d, 266);
  EXPECT_EQ(gl_input.cursor[0], 40);
  EXPECT_EQ(gl_input.cursor[1], 50);
  locator_step_on();
  // In step mode a read waits for a space entry, so one is queued before the read that finds the
  // end of the file. That read also closes the file, nulls f and turns step mode off.
  gfx::qenter(83, 1);
  EXPECT_EQ(read_playback_event(&f, &d, &x, &y, &v), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(inq_locator_step(), 0);
}

// The stage call comes where a file cut before the stage line would end:
// after every event before it and before the line's own event, which is
// still played. A stage line that does not parse is a stage all the same.
TEST_F(PlaybackTest, EachStageLineCallsBeforeItsEventWithItsNumber) {
  struct seen {
    int events = 0;
    std::vector<std::array<int, 3>> calls;  // stage, events read before it, pointer x
  } log;
  set_playback_stage_call(
      [](void* a, int stage) {
        auto* l = static_cast<seen*>(a);
        // The pointer's x is taken at the moment of the call, so it still shows the event before
        // the stage line.
        l->calls.push_back({stage, l->events, gl_input.cursor[0]});
      },
      &log);
  FILE* f = play(
      "266 1 1 0\t\t//MOUSE\t\t ## \n"
      "266 2 2 0\t\t//MOUSE\t\t ## stage one\n"
      "266 3 3 0\t\t//MOUSE\t\t ## staged\n"
      "not an event ## stage two\n"
      "266 4 4 0\t\t//MOUSE\t\t ## stage three\n");
  ASSERT_NE(f, nullptr);
  int d, x, y, v;
  std::vector<int> xs;
  testing::internal::CaptureStderr();
  while (read_playback_event(&f, &d, &x, &y, &v)) {
    xs.push_back(x);
    ++log.events;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(xs, (std::vector<int>{1, 2, 3, 4}));
  // Stage 1 comes after one event with the pointer at 1. The unparsable line is stage 2, after
  // three events, and yields none, so stage 3 comes with the same counts. The word "staged" does
  // not count as a stage.
  EXPECT_EQ(log.calls, (std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 3, 3}, {3, 3, 3}}));
  // A new run counts from one again.
  reset_playback_state();
  f = play("266 5 5 0\t\t//MOUSE\t\t ## stage again\n");
  ASSERT_NE(f, nullptr);
  while (read_playback_event(&f, &d, &x, &y, &v)) ++log.events;
  // The callback points at log, a local of this case, so it must be removed before log goes away.
  set_playback_stage_call(nullptr, nullptr);
  // The stage number starts over at 1, while the case's own event count and the pointer are still
  // at 4.
  EXPECT_EQ(log.calls.back(), (std::array<int, 3>{1, 4, 4}));
}

TEST_F(PlaybackTest, StepModeTakesOneEventPerSpaceEntry) {
  FILE* f = play("11 0 0 1\n12 0 0 1\n18 0 0 1\n");
  ASSERT_NE(f, nullptr);
  locator_step_on();
  gfx::qenter(7, 1);  // Escape is not looked at in step mode
  // The press and the release each let one event through, so two reads use up the queue, the
  // Escape entry included.
  gfx::qenter(83, 1);
  gfx::qenter(83, 0);
  int d, x, y, v;
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(d, 11);
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(d, 12);
  EXPECT_EQ(gfx::qtest(), 0);
  // The third event is left unread, so the file is still open and is closed here.
  std::fclose(f);
}

void* caption_shown = nullptr;
std::string caption_text;
int captions_destroyed = 0;
// Only counts. The window it is called for is static storage and must not be freed.
int destroy_caption(object*, void*, void*, void*) {
  ++captions_destroyed;
  return 0;
}

void* fake_inform(const char* text, int font, int x, int y) {
  EXPECT_EQ(font, 11);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 0);
  caption_text = text;
  static object_class* cls = nullptr;
  // The class is made once and kept, because the static window goes on pointing at it between
  // calls.
  if (!cls) {
    cls = create_object_class();
    cls->slots[kMsgDestroy] = destroy_caption;
  }
  static object window{};
  window.cls = cls;
  caption_shown = &window;
  return &window;
}

TEST_F(PlaybackTest, CaptionsReplaceEachOtherAndAnEmptyOneOnlyRemoves) {
  widget_services s{};
  s.inform = fake_inform;
  install_widget_services(s);
  captions_destroyed = 0;
  // The first line shows a caption. The second has nothing after its mark, so it removes the
  // caption and shows none. The third has no mark at all and finds no caption left to remove, so
  // the count stays at 1.
  FILE* f = play(
      "156 0 0 1\t\t//UNTYPED\t\t ## Hello there\n"
      "156 0 0 0\t\t//UNTYPED\t\t ## \n"
      "156 0 0 1\t\t//no mark\n");
  int d, x, y, v;
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(caption_text, "Hello there");
  caption_text.clear();
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(captions_destroyed, 1);
  EXPECT_EQ(caption_text, "");
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(captions_destroyed, 1);
  // Playback is on after these reads, although the case itself did not turn it on.
  EXPECT_EQ(get_play_on(), 255);
  EXPECT_EQ(read_playback_event(&f, &d, &x, &y, &v), 0);
}

TEST_F(PlaybackTest, RedrawLinesFindTheirWindowByName) {
  iris_window_demon* a = window(100, 100, 200, 100);
  iris_window_demon* b = window(500, 100, 200, 100);
  name_object("second", b);
  // Both lines give a's index. In the first the name belongs to b and wins over the index; in the
  // second no window has the name, so the index is used.
  FILE* f = play("528 520 140 " + std::to_string(a->window) + "\t\t//REDRAW\t\t ## second\n" +
                 "528 120 150 " + std::to_string(a->window) + "\t\t//REDRAW\t\t ## gone\n");
  int d, x, y, v;
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(v, gl_gl_to_iris_wid(b->window));
  int ox = 0, oy = 0;
  // getorigin reads the current window. Window b has moved from 500 100 to the position in its
  // line.
  gfx::winset(v);
  gfx::getorigin(&ox, &oy);
  EXPECT_EQ(ox, 520);
  EXPECT_EQ(oy, 140);
  ASSERT_EQ(read_playback_event(&f, &d, &x, &y, &v), 255);
  EXPECT_EQ(v, gl_gl_to_iris_wid(a->window));
  std::fclose(f);
}

}  // namespace
}  // namespace demontest

namespace demontest {
namespace {

// The played pointer's cross: each move takes the last one away wherever
// it was drawn, whichever window is current by then, and on the desktop
// too; only the cross at the pointer stays.
TEST_F(PlaybackTest, ThePlayedPointersCrossIsErasedWhereItWasBeforeTheNextIsDrawn) {
  iris_window_demon* a = window(100, 200, 300, 200);
  iris_window_demon* b = window(600, 500, 300, 200);
  // Composes the screen and copies the pixels, four bytes each, so that the earlier picture
  // survives later drawing.
  auto composed = [] {
    ::screen::compose(false);
    const std::uint8_t* p = ::screen::pixels();
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(::screen::width()) * ::screen::height() * 4);
  };
  const std::vector<std::uint8_t> before = composed();
  struct at {
    // The last field picks the window made current before the move, with -1 leaving it as it was.
    // Some points lie outside that window and (500, 100) outside both, so a cross can't be erased
    // by redrawing the current window alone.
    int x, y, window;
  } moves[] = {{250, 300, 0}, {750, 600, 1}, {500, 100, 0}, {260, 310, 1}, {700, 550, -1}};
  for (const at& m : moves) {
    if (m.window >= 0) gl_set_win((m.window ? b : a)->window);
    fake_cursor(m.x, m.y);
  }
  const std::vector<std::uint8_t> after = composed();
  const int w = ::screen::width();
  int stale = 0, current = 0;
  for (int y = 0; y < ::screen::height(); ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
      if (std::memcmp(&before[i], &after[i], 4) == 0) continue;
      // A changed pixel within 5 of the final position (700, 550) belongs to the cross that should
      // be there. A change anywhere else is a leftover from an earlier move.
      if (std::abs(x - 700) <= 5 && std::abs(y - 550) <= 5) ++current;
      else ++stale;
    }
  EXPECT_EQ(stale, 0) << "crosses stay where the pointer was";
  EXPECT_GT(current, 0) << "no cross at the pointer";
}

}  // namespace
}  // namespace demontest
