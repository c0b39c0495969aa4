#include "core/event_loop.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/gl.h"
#include "core/playback.h"
#include "core/system.h"
#include "core/termination.h"
#include "core/truth.h"
#include "core/widget_services.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/termination.h"

namespace orvane {

namespace {

event the_record{};
int16_t bump_flag = 0;
bool ending = false;  // bye was called: every loop returns
demon* none_event_demon = nullptr;
start_up_function start_up = nullptr;
void* start_up_argument = nullptr;
FILE* play_file = nullptr;
FILE* record_file = nullptr;

event_filter* top_filter() {
  return demon_god ? static_cast<event_filter*>(demon_god->user_data) : nullptr;
}

void set_top(event_filter* f) {
  if (demon_god) demon_god->user_data = f;
}

int button_message(int code) {
  switch (code) {
    case 'a': return 38;
    case 'A': return 37;
    case 'b': return 40;
    case 'B': return 39;
    case 'c': return 42;
    case 'C': return 41;
    case 'D': return 56;
    case 'E': return 57;
    case 'F': return 58;
    default: return 36;
  }
}

void filter_position(const int16_t* position, event* record) {
  int16_t out[2] = {position[0], position[1]};
  if (cursor_filter) cursor_filter(position, out);
  record->x = out[0];
  record->y = out[1];
}

}  // namespace

event* gl_inq_event() { return &the_record; }

event_filter* push_event_filter(demon* d, int kinds) {
  auto* f = static_cast<event_filter*>(std::calloc(1, sizeof(event_filter)));
  if (!f) return nullptr;
  f->d = d;
  f->kinds = kinds;
  f->next = top_filter();
  set_top(f);
  if (kinds & 1) relink_demon(d);
  return f;
}

void pop_event_filter() {
  event_filter* f = top_filter();
  if (!f) return;
  set_top(f->next);
  std::free(f);
  if (event_filter* now = top_filter(); now && (now->kinds & 1)) relink_demon(now->d);
}

void remove_event_filter(event_filter* f) {
  if (!f) return;
  if (f == top_filter()) {
    pop_event_filter();
    return;
  }
  for (event_filter* e = top_filter(); e; e = e->next)
    if (e->next == f) {
      e->next = f->next;
      std::free(f);
      return;
    }
}

void set_event_filter(demon* d, int kinds) {
  event_filter* f = top_filter();
  if (!f) {
    push_event_filter(d, kinds);
    return;
  }
  f->d = d;
  f->kinds = kinds;
}

void clear_event_filter() {
  while (top_filter()) {
    event_filter* f = top_filter();
    set_top(f->next);
    std::free(f);
  }
}

void gl_set_none_event_demon(demon* d) { none_event_demon = d; }

void bump() { bump_flag = 255; }
void unbump() { bump_flag = 0; }

int translate_event(int kind, int code, const int16_t* position, event* record) {
  record->code = kMsgIdle;
  switch (kind) {
    case 1:
      if (position[0] == record->x && position[1] == record->y) return 0;
      filter_position(position, record);
      record->code = kMsgLocatorMoved;
      return kTrue;
    case 2:
      filter_position(position, record);
      record->keystroke = static_cast<int16_t>(code);
      record->code = kMsgKeystroke;
      return kTrue;
    case 4:
      filter_position(position, record);
      record->code = button_message(code);
      return kTrue;
    case 8:
      if (none_event_demon) {
        event tick{};
        tick.code = kMsgIdle;
        send_message(none_event_demon, kMsgIdle, nullptr, &tick);
        return 0;
      }
      return kTrue;
    default:
      return 0;
  }
}

int dispatch_event(int kind, event* record) {
  event_filter* f = top_filter();
  if (f && (f->kinds & kind)) return send_message(f->d, record->code, nullptr, record);
  return send_message(demon_god, record->code, nullptr, record);
}

namespace {

start_up_function termination_call = nullptr;
void* termination_argument = nullptr;
bool terminated = false;

// Outside the signal handler: the exit steps run here, in a loop.
bool terminate_when_asked() {
  if (!gfx::termination_requested()) return false;
  if (!terminated) {
    terminated = true;
    if (termination_call) termination_call(termination_argument);
    if (!ending) bye();
  }
  return true;
}

}  // namespace

void set_termination_call(start_up_function function, void* argument) {
  termination_call = function;
  termination_argument = argument;
}

int main_event_loop() {
  bump_flag = 0;
  int result = 0;
  while (!bump_flag && !ending) {
    if (terminate_when_asked()) break;
    int16_t kind = 0, code = 0, position[2] = {0, 0};
    gl_event_get(&kind, &code, position, 1, &play_file, record_file);
    if (terminate_when_asked()) break;
    if (translate_event(kind, code, position, &the_record)) result = dispatch_event(kind, &the_record);
    // A headless run whose input has ended cannot be bumped by anyone.
    if (gfx::input_closed()) break;
  }
  bump_flag = 0;
  return result;
}

int dispatch_check_event(int kind) {
  // A long operation that polls for Escape stops when the program is asked
  // to end; the loop it returns to then ends it.
  if (kind == 2 && gfx::termination_requested()) return 27;
  const int16_t play = get_play_on(), rec = get_record_on();
  set_play_on(0);
  set_record_on(0);
  // Moves are not delivered here, so the record and the pump keep the
  // position last delivered: the loop after the long operation is then told
  // where the pointer went, and so are the controls (one lit under the
  // pointer when the operation began would stay lit).
  const int16_t delivered[2] = {the_record.x, the_record.y};
  const int16_t reported[2] = {gl_input.cursor[0], gl_input.cursor[1]};
  int answer = 0;
  for (;;) {
    int16_t k = 0, code = 0, position[2] = {0, 0};
    if (!gl_event_get(&k, &code, position, 0, nullptr, nullptr)) break;
    if (k == kind && k != 0) {
      answer = code;
      break;
    }
    if (k == 1) {
      // The polled mouse yields a position on every call: the queue is dry.
      if (!gfx::qtest()) break;
      continue;
    }
    if (translate_event(k, code, position, &the_record)) dispatch_event(k, &the_record);
  }
  the_record.x = delivered[0];
  the_record.y = delivered[1];
  if (gl_input.cursor[0] != reported[0] || gl_input.cursor[1] != reported[1]) {
    gl_input.cursor[0] = reported[0];
    gl_input.cursor[1] = reported[1];
    // Polled, the pump reports the pointer at its next call, also when the
    // move took it off every window (no queued move would come then).
    if (gl_input.mouse_queued) {
      gfx::unqdevice(gfx::MOUSEX);
      gfx::unqdevice(gfx::MOUSEY);
      gl_input.mouse_queued = 0;
    }
  }
  set_play_on(play);
  set_record_on(rec);
  return answer;
}

void set_start_up_call(start_up_function function, void* argument) {
  start_up = function;
  start_up_argument = argument;
}

FILE** gl_play_file() { return &play_file; }

int dispatch_loop(int play, int record, int step, const char* play_name, const char* record_name) {
  if (step) locator_step_on();
  set_play_on(static_cast<int16_t>(play ? 255 : 0));
  set_record_on(static_cast<int16_t>(record ? 255 : 0));
  getGraphics();
  cursor_filter = null_filter;
  reset_playback_state();
  if (play && play_name) {
    play_file = std::fopen(play_name, "r");
    if (play_file)
      std::printf("playing from %s file\n", play_name);
    else
      std::printf("cannot play from %s file: %s\n", play_name, std::strerror(errno));
  }
  if (record && record_name) {
    record_file = open_record_file(record_name);
    if (record_file)
      std::printf("recording to %s file\n", record_name);
    else
      std::printf("cannot record to %s file: %s\n", record_name, std::strerror(errno));
  }
  std::fflush(stdout);
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  the_record.code = kMsgLocatorMoved;
  the_record.x = x;
  the_record.y = y;
  the_record.propagate = 255;
  dispatch_event(1, &the_record);
  the_record.propagate = 0;
  if (start_up) start_up(start_up_argument);
  const int result = main_event_loop();
  if (play_file) std::fclose(play_file);
  if (record_file) std::fclose(record_file);
  play_file = record_file = nullptr;
  if (!ending) system_terminate();
  return result;
}

int dispatch_play_record(int argc, char** argv) {
  if (argc <= 2) return dispatch_loop(0, 0, 0, nullptr, nullptr);
  const char* play_name = nullptr;
  const char* record_name = nullptr;
  int step = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a || a[0] != '-' || !a[1]) continue;
    const bool has_next = i + 1 < argc;
    if (a[1] == 'p' && has_next) {
      play_name = argv[++i];
    } else if (a[1] == 'r' && has_next) {
      record_name = argv[++i];
    } else if (a[1] == 's') {
      step = 1;
    }
  }
  return dispatch_loop(play_name != nullptr, record_name != nullptr, step, play_name, record_name);
}

void bye() {
  system_terminate();
  // Library code does not end the process: every running loop returns and
  // the program's main returns with status 0.
  ending = true;
}

int inq_bye() { return ending ? 255 : 0; }

void event_loop_forget() { ending = false; }

}  // namespace orvane
