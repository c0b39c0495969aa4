#pragma once
// The view demon: the edit window's 3D viewport. It shows a scene through a
// camera in a black drawing area, with a horizontal interval slider that
// pans and zooms in x, a vertical one for y, a home button that resets the
// camera window, and right-button dragging that pans the camera. Agents
// live in the drawing area and stand for the scene objects.
//
// Use:
//  1. create_view_demon with the camera; add it to a window demon.
//  2. Add agents with kMsgViewAddAgent.
//  3. Draw (19) binds the camera's view to the window before the demon and
//     its kids draw; the scene itself is drawn by the code that owns the view.
#include <cstdint>

#include "core/demon.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "scene/camera.h"

namespace orvane {

enum view_demon_message : int {
  kMsgViewAddAgent = 49,
  kMsgViewUpdateX = 71,
  kMsgViewUpdateY = 72,
  kMsgViewGetCursorPosition = 73,  // out vector: the pointer on the image plane
  kMsgViewResetSliders = 74,
};

struct view_demon : demon {
  demon* x_slider;  // change list sends 71 here
  demon* y_slider;  // change list sends 72 here
  generic_demon* drawing_area;
  camera* cam;
  virtual_device* device;  // owned
  int16_t tracking;        // non-zero: slider changes move and zoom the camera
  demon* home_button;
};

// Fills a six-float camera window record for the home button.
typedef void (*camera_window_init_function)(float* window, void* a, void* b, camera* c);
typedef void (*view_change_function)(void* argument);

extern object_class* View_Demon_Class;
extern set* View_Demon_Set;

object_class* create_view_demon_class();
void init_view_demon_class(object_class* cls);
// Width and height in design units. A null set means View_Demon_Set.
view_demon* create_view_demon(set* s, camera* c, int width, int height);
void view_demon_set_camera_window_init_function(camera_window_init_function function);
void set_view_change_callback(view_change_function function, void* argument);
void view_demon_home_camera(view_demon* v, void* a, void* b);
void view_demon_resize(view_demon* v);
int view_demon_border_double_buffer(view_demon* v);
int view_demon_border_single_buffer(view_demon* v);
void view_demon_get_screen(view_demon* v);
void view_demon_put_screen(view_demon* v);

int view_demon_destroy(object* self, void* sender, void* argument, void* extra);
int view_demon_draw(object* self, void* sender, void* argument, void* extra);
int view_demon_pan_b3_down(object* self, void* sender, void* argument, void* extra);
int view_demon_add_agent(object* self, void* sender, void* argument, void* extra);
int view_demon_update_x(object* self, void* sender, void* argument, void* extra);
int view_demon_update_y(object* self, void* sender, void* argument, void* extra);
int view_demon_get_cursor_position(object* self, void* sender, void* argument, void* extra);
int view_demon_reset_sliders(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
