// End to end: the directory browser on a real tree (the list fixtures' tree
// plus "loop -> .."), driven by a played event file.
//
// The read dialog, as start-up runs it: a double click into "dir with
// spaces", the parent entry, a double click into the 255-byte directory
// (refused: its path does not fit), single clicks round the loop until the
// path no longer fits, a typed "/" (no parent offered there) and a typed path
// back, a name typed with blanks (trimmed), a missing name (refused), and a
// double click onto the 255-byte file name, which accepts it. Then a file
// tool filtered by "rgb" in write mode: a double click on "a" asks to
// overwrite; no keeps the tool open, yes after its check button accepts and
// closes it.
//
// Each TIMER3 entry prints the browser's state and takes a shot (none while
// the list shows this machine's "/"). The tree lives at a fixed path, which
// the screens show; a lock keeps two runs apart. Privilege does not matter:
// the unreadable directories are listed, never entered.
//
// Goldens: data/browser_heard.txt and data/browser_shot<N>.png, from
// fixtures/browser.events. To make all three anew (the event file is
// recorded from the scripted input below), run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/widgets_tests --gtest_filter='BrowserEndToEnd*'
// and look at each picture before committing it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/temp_folder.h"
#include "widget_test_support.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/tools.h"

namespace widgettest {
namespace {

namespace fs = std::filesystem;

const std::string kRoot = "/tmp/orvane-browser-e2e";
const std::string kTree = kRoot + "/tree";

struct browser_run {
  demon* outer = nullptr;
  demon* tool = nullptr;  // the file tool's browser
  demon* tool_button = nullptr;
  std::string shots;
  int shot = 0, reports = 0;
};
browser_run R;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

demon* top() { return inq_demon_god()->first_kid; }

bool is_dialog_browser(demon* w) {
  return w && w->cls == Iris_Window_Demon_Class && static_cast<generic_demon*>(w)->procedures[kGenSpecial] == dd_special;
}

// The browser the operator works in: the dialog's, else the open file tool.
directory_demon_record* current() {
  for (demon* w = top(); w; w = w->next_sibling)
    if (is_dialog_browser(w)) return directory_demon_of(w);
  if (R.tool && isPoppedWidget(R.tool->parent)) return directory_demon_of(R.tool);
  return nullptr;
}

// A message or question window is any other window on top.
bool message_up() {
  demon* w = top();
  return w && w != R.outer && !is_dialog_browser(w) && !(R.tool && w == R.tool->parent);
}

std::string shown_text(demon* w) {
  std::string text;
  for (demon* k = w->first_kid; k; k = k->next_sibling)
    if (k->cls == Text_Demon_Class && std::strcmp(static_cast<text_demon*>(k)->text, " "))
      text.insert(0, static_cast<text_demon*>(k)->text);  // the top line is the first kid made
  return text;
}

void report() {
  std::string line = "report " + std::to_string(++R.reports);
  directory_demon_record* r = current();
  if (r) {
    char typed[kEditStringSize] = "";
    if (r->file_field) send_message(r->file_field, kMsgGetValue, nullptr, typed);
    const char* first = list_demon_name(r->list, 0);
    line += std::string(": dir ") + r->directory + " | name " + r->file_name + " | field " + typed +
            " | parent offered " + (first && !std::strcmp(first, "/..") ? "yes" : "no");
    if (std::strcmp(r->directory, "/")) line += " | entries " + std::to_string(r->list->name_count);
  }
  if (message_up()) line += " | says " + shown_text(top());
  say(line);
  if (r && !std::strcmp(r->directory, "/")) return;  // this machine's own
  const std::string path = R.shots + "/shot" + std::to_string(++R.shot) + ".png";
  gfx::screen_snapshot(path.c_str());
  say("shot " + std::to_string(R.shot));
}

void heard_tool(void* path) { say(std::string("tool accepted ") + static_cast<const char*>(path)); }

void read_dialog(void*) {
  // Presses pair by place and count alone: the double-click timer runs on the
  // clock, which would make the recording differ from run to run.
  gfx::unqdevice(gfx::TIMER1);
  gl_input.double_click_running = 1;
  char answer[kBrowserAnswerSize] = "";
  const int x = 80, y = 300;
  const int got = ask_file_name_with_suffix("Read a file", answer, sizeof answer, kTree.c_str(), &x, &y, 460, 520,
                                            14, nullptr, 255);
  say("dialog " + std::to_string(got) + " " + answer);
}

void build() {
  system_forget();
  WidgetTest::reset_input();
  system_init();
  install_widget_library();
  const std::string shots = R.shots;
  R = browser_run{};
  R.shots = shots;
  timer3_function = report;
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, 100, 100, 200, 60, "outer", nullptr, nullptr);
  send_message(w, kMsgPop, inq_demon_god());
  R.outer = w;
  Widget button = nullptr;
  R.tool = addFileToolButton(w, 10, 10, 120, 40, "Save", &button, kTree.c_str(), "rgb", 700, 300, 460, 520,
                             "Save as", 14, heard_tool, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 255,
                             255, 0, "Overwrite");
  R.tool_button = button;
  set_start_up_call(read_dialog, nullptr);
  draw_ui();
}

// A click after one move straight onto the point: the kid the pointer
// enters learns at once which of its own kids is under it.
void tap(int x, int y) {
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
  gfx::inject_pointer(x, y);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
}

// Presses pair up (the second of a pair close by is a double click): a
// harmless press on the top window's left edge evens the count first.
void settle() {
  if (gl_input.clicks[2] == 0) return;
  demon* w = top();
  tap(w->box[0] + 2, w->box[1] + w->box[3] / 2);
}
void single(int x, int y) {
  settle();
  tap(x, y);
}
void twice(int x, int y) {
  settle();
  tap(x, y);
  tap(x, y);
}

int mid_x(const demon* d) { return d->box[0] + d->box[2] / 2; }
int mid_y(const demon* d) { return d->box[1] + d->box[3] / 2; }

// The middle of the row that shows name in the current browser's list.
void row(const std::string& name, int* x, int* y) {
  directory_demon_record* r = current();
  ASSERT_NE(r, nullptr);
  list_demon* l = r->list;
  int index = -1;
  for (int i = 0; const char* n = list_demon_name(l, i); ++i)
    if (name == n) index = i;
  ASSERT_GE(index, 0) << name;
  *x = l->rows->box[0] + 60;
  *y = l->rows->box[1] + l->rows->box[3] - l->row_height * (index - l->first) - l->row_height / 2;
}
void single_row(const std::string& name) {
  int x = 0, y = 0;
  row(name, &x, &y);
  single(x, y);
}
void twice_row(const std::string& name) {
  int x = 0, y = 0;
  row(name, &x, &y);
  twice(x, y);
}

void press_button(demon* panel, const char* label) {
  for (demon* k = panel->first_kid; k; k = k->next_sibling)
    if (k->cls == Toggleswitch_Class && !std::strcmp(static_cast<toggleswitch*>(k)->label, label)) {
      single(mid_x(k), mid_y(k));
      return;
    }
  ADD_FAILURE() << "no button " << label;
}

// A double click in a field selects its word, which typing replaces.
void retype(demon* field, const std::string& keys) {
  twice(mid_x(field), mid_y(field));
  type_keys(keys);
}

std::vector<std::function<void()>> steps() {
  const std::string long_name = std::string(251, 'f') + ".rgb";
  auto shot = [] { gfx::qenter(gfx::TIMER3, 1); };
  return {
      shot,
      [] { twice_row("/dir with spaces"); },
      shot,
      [] { single_row("/.."); },
      [] { twice_row("/" + std::string(255, 'd')); },
      shot,
      [] { press_button(top(), "Y"); },
      // Round the loop, one directory a click (the step comes again), until
      // the path does not fit.
      [] {
        if (message_up()) return;
        const std::string here = current()->directory;
        single_row(here.size() >= 5 && here.compare(here.size() - 5, 5, "/tree") == 0 ? "/loop" : "/tree");
        --script::next();
      },
      shot,
      [] { press_button(top(), "Y"); },
      [] { retype(current()->path_field, "/\r"); },
      shot,
      [] { retype(current()->path_field, kTree + "\r"); },
      [] {
        demon* f = current()->file_field;
        single(mid_x(f), mid_y(f));
        type_keys("  x  \r");
      },
      shot,
      [] { retype(current()->file_field, "nofile\r"); },
      shot,
      [] { press_button(top(), "Y"); },
      // The 255-byte name: one press chooses it, the next makes it a double
      // click, which accepts.
      [=] { single_row(long_name); },
      shot,
      [=] {
        int x = 0, y = 0;
        row(long_name, &x, &y);
        tap(x, y);
      },
      [] { single(mid_x(R.tool_button), mid_y(R.tool_button)); },
      shot,
      [] { twice_row("a"); },
      shot,
      [] { press_button(top(), "N"); },
      shot,
      [] { press_button(directory_demon_of(R.tool)->title_panel, "Y"); },
      shot,
      [] { press_button(top(), "Y"); },
      shot,
  };
}

std::string play(const std::string& events) {
  build();
  testing::internal::CaptureStdout();
  dispatch_loop(1, 0, 0, events.c_str(), nullptr);
  std::string kept;
  std::istringstream in(testing::internal::GetCapturedStdout());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("playing from", 0) != 0) kept += line + "\n";
  return kept;
}

