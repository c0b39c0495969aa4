/*
 * Keeps a camera in step with two interval sliders, a home button and right-button dragging. A
 * slider change arrives as kMsgViewUpdateX or kMsgViewUpdateY, becomes a new camera window and
 * position, and ends in the view change callback and a redraw. A move that starts at the camera,
 * from a pan or the home button, goes the other way through kMsgViewResetSliders, which sets the
 * sliders with their change lists detached so that nothing echoes back. The pan anchor, the
 * callbacks and the saved pixels are file-wide, so views share them.
 */
#include "scene/view_demon.h"

#include <cstdlib>
#include <vector>

#include "core/event_loop.h"
#include "core/ic.h"
#include "core/widget_services.h"
#include "scene/agent.h"
#include "scene/generic_agent.h"

namespace orvane {

object_class* View_Demon_Class = nullptr;
set* View_Demon_Set = nullptr;

namespace {

camera_window_init_function window_init_function = nullptr;
view_change_function view_change = nullptr;
void* view_change_argument = nullptr;
// Pointer position at the press, in the units of the event records. pan_offset measures from it
// until the next press replaces it.
int16_t pan_anchor[2] = {0, 0};
// Grows when a larger area is captured and is not shrunk; saved_width and saved_height tell how
// much of it is valid.
std::vector<uint8_t> screen_save;  // 4 bytes a pixel
// Zero until the first capture, which makes view_demon_put_screen do nothing.
int saved_width = 0, saved_height = 0;

view_demon* self_of(object* o) { return static_cast<view_demon*>(o); }

struct window_and_position {
  float window[6];
  vector position;
};

window_and_position read_camera(camera* c) {
  window_and_position w;
  send_message(&c->base.header, kMsgCameraGetWindow, nullptr, w.window);
  send_message(&c->base.header, kMsgGetPosition, nullptr, &w.position);
  return w;
}

// A slider's change list, detached for the length of the caller's calls.
class detached {
 public:
  explicit detached(demon* slider) : head_(interval_slider_change_list(slider)) {
    if (head_) {
      // With the head null, setting the slider's value finds no entry to notify.
      saved_ = *head_;
      *head_ = nullptr;
    }
  }
  // Overwrites the head, so an entry added to the list while it was detached would be lost.
  ~detached() {
    if (head_) *head_ = saved_;
  }
  // A copy would put the list back a second time, at the end of its own life.
  detached(const detached&) = delete;
  detached& operator=(const detached&) = delete;

