// The modal file and path dialogs: the directory browser in its own window
// at the cursor. The answer is taken when an accept passes its checks (the
// browser may be gone by the time the loop ends), and the browser is
// destroyed exactly once, by the window manager or here.

#include <cstring>
#include <string>

#include "core/gl.h"
#include "core/window_demon.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {

namespace {

struct file_dialog {
  demon* browser = nullptr;
  bool running = false;
  bool gone = false;
  bool accepted = false;
  std::string full, directory, name;
  // The sizes of the caller's buffers the answer must fit.
  size_t full_size = 0, directory_size = 0, name_size = 0;
};

bool fits(const std::string& text, size_t size) { return size == 0 || text.size() < size; }

// The browser's done function: keeps an answer that fits, and ends the loop.
void accepted(void* argument) {
  auto* d = static_cast<file_dialog*>(argument);
  directory_demon_record* r = directory_demon_of(d->browser);
  if (!r) return;
  char full[kBrowserAnswerSize];
  send_message(d->browser, kMsgGetValue, nullptr, full);
  if (!fits(full, d->full_size) || !fits(r->directory, d->directory_size) || !fits(r->file_name, d->name_size)) {
    message("The chosen path is too long for this dialog.");
    return;
  }
  d->full = full;
  d->directory = r->directory;
  d->name = r->file_name;
  d->accepted = true;
  bump();
}

void window_gone(void* argument) {
  auto* d = static_cast<file_dialog*>(argument);
  d->gone = true;
  if (d->running) bump();
}

int run_file_dialog(file_dialog& d, const char* prompt, const char* start, const char* suffix, int x, int y,
                    int width, int height, int rows, int read_mode, const int16_t* help = nullptr) {
  cursor_filter = null_filter;
  // Closing when done would destroy the check button while it fires; the
  // dialog closes the browser itself once its loop has ended.
  generic_demon* b = create_directory_demon(start, suffix, prompt, width, height, rows, accepted, &d, 255, 255,
                                            0, " ", x, y, 0, 255, 0, 0, read_mode, nullptr);
  if (help) setHelp(*help);
  if (!b) return 0;
  d.browser = b;
  b->procedures[kGenB1Double] = accept_on_select;
  auto* window = static_cast<iris_window_demon*>(static_cast<demon*>(b));
  window->close_callback = create_callback(nullptr, window_gone, &d);
  add_demon(b, inq_demon_god());
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(b, kMsgDemonDraw, nullptr, &draw);
  d.running = true;
  turn_off_keystroke_aliases();
  main_event_loop();
  turn_on_keystroke_aliases();
  d.running = false;
  if (!d.gone) send_message(b, kMsgDestroy);
  return d.accepted ? 1 : 0;
}

void cursor_position(int* x, int* y) {
  int16_t cx = 0, cy = 0;
  gl_get_valuator(&cx, &cy);
  *x = cx;
  *y = cy;
}

void put(char* out, size_t size, const std::string& text) {
  if (out && size) std::memcpy(out, text.c_str(), text.size() + 1);
}

void clear(char* out, size_t size) {
  if (out && size) out[0] = 0;
}

}  // namespace

int ask_path_name(const char* prompt, char* path, int path_size, const char* start, const char* suffix, int width,
                  int height, int rows) {
  file_dialog d;
  d.directory_size = static_cast<size_t>(path_size);
  clear(path, d.directory_size);
  int x, y;
  cursor_position(&x, &y);
  if (!run_file_dialog(d, prompt, start, suffix, x, y, width, height, rows, 0)) return 0;
  put(path, d.directory_size, d.directory);
  return 1;
}

int ask_path_file_name(const char* prompt, char* path, int path_size, char* name, int name_size, const char* start,
                       const char* suffix, int width, int height, int rows) {
  file_dialog d;
  d.directory_size = static_cast<size_t>(path_size);
  d.name_size = static_cast<size_t>(name_size);
  clear(path, d.directory_size);
  clear(name, d.name_size);
  int x, y;
  cursor_position(&x, &y);
  if (!run_file_dialog(d, prompt, start, suffix, x, y, width, height, rows, 0)) return 0;
  put(path, d.directory_size, d.directory);
  put(name, d.name_size, d.name);
  return 1;
}

namespace {

int ask_full(const char* prompt, char* out, int out_size, const char* start, const int* x, const int* y, int width,
             int height, int rows, const char* suffix, int read_mode, const int16_t* help = nullptr) {
  file_dialog d;
  d.full_size = static_cast<size_t>(out_size);
  clear(out, d.full_size);
  int cx, cy;
  cursor_position(&cx, &cy);
  if (!run_file_dialog(d, prompt, start, suffix, x ? *x : cx, y ? *y : cy, width, height, rows, read_mode, help))
    return 0;
  put(out, d.full_size, d.full);
  return 1;
}

}  // namespace

int ask_read_file_name(const char* prompt, char* out, int out_size, const char* start, int width, int height,
                       int rows) {
  return ask_full(prompt, out, out_size, start, nullptr, nullptr, width, height, rows, "", 255);
}

int ask_file_name(const char* prompt, char* out, int out_size, const char* start, int width, int height, int rows) {
  return ask_full(prompt, out, out_size, start, nullptr, nullptr, width, height, rows, "", 0);
}

int ask_file_name_with_suffix(const char* prompt, char* out, int out_size, const char* start, const int* x,
                              const int* y, int width, int height, int rows, const char* suffix, int read) {
  int16_t help = 0;
  getHelp(&help);
  setHelp(0);
  set_dd_uses_edit_strings(255);
  set_dd_uses_path_list_demons(255);
  // Off while the browser is built, back on for its loop.
  const int answer = ask_full(prompt, out, out_size, start, x, y, width, height, rows, suffix, read, &help);
  setHelp(help);
  return answer;
}

}  // namespace orvane
