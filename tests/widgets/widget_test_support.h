#pragma once
// A headless toolkit with the widget library installed, one open window to
// put widgets in, and helpers that deliver messages and read pixels back.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"
#include "support/golden_files.h"

extern char** environ;

namespace widgettest {

using namespace orvane;

// Input fed step by step from inside the running loops: each step runs when
// the loop reads a timer entry queued after the previous step's input, so a
// step can look up the dialog that is open at that moment. The timer's own
// ticks also run steps (a step that opens a dialog itself waits inside it);
// scripts that only queue input call only_after_input() to wait for it.
struct script {
  static std::vector<std::function<void()>>& steps() {
    static std::vector<std::function<void()>> s;
    return s;
  }
  static size_t& next() {
    static size_t n = 0;
    return n;
  }
  static void feed() {
    if (next() >= steps().size()) return;
    steps()[next()++]();
    gfx::qenter(gfx::TIMER2, 1);
  }
  static void start(std::vector<std::function<void()>> s) {
    steps() = std::move(s);
    next() = 0;
    timer2_function = feed;
    gfx::qdevice(gfx::TIMER2);
    gfx::qenter(gfx::TIMER2, 1);
  }
  static void only_after_input() { gfx::unqdevice(gfx::TIMER2); }
  static void stop() {
    timer2_function = nullptr;
    steps().clear();
  }
};

// All of a click is queued at once, so the pointer must be queued too (the
// pump polls it only when the queue is empty).
inline void click(int x, int y) {
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
  gfx::inject_pointer(x, y);
  gfx::inject_button(gfx::LEFTMOUSE, true);
  gfx::inject_button(gfx::LEFTMOUSE, false);
}

// The pointer alone: the window's kids learn what lies under it before a
// click arrives.
inline void point_at(int x, int y) {
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
  gfx::inject_pointer(x, y);
}

// The middle of the row that shows name in a browser's list; false when no
// visible row shows it.
inline bool row_of(const directory_demon_record* r, const std::string& name, int* x, int* y) {
  const list_demon* l = r->list;
  for (int i = 0; const char* n = list_demon_name(l, i); ++i) {
    if (name != n) continue;
    if (i < l->first || l->row_height * (i - l->first + 1) > l->rows->box[3]) return false;
    *x = l->rows->box[0] + 40;
    *y = l->rows->box[1] + l->rows->box[3] - l->row_height * (i - l->first) - l->row_height / 2;
    return true;
  }
  return false;
}

// Puts the pointer over the newest window, which then takes the keys.
inline void point_into_top_window() {
  demon* w = inq_demon_god()->first_kid;
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
  gfx::inject_pointer(w->box[0] + w->box[2] / 2, w->box[1] + w->box[3] / 2);
}

// Types through the keyboard devices: lower-case letters, digits, '-', '/',
// '.', ' ' and '\r' for Enter.
inline void type_keys(const std::string& keys) {
  static const int letters[26] = {11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44,
                                  37, 41, 48, 10, 24, 12, 25, 33, 29, 16, 21, 32, 20};
  static const int digits[10] = {46, 8, 14, 15, 22, 23, 30, 31, 38, 39};
  for (char c : keys) {
    int device = 0;
    if (c >= 'a' && c <= 'z') device = letters[c - 'a'];
    if (c >= '0' && c <= '9') device = digits[c - '0'];
    if (c == '-') device = 47;
    if (c == '/') device = 53;
    if (c == '.') device = 52;
    if (c == ' ') device = 83;
    if (c == '\r') device = gfx::RETKEY;
    gfx::inject_key(device, true);
    gfx::inject_key(device, false);
  }
}

// Clicks the middle of the named window's kid switch with the label.
inline void click_button(const char* window_name, const char* label) {
  auto* w = static_cast<demon*>(get_named_object(window_name));
  ASSERT_NE(w, nullptr) << window_name;
  for (demon* k = w->first_kid; k; k = k->next_sibling) {
    if (k->cls != Toggleswitch_Class || std::strcmp(static_cast<toggleswitch*>(k)->label, label)) continue;
    click(k->box[0] + k->box[2] / 2, k->box[1] + k->box[3] / 2);
    return;
  }
  ADD_FAILURE() << "no button " << label << " in " << window_name;
}

// Runs a fixture script with the system's Python and one argument (an
// argument vector, no shell); true when it exited with status 0.
inline bool run_fixture_script(const std::string& script, const std::string& argument) {
  char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                  const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program with an argument vector and answers what it wrote on
// standard output.
inline std::string program_output(std::vector<std::string> args) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  return out;
}

using golden::compare_image;
using golden::slurp;
using golden::spit;

// Compares shot1.png ... in dir with the goldens <data><name>_shot<N>.png
// (copies them there first when updating); a mismatch leaves a compare image.
inline void expect_golden_shots(const std::string& dir, const std::string& data, const std::string& name, int shots) {
  for (int i = 1; i <= shots; ++i) {
    const std::string made = dir + "/shot" + std::to_string(i) + ".png";
    const std::string golden = data + name + "_shot" + std::to_string(i) + ".png";
    EXPECT_TRUE(golden::file_matches(made, golden, dir + "/diff" + std::to_string(i) + ".png"));
  }
}

// An end-to-end playback run: a fresh headless screen with the widget
// library installed (answers the services it replaced), and its end.
inline widget_services start_playback_run() {
  gfx::reset();
  gfx::settings().idle_timeout_ms = 200;
  setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
  return install_widget_library();
}

inline void end_playback_run(const widget_services& before) {
  script::stop();
  clear_event_filter();
  forget_keystroke_aliases();
  widget_api_forget();
  system_terminate();
  system_forget();
  install_widget_services(before);
  gfx::reset();
}

// Records the events file by running the scripted steps on what build made.
inline void record_steps(const std::function<void()>& build, std::vector<std::function<void()>> steps,
                         const std::string& events, bool only_after_input) {
  build();
  script::start(std::move(steps));
  if (only_after_input) script::only_after_input();
  testing::internal::CaptureStdout();
  std::remove(events.c_str());
  dispatch_loop(0, 1, 0, nullptr, events.c_str());
  testing::internal::GetCapturedStdout();
  script::stop();
  gfx::reset();
}

class WidgetTest : public testing::Test {
 public:
  void SetUp() override {
    gfx::reset();
    gfx::settings().idle_timeout_ms = 200;
    setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
    system_forget();
    reset_input();
    system_init();
    god = inq_demon_god();
    previous = install_widget_library();
    window = create_iris_window_demon_pushed(nullptr, 100, 100, 600, 400, "widgets", nullptr, nullptr);
    send_message(window, kMsgPop, god);
    gl_set_win(window->window);
  }

