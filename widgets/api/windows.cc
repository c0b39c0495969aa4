// Windows and sub-windows: top-level GL window demons, panels inside them,
// popping tool windows up and pushing them away, and window settings.

#include <cstring>

#include "core/gl.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

// Creates windows and panels and moves tool windows between popped and pushed. Calls that take a
// widget inside a window first climb to that window with window_of, then send it kMsgPop or run
// popupToolDestroy. The popped word decides which way a window goes, and the demon god is the
// parent that top-level windows hang from. The setters at the end write flags or procedure words
// straight into the window.
bool is_window_demon(const demon* d) {
  for (const object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == Iris_Window_Demon_Class) return true;
  return false;
}

namespace {

// Climbs from w to the nearest window. The climb also ends at the demon god or at a demon without
// a parent, so the answer need not be a window; null gives null.
demon* window_of(demon* w) {
  demon* god = inq_demon_god();
  while (w && !is_window_demon(w) && w != god && w->parent) w = w->parent;
  return w;
}

iris_window_demon* as_window(demon* d) { return static_cast<iris_window_demon*>(d); }

}  // namespace

Widget addWindow(int x, int y, int w, int h, const char* title, widget_callback close,
                 void* close_arg) {
  widget_get_graphics();
  iris_window_demon* d = create_iris_window_demon(nullptr, x, y, w, h, title, close, close_arg);
  if (d && d->close_callback) d->close_callback->flags |= kFlagVisible;
  if (d) add_demon(d, inq_demon_god());
  widget_put_graphics();
  return d;
}

Widget addPushedWindow(int x, int y, int w, int h, const char* title, widget_callback close,
                       void* close_arg) {
  return create_iris_window_demon_pushed(nullptr, x, y, w, h, title, close, close_arg);
}

Widget addSubWindow(Widget parent, int x, int y, int w, int h) {
  generic_demon* g = create_generic_demon(nullptr, w, h);
  place_widget(g, parent, x, y);
  return g;
}

// The buttons are placed from the right edge: with w = 300 the title is 200 wide, Y covers 210 to
// 250 and N 255 to 295.
Widget addYesNoTitleSubWindow(Widget parent, int x, int y, int w, const char* title,
                              widget_callback yes, void* yes_arg, widget_callback no,
                              void* no_arg) {
  Widget panel = addSubWindow(parent, x, y, w, 50);
  addLabelWidget(panel, title, 5, 5, w - 100, 40, 2, 1, 1, 0, nullptr);
  Widget n = widget_add_button(panel, w - 45, 5, 40, 40, "N", 0, 1, no, nullptr, no_arg, nullptr);
  n->delegate = load_x_icon(n);
  Widget y_button = widget_add_button(panel, w - 90, 5, 40, 40, "Y", 0, 1, yes, nullptr, yes_arg, nullptr);
  y_button->delegate = load_check_icon(y_button);
  return panel;
}

Widget popWidget(Widget w) {
  if (!w) return nullptr;
  demon* window = window_of(w);
  demon* god = inq_demon_god();
  if (window == god) return window;
  demon* parent = window->parent;
  bool open = false;
  for (demon* k = parent ? parent->first_kid : nullptr; k; k = k->next_sibling)
    if (k == window) open = true;
  // A window already among its parent's kids and not popped is marked popped just for the length
  // of the message. Back at 0, it is left alone by pushWidget, which acts on popped windows.
  if (window->popped == 0 && open) {
    window->popped = 255;
    send_message(window, kMsgPop);
    window->popped = 0;
    return window;
  }
  // Otherwise the demon god goes along as the argument of kMsgPop, unlike the plain message to an
  // open window above.
  send_message(window, kMsgPop, god);
  return window;
}

int pushWidget(Widget w) {
  if (!w) return 0;
  demon* window = window_of(w);
  if (window != inq_demon_god() && window->popped) popupToolDestroy(window, nullptr, nullptr);
  return 1;
}

int isPoppedWidget(Widget window) { return window->popped; }

int popupToolDestroy(object* o, void* sender, void* record, void*) {
  iris_window_demon* window = as_window(static_cast<demon*>(o));
  widget_get_graphics();
  // The keyboard is taken by clearing the fields directly, before the window goes down. No
  // kMsgSetKeyboardClient is sent at this step, so an edit string with an unaccepted edit does not
  // ask its question here.
  if (window->keyboard_client) {
    window->keyboard_client->hilited = 0;
    window->keyboard_client = nullptr;
  }
  pushdown_iris_window(window, sender, record);
  widget_put_graphics();
  // The close callback runs after the graphics state is put back; the state is then taken again,
  // so the function returns inside a bracket.
  if (window->close_callback) send_message(window->close_callback, kMsgInvoke);
  widget_get_graphics();
  return 0;
}

void setQuitFunction(quit_function fn, void* argument) { set_quit_function(fn, argument); }
void setConfirmDestroyWindow(Widget window) { window->flags |= kFlagAskClose; }
void setNoDestroyWindow(Widget window) { window->flags |= kFlagNeverClose; }

namespace {
// The cast is unchecked: window must have the layout of a generic_demon. The old procedure is
// overwritten, not chained.
void set_word(Widget window, int word, method fn) {
  static_cast<generic_demon*>(window)->procedures[word] = fn;
}
}  // namespace

void setDestroyFunctionWindow(Widget window, method fn) { set_word(window, kGenDestroy, fn); }
void setPushFunctionWindow(Widget window, method fn) { set_word(window, kGenPush, fn); }
void setPopFunctionWindow(Widget window, method fn) { set_word(window, kGenPop, fn); }
void setLocMoveFunctionWindow(Widget window, method fn) { set_word(window, kGenLocMove, fn); }
void setB1DownFunctionWindow(Widget window, method fn) { set_word(window, kGenB1Down, fn); }
void setB1DoubleClickFunctionWindow(Widget window, method fn) { set_word(window, kGenB1Double, fn); }
void setB1UpFunctionWindow(Widget window, method fn) { set_word(window, kGenB1Up, fn); }

char* getWindowTitle(Widget window) { return as_window(window)->title; }

// A title longer than the field is cut; the window shows the cut title.
void setWindowTitle(Widget window, const char* title) {
  set_iris_window_title(as_window(window), title);
  gl_win_rename(window, as_window(window)->title);
}

void setWindowColor(Widget w, const float* colour) {
  if (widget_batch_mode()) return;
  // Components from 0 to 1 become 0 to 255, cut rather than rounded: 0.5 gives 127.
  set_demon_fill_color(w, static_cast<int>(colour[0] * 255.0), static_cast<int>(colour[1] * 255.0),
                       static_cast<int>(colour[2] * 255.0));
}

void setWindow(Widget w) { win_set_do(w); }

void holdFocusStringWidget(Widget field) { send_message(field, kMsgSetKeyboardClient, nullptr, field); }

// Gives the keyboard up just when this field holds it, so releasing one field does not take the
// keyboard from another.
void releaseFocusStringWidget(Widget field) {
  demon* client = nullptr;
  send_message(field, kMsgGetKeyboardClient, nullptr, &client);
  if (client == field) send_message(field, kMsgSetKeyboardClient, nullptr, nullptr);
}

}  // namespace orvane
