// End to end: a panel built through the field and menu adders, driven by a
// played event file. The file types timecodes (1-2-3 after a double click,
// a minutes tens digit with the bell, a click on a colon), switches the
// time display, slides across three pull-down switches into a submenu and
// picks from it, toggles a check item by its menu, releases outside every
// choice, picks the choice that deletes its own pull-down, pages the list
// with the jog buttons, TABs through the multi-value row, picks a
// remembered path and types a number. "s" takes a shot, "q" ends the run.
//
// The printed lines and the shots must equal the goldens, and a recording
// made while playing must play back to the same last screen byte for byte.
//
// Goldens: data/panel_heard.txt and data/panel_shot<N>.png, from the event
// file fixtures/panel.events. To make all three anew (the event file is
// recorded from the scripted input below), run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/widgets_tests --gtest_filter='PanelEndToEnd*'
// and look at each picture before committing it. A mismatch leaves the
// shot and an ImageMagick compare image in /tmp/orvane_panel_*.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/smpte.h"
#include "support/temp_folder.h"
#include "widget_test_support.h"

extern char** environ;

namespace widgettest {
namespace {

struct panel {
  iris_window_demon* window = nullptr;
  pulldown* file = nullptr;
  pulldown* view = nullptr;
  pulldown* help = nullptr;
  pulldown* recent = nullptr;
  pulldown_choice* grid = nullptr;
  edit_time_demon* start = nullptr;
  edit_value_demon* size = nullptr;
  edit_string_list_demon* path = nullptr;
  list_demon* list = nullptr;
  generic_demon* row = nullptr;
  std::string shots;
  int shot = 0;
};
panel P;
widget_services before_panel{};
bool installed = false;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void said_choice(void* arg, void*, void*) { say(std::string("choice ") + static_cast<const char*>(arg)); }
void said_check(void*, void*, void*) { say("grid " + std::to_string(P.grid->state)); }
void close_view(void*, void*, void*) {
  say("close view");
  deletePullDown(P.view);
  P.view = nullptr;
  drawWidget(P.file->owner->parent);  // the bar shows its switches closed up
}
void said_size(void* v) { say("size " + std::to_string(static_cast<int>(*static_cast<float*>(v)))); }
void said_start(void* v) { say("start " + std::to_string(static_cast<int>(*static_cast<float*>(v)))); }
void said_path(void*) { say(std::string("path ") + P.path->text); }
void said_row(void* v) {
  const float* values = static_cast<const float*>(v);
  say("row " + std::to_string(static_cast<int>(values[0])) + " " + std::to_string(static_cast<int>(values[1])));
}
void take_shot(void*) {
  const std::string path = P.shots + "/shot" + std::to_string(++P.shot) + ".png";
  gfx::screen_snapshot(path.c_str());
  say("shot " + std::to_string(P.shot));
}

int end_on_q(object* o, void* sender, void* record, void* extra) {
  auto* w = static_cast<iris_window_demon*>(o);
  if (w->keyboard_client) return send_message(w->keyboard_client, kMsgKeystroke, nullptr, record);
  if (static_cast<event*>(record)->keystroke == 'q') {
    bump();
    return 0;
  }
  return demon_generic(o, sender, record, extra);
}

void build_panel() {
  system_forget();
  WidgetTest::reset_input();
  system_init();
  const widget_services previous = install_widget_library();
  if (!installed) before_panel = previous, installed = true;
  set_smpte_frame_rate(30);
  set_td_uses_edit_strings(255);
  const std::string shots = P.shots;
  P = panel{};
  P.shots = shots;
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, 100, 100, 760, 560, "panel", nullptr, nullptr);
  w->procedures[kGenKeystroke] = end_on_q;
  send_message(w, kMsgPop, inq_demon_god());
  P.window = w;
  aliasKeystroke('s', 0, take_shot, nullptr);

