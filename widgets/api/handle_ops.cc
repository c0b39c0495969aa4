// Operations on any widget through its handle: values, drawing, boxes, the
// tree, visibility and input.

#include "core/gl.h"
#include "widgets/api/widget_api.h"

namespace orvane {

namespace {

// Turns handle calls into messages, mostly sent between widget_get_graphics and
// widget_put_graphics, or into direct reads and writes of the demon's fields and links. Boxes are
// the involved case: set_box rescales the kids through setBoxWidget, which comes back to set_box,
// so one resize walks down the subtree.
int16_t s16(int v) { return static_cast<int16_t>(v); }

// The record's value goes out with the message and is read back after it, so setters and getters
// share this path. A getter sends 0 and gets 0 if the handler writes nothing.
int16_t exchange(Widget w, int code, int16_t value) {
  event e{};
  e.code = code;
  e.value = value;
  widget_get_graphics();
  send_message(w, code, nullptr, &e);
  widget_put_graphics();
  return static_cast<int16_t>(e.value);
}

void bracket(Widget w, int code) {
  widget_get_graphics();
  send_message(w, code);
  widget_put_graphics();
}

void window_origin(Widget w, int16_t* ox, int16_t* oy) {
  *ox = *oy = 0;
  if (!widget_batch_mode()) gl_win_orig_wid(w->window, ox, oy);
}

// nx and ny use the coordinates of w->box; ox and oy only turn kid positions back into the
// window-relative ones setBoxWidget expects.
void set_box(Widget w, int nx, int ny, int width, int height, int16_t ox, int16_t oy) {
  if (is_window_demon(w)) {
    // A window keeps its x and its top edge, whatever nx and ny say: y 100 with height 200 becomes
    // y 150 for height 150, top still 300. This must run before box[3] is overwritten.
    w->box[1] = s16(w->box[1] + w->box[3] - height);
    w->box[2] = s16(width);
    w->box[3] = s16(height);
    if (!widget_batch_mode())
      gl_win_position(w, w->box[0], w->box[0] + width - 1, w->box[1], w->box[1] + height - 1);
    return;
  }
  const int X = w->box[0], Y = w->box[1], W = w->box[2], H = w->box[3];
  // An axis of size 0 gives no scale: kids keep that axis.
  const bool scale_x = W != 0, scale_y = H != 0;
  // With X 100, W 200, nx 50 and width 400 the scale is 2: a kid at 150, 40 wide, lands at 50 * 2
  // + 50 = 150 and becomes 80 wide.
  const float sx = scale_x ? static_cast<float>(width) / W : 1.0f;
  const float sy = scale_y ? static_cast<float>(height) / H : 1.0f;
  for (demon* k = w->first_kid; k; k = k->next_sibling) {
    const int kx = scale_x ? static_cast<int>((k->box[0] - X) * sx) + nx - ox : k->box[0] - ox;
    const int ky = scale_y ? static_cast<int>((k->box[1] - Y) * sy) + ny - oy : k->box[1] - oy;
    // The cast drops fractions, so shrinking and growing again may not restore a kid: 5 halved is
    // 2, doubled is 4.
    const int kw = scale_x ? static_cast<int>(k->box[2] * sx) : k->box[2];
    const int kh = scale_y ? static_cast<int>(k->box[3] * sy) : k->box[3];
    setBoxWidget(k, kx, ky, kw, kh);
  }
  w->box[0] = s16(nx);
  w->box[1] = s16(ny);
  w->box[2] = s16(width);
  w->box[3] = s16(height);
}

}  // namespace

int getWidgetValue(Widget w, void* out) { return send_message(w, kMsgGetValue, nullptr, out); }

int setWidgetValue(Widget w, void* value) {
  widget_get_graphics();
  send_message(w, kMsgSetValue, nullptr, value);
  // Returns the result of widget_put_graphics, not the message's answer.
  return widget_put_graphics();
}

int setValueWidgetValue(Widget field, void* value) {
  if (!field) return 0;
  bool number = false;
  // Climbing the superclasses makes subclasses of the value class count as number fields too.
  for (object_class* c = field->cls; c; c = c->superclass)
    if (c == Edit_Value_Demon_Class) number = true;
  if (!number) return setWidgetValue(field, value);
  auto* f = static_cast<edit_value_demon*>(field);
  const int16_t enabled = f->enabled;
  // The message is handled with enabled at 255 even for a disabled field; the former state returns
  // afterwards.
  f->enabled = 255;
  const int result = setWidgetValue(field, value);
  f->enabled = enabled;
  return result;
}

int updateWidgetValue(Widget w, void* value) {
  widget_get_graphics();
  gl_set_win(w->window);
  send_message(w, kMsgUpdateValue, nullptr, value);
  return widget_put_graphics();
}

int widget_draw(Widget w) {
  if (!w || widget_batch_mode()) return 0;
  widget_get_graphics();
  send_message(w, kMsgDemonDraw);
  widget_put_graphics();
  return 0;
}

void widget_destroy(Widget w) {
  if (w) bracket(w, 1);
}
void highlightWidget(Widget w) { bracket(w, 22); }
void dehighlightWidget(Widget w) { bracket(w, 23); }

// Takes w out of its parent's kid list just while the parent draws, then links it back.
// w->next_sibling is left alone throughout, which is what makes the relinking possible.
void eraseWidget(Widget w) {
  widget_get_graphics();
  demon* p = w->parent;
  if (p && p->first_kid == w) {
    p->first_kid = w->next_sibling;
    send_message(p, kMsgDemonDraw);
    p->first_kid = w;
  } else if (p) {
    for (demon* k = p->first_kid; k; k = k->next_sibling) {
      if (k->next_sibling != w) continue;
      k->next_sibling = w->next_sibling;
      send_message(p, kMsgDemonDraw);
      k->next_sibling = w;
      break;
    }
  }
  widget_put_graphics();
}

void setWidgetDrawFunction(Widget w, display_procedure fn) { w->draw = fn; }
void setWidgetEraseFunction(Widget w, display_procedure fn) { w->erase = fn; }
void setWidgetHiliteFunction(Widget w, display_procedure fn) { w->hilite = fn; }
void setWidgetDehiliteFunction(Widget w, display_procedure fn) { w->dehilite = fn; }

void getBoxWidget(Widget w, int* x, int* y, int* width, int* height) {
  set_win_do(w);
  int ox = 0, oy = 0;
  if (is_window_demon(w)) gl_win_orig(&ox, &oy);
  *x = w->box[0] - ox;
  *y = w->box[1] - oy;
  *width = w->box[2];
  *height = w->box[3];
}

void setBoxWidget(Widget w, int x, int y, int width, int height) {
  int16_t ox, oy;
  window_origin(w, &ox, &oy);
  set_box(w, x + ox, y + oy, width, height, ox, oy);
}

void setBoxWidgetScreen(Widget w, int x, int y, int width, int height) {
  int16_t ox, oy;
  // x and y are already screen positions, so the origin is needed just for the kids. With a window
  // at 300, x = 310 here matches x = 10 in setBoxWidget.
  window_origin(w, &ox, &oy);
  set_box(w, x, y, width, height, ox, oy);
}

void positionWidgetAbs(Widget w, int x, int y) { set_demon(w, inq_demon_god(), x, y); }
void positionWidgetRel(Widget w, Widget reference, int x, int y) { set_demon(w, reference, x, y); }
void addWidget(Widget w, Widget parent) { add_demon(w, parent); }
void deleteWidget(Widget w) { delete_demon(w); }
Widget getParentWidget(Widget w) { return w->parent; }
Widget getTopWidget() { return inq_demon_god(); }
void setVisibilityWidget(Widget w, int on) { exchange(w, 27, static_cast<int16_t>(on)); }
int getVisibilityWidget(Widget w) { return exchange(w, 28, 0); }
void setEnabledWidget(Widget w, int on) { exchange(w, 51, static_cast<int16_t>(on)); }
int getEnabledWidget(Widget w) { return exchange(w, 52, 0); }
void* getStuffWidget(Widget w) { return w->user_data; }
void setStuffWidget(Widget w, void* word) { w->user_data = word; }

}  // namespace orvane
