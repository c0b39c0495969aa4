#pragma once
// Recording input events to a text file and playing them back.
//
// Line format, one event a line: "%d %d %d %d\t\t//%s\n" with device, x, y,
// value and a comment "%s\t\t ## %s" of a device name and a detail (the
// window demon's name for window events, the caption for F11).

#include <cstdio>

namespace orvane {

// Writes one event while the record switch is on (F12 presses toggle it).
void record_event(FILE* file, int device, int x, int y, int value);
// 255 with one event, 0 when playback ended (*file is then null). Lines that
// do not parse are reported with their number and skipped.
int read_playback_event(FILE** file, int* device, int* x, int* y, int* value);
void fake_cursor(int x, int y);
// Called with 1, 2, ... as the player reaches each line whose text holds
// "## stage ", before it is read on: the program stands there as it stands
// when a run of the file cut before that line reaches the cut, so one run
// can stand in for a run per stage. Null for none.
typedef void (*playback_stage_function)(void* argument, int stage);
void set_playback_stage_call(playback_stage_function function, void* argument);
// Forget the recorder's and player's state (new run).
void reset_playback_state();
// Opens a record file for this user only (mode 0600); null on failure.
FILE* open_record_file(const char* name);

}  // namespace orvane
