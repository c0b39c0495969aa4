// Dialog manager windows: one application event function for a plain
// drawing area, a draw function after each window draw, and icon faces for
// any widget.

#include <cstdlib>

#include "core/event_loop.h"
#include "core/gl.h"
#include "widgets/api/dialog_manager.h"

namespace orvane {

namespace {

// Works for the window and its area alike, because attachDialogManagerWindow stores one record in
// both user_data words. The cast cannot check that word, so pass only demons whose user_data is a
// record or null.
dialog_manager_record* record_of(object* o) {
  return static_cast<dialog_manager_record*>(static_cast<demon*>(o)->user_data);
}

// Each modifier has its own bit, so the sum serves as a mask: Shift with Alt gives 2 + 8 = 10.
int modifiers_down() {
  return (is_shift_key_down() ? 2 : 0) + (is_ctrl_key_down() ? 4 : 0) + (is_alt_key_down() ? 8 : 0);
}

// The shared body of the area's procedures: default handling, then the
// application's function with the application's graphics state.
int deliver(object* o, void* sender, void* argument, int number, method fallback) {
  dialog_manager_record* r = record_of(o);
  // A null record is what the area finds once the window's destroy procedure has run. Without an
  // event function the default handling is skipped as well, because this return comes before the
  // fallback.
  if (!r || !r->event_function) return 0;
  auto* area = static_cast<demon*>(o);
  auto* record = static_cast<event*>(argument);
  if (fallback) fallback(o, sender, argument, nullptr);
  int key = 0;
  if (number == 11) {
    key = dmKeystroke(record);
    // dmKeystroke answers 0 for a null record and for codes outside 0..255, so such keystrokes
    // stop here and the application never sees event 11 with key 0.
    if ((key & 0xff) == 0) return 0;
  }
  // Entering and leaving report 0 here, whatever modifier keys are down.
  const int modifiers = number == 13 || number == 14 ? 0 : modifiers_down();
  // Subtracting the box origin makes the position area-relative: an event at x 130 over an area
  // with box[0] 100 arrives as 30. A null record counts as position 0, which gives -100 for the
  // same area.
  const int x = (record ? record->x : 0) - area->box[0];
  const int y = (record ? record->y : 0) - area->box[1];
  widget_put_graphics();
  r->event_function(r->user_data, number, x, y, modifiers, key);
  widget_get_graphics();
  return 0;
}

// Each expansion fits the signature of a procedure slot and fixes two things: the event number the
// application sees, and the default procedure that deliver runs first, or nullptr for none.
#define DM_PROCEDURE(name, number, fallback)                  \
  int name(object* o, void* sender, void* record, void*) {   \
    return deliver(o, sender, record, number, fallback);     \
  }

DM_PROCEDURE(dialogManagerWindowNoEvent, 0, nullptr)
DM_PROCEDURE(dialogManagerWindowB1Down, 1, demon_generic)
DM_PROCEDURE(dialogManagerWindowB1DoubleClick, 2, demon_generic)
DM_PROCEDURE(dialogManagerWindowB1Up, 3, demon_generic)
DM_PROCEDURE(dialogManagerWindowB2Down, 4, demon_generic)
DM_PROCEDURE(dialogManagerWindowB2DoubleClick, 5, demon_generic)
DM_PROCEDURE(dialogManagerWindowB2Up, 6, demon_generic)
DM_PROCEDURE(dialogManagerWindowB3Down, 7, demon_generic)
DM_PROCEDURE(dialogManagerWindowB3DoubleClick, 8, demon_generic)
DM_PROCEDURE(dialogManagerWindowB3Up, 9, demon_generic)
DM_PROCEDURE(dialogManagerWindowLocmove, 10, demon_loc_move)
DM_PROCEDURE(dialogManagerWindowKeystroke, 11, nullptr)
DM_PROCEDURE(dialogManagerWindowBoxIn, 13, iris_demon_box_in)
DM_PROCEDURE(dialogManagerWindowBoxOut, 14, iris_demon_box_out)

int dialogManagerWindowDraw(object* o, void*, void*, void*) {
  auto* window = static_cast<demon*>(o);
  if (!(window->flags & kFlagVisible)) return 0;
  widget_get_graphics();
  gl_set_win(window->window);
  int ox = 0, oy = 0;
  gl_win_orig(&ox, &oy);
  // The window's real origin can differ from the recorded box. The move-by message carries only
  // the difference: a recorded x of 100 and an actual 140 send 40.
  if (ox != window->box[0] || oy != window->box[1]) {
    int16_t delta[2] = {static_cast<int16_t>(ox - window->box[0]), static_cast<int16_t>(oy - window->box[1])};
    event move{};
    move.code = kMsgMoveBy;
    move.x = delta[0];
    move.y = delta[1];
    send_message(window, kMsgMoveBy, nullptr, &move);
  }
  gl_clear_over();
  // The kids draw before the application's function, so its drawing lands on top of them.
  if (window->first_kid) {
    event e{};
    e.code = kMsgDemonDraw;
    e.propagate = 255;
    send_message(window->first_kid, kMsgDemonDraw, window, &e);
  }
  // The application draws between this put and the get below, as in deliver, so its graphics state
  // stays apart from the widgets' own.
  widget_put_graphics();
  dialog_manager_record* r = record_of(o);
  if (r && r->draw_function) r->draw_function(r->draw_data);
  widget_get_graphics();
  return 0;
}

// Frees the record that attachDialogManagerWindow allocated, then runs the default destroy and
// passes on its result. A window whose record is already gone returns 0 at once.
int dialogManagerWindowDestroy(object* o, void* sender, void* argument, void*) {
  dialog_manager_record* r = record_of(o);
  if (!r) return 0;
  widget_get_graphics();
  // The area outlives the record until the tree goes: let it find none.
  if (r->area) r->area->user_data = nullptr;
  std::free(r);
  // Cleared before iris_demon_destroy runs, so that a procedure called during the teardown finds
  // null and not the freed record.
  static_cast<demon*>(o)->user_data = nullptr;
  const int result = iris_demon_destroy(o, sender, argument);
  widget_put_graphics();
  return result;
}

}  // namespace

// Turns an existing window into a dialog manager window by replacing its destroy and draw
// procedures and adding a drawing area. The window must not be null, and its user_data word
// belongs to the record from here on, so callers must not store their own there. Either function
// may be null; both are tested before they are called.
void attachDialogManagerWindow(Widget window, void* user_data, dialog_manager_event event_fn,
                               dialog_manager_draw draw_fn, void* draw_data, int area_x,
                               int area_y, int area_w, int area_h) {
  auto* w = static_cast<generic_demon*>(window);
  w->procedures[kGenDestroy] = dialogManagerWindowDestroy;
  w->procedures[kGenDraw] = dialogManagerWindowDraw;
  auto* r = static_cast<dialog_manager_record*>(std::calloc(1, sizeof(dialog_manager_record)));
  w->user_data = r;
  r->event_function = event_fn;
  r->user_data = user_data;
  r->draw_function = draw_fn;
  r->draw_data = draw_data;
  r->area_x = area_x;
  r->area_y = area_y;
  r->area_w = area_w;
  r->area_h = area_h;
  generic_demon* area = create_generic_demon(nullptr, area_w, area_h);
  set_demon(area, w, area_x, area_y);
  add_demon(area, w);
  r->area = area;
  // Shares the window's record without owning it; only the window's destroy procedure frees it.
  area->user_data = r;
  method* p = area->procedures;
  p[kGenIdle] = dialogManagerWindowNoEvent;
  p[kGenB1Down] = dialogManagerWindowB1Down;
  p[kGenB1Double] = dialogManagerWindowB1DoubleClick;
  p[kGenB1Up] = dialogManagerWindowB1Up;
  p[kGenB2Down] = dialogManagerWindowB2Down;
  p[kGenB2Double] = dialogManagerWindowB2DoubleClick;
  p[kGenB2Up] = dialogManagerWindowB2Up;
  p[kGenB3Down] = dialogManagerWindowB3Down;
  p[kGenB3Double] = dialogManagerWindowB3DoubleClick;
  p[kGenB3Up] = dialogManagerWindowB3Up;
  p[kGenLocMove] = dialogManagerWindowLocmove;
  p[kGenKeystroke] = dialogManagerWindowKeystroke;
  p[kGenBoxIn] = dialogManagerWindowBoxIn;
  p[kGenBoxOut] = dialogManagerWindowBoxOut;
}

Widget addDialogManagerWindow(int x, int y, int w, int h, const char* title, widget_callback close,
                              void* close_arg, void* user_data, dialog_manager_event event_fn,
                              dialog_manager_draw draw_fn, void* draw_data, int area_x, int area_y,
                              int area_w, int area_h) {
  Widget window = addWindow(x, y, w, h, title, close, close_arg);
  // When addWindow makes no window, nothing is attached and the caller gets null.
  if (window)
    attachDialogManagerWindow(window, user_data, event_fn, draw_fn, draw_data, area_x, area_y,
                              area_w, area_h);
  return window;
}

// Does nothing on a window without a record or an area; otherwise the area goes onto the event
// filter stack.
void holdFocusDialogManager(Widget window) {
  dialog_manager_record* r = record_of(window);
  if (r && r->area) push_event_filter(r->area, 7);
}

// Pops without naming a window, so call it once for each hold that pushed a filter, in reverse
// order of the holds.
void releaseFocusDialogManager() { pop_event_filter(); }

// Gives the record's own coordinate, without the area origin that deliver subtracts.
int dmLocX(const event* record) { return record ? record->x : 0; }
int dmLocY(const event* record) { return record ? record->y : 0; }
int dmKeystroke(const event* record) {
  if (!record) return 0;
  return record->keystroke >= 0 && record->keystroke <= 255 ? record->keystroke : 0;
}

icon* attachIconWidget(const char* name, const char* hilite_name, Widget widget) {
  icon* i = create_icon(nullptr, name, 0, 0, widget->box[2], widget->box[3], widget->box[0],
                        widget->box[1], hilite_name, nullptr);
  // On failure the widget keeps the delegate it had.
  if (!i) return nullptr;
  widget->delegate = i;
  i->flags |= kFlagVisible;
  return i;
}

}  // namespace orvane
