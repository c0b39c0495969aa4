/*
 * Writes input events as lines of text and turns such lines back into events. For window events
 * record_event stores a list index and the window's name instead of the window id, and
 * read_playback_event maps them back to an id of the present run. The player also acts on some
 * events before returning them: key states go to gl_input, mouse moves draw a cross, redraws move
 * the window and captions open one. The state is shared by the whole file, so it serves one
 * recording and one playback at a time.
 */
#include "core/playback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/gl.h"
#include "core/truth.h"
#include "core/widget_services.h"
#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

constexpr int kTextLimit = 127;

int last_mouse[2] = {-1, -1};
demon* caption_window = nullptr;
int16_t cursor_drawn = 0;
int cursor_last[2] = {0, 0};
// Pixels under the cross, which spans x - 5 to x + 5 and y - 5 to y + 5 with both ends included:
// 11 by 11.
uint16_t cursor_saved[11 * 11];
long line_number = 0;
playback_stage_function stage_call = nullptr;
void* stage_argument = nullptr;
int stage_number = 0;

std::string cut(std::string s) {
  if (s.size() > kTextLimit) s.resize(kTextLimit);
  return s;
}

const char* device_name(int device) {
  switch (device) {
    case 7: return "ESCKEY";
    case 73: return "LEFTARROWKEY";
    case 74: return "DOWNARROWKEY";
    case 80: return "RIGHTARROWKEY";
    case 81: return "UPARROWKEY";
    case 101: return "MOUSE1";
    case 102: return "MOUSE2";
    case 103: return "MOUSE3";
    case 266:
    case 267: return "MOUSE";
    case 513: return "KEYBD";
    case 515: return "TIMER0";
    case 528: return "REDRAW";
    case 534: return "INPUTCHANGE";
    case 539: return "WINFREEZE";
    case 540: return "WINTHAW";
    case 542: return "WINQUIT";
    case 546: return "WINSHUT";
    default: return "UNTYPED";
  }
}

bool up_down(int device) {
  switch (device) {
    case 73: case 74: case 80: case 81: case 101: case 102: case 103: return true;
    default: return false;
  }
}

bool window_event(int device) {
  return device == 534 || device == 539 || device == 540 || device == 542 || device == 546;
}

std::string window_demon_name(int index) {
  demon* d = gl_get_wid_demon(index);
  char name[kDemonNameSize] = "";
  if (d) get_name_of_object(d, name);
  return name;
}

// The text two characters after the last '#', or empty.
std::string after_last_hash(const std::string& comment, bool* found = nullptr) {
  const size_t p = comment.rfind('#');
  if (found) *found = p != std::string::npos;
  // The detail follows the last # and a space. substr throws when it starts past the end, hence
  // the length check; a comment that ends in that space gives an empty text with found set.
  if (p == std::string::npos || p + 2 > comment.size()) return {};
  return comment.substr(p + 2);
}

// The GL id of the window a window line means: by the demon's name when it
// is known, else by the recorded list index.
int window_id(int value, const std::string& comment) {
  const std::string name = after_last_hash(comment);
  if (!name.empty()) {
    demon* d = value == -1 ? inq_demon_god() : static_cast<demon*>(get_named_object(name.c_str()));
    if (d) return gl_gl_to_iris_wid(d->window);
  }
  return gl_gl_to_iris_wid(value);
}

// Strict decimal field within [low, high]; advances *p.
bool number(const char** p, long low, long high, int* out) {
  const char* s = *p;
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return false;
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so an old value would
  // reject a good number.
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno || v < low || v > high) return false;
  // Trailing characters are refused: 12 followed by a blank or a slash passes, 12a and 1.5 do not.
  if (*end && *end != ' ' && *end != '\t' && *end != '/' && *end != '\n' && *end != '\r') return false;
  *out = static_cast<int>(v);
  *p = end;
  return true;
}