  Widget bar = addMenuBar(w, 0, 530, 760, 30);
  P.file = static_cast<pulldown*>(addPullDown(bar, "File", nullptr));
  P.view = static_cast<pulldown*>(addPullDown(bar, "View", nullptr));
  P.help = static_cast<pulldown*>(addPullDown(bar, "Help", nullptr));
  P.recent = static_cast<pulldown*>(addPullDown(nullptr, nullptr, nullptr));
  for (const char* name : {"a.tle", "b.tle"})
    addPullDownChoice(P.recent, nullptr, name, 0, 0, 0, 0, nullptr, said_choice, const_cast<char*>(name), nullptr, 0,
                      255);
  addPullDownChoice(P.file, nullptr, "Open", 0, 0, 'o', 0, "o", said_choice, const_cast<char*>("open"), nullptr, 0,
                    255);
  P.grid = static_cast<pulldown_choice*>(
      addPullDownChoice(P.file, nullptr, "Grid", 1, 1, 'g', 0, "g", said_check, nullptr, nullptr, 0, 255));
  addPullDownChoice(P.file, nullptr, "Recent", 0, 3, 0, 0, nullptr, nullptr, nullptr, P.recent, 0, 255);
  addPullDownChoice(P.view, nullptr, "Small", 0, 2, 0, 0, nullptr, said_choice, const_cast<char*>("small"), nullptr,
                    1, 255);
  addPullDownChoice(P.view, nullptr, "Large", 0, 2, 0, 0, nullptr, said_choice, const_cast<char*>("large"), nullptr,
                    0, 255);
  addPullDownChoice(P.view, nullptr, "Close Menu", 0, 0, 0, 0, nullptr, close_view, nullptr, nullptr, 0, 255);
  addPullDownChoice(P.help, nullptr, "About", 0, 0, 0, 0, nullptr, said_choice, const_cast<char*>("about"), nullptr,
                    0, 0);