 private:
  ic** head_;
  ic* saved_ = nullptr;
};

// Each slider's domain spans four camera windows around the camera and its interval spans one. A
// camera at x = 10 with a window 4 wide gives the domain 2 to 18 and the interval 8 to 12. Without
// a camera, position 0 and size 1 stand in. view_demon_reset_sliders uses the same proportions, so
// change both together.
void make_sliders(view_demon* v, int x_width, int y_height) {
  camera* c = v->cam;
  float x = 0, y = 0, w = 1, h = 1;
  if (c) {
    const window_and_position cw = read_camera(c);
    x = cw.position.x;
    y = cw.position.y;
    w = cw.window[kWindowWidth];
    h = cw.window[kWindowHeight];
  }
  v->x_slider = create_interval_slider(nullptr, x_width, 25, x - 2 * w, x + 2 * w, x - w / 2,
                                       x + w / 2, 7, 1, 2.0, 0, 0.0, 0, nullptr);
  if (v->x_slider) {
    // This entry is what brings a slider change back to view_demon_update_x.
    add_ic(interval_slider_change_list(v->x_slider), v->x_slider, v, kMsgViewUpdateX, nullptr);
    set_demon(v->x_slider, v, 1, 1);
    add_demon(v->x_slider, v);
  }
  v->y_slider = create_interval_slider(nullptr, 25, y_height, y - 2 * h, y + 2 * h, y - h / 2,
                                       y + h / 2, 7, 0, 2.0, 0, 0.0, 1, nullptr);
  if (v->y_slider) {
    add_ic(interval_slider_change_list(v->y_slider), v->y_slider, v, kMsgViewUpdateY, nullptr);
    // Starts at 52 because the home button takes 27 to 52 in the same column.
    set_demon(v->y_slider, v, 1, 52);
    add_demon(v->y_slider, v);
  }
}

void home_button_pressed(void* v) { view_demon_home_camera(static_cast<view_demon*>(v), nullptr, nullptr); }

void make_home_button(view_demon* v) {
  v->home_button = addButton(v, 1, 27, 25, 25, "H", 0, 1, home_button_pressed, nullptr, v, nullptr);
}

// Sends the draw straight to the area, so the view's own draw handler, and the camera binding in
// it, does not run.
void draw_area(view_demon* v) {
  if (!v->drawing_area) return;
  event e{};
  e.code = kMsgDemonDraw;
  send_message(v->drawing_area, kMsgDemonDraw, v, &e);
}

void send_view_change() {
  if (view_change) view_change(view_change_argument);
}

// The camera's move for a pointer at `at` since the press: the image plane
// follows the pointer.
vector pan_offset(camera* c, const int16_t at[2]) {
  const vector pointer = {static_cast<float>(at[0]), static_cast<float>(at[1]), 0.0f};
  const vector anchor = {static_cast<float>(pan_anchor[0]), static_cast<float>(pan_anchor[1]), 0.0f};
  vector wp, wa, d;
  // Both points go through the camera as it stands now, so only their difference matters. It is
  // the whole move since the press, not the step since the last event.
  camera_screen_to_world(&pointer, c, &wp);
  camera_screen_to_world(&anchor, c, &wa);
  // Anchor minus pointer: when the pointer goes 2 world units right, the camera goes 2 left and
  // the scene appears to follow the pointer.
  vector_subtract(&wa, &wp, &d);
  d.z = 0.0f;
  return d;
}

// The class check is what makes the downcast valid. Null means the area does not sit directly in a
// view, and the pan handlers then do nothing.
view_demon* owner_of_area(object* area) {
  demon* parent = static_cast<demon*>(area)->parent;
  return parent && parent->cls == View_Demon_Class ? static_cast<view_demon*>(parent) : nullptr;
}

// Adds the whole offset since the press to the camera's present position, so the camera must still
// be where it was at the press.
void pan_camera(view_demon* v, const event* record) {
  const int16_t at[2] = {record->x, record->y};
  const vector d = pan_offset(v->cam, at);
  vector p = v->cam->base.position;
  vector_add(&p, &d, &p);
  send_message(&v->cam->base.header, kMsgSetPosition, nullptr, &p);
  draw_area(v);
}

int pan_locmove(object* area, void*, void* argument, void*) {
  view_demon* v = owner_of_area(area);
  auto* record = static_cast<event*>(argument);
  if (!v || !v->cam || !record) return 0;
  // A drag only previews the move: the camera is moved, drawn and put back. Otherwise offsets
  // would pile up, and pointer moves to 5 and then 8 units from the anchor would shift the camera
  // by 13 instead of 8.
  const camera saved = *v->cam;
  pan_camera(v, record);
  *v->cam = saved;
  return 0;
}

// Ends the pan. The handlers and the filter go before the early return, so the drag is over even
// when there is no camera to move.
int pan_release(object* area, void*, void* argument, void*) {
  auto* a = static_cast<generic_demon*>(area);
  a->procedures[kGenB3Up] = nullptr;
  a->procedures[kGenLocMove] = nullptr;
  clear_event_filter();
  view_demon* v = owner_of_area(area);
  auto* record = static_cast<event*>(argument);
  if (!v || !v->cam || !record) return 0;
  // Unlike pan_locmove, this leaves the camera moved. The sliders are brought up to date once,
  // here, and not during the drag.
  pan_camera(v, record);
  send_message(v, kMsgViewResetSliders);
  return 0;
}

int skip_draw(object* o, void* sender, void* argument, void*) {
  return demon_next_do(static_cast<demon*>(o), sender, static_cast<event*>(argument));
}

// Repaints the parent in the requested buffer mode while keeping the drawing area's own draw
// procedure out of it. Returns the mode in force afterwards.
int switch_border_buffering(view_demon* v, int want_double) {
  set_win_do(v);
  const int now = gl_inq_double_buffer();
  // Compared as truth values, since the mode may be reported as any non-zero number.
  if ((now != 0) == (want_double != 0)) return now;
  gl_double_buffer(v->window, want_double ? 255 : 0);
  if (v->parent) {
    method saved = nullptr;
    if (v->drawing_area) {
      saved = v->drawing_area->procedures[kGenDraw];
      // The swap lasts only for the parent's draw, and the saved procedure must go back before
      // anything else draws the area.
      v->drawing_area->procedures[kGenDraw] = skip_draw;
    }
    event e{};
    e.code = kMsgDemonDraw;
    send_message(v->parent, kMsgDemonDraw, nullptr, &e);
    if (v->drawing_area) v->drawing_area->procedures[kGenDraw] = saved;
  }
  // Asked again instead of returning want_double, so the caller learns what the window really has.
  return gl_inq_double_buffer();
}

}  // namespace

object_class* create_view_demon_class() {
  object_class* cls = create_demon_class();
  if (cls) init_view_demon_class(cls);
  return cls;
}

// Replaces slots in a class already filled by create_demon_class; slots not named here keep what
// that call gave them.
void init_view_demon_class(object_class* cls) {
  set_class_name(cls, "View Demon ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = view_demon_destroy;
  cls->slots[kMsgDemonDraw] = view_demon_draw;
  cls->slots[kMsgButton3Down] = view_demon_pan_b3_down;
  cls->slots[kMsgViewAddAgent] = view_demon_add_agent;
  cls->slots[kMsgViewUpdateX] = view_demon_update_x;
  cls->slots[kMsgViewUpdateY] = view_demon_update_y;
  cls->slots[kMsgViewGetCursorPosition] = view_demon_get_cursor_position;
  cls->slots[kMsgViewResetSliders] = view_demon_reset_sliders;
}

// The first call makes the class and the default set. The camera's view box is sized before the
// demon exists, and its position in the window is settled later by view_demon_draw.
view_demon* create_view_demon(set* s, camera* c, int width, int height) {
  if (!View_Demon_Class) {
    register_class_globals(&View_Demon_Class, &View_Demon_Set);
    View_Demon_Class = create_view_demon_class();
  }
  // Tested apart from the class, so a set that could not be made is tried again on the next call.
  if (!View_Demon_Set && View_Demon_Class)
    View_Demon_Set = create_set(sizeof(view_demon), 1, 1, View_Demon_Class);
  if (!s) s = View_Demon_Set;
  if (!s) return nullptr;

  camera_view view{};
  if (c) send_message(&c->base.header, kMsgCameraGetView, nullptr, &view);
  view.box[0] = 0;
  view.box[1] = 0;
  // A width of 431 gives a view box 400 wide. The drawing area is 2 larger, 402, and placed at 27
  // it ends at 429.
  view.box[2] = static_cast<int16_t>(width - 31);
  view.box[3] = static_cast<int16_t>(height - 31);
  if (c) send_message(&c->base.header, kMsgCameraSetView, nullptr, &view);
  auto* v = static_cast<view_demon*>(create_demon(s, width, height, nullptr));
  if (!v) return nullptr;
  v->x_slider = v->y_slider = v->home_button = nullptr;
  v->drawing_area = nullptr;
  v->tracking = 255;
  v->cam = c;
  // Takes over the device already in the camera's view, if there is one; view_demon_destroy frees
  // it. When null, the first draw makes one.
  v->device = c ? view.device : nullptr;

  // For a height of 431 the vertical slider is 377 tall. From 52 it ends at 429, level with the
  // drawing area.
  make_sliders(v, width - 2, (height - 31) - 23);
  make_home_button(v);
  v->drawing_area = create_generic_demon(nullptr, view.box[2] + 2, view.box[3] + 2);
  if (v->drawing_area) {
    set_demon(v->drawing_area, v, 27, 27);
    add_demon(v->drawing_area, v);
    set_demon_fill_color(v->drawing_area, 0, 0, 0);
  }
  return v;
}

void view_demon_set_camera_window_init_function(camera_window_init_function function) {
  window_init_function = function;
}

void set_view_change_callback(view_change_function function, void* argument) {
  view_change = function;
  view_change_argument = argument;
}

// Does nothing until an init function has been set. The camera goes to half the window size, so a
// window 10 wide covers x from 0 to 10; z is kept.
void view_demon_home_camera(view_demon* v, void* a, void* b) {
  if (!window_init_function || !v || !v->cam) return;
  float window[6] = {0, 0, 0, 0, 0, 0};
  window_init_function(window, a, b, v->cam);
  vector p = v->cam->base.position;
  p.x = window[kWindowWidth] / 2;
  p.y = window[kWindowHeight] / 2;
  send_message(&v->cam->base.header, kMsgSetPosition, nullptr, &p);
  send_message(&v->cam->base.header, kMsgCameraSetWindow, nullptr, window);
  // Comes after both camera messages, because the reset reads position and window back from the
  // camera.
  send_message(v, kMsgViewResetSliders);
  drawWidget(v->drawing_area);
}

// Call it once v->box holds the new size. The sliders and button are rebuilt, while the drawing
// area is resized in place and so keeps its agents.
void view_demon_resize(view_demon* v) {
  if (!v) return;
  if (v->x_slider) send_message(v->x_slider, kMsgDestroy);
  if (v->y_slider) send_message(v->y_slider, kMsgDestroy);
  if (v->home_button) destroyWidget(v->home_button);
  v->x_slider = v->y_slider = v->home_button = nullptr;
  camera_view view{};
  // Fetched first so that only the box changes and the rest of the camera's view survives the set
  // below.
  if (v->cam) send_message(&v->cam->base.header, kMsgCameraGetView, nullptr, &view);
  view.box[0] = 0;
  view.box[1] = 0;
  view.box[2] = static_cast<int16_t>(v->box[2] - 31);
  view.box[3] = static_cast<int16_t>(v->box[3] - 31);
  if (v->cam) send_message(&v->cam->base.header, kMsgCameraSetView, nullptr, &view);
  make_sliders(v, v->box[2] - 2, view.box[3] - 23);
  make_home_button(v);
  if (v->drawing_area) {
    v->drawing_area->box[2] = static_cast<int16_t>(view.box[2] + 2);
    v->drawing_area->box[3] = static_cast<int16_t>(view.box[3] + 2);
    set_demon(v->drawing_area, v, 27, 27);
  }
}

int view_demon_border_double_buffer(view_demon* v) { return switch_border_buffering(v, 1); }
int view_demon_border_single_buffer(view_demon* v) { return switch_border_buffering(v, 0); }

void view_demon_get_screen(view_demon* v) {
  if (!v || !v->drawing_area) return;
  const demon* area = v->drawing_area;
  const int ox = v->parent ? v->parent->box[0] : 0, oy = v->parent ? v->parent->box[1] : 0;
  // Boxes are taken relative to the parent's corner, or used as they are when there is no parent.
  const int x = area->box[0] - ox, y = area->box[1] - oy, w = area->box[2], h = area->box[3];
  if (w <= 0 || h <= 0) return;
  // Widened before multiplying, so the product is not computed in int.
  const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (screen_save.size() < need) screen_save.resize(need);
  set_win_do(v);
  // The far corner is inclusive: x = 27 and w = 402 read columns 27 to 428.
  gl_rect_read(x, y, x + w - 1, y + h - 1, screen_save.data());
  saved_width = w;
  saved_height = h;
}

void view_demon_put_screen(view_demon* v) {
  if (!v || !v->drawing_area || saved_width <= 0 || saved_height <= 0) return;
  const demon* area = v->drawing_area;
  const int ox = v->parent ? v->parent->box[0] : 0, oy = v->parent ? v->parent->box[1] : 0;
  const int x = area->box[0] - ox, y = area->box[1] - oy;
  set_win_do(v);
  // Uses the size at capture, not the area's present one, because the buffer's rows are
  // saved_width pixels long.
  gl_rect_write(x, y, x + saved_width - 1, y + saved_height - 1, screen_save.data());
}

int view_demon_destroy(object* self, void* sender, void* argument, void* extra) {
  view_demon* v = self_of(self);
  if (v->device) {
    // The camera outlives its view; it must not keep drawing through a
    // device that goes with it.
    if (v->cam && v->cam->view.device == v->device) v->cam->view.device = nullptr;
    std::free(v->device);
    v->device = nullptr;
  }
  // Last, since v and its camera are still needed above.
  return demon_destroy(self, sender, argument, extra);
}

int view_demon_draw(object* self, void* sender, void* argument, void* extra) {
  view_demon* v = self_of(self);
  set_win_do(v);
  // Made on demand, as it needs the window the view belongs to.
  if (!v->device) v->device = gl_virtual_device(v->window);
  if (v->device) gl_get_box_wid(v->window, v->device);
  if (v->cam && v->device && v->drawing_area) {
    camera_view view;
    send_message(&v->cam->base.header, kMsgCameraGetView, nullptr, &view);
    view.device = v->device;
    // The area is 2 larger than the view box, so the extra 1 leaves an even border. An area at 127
    // in a device at 100 gives 28.
    view.box[0] = static_cast<int16_t>(v->drawing_area->box[0] - v->device->box[0] + 1);
    view.box[1] = static_cast<int16_t>(v->drawing_area->box[1] - v->device->box[1] + 1);
    send_message(&v->cam->base.header, kMsgCameraSetView, nullptr, &view);
  }
  return demon_draw(self, sender, argument, extra);
}

// Keeps type 0 agents at the head of the kid list. When the list starts with them, an agent of
// another type goes in right after that run: kids of types 0, 0, 3 and a new 5 become 0, 0, 5, 3.
// Other cases go to add_demon.
int view_demon_add_agent(object* self, void*, void* argument, void*) {
  view_demon* v = self_of(self);
  auto* a = static_cast<demon*>(argument);
  demon* area = v->drawing_area;
  if (!a || !area) return 0;
  auto type_of = [](demon* d) { return inq_agent_type(d); };
  if (type_of(a) == 0 || !area->first_kid || type_of(area->first_kid) != 0) return add_demon(a, area);
  demon* last = area->first_kid;
  while (last->next_sibling && type_of(last->next_sibling) == 0) last = last->next_sibling;
  a->next_sibling = last->next_sibling;
  last->next_sibling = a;
  // Linking by hand bypasses add_demon, so the parent and the change note must be set here.
  a->parent = area;
  note_kid_change(area);
  return 0;
}

namespace {

// Slider change along one axis; `along` is the slider that moved and
// `other` the one that follows the zoom.
void slider_changed(view_demon* v, demon* along, demon* other, int axis) {
  float range[2] = {0, 0};
  send_message(along, kMsgGetValue, nullptr, range);
  if (v->tracking && v->cam) {
    window_and_position cw = read_camera(v->cam);
    const int size = axis == 0 ? kWindowWidth : kWindowHeight;
    const int cross = axis == 0 ? kWindowHeight : kWindowWidth;
    // New size over old, taken before the old one is overwritten. A 4 by 3 window with the x
    // slider at 8 to 10 gives 0.5, so the window becomes 2 by 1.5 and x becomes 9. A slider that
    // only moved gives 1.
    const float ratio = (range[1] - range[0]) / cw.window[size];
    cw.window[size] = range[1] - range[0];
    cw.window[cross] = cw.window[cross] * ratio;
    send_message(&v->cam->base.header, kMsgCameraSetWindow, nullptr, cw.window);
    (axis == 0 ? cw.position.x : cw.position.y) = (range[0] + range[1]) / 2;
    send_message(&v->cam->base.header, kMsgSetPosition, nullptr, &cw.position);
    if (other) {
      float o[2] = {0, 0};
      send_message(other, kMsgGetValue, nullptr, o);
      // The other slider keeps its centre and scales its length: 0 to 3 at ratio 0.5 becomes 0.75
      // to 2.25.
      const float mid = (o[0] + o[1]) / 2, half = (o[1] - o[0]) * ratio / 2;
      float rescaled[2] = {mid - half, mid + half};
      // Otherwise this set would come back as the other axis's update and rescale the slider being
      // moved.
      detached quiet(other);
      send_message(other, kMsgSetValue, nullptr, rescaled);
    }
  }
  // Reached with tracking off too, so the callback and redraw happen even when the camera stays
  // put.
  send_view_change();
  draw_area(v);
}

}  // namespace

int view_demon_update_x(object* self, void*, void*, void*) {
  view_demon* v = self_of(self);
  if (v->x_slider) slider_changed(v, v->x_slider, v->y_slider, 0);
  return 0;
}

int view_demon_update_y(object* self, void*, void*, void*) {
  view_demon* v = self_of(self);
  if (v->y_slider) slider_changed(v, v->y_slider, v->x_slider, 1);
  return 0;
}

// Without a camera the caller's vector is left unwritten.
int view_demon_get_cursor_position(object* self, void*, void* argument, void*) {
  view_demon* v = self_of(self);
  if (!argument || !v->cam) return 0;
  const vector at = {static_cast<float>(v->cursor_pos[0]), static_cast<float>(v->cursor_pos[1]), 0.0f};
  camera_screen_to_world(&at, v->cam, static_cast<vector*>(argument));
  return 0;
}

int view_demon_reset_sliders(object* self, void*, void*, void*) {
  view_demon* v = self_of(self);
  if (!v->cam) return 0;
  const window_and_position cw = read_camera(v->cam);
  const float x = cw.position.x, y = cw.position.y;
  const float w = cw.window[kWindowWidth], h = cw.window[kWindowHeight];
  float x_domain[2] = {x - 2 * w, x + 2 * w}, x_interval[2] = {x - w / 2, x + w / 2};
  float y_domain[2] = {y - 2 * h, y + 2 * h}, y_interval[2] = {y - h / 2, y + h / 2};
  // Both lists stay detached until the function returns; a notification here would write slider
  // values back into the camera.
  detached quiet_x(v->x_slider);
  detached quiet_y(v->y_slider);
  if (v->x_slider) {
    // The domain goes before the value, since the new interval may lie outside the old domain.
    send_message(v->x_slider, kMsgIntervalSetDomain, nullptr, x_domain);
    send_message(v->x_slider, kMsgSetValue, nullptr, x_interval);
  }
  if (v->y_slider) {
    send_message(v->y_slider, kMsgIntervalSetDomain, nullptr, y_domain);
    send_message(v->y_slider, kMsgSetValue, nullptr, y_interval);
  }
  return 0;
}

int view_demon_pan_b3_down(object* self, void* sender, void* argument, void* extra) {
  view_demon* v = self_of(self);
  const int result = demon_generic(self, sender, argument, extra);
  auto* record = static_cast<event*>(argument);
  // A press on a slider or the button starts no pan.
  if (record && v->drawing_area && v->kid_under_cursor == v->drawing_area) {
    pan_anchor[0] = record->x;
    pan_anchor[1] = record->y;
    // Installed for one drag only; pan_release takes both out and clears the filter.
    v->drawing_area->procedures[kGenLocMove] = pan_locmove;
    v->drawing_area->procedures[kGenB3Up] = pan_release;
    push_event_filter(v->drawing_area, 7);
  }
  return result;
}

}  // namespace orvane
