#pragma once
// What the toolkit core and the scene layer ask of the widget library: its
// batch flag, its saved graphics state, its dialogs, and the interval slider
// and button widgets of the 3D view. The widget library sits above both, so
// it installs its implementations here at start-up; until then each service
// has a plain stand-in that draws nothing.

#include "core/callback.h"

namespace orvane {

struct demon;
struct ic;
struct set;

// The interval slider's own codes; they live here because the scene layer,
// below the widget library, drives the 3D view's sliders.
enum interval_slider_message : int {
  kMsgIntervalSetDomain = 71,  // two floats, also the new interval
  kMsgIntervalGetDomain = 72,
  kMsgIntervalIndicatorOn = 73,
  kMsgIntervalIndicatorOff = 74,
  kMsgIntervalZoomIn = 75,  // double factor
  kMsgIntervalZoomOut = 76,
  kMsgIntervalEnable = 77,
  kMsgIntervalDisable = 78,
  kMsgIntervalJogMin = 79,  // double step
  kMsgIntervalJogMax = 80,
};

struct widget_services {
  int (*get_batch_mode)();
  int (*get_graphics)();
  int (*put_graphics)();
  void (*pulldown_set_fill_color)(int r, int g, int b);
  void (*pulldown_set_text_color)(int r, int g, int b);
  void (*pulldown_set_bevel_color)(int r, int g, int b);
  int (*ask_yes_no)(const char* message);
  // Copies the typed text into buffer (of buffer_size bytes) on acceptance.
  int (*ask_string)(const char* prompt, char* buffer, int buffer_size);
  // Returns the informing window's demon (destroyed by the caller with
  // kMsgDestroy), or null.
  void* (*inform)(const char* text, int font, int x, int y);
  // The modal message; batch mode's answer (and the stand-in's) is 0.
  int (*message)(const char* text);
  // An interval slider: 1 destroy, 8 set interval (float pair; ignored when
  // narrower than 0.01), 9 get interval, 71 set domain. A null set is the
  // slider class's own set.
  demon* (*create_interval_slider)(set* s, int width, int height, double domain_min,
                                   double domain_max, double interval_min, double interval_max,
                                   int mode, int zoom_buttons, double zoom_factor,
                                   int jog_buttons, double jog_step, int vertical,
                                   ic* change_list);
  // The head of the slider's change list: callers may detach it (store null)
  // around their own calls and put it back.
  ic** (*interval_slider_change_list)(demon* slider);
  // A button placed in the parent at (x, y); pressing it calls on(on_argument).
  demon* (*add_button)(demon* parent, int x, int y, int width, int height, const char* label,
                       int mode, int state, callback_function on, callback_function off,
                       void* on_argument, void* off_argument);
  void (*draw_widget)(demon* widget);
  void (*destroy_widget)(demon* widget);
};

// Installs a table; null slots keep the stand-ins. Returns the previous table.
widget_services install_widget_services(const widget_services& services);
const widget_services& current_widget_services();

int getQuibBatchMode();
int getGraphics();
int putGraphics();
void pulldown_set_fill_color(int r, int g, int b);
void pulldown_set_text_color(int r, int g, int b);
void pulldown_set_bevel_color(int r, int g, int b);
int ask_yes_no(const char* message);
int ask_string(const char* prompt, char* buffer, int buffer_size);
void* inform(const char* text, int font, int x, int y);
int message(const char* text);
demon* create_interval_slider(set* s, int width, int height, double domain_min, double domain_max,
                              double interval_min, double interval_max, int mode,
                              int zoom_buttons, double zoom_factor, int jog_buttons,
                              double jog_step, int vertical, ic* change_list);
ic** interval_slider_change_list(demon* slider);
demon* addButton(demon* parent, int x, int y, int width, int height, const char* label, int mode,
                 int state, callback_function on, callback_function off, void* on_argument,
                 void* off_argument);
void drawWidget(demon* widget);
void destroyWidget(demon* widget);

}  // namespace orvane