bool parse_line(const std::string& line, int* device, int* x, int* y, int* value, std::string* comment) {
  const char* p = line.c_str();
  // Parsing stops at the first bad field, so after a false return the earlier outputs may already
  // have changed.
  if (!number(&p, 1, gfx::MAXDEVICE - 1, device) || !number(&p, INT16_MIN, INT16_MAX, x) ||
      !number(&p, INT16_MIN, INT16_MAX, y) || !number(&p, INT16_MIN, INT16_MAX, value))
    return false;
  while (*p == ' ' || *p == '\t') ++p;
  comment->clear();
  if (*p == '\n' || *p == '\r' || !*p) return true;
  if (*p != '/') return false;
  const size_t slash = line.find('/');
  std::string c = slash + 2 <= line.size() ? line.substr(slash + 2) : std::string();
  while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
  *comment = cut(c);
  return true;
}

// One whole line, however long; false at the end of the file.
bool read_line(FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // A last line without a newline is still returned; only a read that gets nothing counts as the
  // end.
  return !line->empty();
}

void end_playback(FILE** file) {
  std::fclose(*file);
  *file = nullptr;
}

}  // namespace

void reset_playback_state() {
  last_mouse[0] = last_mouse[1] = -1;
  cursor_drawn = 0;
  line_number = 0;
  stage_number = 0;
}

void set_playback_stage_call(playback_stage_function function, void* argument) {
  stage_call = function;
  stage_argument = argument;
  stage_number = 0;
}

FILE* open_record_file(const char* name) {
  if (!name) return nullptr;
  // Recordings hold every keystroke in clear: this user only.
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0600);
  // On success the stream owns fd and fclose closes it; on failure fd must be closed here.
  FILE* file = ::fdopen(fd, "w");
  if (!file) ::close(fd);
  return file;
}

void record_event(FILE* file, int device, int x, int y, int value) {
  // Handled before the record switch is checked, so that F12 can turn recording on while it is
  // off.
  if (device == gfx::F12KEY && value) {
    const bool now_on = get_record_on() == 0;
    set_record_on(static_cast<int16_t>(now_on ? 1 : 0));
    std::printf(now_on ? "RECORDING\n" : "NOT RECORDING\n");
    std::fflush(stdout);
    return;
  }
  if (!get_record_on() || !file) return;
  std::string name = device_name(device), detail;
  if (up_down(device)) detail = value ? "down" : "up";
  switch (device) {
    case 266:
    case 267:
      if (x == last_mouse[0] && y == last_mouse[1]) return;
      last_mouse[0] = x;
      last_mouse[1] = y;
      break;
    case 513:
      detail.assign(static_cast<char>(value) ? 1 : 0, static_cast<char>(value));
      // A zero character becomes an empty detail, since a NUL would end the printed comment early.
      break;
    case 515:
      value = 0;
      break;
    case 528: {
      const int index = gl_iris_to_gl_wid(value);
      if (index == -1) return;
      // getorigin answers for the current window, so the event's window has to be selected first.
      gl_win_set(index);
      // The window already stands where it was moved to; its demon learns
      // of it only when this event is acted on, after it is recorded.
      int ox = 0, oy = 0;
      gfx::getorigin(&ox, &oy);
      x = ox;
      y = oy;
      value = index;
      detail = window_demon_name(index);
      break;
    }
    case 156: {
      // With the switch off, events that reach record_event while the question is open are not
      // written to the file.
      set_record_on(0);
      char caption[kTextLimit + 1] = "";
      ask_string("Enter caption: ", caption, sizeof caption);
      caption[kTextLimit] = 0;
      detail = caption;
      set_record_on(255);
      break;
    }
    default:
      if (window_event(device)) {
        value = gl_iris_to_gl_wid(value);
        detail = value == -1 ? std::string() : window_demon_name(value);
      }
      break;
  }
  // The joined comment is cut as well: REDRAW and the separator take 12 characters, which leaves
  // 115 of the 127 for the window's name.
  const std::string comment = cut(cut(name) + "\t\t ## " + cut(detail));
  std::fprintf(file, "%d %d %d %d\t\t//%s\n", device, x, y, value, comment.c_str());
  std::fflush(file);
}