  void TearDown() override {
    script::stop();
    setQuitFunction(nullptr, nullptr);  // the hook outlives the toolkit
    clear_event_filter();
    forget_keystroke_aliases();
    widget_api_forget();
    system_terminate();
    system_forget();
    install_widget_services(previous);
    gfx::reset();
  }

  static void reset_input() {
    gl_input.mouse_queued = 1;
    gl_input.modifiers = 0;
    for (int i = 0; i < 3; ++i) gl_input.clicks[i] = 0;
    gl_input.double_click_running = 1;
    gl_input.double_click_ticks = 0;
    gl_input.play_on = 255;
    gl_input.record_on = 255;
    gl_input.cursor[0] = gl_input.cursor[1] = 0;
  }

  static event record(int code, int x = 0, int y = 0) {
    event e{};
    e.code = code;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
  }

  // Sends code to the widget with a record at (x, y), the pointer there.
  static int at(demon* d, int code, int x, int y) {
    gl_set_valuator(x, y);
    event e = record(code, x, y);
    return send_message(d, code, nullptr, &e);
  }

  static int key(demon* d, int k) {
    event e = record(48);
    e.keystroke = static_cast<int16_t>(k);
    return send_message(d, kMsgKeystroke, nullptr, &e);
  }

  static void draw(demon* d) {
    event e = record(19);
    send_message(d, kMsgDemonDraw, nullptr, &e);
  }

  // The colour at a screen position of the test window, 0xAABBGGRR.
  uint32_t pixel(int x, int y) const {
    gl_set_win(window->window);
    uint8_t abgr[4] = {0, 0, 0, 0};
    gfx::lrectread(x - window->box[0], y - window->box[1], x - window->box[0], y - window->box[1], abgr);
    return gfx::abgr_word(abgr) & 0xffffffu;
  }

  std::vector<uint32_t> pixels(const int16_t* box) const {
    std::vector<uint32_t> out;
    for (int y = box[1]; y < box[1] + box[3]; ++y)
      for (int x = box[0]; x < box[0] + box[2]; ++x) out.push_back(pixel(x, y));
    return out;
  }

  demon* god = nullptr;
  iris_window_demon* window = nullptr;
  widget_services previous{};
};

// Counts calls of a callback function by its argument.
struct counter {
  int calls = 0;
  void* last = nullptr;
  static void hit(void* self) {
    auto* c = static_cast<counter*>(self);
    ++c->calls;
  }
};

}  // namespace widgettest
