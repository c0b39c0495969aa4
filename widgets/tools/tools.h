#pragma once
// The file-system side of the directory browser: filling list demons with a
// directory's entries, read and write checks that tell the operator why a
// path will not do, and small path helpers.

#include <cstdint>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// The browser's record; the checks here read only its question.
inline constexpr int kBrowserPathSize = 256;
inline constexpr int kBrowserSuffixSize = 40;
struct directory_demon_record {
  demon* title_panel;
  demon* file_field;
  demon* path_field;
  list_demon* list;
  char directory[kBrowserPathSize];
  char file_name[kBrowserPathSize];
  char suffix[kBrowserSuffixSize];
  int16_t modal;
  int16_t own_window;
  int16_t close_when_done;
  int16_t accept_on_entry;
  void (*done)(void* argument);
  void* done_argument;
  int16_t read_mode;
  char* question;
  // The filter entry this browser pushed, so that it removes only its own.
  event_filter* own_filter;
};
// The longest answer of a file browser's get: directory, "/", name, ".",
// suffix and the terminating zero.
inline constexpr int kBrowserAnswerSize = 2 * kBrowserPathSize + kBrowserSuffixSize;

void set_dd_uses_edit_strings(int flag);
void set_dd_uses_path_list_demons(int flag);
typedef void (*dd_done_function)(void* argument);
generic_demon* create_directory_demon(const char* start, const char* suffix, const char* title, int width,
                                      int height, int rows, dd_done_function done, void* done_argument,
                                      int modal, int own_window, int close_when_done, const char* window_title,
                                      int x, int y, int accept_on_entry, int accept_button, int clear_button,
                                      int cancel_button, int read_mode, const char* question);
generic_demon* create_path_demon(const char* start, const char* title, int width, int height, int rows,
                                 dd_done_function done, void* done_argument, int modal, int own_window,
                                 int close_when_done, const char* window_title, int x, int y,
                                 int accept_on_entry, int accept_button, int clear_button, int cancel_button);
void set_directory_demon(demon* browser, const char* directory, const char* file_name, const char* suffix);
void dd_reread(const char* directory, const char* suffix, directory_demon_record* record, int reset);
directory_demon_record* directory_demon_of(demon* browser);
int dd_special(object* browser, void* sender, void* text, void* extra = nullptr);
int dd_set(object* browser, void* sender, void* value, void* extra = nullptr);
int dd_get(object* browser, void* sender, void* out, void* extra = nullptr);
int dd_set_name(object* browser, void* sender, void* value, void* extra = nullptr);
int dd_boxin(object* browser, void* sender, void* record, void* extra = nullptr);
int dd_draw(object* browser, void* sender, void* record, void* extra = nullptr);
// Button-1 double click: a file row of the list accepts like the check
// button; anything else is handled as usual.
int accept_on_select(object* browser, void* sender, void* record, void* extra = nullptr);
int dd_destroy(object* browser, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);

// 1, or 0 when the directory cannot be opened (the list is then empty).
int read_disk(const char* directory, const char* suffix, list_demon* list);
int read_directories(const char* directory, const char* suffix, list_demon* list);
int is_directory(const char* path);
int dd_readable(const char* path, const char* suffix);
int dd_readable_file(directory_demon_record* browser, const char* path, const char* suffix);
int dd_writable(directory_demon_record* browser, const char* path, const char* suffix);
// Edits the text in place; answers a pointer into it.
char* dd_extract_filename(char* path);
void trim_file_name(char* text);
int suffix_matches(const char* name, const char* pattern, int length);

// A leading "~" alone or before "/" becomes HOME. 1 when expanded into out
// (of size bytes), 0 when there is nothing to expand (HOME unset, no leading
// "~", or "~name"), -1 when the expansion does not fit.
int expand_home(const char* text, char* out, int size);
// The current directory into out; when it cannot be had (too long, removed)
// out is left empty, which reads as ".", after an "ERROR: " line. 1 or 0.
int dd_current_directory(char* out, int size);

}  // namespace orvane
