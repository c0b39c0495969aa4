#pragma once
// The event loop: one program-wide event record, the event-filter stack in
// the root demon's user data, translation of pump events into messages,
// delivery to the top filter or the root demon, nested loops ended by bump,
// and the event pump over the device queue.
//
// Event kinds: 1 pointer motion, 2 key, 4 button, 8 idle tick.

#include <cstdint>
#include <cstdio>

#include "core/demon.h"
#include "core/event.h"

namespace orvane {

struct event_filter {
  demon* d;
  int32_t kinds;
  event_filter* next;
};

event* gl_inq_event();
event_filter* push_event_filter(demon* d, int kinds);
void pop_event_filter();
// Takes one entry out wherever it lies in the stack (an owner that goes
// away removes exactly what it pushed, never an outer entry).
void remove_event_filter(event_filter* f);
void set_event_filter(demon* d, int kinds);
void clear_event_filter();
void gl_set_none_event_demon(demon* d);
void bump();
void unbump();
int main_event_loop();
// 255 when the record is to be delivered.
int translate_event(int kind, int code, const int16_t* position, event* record);
int dispatch_event(int kind, event* record);
int dispatch_check_event(int kind);
typedef void (*start_up_function)(void* argument);
void set_start_up_call(start_up_function function, void* argument);
// Called once when the play file has been read to its end (before the
// event that follows); programs take their after-the-demo steps there.
void set_playback_end_call(start_up_function function, void* argument);
int dispatch_loop(int play, int record, int step, const char* play_name, const char* record_name);
// The play file every running loop reads, nested ones too (null when none).
FILE** gl_play_file();
int dispatch_play_record(int argc, char** argv);
// Ends the toolkit; every running loop then returns, and the program's main
// returns with status 0 (library code never exits the process).
void bye();
int inq_bye();  // 255 after bye
// A new run in one process: a bye of the last run no longer ends loops.
void event_loop_forget();

// ---- the pump (event_pump.cc) ----
// play_file: address of the open play file (or null); record_file: the open
// record file (or null). 1 when something was produced or consumed.
int gl_event_get(int16_t* kind, int16_t* code, int16_t* position, int wait, FILE** play_file,
                 FILE* record_file);
int gl_refresh_check();
int gl_refresh_escape_check();
int gl_refresh_escape_left_mouse_check();
// The idle clock the pump compares (microseconds remaining); tests replace it.
extern int64_t (*pump_clock)();

}  // namespace orvane
