#pragma once
// Yes/no panels, the modal message and question dialogs, the notice window,
// dialog frames and windows, and the value entry dialogs.
//
// A modal dialog builds a window at the cursor, captures input with event
// filters, turns keystroke aliases off, runs a nested main_event_loop until
// a button calls bump, and answers 1 (yes, accept), 2 (no, cancel) or 3
// (quit). In batch mode the texts go to standard error instead.

#include "core/ic.h"
#include "widgets/api/widget_api.h"

namespace orvane {

// The UI font of dialog texts and buttons: 1, and 11 during big_message.
extern int dialog_font;

// ---- yes/no panels ----
display_object* load_check_icon(demon* widget);
display_object* load_x_icon(demon* widget);
display_object* load_quit_icon(demon* widget);
// The template's code and receiver (and, for create_yes_demon, argument) are
// copied into each button's entry; null: buttons that report to nobody.
generic_demon* create_yes_no_demon(set* s, int width, int height, const char* title, int layout,
                                   int yes, int no, int quit, const ic* answer_template);
generic_demon* create_yes_demon(set* s, int min_width, int min_height, const char* title,
                                int layout, const ic* answer_template);

// ---- modal support ----
void yes_dialog_function(void* answer);
void no_dialog_function(void* answer);
void abort_dialog_function(void* answer);
void pop_editor_function(void* editor);
int set_total_filter(object* window, void* sender, void* record, void* extra = nullptr);
void turn_off_keystroke_aliases();
void turn_on_keystroke_aliases();
// Runs one modal dialog window to its answer: filters, aliases off, nested
// loop; on return only what this dialog pushed is popped.
void run_modal_window(iris_window_demon* window);

// ---- message and question dialogs ----
// The library's message, ask_yes_no and inform: everyone else reaches them
// by those names (core/widget_services.h).
int widget_message(const char* text);
int big_message(const char* text);
int widget_ask_yes_no(const char* text);
// With an answer buffer (of buffer_size bytes) a one-line field starts with
// the initial text and is copied into the buffer on a yes answer.
int create_yes_no_dialog(demon* parent, int x, int y, const char* text, char* answer_buffer,
                         int buffer_size, const char* initial_text, int yes, int no, int quit);
int create_proceed_cancel_edit_dialog(const char* text, const char* edit_label,
                                      const char* proceed_label, demon* editor);
void* widget_inform(const char* text, int font, int x, int y);

// ---- file and path dialogs ----
// The directory browser as a modal dialog. 1 for an accepted choice that
// passed the browser's checks and fits the buffers (sizes in bytes), copied
// into them; 0 with the buffers emptied when the window was closed or the
// input ended.
int ask_path_name(const char* prompt, char* path, int path_size, const char* start, const char* suffix, int width,
                  int height, int rows);
int ask_path_file_name(const char* prompt, char* path, int path_size, char* name, int name_size, const char* start,
                       const char* suffix, int width, int height, int rows);
int ask_read_file_name(const char* prompt, char* out, int out_size, const char* start, int width, int height,
                       int rows);
int ask_file_name(const char* prompt, char* out, int out_size, const char* start, int width, int height, int rows);
// Null x or y: the cursor's coordinate. Leaves the browser library on edit
// strings and path lists.
int ask_file_name_with_suffix(const char* prompt, char* out, int out_size, const char* start, const int* x,
                              const int* y, int width, int height, int rows, const char* suffix, int read);

// ---- dialog frame and dialog window ----
typedef void (*dialog_done_function)(int answer, void* argument);
typedef void (*dialog_build_function)(demon* container, int x, int y, int width, int height,
                                      void* argument);
struct dialog_record {
  demon* window;
  int32_t is_window;
  demon* parent;
  int32_t hide_on_answer;
  dialog_done_function done;
  void* done_argument;
  ic answer_template;  // {71, window, window}: the panel's buttons answer here
};
iris_window_demon* create_dialog_window(demon* parent, int x, int y, int width, int height,
                                        const char* title, int hide_on_answer,
                                        dialog_done_function done, void* done_argument,
                                        dialog_build_function build, void* build_argument);
generic_demon* create_dialog_frame(demon* parent, int x, int y, int width, int height,
                                   const char* title, dialog_done_function done,
                                   void* done_argument, dialog_build_function build,
                                   void* build_argument);

// ---- value entry ----
int ask_integer(const char* prompt, int* out, int initial);
int ask_integer_limits(const char* prompt, int* out, int initial, int min, int max);
int askInteger(const char* prompt, int* value, int initial, int min, int max);
// Copies an accepted non-empty text into buffer when it fits buffer_size
// bytes; answers 1 then, else 0 with the buffer left alone.
int widget_ask_string(const char* prompt, char* buffer, int buffer_size);

}  // namespace orvane
