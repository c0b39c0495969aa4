/*
 * Draws or erases a frame around the middle 80% of a view's drawing area and switches it for the
 * titler. The toggle updates both the titler's switch and a flag on the edit view, then sends the
 * event demon a draw message. Drawing looks only at the view's flag, so the two must change
 * together.
 */
#include "titler/tools/title_safe.h"

#include "core/gl.h"
#include "scene/view_demon.h"
#include "titler/editor/titler.h"

namespace orvane {

namespace {

// The view demon's object flag that mirrors the titler's switch.
constexpr uint16_t kTitleSafeShown = 0x200;

// A device to draw with: the camera's, else the plain layer.
void set_value(view_demon* v, int number) {
  virtual_device* d = v->cam ? v->cam->view.device : nullptr;
  if (d && d->set_draw_value) {
    d->set_draw_value(number);
  } else {
    gl_set_draw_value(number);
  }
}

}  // namespace

// Fractions are cut off. An area of 100, 50, 640, 480 gives 164, 98, 512, 384.
void title_safe_frame_box(const int16_t area[4], int16_t out[4]) {
  out[0] = static_cast<int16_t>(area[0] + static_cast<int>(0.1 * area[2]));
  out[1] = static_cast<int16_t>(area[1] + static_cast<int>(0.1 * area[3]));
  out[2] = static_cast<int16_t>(0.8 * area[2]);
  out[3] = static_cast<int16_t>(0.8 * area[3]);
}

int titler_title_safe(view_demon* v, int16_t draw) {
  if (!v || !(v->flags & kTitleSafeShown) || !v->drawing_area) return 0;
  set_win_do(v);
  gl_set_draw_mode(0, 1);
  set_value(v, draw ? 2 : 0);
  gl_set_linestyle(2);
  int16_t frame[4];
  title_safe_frame_box(v->drawing_area->box, frame);
  gl_draw_box_curr(frame);
  // Line style and draw mode outlast this call, so both go back to 0 for later drawing.
  gl_set_linestyle(0);
  gl_set_draw_mode(0, 0);
  return 0;
}

int titler_draw_title_safe(view_demon* v) { return titler_title_safe(v, 255); }
int titler_erase_title_safe(view_demon* v) { return titler_title_safe(v, 0); }

void titler_toggle_title_safe(titler* t) {
  if (!t) return;
  t->title_safe_on = t->title_safe_on ? 0 : 255;
  if (t->edit_view_demon) {
    if (t->title_safe_on) {
      t->edit_view_demon->flags |= kTitleSafeShown;
    } else {
      t->edit_view_demon->flags &= static_cast<uint16_t>(~kTitleSafeShown);
    }
  }
  if (t->event_demon) {
    event e{};
    e.code = kMsgDemonDraw;
    send_message(t->event_demon, kMsgDemonDraw, nullptr, &e);
  }
}

}  // namespace orvane