// The tree at its fixed path, for this run alone.
struct fixed_tree {
  int lock = -1;
  fixed_tree() {
    lock = open((kRoot + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock >= 0) flock(lock, LOCK_EX);
    remove();
    fs::create_directories(kRoot);
    made = run_fixture_script(ORVANE_TEST_FIXTURES "/make_tree.py", kRoot);
    if (made) fs::create_directory_symlink("..", kTree + "/loop");
  }
  ~fixed_tree() {
    remove();
    if (lock >= 0) close(lock);
  }
  static void remove() {
    std::error_code ec;
    for (const char* d : {"/unreadable", "/unsearchable"}) fs::permissions(kTree + d, fs::perms::owner_all, ec);
    fs::remove_all(kRoot, ec);
  }
  bool made = false;
};

TEST(BrowserEndToEnd, PlayedEventsGiveTheGoldenReportsAndScreens) {
  const fixed_tree tree;
  ASSERT_TRUE(tree.made);
  const std::string data = ORVANE_SOURCE_DIR "/tests/widgets/data/", events = ORVANE_TEST_FIXTURES "/browser.events";
  const std::string dir = orvane::support::make_temp_folder("orvane_browser_shots");
  ASSERT_FALSE(dir.empty());
  R.shots = dir;
  const bool update = golden::updating();
  const widget_services before = start_playback_run();
  if (update) {
    record_steps(build, steps(), events, true);
    R.shot = 0;
  }
  const std::string heard_now = play(events);
  EXPECT_TRUE(golden::bytes_match(heard_now, data + "browser_heard.txt"));
  expect_golden_shots(dir, data, "browser", R.shot);
  EXPECT_GT(R.shot, 0);

  timer3_function = nullptr;
  set_start_up_call(nullptr, nullptr);
  set_dd_uses_edit_strings(0);
  set_dd_uses_path_list_demons(0);
  end_playback_run(before);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace widgettest
