#pragma once
// UI objects: display objects (a box, a hilite state, four drawing
// procedures, a colour block and a window), demons (display objects in a
// tree that routes input and broadcasts drawing), generic demons (one
// procedure word per message) and GL window demons (generic demons owning a
// window of the window layer).
//
// Boxes are four int16: x, y, width, height in screen pixels of the window,
// covering x to x + width - 1 and y to y + height - 1, y upwards.

#include <cstdint>

#include "core/event.h"
#include "core/object.h"

namespace orvane {

struct display_object;
struct demon;
struct callback;

typedef int (*display_procedure)(display_object* self);
typedef int (*cursor_procedure)(demon* self);

struct display_object : object {
  int16_t box[4];
  int16_t hilited;
  display_procedure draw;
  display_procedure erase;
  display_procedure hilite;
  display_procedure dehilite;
  int32_t color_block;
  int32_t window;  // window-list index, -1 until resolved
};

struct demon : display_object {
  demon* first_pushed;
  demon* next_sibling;
  demon* parent;
  demon* first_kid;
  demon* kid_under_cursor;
  display_object* delegate;
  int16_t push_when_left;
  int16_t popped;
  int16_t lock;
  void* saved_rect;
  int16_t cursor_pos[2];
  int16_t old_cursor_pos[2];
  cursor_procedure cursor_draw;
  cursor_procedure cursor_erase;
  int16_t cursor_shown;
  int16_t blink[3];  // on, period in idle ticks, countdown
  void* user_data;
  void* help_id;
};

// The procedure words of a generic demon, in record order.
enum generic_word {
  kGenIdle, kGenB1Up, kGenB1Down, kGenB2Up, kGenB2Down, kGenB3Up, kGenB3Down,
  kGenB1Double, kGenB2Double, kGenB3Double, kGenBoxIn, kGenBoxOut, kGenLocMove,
  kGenPop, kGenPush, kGenDraw, kGenKeystroke, kGenInit, kGenDestroy, kGenSpecial,
  kGenSet, kGenGet, kGenUpdate, kGenLoad, kGenSave, kGenMove, kGenSetName,
  kGenGetName, kGenPick, kGenWordCount
};
static_assert(kGenWordCount == 29, "the procedure table has 29 named words");

struct generic_demon : demon {
  // Thirty words; the last is spare room kept from the record layout.
  method procedures[30];
};

inline constexpr int kWindowTitleSize = 64;

struct iris_window_demon : generic_demon {
  callback* close_callback;
  demon* keyboard_client;
  char title[kWindowTitleSize];  // copied bounded, always terminated
};

// ---- the tree (demon_tree.cc) ----
// The program-wide root demon ("god"), null until start-up creates it.
extern demon* demon_god;
demon* inq_demon_god();

// Kid lists are newest first. add_demon gives the demon the parent's
// visibility (27) and input enable (51) first; returns the 51 result.
int add_demon(demon* d, demon* parent);
void delete_demon(demon* d);
void add_pop_demon(demon* d, demon* parent);
void delete_pop_demon(demon* d);
void append_demon(demon* d, demon* first);
void relink_demon(demon* d);
void demon_gl_window_assign(demon* d);
void do_demon_tree(demon* d, void (*function)(demon*));
void move_demon(demon* d, int16_t dx, int16_t dy);
void recursive_move_demon(demon* d, int16_t dx, int16_t dy);
// Hides every cursor (44) and draws the whole visible tree (19).
void draw_ui();
int draw_demons_in_window(demon* d, int window);
int draw_ui_window(int window);

}  // namespace orvane
