#pragma once
// The widget API's tools: file and path tools around the directory browser.
//
// Use:
//  1. addFileToolButton / addFileToolPullDownChoice make a browser in a
//     closed "File Tool" window and the button or row that opens it.
//  2. setWidgetValue (8) with a full path points the tool at it and calls
//     the accept function; updateWidgetValue (14) only points it.
//  3. Opening the window reads its directory again.

#include <string>

#include "widgets/api/widget_api.h"
#include "widgets/tools/tools.h"

namespace orvane {

// Splits a full path into directory ("." without a "/"), name and suffix;
// the suffix comes from the last component, after a dot that does not open
// it. Without a filter the suffix stays on the name. 0 (an "ERROR: " line)
// for a path longer than a browser holds.
int split_tool_path(const char* path, bool filtered, std::string* directory, std::string* name,
                    std::string* suffix);
int widget_dd_set(object* browser, void* sender, void* path, void* extra = nullptr);
int widget_dd_update(object* browser, void* sender, void* path, void* extra = nullptr);
int widget_dd_destroy(demon* browser);
int pop_file_tool(object* window, void* sender, void* record, void* extra = nullptr);
int fileToolBoxIn(object* o, void* sender, void* record, void* extra = nullptr);
int fileToolBoxOut(object* o, void* sender, void* record, void* extra = nullptr);
// A pull-down row's function that opens the tool window.
void pop_file_tool_choice(void* window, void* sender, void* record);

Widget addFileToolButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button_out,
                         const char* start, const char* suffix, int wx, int wy, int ww, int wh, const char* prompt,
                         int rows, widget_callback accept, void* accept_arg, widget_callback close,
                         void* close_arg, void* button_help, string_list_notify notify, void* notify_arg,
                         int path_lists, int flag, int u, const char* text);
Widget addFileToolPullDownChoice(Widget menu, Widget after, const char* label, int separator, int alias_key,
                                 int alias_modifiers, const char* key_label, void* choice_help, int active,
                                 Widget* choice_out, const char* start, const char* suffix, int wx, int wy, int ww,
                                 int wh, const char* prompt, int rows, widget_callback accept, void* accept_arg,
                                 widget_callback close, void* close_arg, string_list_notify notify,
                                 void* notify_arg, int path_lists, int flag, int u, const char* text);
Widget addPathToolButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button_out,
                         const char* start, int wx, int wy, int ww, int wh, const char* prompt, int rows,
                         widget_callback accept, void* accept_arg, widget_callback close, void* close_arg,
                         void* button_help, string_list_notify notify, void* notify_arg, int path_lists,
                         int flag);
Widget addPathTool(Widget window, const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                   widget_callback accept, void* accept_arg, string_list_notify notify, void* notify_arg,
                   int path_lists, int flag);
// The render pipeline's image file tool (a stand-in makes none: null); the
// last three words are taken by their low 16 bits.
Widget addImageFileTool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                        widget_callback accept, void* accept_data, int unused1, int unused2,
                        string_list_notify notify, void* notify_arg, int path_lists, int unused3,
                        int existing_only);
// Colour tools: fn gets arg, or the RGB triple when arg is null.
Widget addColorTool(int x, int y, int, int, int report_mode, widget_callback fn, void* arg, const char* title,
                    widget_callback close, void* close_arg, const float* initial);
Widget addColorToolButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button_out,
                          int tool_x, int tool_y, int, int, int report_mode, widget_callback fn, void* arg,
                          const char* title, widget_callback close, void* close_arg, void* button_help,
                          const float* initial);
// A gradient tool, open at once; fn gets the 12 floats on accept (arg is
// not passed: the entry carries none).
Widget addGradientTool(int x, int y, int, int, const char* title, widget_callback fn, void* arg,
                       widget_callback close, void* close_arg, const float* initial);
int colorToolBoxIn(object* o, void* sender, void* record, void* extra = nullptr);
int colorToolBoxOut(object* o, void* sender, void* record, void* extra = nullptr);
int colorToolB1Up(object* o, void* sender, void* record, void* extra = nullptr);
void setDefaultPathListNotify(string_list_notify fn, void* arg);
int addPathToFileTool(const char* path);
void deletePathFromFileTool(const char* path, Widget browser);

}  // namespace orvane
