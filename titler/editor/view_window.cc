/*
 * Creates the edit window with its camera and drawing area, paints the frame around the picture,
 * and refits everything when the output resolution changes. Events of the outer window go to the
 * keystroke and mouse procedures, and the drawing area inside it draws the title. The home window
 * and home centre kept here are shared: creation and resizing fill the window, the home button
 * copies it out and sets the centre, and titler_get_camera_home_frame combines the two.
 * create_titler_view_window has to run before titler_set_resolution has a camera to work on.
 */
#include "titler/editor/view_window.h"

#include <cstdlib>
#include <cstring>

#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "titler/editor/control_window.h"
#include "titler/editor/debug_aids.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"

namespace orvane {
namespace {

// Set once the window is made; null before that, which titler_set_resolution tests.
iris_window_demon* view_window = nullptr;
float home_window[6] = {};
// The home frame's centre in the world: where the camera was put at home.
float home_centre[2] = {};

// The home button's window: the home window, about which the button
// centres the camera at (w / 2, h / 2), so the home frame goes there too.
void home_camera_window(float* buffer, void* a, void* b, camera* c) {
  titler_get_camera_home_window(buffer, a, b, c);
  home_centre[0] = home_window[kWindowWidth] / 2;
  home_centre[1] = home_window[kWindowHeight] / 2;
}

// What the window needs beyond the picture: the view demon is 31 larger than the picture and sits
// 10 from each edge, 10 + 31 + 10 = 51, or 4 + 31 + 4 = 39 on a small screen. It must change
// together with those numbers.
int margin() { return gl_small_screen() ? 39 : 51; }

// A negative window number means that no window is open yet, so there is nothing to switch.
void double_buffer_when_full_color(demon* w) {
  if (w && w->window >= 0 && gl_full_color()) gl_double_buffer(w->window, 1);
}

}  // namespace

demon* titler_view_window() { return view_window; }

demon* create_titler_view_window(titler* t) {
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  const int small = gl_small_screen();
  iris_window_demon* win = create_iris_window_demon(nullptr, small ? 363 : 460, small ? 10 : 30, w + margin(),
                                                    h + margin(), "View Tool", nullptr, nullptr);
  if (!win) return nullptr;
  view_window = win;
  win->draw = view_iris_demon_fill;
  win->erase = null_draw;
  win->procedures[kGenKeystroke] = titler_keystroke;
  win->procedures[kGenB1Down] = titler_b1_dn;
  if (Debug_level) win->procedures[kGenB3Down] = print_dbase;
  win->procedures[kGenLocMove] = titler_locmove;
  name_object("view window", win);
  win->user_data = t;
  win->flags |= kFlagNeverClose;
  double_buffer_when_full_color(win);

  const float window[2] = {static_cast<float>(w), static_cast<float>(h)};
  camera_view view{};
  view.box[2] = static_cast<int16_t>(w);
  view.box[3] = static_cast<int16_t>(h);
  camera* cam = create_camera(nullptr, 0, window, w / 2.0, &view);
  if (cam) {
    // The camera goes to the middle of the picture, so the frame starts at the origin: 720 x 486
    // gives 360, 243. The same point is noted as the home centre.
    vector at = cam->base.position;
    at.x = static_cast<float>(w / 2);
    at.y = static_cast<float>(h / 2);
    send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
    home_centre[0] = at.x;
    home_centre[1] = at.y;
  }
  view_demon* vd = create_view_demon(nullptr, cam, w + 31, h + 31);
  if (vd) {
    // The view demon and its area draw nothing by themselves; the title is drawn by the area's
    // draw procedure set below.
    vd->draw = null_draw;
    vd->erase = vd->draw;
    generic_demon* area = vd->drawing_area;
    if (area) {
      area->draw = vd->draw;
      area->erase = vd->draw;
      area->procedures[kGenDraw] = titler_draw_edit_window;
      area->procedures[kGenBoxIn] = titler_set_agents_boxin;
      area->procedures[kGenBoxOut] = titler_box_out;
      area->cursor_draw = x_cursor;
      area->user_data = t;
    }
    set_demon(vd, win, small ? 4 : 10, small ? 4 : 10);
    add_demon(vd, win);
  }
  view_demon_set_camera_window_init_function(home_camera_window);
  if (t) {
    t->edit_camera = cam;
    t->edit_view_demon = vd;
    t->event_demon = vd ? vd->drawing_area : nullptr;
  }
  // Read back from the camera rather than computed, so home is what the camera really uses.
  if (cam) send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, home_window);
  return win;
}

