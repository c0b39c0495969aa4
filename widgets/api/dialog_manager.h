#pragma once
// Dialog manager windows: a drawing area whose every mouse and key event
// reaches one application function as a small number with area-relative
// coordinates, the modifiers and the key; and keystroke aliases.

#include "widgets/api/widget_api.h"

namespace orvane {

// event: 0 idle, 1-3 / 4-6 / 7-9 button 1 / 2 / 3 down, double, up, 10
// moved, 11 key, 13 entered, 14 left. modifiers: 2 Shift, 4 Ctrl, 8 Alt.
typedef void (*dialog_manager_event)(void* user_data, int event, int x, int y, int modifiers,
                                     int key);
typedef void (*dialog_manager_draw)(void* draw_data);

struct dialog_manager_record {
  dialog_manager_event event_function;
  void* user_data;
  dialog_manager_draw draw_function;
  void* draw_data;
  int area_x, area_y, area_w, area_h;
  generic_demon* area;
};

Widget addDialogManagerWindow(int x, int y, int w, int h, const char* title, widget_callback close,
                              void* close_arg, void* user_data, dialog_manager_event event_fn,
                              dialog_manager_draw draw_fn, void* draw_data, int area_x, int area_y,
                              int area_w, int area_h);
void attachDialogManagerWindow(Widget window, void* user_data, dialog_manager_event event_fn,
                               dialog_manager_draw draw_fn, void* draw_data, int area_x,
                               int area_y, int area_w, int area_h);
void holdFocusDialogManager(Widget window);
void releaseFocusDialogManager();
int dmLocX(const event* record);
int dmLocY(const event* record);
int dmKeystroke(const event* record);
icon* attachIconWidget(const char* name, const char* hilite_name, Widget widget);

// Character codes outside 0..255 are refused (0, an "ERROR: " line).
int aliasKeystroke(int character, int modifiers, widget_callback function, void* argument);
int aliasedWindowKeystroke(object* window, void* sender, void* record, void* extra = nullptr);
// Empties the alias table and gives the windows their own keystroke method
// back (a new run in the same process).
void forget_keystroke_aliases();

}  // namespace orvane
