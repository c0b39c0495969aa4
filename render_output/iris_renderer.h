#pragma once
// The GL renderer: a GL window demon that draws the titler's text blocks
// through the graphics layer the way the edit window does, over an optional
// background image, and reads its window back into a new image (kMsgGetValue).
// Beside it the GL preview pair, which draws the title once and stores it as
// the SGI file "test.img" in the current directory.
//
// Use:
//  1. create_titler_iris_renderer opens the window; add it to a parent to
//     have it drawn with the tree.
//  2. kMsgGetValue with the address of an ImageObject*: a new image of the
//     edit window's size, which the caller destroys.
//  3. kMsgDestroy destroys it (and runs the close function).
#include "core/callback.h"
#include "core/demon.h"

namespace orvane {
struct titler;
struct ImageObject;
struct toggleswitch;
}  // namespace orvane

namespace orvane::rendering {

// Messages beyond the window demon's; the argument is the value's address
// (get) or the value itself (set).
enum iris_renderer_message : int {
  kMsgIrisRendererGetTitler = 72,
  kMsgIrisRendererSetTitler = 73,
  kMsgIrisRendererGetBackground = 74,
  kMsgIrisRendererSetBackground = 75,
};

struct titler_iris_renderer : iris_window_demon {
  titler* t;               // whose blocks and camera are drawn; none: only the window
  ImageObject* background;  // drawn behind the text from the lower left; not owned
};

extern object_class* Titler_Iris_Renderer_Class;
extern set* Titler_Iris_Renderer_Set;

object_class* create_titler_iris_renderer_class();
// A null set means Titler_Iris_Renderer_Set. The window opens at once; the
// demon is not put into the tree.
titler_iris_renderer* create_titler_iris_renderer(set* s, int x, int y, int width, int height,
                                                  const char* title, titler* t, ImageObject* background,
                                                  callback_function close, void* close_argument);

int titler_iris_renderer_draw(object* o, void* sender, void* record, void* extra = nullptr);
// argument: ImageObject** that receives the new image.
int titler_iris_renderer_get(object* o, void* sender, void* argument, void* extra = nullptr);
int titler_iris_renderer_composite(object* o, void* sender, void* argument, void* extra = nullptr);
int titler_iris_renderer_destroy(object* o, void* sender = nullptr, void* argument = nullptr,
                                 void* extra = nullptr);
int titler_iris_renderer_get_titler(object* o, void* sender, void* argument, void* extra = nullptr);
int titler_iris_renderer_set_titler(object* o, void* sender, void* argument, void* extra = nullptr);
int titler_iris_renderer_get_background(object* o, void* sender, void* argument, void* extra = nullptr);
int titler_iris_renderer_set_background(object* o, void* sender, void* argument, void* extra = nullptr);

// Draws the title in a window of the view-window size at (200, 200) over the
// background image and writes it to "test.img". An earlier window of the pair
// goes first.
void pop_iris_renderer(titler* t);
// Destroys the window pop_iris_renderer made, if any.
void push_iris_renderer();
// The window pop_iris_renderer made, or null.
titler_iris_renderer* inq_iris_renderer();
// The close callback of that window: forgets it, and turns the toggle switch
// given (if any) off without telling the switch's off listeners.
void turn_off_tir_switch_dum_ulvo(void* toggle);

}  // namespace orvane::rendering