int view_iris_demon_fill(display_object* o) {
  gl_set_win(o->window);
  gl_draw_box(o->box);
  const int m = gl_small_screen() ? 4 : 10;
  const int x = o->box[0], y = o->box[1], w = o->box[2], h = o->box[3];
  // Four strips are painted instead of the whole box, leaving the picture untouched so that a
  // repaint does not wipe it. Across, with m at 10, the left strip takes 38 and the right 13,
  // together the margin of 51, so exactly the picture's width stays free; the heights work the
  // same way.
  const int strips[4][4] = {{x, y, m + 28, h},
                            {x + m, y, w - 2 * m, m + 28},
                            {x + w - m - 3, y, m + 3, h},
                            {x + m, y + h - m - 3, w - 2 * m, m + 3}};
  for (const auto& s : strips) {
    const int16_t box[4] = {static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]), static_cast<int16_t>(s[2]),
                            static_cast<int16_t>(s[3])};
    gl_fill_box(box, 154);
  }
  return 0;
}

void titler_get_camera_home_window(float* buffer, void*, void*, camera*) {
  if (buffer) std::memcpy(buffer, home_window, sizeof home_window);
}

void titler_get_camera_home_frame(float frame[4]) {
  const float w = home_window[kWindowWidth], h = home_window[kWindowHeight];
  // Turns centre and size into corner and size: centre 360, 243 with a 720 x 486 window gives 0,
  // 0, 720, 486.
  frame[0] = home_centre[0] - w / 2;
  frame[1] = home_centre[1] - h / 2;
  frame[2] = w;
  frame[3] = h;
}

void titler_set_resolution(titler* t) {
  if (!t || !t->edit_camera) return;
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  camera* cam = t->edit_camera;
  camera_view view{};
  send_message(&cam->base.header, kMsgCameraGetView, nullptr, &view);
  const bool same = view.box[2] == w && view.box[3] == h;
  // The background is redone even at an unchanged size, unless setting_target answers nonzero; the
  // rest is needed only for a new size.
  if (!setting_target() || !same) titler_background_resize(1, 0);
  if (same) return;
  view.box[2] = static_cast<int16_t>(w);
  view.box[3] = static_cast<int16_t>(h);
  send_message(&cam->base.header, kMsgCameraSetView, nullptr, &view);

  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  float window[6] = {};
  send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, window);
  float scale = 1;
  // A wide picture keeps the window's height and changes its width, with scale 1. Otherwise the
  // width is kept and the height changes, scale being the factor: a 600 x 400 window at aspect 1
  // becomes 600 x 600, scale 1.5. The scale must be taken before the height is overwritten.
  if (aspect > 1) {
    window[kWindowWidth] = window[kWindowHeight] * aspect;
  } else {
    scale = window[kWindowWidth] / (window[kWindowHeight] * aspect);
    window[kWindowHeight] = window[kWindowWidth] / aspect;
  }
  send_message(&cam->base.header, kMsgCameraSetWindow, nullptr, window);
  // Only the size of home changes here; the home centre stays until the home button sets it.
  std::memcpy(home_window, window, sizeof home_window);
  keyframer_resize(scale, aspect);

  if (view_demon* vd = t->edit_view_demon) {
    vd->box[2] = static_cast<int16_t>(w + 31);
    vd->box[3] = static_cast<int16_t>(h + 31);
    view_demon_resize(vd);
  }
  if (iris_window_demon* win = view_window) {
    win->box[2] = static_cast<int16_t>(w + margin());
    win->box[3] = static_cast<int16_t>(h + margin());
    if (win->window >= 0) {
      // An open window is made anew at the new size, so double buffering has to be asked for
      // again.
      iris_demon_new_window(win, nullptr, nullptr);
      double_buffer_when_full_color(win);
    }
  }
  if (demon* control = titler_control_window()) send_message(control, kMsgDemonDraw);
  if (view_window) send_message(view_window, kMsgDemonDraw);
  // The saved copy holds a placement for the old size. It is owned here, and the pointer is
  // cleared so nothing uses or frees it again.
  std::free(t->saved_camera);
  t->saved_camera = nullptr;
}

}  // namespace orvane
