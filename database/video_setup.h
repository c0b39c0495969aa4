#pragma once
// The Video Setup dialog that edits the video state, the state's section
// of the preferences file, and confirming it to the rest of the program.
#include <string>

#include "core/demon.h"
#include "database/prefs_lines.h"
#include "output_format/video_state.h"

namespace orvane::preferences {

// The section's first line, without its newline.
inline constexpr const char* kVideoSetupHeader = "----------------- VIDEO_SETUP_1.02 ---------------------";

// Zero answer: nothing. Otherwise the dialog's values into the record, the
// SMPTE frame rate and every value and time display follow it. A frame rate
// outside 1..9999999 or a recorder mode other than 0 and 1 is refused with
// a message; the record keeps its value.
void put_video_state(int answer, video_state* state);
// Appends the five section lines for the record.
void save_video_setup(std::string& out);
// Reads the section from the lines; lines with values refused are noted
// with prefs_lines::reject.
void load_video_setup(prefs_lines& in);

// The dialog, hidden; built once. Later calls answer the same window.
demon* create_video_setup_menu(video_state* state);
demon* video_setup_menu();

// The dialog's procedures (on its generic words: set, get, pop).
void video_menu_set(const video_state* values);
void video_menu_get(video_state* state);
void video_menu_pop();

// Forgets the dialog (a new run in one process).
void video_setup_forget();

}  // namespace orvane::preferences
