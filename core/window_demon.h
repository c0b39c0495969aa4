#pragma once
// GL window demons: generic demons that own a window of the window layer.
// They open, raise and close it when popped, pushed and destroyed, keep the
// window's keyboard client and fire a close callback when destroyed.

#include "core/callback.h"
#include "core/demon.h"
#include "core/generic_demon.h"

namespace orvane {

extern object_class* Iris_Window_Demon_Class;
extern set* Iris_Window_Demon_Set;

object_class* create_iris_window_demon_class();
void init_iris_window_demon_class(object_class* cls);

// Width and height in pixels at origin (x, y); the title is copied bounded
// (a null title leaves it empty). None of them puts the demon into the tree.
iris_window_demon* create_iris_window_demon(set* s, int x, int y, int width, int height,
                                            const char* title, callback_function close,
                                            void* close_argument);
iris_window_demon* create_iris_window_demon_popped(set* s, int x, int y, int width, int height,
                                                   const char* title, callback_function close,
                                                   void* close_argument);
iris_window_demon* create_iris_window_demon_pushed(set* s, int x, int y, int width, int height,
                                                   const char* title, callback_function close,
                                                   void* close_argument);
// Copies the title bounded into the demon, always terminated.
void set_iris_window_title(iris_window_demon* d, const char* title);

int popup_iris_window(object* o, void* parent, void* record, void* extra = nullptr);
int popup_iris_window_no_draw(object* o, void* parent, void* record, void* extra = nullptr);
int pushdown_iris_window(object* o, void* sender, void* record, void* extra = nullptr);
int iris_demon_destroy(object* o, void* sender = nullptr, void* record = nullptr,
                       void* extra = nullptr);
int iris_demon_draw(object* o, void* sender, void* record, void* extra = nullptr);
int iris_demon_fill(display_object* o);
int iris_demon_pick(object* o, void* sender, void* record, void* extra = nullptr);
int iris_demon_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int iris_demon_box_out(object* o, void* sender, void* record, void* extra = nullptr);
int iris_demon_keystroke(object* o, void* sender, void* record, void* extra = nullptr);
int iris_demon_set_keyboard_client(object* o, void* sender, void* client, void* extra = nullptr);
int iris_demon_get_keyboard_client(object* o, void* sender, void* out, void* extra = nullptr);

}  // namespace orvane
