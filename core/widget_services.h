#pragma once
// What the toolkit core and the scene layer ask of the widget library: its
// batch flag, its saved graphics state, its dialogs, and the interval slider
// and button widgets of the 3D view. The widget library sits above both, so
// it installs its implementations here at start-up; until then each service
// has a plain stand-in that draws nothing.

#include "core/callback.h"
#include "core/seam.h"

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

#define ORVANE_WIDGET_SLOTS(X, T)                                                                  \
  X(T, int, get_batch_mode, getQuibBatchMode, (), (), no_batch)                                  \
  X(T, int, get_graphics, getGraphics, (), (), no_graphics)                                      \
  X(T, int, put_graphics, putGraphics, (), (), no_graphics)                                      \
  X(T, void, pulldown_set_fill_color, pulldown_set_fill_color, (int r, int g, int b), (r, g, b), no_color) \
  X(T, void, pulldown_set_text_color, pulldown_set_text_color, (int r, int g, int b), (r, g, b), no_color) \
  X(T, void, pulldown_set_bevel_color, pulldown_set_bevel_color, (int r, int g, int b), (r, g, b),  \
    no_color)                                                                                    \
  /* Without dialogs a question is answered as batch mode without overwrite does: no. */         \
  X(T, int, ask_yes_no, ask_yes_no, (const char* message), (message), refuse)                    \
  /* Copies the typed text into buffer (of buffer_size bytes) on acceptance. */                  \
  X(T, int, ask_string, ask_string, (const char* prompt, char* buffer, int buffer_size),         \
    (prompt, buffer, buffer_size), no_string)                                                    \
  /* Returns the informing window's demon (destroyed by the caller with                          \
     kMsgDestroy), or null; the stand-in prints the text. */                                     \
  X(T, void*, inform, inform, (const char* text, int font, int x, int y), (text, font, x, y), no_inform) \
  /* The modal message; batch mode's answer (and the stand-in's) is 0. */                        \
  X(T, int, message, message, (const char* text), (text), no_message)                            \
  /* An interval slider: kMsgDestroy, kMsgSetValue (an interval, a float pair;                   \
     ignored when narrower than 0.01), kMsgGetValue, kMsgIntervalSetDomain. A                    \
     null set is the slider class's own set. */                                                  \
  X(T, demon*, create_interval_slider, create_interval_slider,                                   \
    (set * s, int width, int height, double domain_min, double domain_max, double interval_min, \
     double interval_max, int mode, int zoom_buttons, double zoom_factor, int jog_buttons,       \
     double jog_step, int vertical, ic* change_list),                                            \
    (s, width, height, domain_min, domain_max, interval_min, interval_max, mode, zoom_buttons,   \
     zoom_factor, jog_buttons, jog_step, vertical, change_list),                                 \
    standin_create_interval_slider)                                                              \
  /* The head of the slider's change list: callers may detach it (store null)                    \
     around their own calls and put it back. */                                                  \
  X(T, ic**, interval_slider_change_list, interval_slider_change_list, (demon * slider), (slider), \
    standin_interval_slider_change_list)                                                         \
  /* A button placed in the parent at (x, y); pressing it calls on(on_argument). */              \
  X(T, demon*, add_button, addButton,                                                            \
    (demon * parent, int x, int y, int width, int height, const char* label, int mode, int state, \
     callback_function on, callback_function off, void* on_argument, void* off_argument),        \
    (parent, x, y, width, height, label, mode, state, on, off, on_argument, off_argument),       \
    standin_add_button)                                                                          \
  X(T, void, draw_widget, drawWidget, (demon * widget), (widget), standin_draw_widget)           \
  X(T, void, destroy_widget, destroyWidget, (demon * widget), (widget), standin_destroy_widget)
ORVANE_SEAM_RECORD(widget_services, ORVANE_WIDGET_SLOTS)

// Installs a table; null slots keep the stand-ins. Returns the previous table.
widget_services install_widget_services(const widget_services& services);
const widget_services& current_widget_services();

ORVANE_WIDGET_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
