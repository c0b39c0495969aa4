#pragma once
// The colour tool: a GL window in which the operator picks one colour and
// reports it, as RGB, to the receivers given at creation (every change in
// report mode 1, on accept in mode 0).
//
// Use:
//  1. create_color_demon, link the window under the root demon and draw it.
//  2. Send it 8 (set: undo and current colour, reported in mode 1) or 14
//     (update: the same, never reported) with three floats; 9 reads it.

#include "core/window_demon.h"
#include "widgets/tools/colour.h"

namespace orvane {

iris_window_demon* create_color_demon(int x, int y, int, int, int report_mode, void* palette, ic* receivers,
                                      const char* title, callback_function close, void* close_argument);
ic* get_color_value_demon_iclist(demon* window);
int tobb_changing_sliders(demon* window);
void make_quib_plus_plus_cd();
void dont_make_quib_plus_plus_cd();
void set_hsv_buffers(int x, int y, int width, int height, int window);
void color_absorb(demon* inner);
int tobb_draw(object* o, void* sender, void* record, void* extra = nullptr);
int tobb_select(object* o, void* sender, void* record, void* extra = nullptr);
int tobb_loc_move(object* o, void* sender, void* record, void* extra = nullptr);
int tobb_deselect(object* o, void* sender, void* record, void* extra = nullptr);
int tobb_hsv_special(object* o, void* sender, void* argument, void* extra = nullptr);
int tobb_rgb_special(object* o, void* sender, void* argument, void* extra = nullptr);
int tobb_set(object* o, void* sender, void* argument, void* extra = nullptr);
int tobb_update(object* o, void* sender, void* argument, void* extra = nullptr);
// Destroys the window and frees the tool's state, whatever its destroy
// procedure was set to.
void tobb_destroy_window(demon* window);
int tobb_get(object* o, void* sender, void* argument, void* extra = nullptr);

}  // namespace orvane