int read_playback_event(FILE** file, int* device, int* x, int* y, int* value) {
  if (!file || !*file) return 0;
  // In step mode each call waits for the space key and throws other input away. Without the test
  // for closed input the loop could wait for a key that can no longer come.
  if (inq_locator_step()) {
    for (;;) {
      int16_t v = 0;
      const int d = gfx::qread(&v);
      if (d == gfx::SPACEKEY) break;
      if (d == gfx::NULLDEV && gfx::input_closed()) {
        end_playback(file);
        return 0;
      }
    }
  } else if (gfx::getbutton(gfx::ESCKEY)) {
    end_playback(file);
    return 0;
  }
  std::string line, comment;
  for (;;) {
    if (!read_line(*file, &line)) {
      end_playback(file);
      locator_step_off();
      cursor_drawn = 0;
      return 0;
    }
    // Called before the line is tested, so a marker counts even on a line that is then skipped.
    if (stage_call && line.find("## stage ") != std::string::npos) stage_call(stage_argument, ++stage_number);
    ++line_number;
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    if (parse_line(line, device, x, y, value, &comment)) break;
    std::fprintf(stderr, "playback: line %ld does not parse; skipped\n", line_number);
  }
  const int v = *value;
  switch (*device) {
    case 3: case 145: gl_input.rec_ctrl = v ? 1 : 0; break;
    case 5: case 6: gl_input.rec_shift = v ? 1 : 0; break;
    case 143: case 144: gl_input.rec_alt = v ? 1 : 0; break;
    case 103: gl_input.rec_left = v ? 1 : 0; break;
    case 101: gl_input.rec_right = v ? 1 : 0; break;
    case 266: case 267: fake_cursor(*x, *y); break;
    case 528: {
      // Turns the recorded name or index back into a window id. With -1 no window is moved, but
      // the event is still returned.
      const int id = window_id(v, comment);
      *value = id;
      if (id != -1) {
        gfx::winset(id);
        gfx::winmove(*x, *y);
      }
      break;
    }
    case 156: {
      bool has_hash = false;
      const std::string caption = after_last_hash(comment, &has_hash);
      // A comment without # leaves the present caption alone, while a # with no text after it
      // takes the caption down.
      if (!has_hash) break;
      set_play_on(0);
      if (caption_window) send_message(caption_window, kMsgDestroy);
      // Cleared so that a later caption does not send a message to the destroyed demon.
      caption_window = nullptr;
      if (!caption.empty()) caption_window = static_cast<demon*>(inform(caption.c_str(), 11, 500, 0));
      set_play_on(255);
      break;
    }
    default:
      if (window_event(*device)) *value = window_id(v, comment);
      break;
  }
  return kTrue;
}

void fake_cursor(int x, int y) {
  gl_fullscrn();
  gl_screenspace();
  gl_set_draw_mode(0, 1);
  // The old background goes back before the new one is read; otherwise a short move would save
  // part of the old cross as background and paint it again on the next move.
  if (cursor_drawn)
    gl_short_rect_write(cursor_last[0] - 5, cursor_last[1] - 5, cursor_last[0] + 5, cursor_last[1] + 5,
                        cursor_saved);
  else
    cursor_drawn = 1;
  gl_short_rect_read(x - 5, y - 5, x + 5, y + 5, cursor_saved);
  gl_set_overlay_draw_value(1);
  const int16_t h0[2] = {static_cast<int16_t>(x - 5), static_cast<int16_t>(y)};
  const int16_t h1[2] = {static_cast<int16_t>(x + 5), static_cast<int16_t>(y)};
  const int16_t v0[2] = {static_cast<int16_t>(x), static_cast<int16_t>(y - 5)};
  const int16_t v1[2] = {static_cast<int16_t>(x), static_cast<int16_t>(y + 5)};
  gl_draw_line(h0, h1);
  gl_draw_line(v0, v1);
  gl_set_draw_mode(0, 0);
  gl_input.cursor[0] = static_cast<int16_t>(x);
  gl_input.cursor[1] = static_cast<int16_t>(y);
  cursor_last[0] = x;
  cursor_last[1] = y;
  gl_endfullscrn();
}

}  // namespace orvane
