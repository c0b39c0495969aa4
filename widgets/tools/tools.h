#pragma once
// The file-system side of the directory browser: filling list demons with a
// directory's entries, read and write checks that tell the operator why a
// path will not do, and small path helpers.

#include <cstdint>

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
};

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