  P.size = static_cast<edit_value_demon*>(
      addValueWidget(w, 20, 470, 300, 30, "Size:", 0, 100, 12, nullptr, nullptr, said_size, nullptr, 0));
  P.start = static_cast<edit_time_demon*>(
      addTimeWidget(w, 20, 420, 320, 30, "Start:", 0, 1000000, 4000, said_start, nullptr, 0, 1));
  P.path = add_edit_path_list_demon(nullptr, w, "Path:", "", 20, 370, 400, 30, 30, said_path, nullptr, 0, nullptr,
                                    nullptr);
  add_path_to_path_lists("/tmp");
  add_path_to_path_lists("/");
  ic* row_listeners = nullptr;
  add_ic(&row_listeners, nullptr, create_callback(nullptr, said_row, nullptr), kMsgInvoke, nullptr);
  P.row = create_multi_value_demon("Pos:", 0, -100, 100, 400, 30, 80, 3, row_listeners);
  place_widget(P.row, w, 20, 320);
  P.list = create_list_demon(nullptr, 4, 240, 120, 1, nullptr);
  place_widget(P.list, w, 480, 300);
  for (int i = 0; i < 11; ++i) {
    const std::string name = i % 3 ? "frame." + std::to_string(i) : "/dir" + std::to_string(i);
    send_message(P.list, kMsgListAddName, nullptr, const_cast<char*>(name.c_str()));
  }
  setVisibilityWidget(P.list, 255);
  setEnabledWidget(P.list, 255);
  draw_ui();
}

// ---- the scripted input that records the event file ----

int cx(const demon* d) { return d->box[0] + d->box[2] / 2; }
int cy(const demon* d) { return d->box[1] + d->box[3] / 2; }

void pointer(int x, int y) {
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
  gfx::inject_pointer(x, y);
}

void key(gfx::Device k) {
  gfx::inject_key(k, true);
  gfx::inject_key(k, false);
}

int cell_x(const edit_time_demon* f, int cell) { return f->box[0] + f->label_width + 16 * cell + 5; }

// The row of a choice of a shown pull-down, laid out as the pull-down draws it.
int row_y(const pulldown* p, const char* label) {
  for (demon* k = p->first_kid; k; k = k->next_sibling) {
    auto* c = static_cast<pulldown_choice*>(k);
    if (!std::strcmp(c->label, label)) return p->box[1] + p->box[3] - c->row * 30 + 15;
  }
  return 0;
}

std::vector<std::function<void()>> steps() {
  auto press = [](int x, int y) {
    pointer(x, y);
    gfx::inject_button(gfx::LEFTMOUSE, true);
  };
  auto release = [](int x, int y) {
    pointer(x, y);
    gfx::inject_button(gfx::LEFTMOUSE, false);
  };
  return {
      // Timecode: double click, 1 2 3, Enter; a shot.
      [] {
        const int x = cell_x(P.start, 8), y = cy(P.start);
        click(x, y);
        click(x, y);
      },
      [] { type_keys("123\r"); },
      [] { type_keys("s"); },
      // The minutes tens digit takes 7 as 5 with the bell; a click on a colon.
      [] { click(cell_x(P.start, 3), cy(P.start)); },
      [] { type_keys("7"); },
      [] { click(cell_x(P.start, 8) + 40, cy(P.start)); },
      [] { click(cell_x(P.start, 5), cy(P.start) + 6); },
      [] { type_keys("\r"); },
      // The display switch.
      [] {
        auto* tc = static_cast<demon*>(P.start->first_companion);
        click(cx(tc), cy(tc));
      },
      [] { type_keys("s"); },
      // Slide across the three switches and back, into the submenu.
      [=] { press(cx(P.file->owner), cy(P.file->owner)); },
      [] { pointer(cx(P.view->owner), cy(P.view->owner)); },
      [] { pointer(cx(P.help->owner), cy(P.help->owner)); },
      [] { pointer(cx(P.file->owner), cy(P.file->owner)); },
      [] { pointer(cx(P.file->owner), row_y(P.file, "Open")); },
      [] { pointer(P.file->box[0] + P.file->box[2] - 8, row_y(P.file, "Recent")); },
      [] { pointer(cx(P.recent), row_y(P.recent, "b.tle")); },
      [=] { release(cx(P.recent), row_y(P.recent, "b.tle")); },
      // The check item by its menu, then a release outside every choice.
      [=] { press(cx(P.file->owner), cy(P.file->owner)); },
      // Entering a pull-down reaches its rows with the next move.
      [] { pointer(cx(P.file->owner), row_y(P.file, "Grid") + 2); },
      [] { pointer(cx(P.file->owner), row_y(P.file, "Grid")); },
      [=] { release(cx(P.file->owner), row_y(P.file, "Grid")); },
      [=] { press(cx(P.view->owner), cy(P.view->owner)); },
      [] { pointer(700, 60); },
      [=] { release(700, 60); },
      // The choice that deletes its own pull-down.
      [=] { press(cx(P.view->owner), cy(P.view->owner)); },
      [] { pointer(cx(P.view->owner) + 12, row_y(P.view, "Close Menu")); },
      [] { pointer(cx(P.view->owner) + 10, row_y(P.view, "Close Menu")); },
      [=] { release(cx(P.view->owner) + 10, row_y(P.view, "Close Menu")); },
      [] { type_keys("s"); },
      // List paging with the jog buttons.
      [] { click(cx(P.list->scrollbar->jog_min), cy(P.list->scrollbar->jog_min)); },
      [] { click(cx(P.list->scrollbar->jog_min) + 5, cy(P.list->scrollbar->jog_min) - 2); },
      [] { type_keys("s"); },
      // The multi-value row: type into the first field, then TAB over it.
      [] {
        auto* r = static_cast<multi_value_record*>(P.row->user_data);
        click(cx(r->fields[0]), cy(r->fields[0]));
      },
      [] { type_keys("5\r"); },
      [] {
        auto* r = static_cast<multi_value_record*>(P.row->user_data);
        pointer(cx(r->fields[1]) + 3, cy(r->fields[1]));
      },
      [] { key(gfx::TABKEY); },
      // A remembered path from the path list's pull-down.
      [=] { press(cx(P.path->menu->owner), cy(P.path->menu->owner)); },
      [] { pointer(cx(P.path->menu->owner), row_y(P.path->menu, "/tmp") + 2); },
      [] { pointer(cx(P.path->menu->owner), row_y(P.path->menu, "/tmp")); },
      [=] { release(cx(P.path->menu->owner), row_y(P.path->menu, "/tmp")); },
      // A number.
      [] {
        click(P.size->box[0] + P.size->box[2] - 30, cy(P.size));
        click(P.size->box[0] + P.size->box[2] - 30, cy(P.size));
      },
      [] { type_keys("42\r"); },
      [] {
        pointer(700, 150);
        type_keys("s");
      },
      [] { type_keys("q"); },
  };
}

std::string play(const std::string& events, const std::string& recording) {
  build_panel();
  testing::internal::CaptureStdout();
  dispatch_loop(1, recording.empty() ? 0 : 1, 0, events.c_str(), recording.empty() ? nullptr : recording.c_str());
  std::string heard = testing::internal::GetCapturedStdout();
  // The player names its files; the rest is the panel's.
  std::string kept;
  std::istringstream in(heard);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("playing from", 0) != 0 && line.rfind("recording to", 0) != 0) kept += line + "\n";
  return kept;
}

