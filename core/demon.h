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

// UI-family codes: display objects, demons and everything built on them.
// Input and tree messages (1, 5, 19, 21-24, 27, 28, 36-58) take an event
// record whose code equals the message.
enum demon_message : int {
  kMsgInit = 5,  // broadcast down a tree
  kMsgSetValue = 8,      // widgets: take a value and report it
  kMsgGetValue = 9,      // widgets: copy the value out
  kMsgUpdateValue = 14,  // widgets: take a value and redraw without reporting
  kMsgDemonDraw = 19,
  kMsgDemonErase = 20,
  kMsgPick = 21,  // find the kid under the cursor
  kMsgDemonHilite = 22,
  kMsgDemonDehilite = 23,
  kMsgMoveBy = 24,  // demons: dx, dy in the record's position
  kMsgSetVisibility = 27,
  kMsgGetVisibility = 28,
  kMsgIdle = 36,  // idle tick: cursor blinking
  kMsgButton1Up = 37,
  kMsgButton1Down = 38,
  kMsgButton2Up = 39,
  kMsgButton2Down = 40,
  kMsgButton3Up = 41,
  kMsgButton3Down = 42,
  kMsgBoxIn = 43,   // the cursor entered
  kMsgBoxOut = 44,  // the cursor left
  kMsgLocatorMoved = 45,
  kMsgPop = 46,
  kMsgPush = 47,
  kMsgKeystroke = 48,
  kMsgAddKid = 49,     // the receiver becomes a kid of the sender
  kMsgDeleteKid = 50,  // the receiver leaves its parent
  kMsgSetInputEnable = 51,
  kMsgGetInputEnable = 52,
  kMsgSetKeyboardClient = 54,
  kMsgGetKeyboardClient = 55,
  kMsgButton1DoubleClick = 56,
  kMsgButton2DoubleClick = 57,
  kMsgButton3DoubleClick = 58,
};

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
  // A fresh number whenever this demon's kid list changes or one of its
  // kids' visibility is set: what a walk over the kids learned holds while
  // it stands. Numbers are never given twice, also across demons.
  uint64_t kid_changes;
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

// ---- display objects (display_object.cc) ----
extern object_class* Display_Object_Class;  // never filled

object_class* create_display_object_class();
display_object* create_display_object(set* s);
void init_display_object(display_object* o);
int init_me(object* o, void* sender = nullptr, void* argument = nullptr, void* extra = nullptr);
int draw_do(display_object* o);
int erase_do(display_object* o);
int hilite_do(display_object* o);
int dehilite_do(display_object* o);
int draw_me(object* o, void* sender = nullptr, void* argument = nullptr, void* extra = nullptr);
int erase_me(object* o, void* sender = nullptr, void* argument = nullptr, void* extra = nullptr);
int hilite_me(object* o, void* sender = nullptr, void* argument = nullptr, void* extra = nullptr);
int dehilite_me(object* o, void* sender = nullptr, void* argument = nullptr,
                void* extra = nullptr);
// delta: two int16.
int move_me(object* o, void* sender, void* delta, void* extra = nullptr);
// The argument itself is the value (non-zero as 16 bits: visible).
int set_my_visibility(object* o, void* sender, void* value, void* extra = nullptr);
// out: an int16 that receives 255 or 0.
int get_my_visibility(object* o, void* sender, void* out, void* extra = nullptr);
void set_win_do(display_object* o);
void win_set_do(display_object* o);
void map_color_d_o(display_object* o, int entry, int r, int g, int b);
void set_color_d_o(display_object* o, int entry);

// ---- demons (demon.cc) ----
extern object_class* Demon_Class;
extern set* Demon_Set;

object_class* create_demon_class();
// Width and height in design units (1280 x 1024).
demon* create_demon(set* s, int width, int height, display_object* delegate);
void init_demon(demon* d);
// Design units to pixels.
int16_t design_x(int v);
int16_t design_y(int v);
int set_demon(demon* d, demon* reference, int x, int y);
// A demon without kids keeps its box.
void size_demon_kids(demon* d, int margin);
void overlap_demons(demon* d, demon* first, int increase);
void lock_me(demon* d);
void unlock_me(demon* d);
int demon_next_do(demon* d, void* sender, event* record);
// As demon_next_do, for a handler whose last act it is: along a row of
// siblings whose handlers all end so, the message then runs as a loop and
// needs no stack frame per sibling.
int demon_pass_on(demon* d, event* record);
void demon_draw_sensitive(demon* d);
void set_demon_fill_color(demon* d, int r, int g, int b);
int draw_demon_fill_color(display_object* o);
int erase_demon_fill_color(display_object* o);
int x_cursor(demon* d);
int big_x_cursor(demon* d);
int xhair_cursor(demon* d);
// mode 0 leave, 1 enter, 2 move; position: two int16.
void demon_cursor(demon* d, const int16_t* position, int mode);
void set_demon_god();
int demon_d_o_draw(demon* d, void* sender, event* record);

// Methods: (demon, sender, event record, fourth value).
int demon_destroy(object* o, void* sender = nullptr, void* argument = nullptr,
                  void* extra = nullptr);
int demon_init(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_draw(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_pick(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_hilite(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_dehilite(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_move(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_set_visibility(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_get_visibility(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_none(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_generic(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_box_in(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_box_out(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_loc_move(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_pop(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_push(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_add(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_delete(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_set_enable_input(object* o, void* sender, void* argument, void* extra = nullptr);
int demon_get_enable_input(object* o, void* sender, void* argument, void* extra = nullptr);
// argument: the new client demon, or null.
int demon_set_keyboard_client(object* o, void* sender, void* argument, void* extra = nullptr);
// argument: a demon* that receives the client.
int demon_get_keyboard_client(object* o, void* sender, void* argument, void* extra = nullptr);

// ---- the tree (demon_tree.cc) ----
// The program-wide root demon ("god"), null until start-up creates it.
extern demon* demon_god;
demon* inq_demon_god();

// Kid lists are newest first. add_demon gives the demon the parent's
// visibility (27) and input enable (51) first; returns the 51 result.
int add_demon(demon* d, demon* parent);
// add_demon for a demon known to be in no kid list (delete_demon has just
// unlinked it): the same messages and links without searching the parent's
// kids, which a long list makes costly.
int add_unlisted_demon(demon* d, demon* parent);
void delete_demon(demon* d);
void add_pop_demon(demon* d, demon* parent);
void delete_pop_demon(demon* d);
void append_demon(demon* d, demon* first);
void relink_demon(demon* d);
// Gives parent a fresh kid_changes; code that links kids by hand calls it.
void note_kid_change(demon* parent);
void demon_gl_window_assign(demon* d);
void do_demon_tree(demon* d, void (*function)(demon*));
void move_demon(demon* d, int16_t dx, int16_t dy);
void recursive_move_demon(demon* d, int16_t dx, int16_t dy);
// Hides every cursor (44) and draws the whole visible tree (19).
void draw_ui();
int draw_demons_in_window(demon* d, int window);
int draw_ui_window(int window);

}  // namespace orvane