TEST(PanelEndToEnd, PlayedEventsGiveTheGoldenMessagesAndScreens) {
  const std::string data = ORVANE_SOURCE_DIR "/tests/widgets/data/", events = ORVANE_TEST_FIXTURES "/panel.events";
  const std::string dir = orvane::support::make_temp_folder("orvane_panel");
  ASSERT_FALSE(dir.empty());
  P.shots = dir;
  const bool update = golden::updating();
  gfx::reset();
  gfx::settings().idle_timeout_ms = 200;
  setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
  if (update) {
    build_panel();
    script::start(steps());
    testing::internal::CaptureStdout();
    std::remove(events.c_str());
    dispatch_loop(0, 1, 0, nullptr, events.c_str());
    testing::internal::GetCapturedStdout();
    script::stop();
    P.shot = 0;
    gfx::reset();
  }
  const std::string recording = std::string(dir) + "/again.events";
  const std::string heard = play(events, recording);
  const int shots = P.shot;
  // The end state, besides what the pictures show.
  EXPECT_EQ(P.grid->state, 1);
  EXPECT_EQ(P.file->owner->box[0], P.window->box[0]);
  EXPECT_EQ(P.help->owner->box[0], P.file->owner->box[0] + P.file->owner->box[2]);
  EXPECT_EQ(P.view, nullptr);
  EXPECT_STREQ(P.path->text, "/tmp");
  EXPECT_EQ(P.list->first, 7);
  EXPECT_TRUE(golden::bytes_match(heard, data + "panel_heard.txt"));
  expect_golden_shots(dir, data, "panel", shots);
  EXPECT_EQ(shots, 5);
  const std::string last = slurp(std::string(dir) + "/shot" + std::to_string(shots) + ".png");

  // The recording made while playing plays to the same screen.
  P.shots = std::string(dir) + "/again";
  ASSERT_EQ(mkdir(P.shots.c_str(), 0700), 0);
  gfx::reset();
  const std::string again = play(recording, "");
  EXPECT_EQ(again, heard);
  EXPECT_TRUE(slurp(P.shots + "/shot" + std::to_string(shots) + ".png") == last) << "the replayed last screen differs";

  end_playback_run(before_panel);
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace widgettest
