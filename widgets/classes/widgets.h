#pragma once
// The widget classes: demons (the icon is a plain display object) whose class
// records are copied from their parent's on first use, living in pooled sets
// and reporting changes through interconnection lists.
//
// Use:
//  1. Create a widget with its creator (null set: the class's default set) or
//     its adder, which also wires application functions as callback objects.
//  2. Place it under a parent (set_demon, add_demon) before it is drawn.
//  3. Drive it with messages: 8 set and report, 9 get, 14 update silently,
//     19 draw, 1 destroy; 71 and up per class.
//
// Booleans are int16 255 and 0.

#include <cstdint>

#include "core/callback.h"
#include "core/demon.h"
#include "core/dynamic_array.h"
#include "core/gl.h"
#include "core/ic.h"
#include "core/widget_services.h"

namespace orvane {

// ---- shared pattern ----
// Copies a text bounded into a fixed field, always terminated; true when
// the whole text fitted.
bool copy_bounded(char* field, int size, const char* text);
// Sends a draw (19, not propagating) with its own record.
void draw_self(demon* d);
// A callback object on fn with the widget referencing it, appended to the
// list as {19, data = widget, receiver = callback, argument}.
callback* add_callback_entry(ic** list, demon* widget, callback_function fn, void* argument);
// Places under the parent at a design offset, or stores (x, y) unscaled.
void place_widget(demon* widget, demon* parent, int x, int y);
bool widget_visible(const demon* d);
// The demon class, made when no demon was made yet (the parent of most
// widget classes).
void ensure_demon_class();
bool widget_input_on(const demon* d);

// ---- icon ----
inline constexpr int kIconNameSize = 30;
struct icon : display_object {
  int16_t bitmap_index;
  char name[kIconNameSize];
  int16_t window_x, window_y;
  bitmap* bits;
  int16_t hilite_index;
  int16_t erase_index;
};
extern object_class* Icon_Class;
extern set* Icon_Set;
object_class* create_icon_class();
icon* create_icon(set* s, const char* name, int, int, int w, int h, int x, int y,
                  const char* hilite_name, const char* erase_name);
bitmap* icon_load(icon* i, int = 0, int = 0);

// ---- text demon ----
inline constexpr int kTextDemonSize = 256;
struct text_demon : demon {
  char text[kTextDemonSize];
  int16_t style;
  int16_t centred;
  int16_t font;
};
extern object_class* Text_Demon_Class;
extern set* Text_Demon_Set;
object_class* create_text_demon_class();
text_demon* create_text_demon(set* s, int font, const char* text, int w, int h, int style,
                              int centred);
int text_demon_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int text_demon_box_out(object* o, void* sender, void* record, void* extra = nullptr);

// ---- toggle switch ----
enum toggleswitch_message : int {
  kMsgToggleOn = 71,
  kMsgToggleOff = 72,
  kMsgToggle = 73,
};
inline constexpr int kLabelSize = 64;
struct toggleswitch : demon {
  ic* on_list;
  ic* off_list;
  int16_t mode;  // 0 push, 1 on/off, 2 selector, 3 hold
  int16_t state;
  char label[kLabelSize];
  char off_label[kLabelSize];
  int16_t font;
};
struct color_toggleswitch : toggleswitch {
  float color[4];
};
// The demon initialisation, then the switch's own fields null, zero or empty.
void init_toggleswitch(toggleswitch* t);
extern object_class* Toggleswitch_Class;
extern set* Toggleswitch_Set;
extern object_class* Color_Toggleswitch_Class;
extern set* Color_Toggleswitch_Set;
object_class* create_toggleswitch_class();
void ensure_toggleswitch_class();
object_class* create_color_toggleswitch_class();
toggleswitch* create_toggleswitch(set* s, int w, int h, const char* label, int font, int mode,
                                  ic* on_list, ic* off_list, int rounded);
toggleswitch* add_toggleswitch_menu(demon* parent, int x, int y, int w, int h, const char* label,
                                    int font, int mode, callback_function on,
                                    callback_function off, void* on_argument,
                                    void* off_argument);
toggleswitch* add_menu_popping_toggleswitch(demon* window, demon* parent, demon* pop_parent, int x,
                                            int y, int w, int h, const char* label, int font,
                                            int mode);
color_toggleswitch* create_color_toggleswitch(set* s, int w, int h, const float* color);
color_toggleswitch* add_color_toggleswitch_menu(demon* parent, int x, int y, int w, int h,
                                                const float* color, callback_function fn,
                                                void* argument);
int toggleswitch_on(object* o, void* sender, void* record, void* extra = nullptr);
int toggleswitch_off(object* o, void* sender, void* record, void* extra = nullptr);
int toggleswitch_toggle(object* o, void* sender, void* record, void* extra = nullptr);
int toggleswitch_b1_down(object* o, void* sender, void* record, void* extra = nullptr);
int toggleswitch_b1_up(object* o, void* sender, void* record, void* extra = nullptr);
int toggleswitch_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int toggleswitch_box_out(object* o, void* sender, void* record, void* extra = nullptr);

// ---- radio button group ----
struct radio_button : demon {
  ic* list;
  toggleswitch* current;
  int32_t orientation;
  int32_t spacing;
};
extern object_class* Radio_Button_Class;
extern set* Radio_Button_Set;
radio_button* create_radio_button(set* s, int orientation, int spacing);
void add_button(toggleswitch* button, radio_button* group);

// ---- label switch ----
inline constexpr int kLabelTextSize = 256;
struct labelswitch_label {
  int32_t width, height;
  char title[kLabelTextSize];
  int32_t title_font;
  char value[kLabelTextSize];
  int32_t value_font;
};
void create_labelswitch_class();
toggleswitch* add_labelswitch_menu(demon* parent, int x, int y, int w, int h, const char* title,
                                   const char* value, int title_font, int value_font,
                                   callback_function on, callback_function off,
                                   void* on_argument, void* off_argument);
// A text longer than the field is cut.
int set_labelswitch_text(toggleswitch* sw, const char* text);

// ---- slider ----
// The integer slider shares 71, 72 and 75 (its bounds are int32).
enum slider_message : int {
  kMsgSliderLower = 71,  // argument: the lower constraint
  kMsgSliderUpper = 72,
  kMsgSliderIndicatorOn = 73,
  kMsgSliderIndicatorOff = 74,
  kMsgSliderClearConstraints = 75,
  kMsgSliderEnable = 76,
  kMsgSliderDisable = 77,
};
struct slider;
typedef void (*slider_transfer)(float* fraction);
typedef void (*slider_indicator)(slider* s, int position);
struct slider : demon {
  float value, minimum, maximum, held;
  float lower, upper;
  int32_t indicator;
  int32_t mode;
  int32_t dragging;
  int32_t orientation;
  int32_t entered;
  int32_t shown;
  ic* list;
  slider_transfer transfer;
  slider_indicator draw_indicator_proc;
  slider_indicator erase_indicator_proc;
  int16_t constraint_box[4];
  int32_t disabled;
  int16_t cursor_rect[4];
  int16_t indicator_rect[4];
  bitmap* cursor_bitmap;
  void* cursor_saved;
  bitmap* indicator_bitmap;
  void* indicator_saved;
};
extern object_class* Slider_Class;
extern set* Slider_Set;
extern object_class* Integer_Slider_Class;
extern set* Integer_Slider_Set;
object_class* create_slider_class();
object_class* create_integer_slider_class();
// Makes the slider and integer slider classes when missing.
void ensure_integer_slider_class();
slider* create_slider(set* s, int w, int h, int, double minimum, double maximum, double value,
                      int mode, int orientation, ic* list, slider_transfer transfer);
slider* create_integer_slider(set* s, int w, int h, int minimum, int maximum, int value, int mode,
                              int orientation, ic* list, slider_transfer transfer);
void lin_xfer(float* fraction);
void cubed_xfer(float* fraction);
int set_slider_cursor_icon(slider* s, const char* name);
void val_to_ind(slider* s);
void ind_to_val(slider* s);
void set_constraint_box(slider* s);
void draw_my_indicator(slider* s);
void erase_my_indicator(slider* s);
// The slider's indicator procedure at a position (the diamond when none is
// set), in whatever indicator context the caller made current.
void draw_indicator(slider* s, int position);
void erase_indicator(slider* s, int position);
void draw_ridged_indicator(slider* s, int position);
void erase_ridged_indicator(slider* s, int position);
void draw_diamond(slider* s, int position);
void erase_diamond(slider* s, int position);
int slider_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int slider_box_out(object* o, void* sender, void* record, void* extra = nullptr);
int slider_b1_up(object* o, void* sender, void* record, void* extra = nullptr);
int slider_loc_move(object* o, void* sender, void* record, void* extra = nullptr);
int integer_slider_b1_up(object* o, void* sender, void* record, void* extra = nullptr);
int integer_slider_loc_move(object* o, void* sender, void* record, void* extra = nullptr);

// ---- one-of ----
enum one_of_message : int {
  kMsgOneOfCycle = 71,
};
struct one_of_state {
  ic* listeners;
  char name[kLabelSize];
  object* owned;
};
struct one_of : demon {
  void** states;  // growable array of one_of_state*
  int32_t count;
  int32_t current;
  int16_t font;
  object* companion;
  char title[kLabelSize];
};
extern object_class* One_Of_Class;
extern set* One_Of_Set;
one_of* create_one_of(set* s, int w, int h, const char* title, int font);
// The demon initialisation, then no states, no companion, an empty title.
void init_one_of(one_of* o);
int add_one_of(one_of* o, const char* name, object* owned, callback* cb, void* sender,
               object* receiver, int code, void* argument);
int add_one_of_state(one_of* o, const char* name, callback_function fn, void* argument);
void one_of_state_destroy(one_of_state* state);
int one_of_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int one_of_box_out(object* o, void* sender, void* record, void* extra = nullptr);
int one_of_b1_down(object* o, void* sender, void* record, void* extra = nullptr);

// ---- interval slider ----
struct interval_slider;
typedef int (*interval_indicator_proc)(interval_slider* s, void* sender, void* record);
struct interval_slider : demon {
  float interval[2];
  float domain[2];
  float saved_interval[2];
  int32_t drag_offset[2];
  int32_t options;  // 1 recentre, 2 scroll domain, 4 symmetric resize, 8 resize, 16 jog in widths
  double zoom_factor;
  double jog_step;
  int32_t dragging;
  int32_t orientation;
  int32_t shown;
  ic* listeners;
  interval_indicator_proc draw_indicator_proc;
  interval_indicator_proc erase_indicator_proc;
  int16_t pairs[4];
  int32_t disabled;
  int32_t pick;
  int32_t grab;
  int16_t bar_at_creation[2];
  int16_t bar[4];
  int16_t saved_bar[4];
  void* owned[4];
  generic_demon* track;
  toggleswitch* zoom_in;
  toggleswitch* zoom_out;
  toggleswitch* jog_min;
  toggleswitch* jog_max;
};
extern object_class* Interval_Slider_Class;
extern set* Interval_Slider_Set;
object_class* create_interval_slider_class();
void init_interval_slider(interval_slider* s);
interval_slider* create_interval_slider(set* s, int w, int h, int, double domain_min,
                                        double domain_max, double interval_min,
                                        double interval_max, int options, int zoom_buttons,
                                        double zoom_factor, int jog_buttons, double jog_step,
                                        int orientation, ic* listeners);
void update_indicator_position(interval_slider* s, const float* interval);
void update_indicator_position2(interval_slider* s, int x, int y);
int which_pick(const int16_t* rectangle, const event* record);

}  // namespace orvane

namespace orvane {

// ---- string demon ----
inline constexpr int kStringDemonSize = 100;
struct string_demon : demon {
  char label[kStringDemonSize];
  char text[kStringDemonSize];
  char saved[kStringDemonSize];
  const char* source;
  ic* change_list;
  int16_t font;
  int32_t length;
  int16_t label_width;
  int16_t baseline;
  int32_t entry;  // low byte: 3 next key replaces, 2 keys append; 0x100 typed
};
extern object_class* String_Demon_Class;
extern set* String_Demon_Set;
object_class* create_string_demon_class();
void init_string_demon(string_demon* d);
string_demon* create_string_demon(set* s, const char* label, const char* text, int font, int w,
                                  int h, ic* change_list);
string_demon* add_string_demon_menu(demon* parent, const char* label, const char* text, int font,
                                    int x, int y, int w, int h, callback_function fn, void* arg);
int drawtextcur(demon* d);
int erasetextcur(demon* d);
int no_cur(demon* d = nullptr);
// A text that does not fit the field is refused (field unchanged, an
// "ERROR: " line); answers whether it was taken.
bool string_field_take(char* field, int size, const char* text, const char* what);

}  // namespace orvane

namespace orvane {

// ---- edit string ----
inline constexpr int kEditStringSize = 256;
struct edit_string_demon : demon {
  char label[kEditStringSize];
  char text[kEditStringSize];
  char accepted[kEditStringSize];
  const char* source;
  ic* change_list;
  int16_t font;
  int32_t length;
  int32_t selection_start;  // -1: nothing selected
  int32_t selection_end;    // inclusive
  int32_t first_visible;
  int32_t last_visible;
  int32_t press_first_visible;
  int32_t press_last_visible;
  int32_t cursor;
  int32_t anchor;
  int16_t dragging;
  int16_t label_width;
  int16_t baseline;
  int16_t marker_offset;
  int16_t cursor_at_end;
  edit_string_demon* tab_target;
  int32_t accept_mode;  // losing the keyboard: 0 accept, 1 revert, 2 ask
};
extern object_class* Edit_String_Demon_Class;
extern set* Edit_String_Demon_Set;
object_class* create_edit_string_demon_class();
void init_edit_string_demon(edit_string_demon* f);
edit_string_demon* create_edit_string_demon(set* s, const char* label, const char* text, int font,
                                            int w, int h, ic* change_list, int cursor_at_end);
edit_string_demon* add_edit_string_demon_menu(demon* parent, const char* label, const char* text,
                                              int font, int x, int y, int w, int h,
                                              int cursor_at_end, callback_function fn, void* arg);
void edit_string_demon_tab_key_direct(edit_string_demon* f, edit_string_demon* target);
// A text longer than the field is refused: 0, field unchanged.
int edit_string_demon_set_string(edit_string_demon* f, void* sender, const char* text, int report);
// Selects the whole text; an empty text leaves no selection.
void edit_string_select_all(edit_string_demon* f);
int esd_prompt(const char* label, char* out);
void esd_entered_dialog(int flag);
int esd_get_entered_dialog();
void edit_string_draw_marker(edit_string_demon* f);
void edit_string_erase_marker(edit_string_demon* f);
void edit_string_demon_draw_text(edit_string_demon* f);
void edit_string_get_nearest(edit_string_demon* f, const event* record);
void edit_string_demon_stack_chars(edit_string_demon* f);
void edit_string_demon_backspace_stack(edit_string_demon* f);
// Re-fits both sides of the cursor without drawing. Nothing in the program
// calls it; it is part of the class's interface.
void edit_string_demon_stack_left_right(edit_string_demon* f);
bool edit_string_holds_keyboard(edit_string_demon* f);
int edit_string_demon_destroy(object* o, void* sender, void* record, void* extra = nullptr);
int edit_string_demon_keystroke(object* o, void* sender, void* record, void* extra = nullptr);
int edit_string_demon_boxin(object* o, void* sender, void* record, void* extra = nullptr);
int edit_string_demon_boxout(object* o, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane

namespace orvane {

// ---- edit value ----
enum edit_value_message : int {
  kMsgEditValueAddTo = 71,  // argument: a double increment
  kMsgEditValueEnable = 72,
  kMsgEditValueDisable = 73,
};
typedef void (*value_format)(double value, char* text);
typedef void (*value_parse)(const char* text, float* out);
struct edit_value_demon : edit_string_demon {
  ic* value_list;
  value_format format;
  value_parse parse;
  float minimum, maximum;  // equal: no range
  float value;
  int16_t enabled;
};
extern object_class* Edit_Value_Demon_Class;
extern set* Edit_Value_Demon_Set;
object_class* create_edit_value_demon_class();
void ensure_edit_value_class();
void init_edit_value_demon(edit_value_demon* f);
edit_value_demon* create_edit_value_demon(set* s, ic* value_list, value_format format,
                                          value_parse parse, double minimum, double maximum,
                                          double value, const char* label, int font,
                                          int label_width, int field_width, int height);
edit_value_demon* add_integer_edit_value_demon_menu(demon* parent, int x, int y, int w, int h,
                                                    double minimum, double maximum, double value,
                                                    const char* label, int font,
                                                    callback_function fn, void* arg, int flag);
edit_value_demon* add_float_edit_value_demon_menu(demon* parent, int x, int y, int w, int h,
                                                  double minimum, double maximum, double value,
                                                  const char* label, int font,
                                                  callback_function fn, void* arg, int flag);
int edit_value_demon_bounds_check(edit_value_demon* f, void* ignored, double value);
void edit_value_demon_update(edit_value_demon* f, float value);
void val_to_intstring(double value, char* text);
void intstring_to_val(const char* text, float* out);
void rad_to_degstring(double value, char* text);
void degstring_to_rad(const char* text, float* out);
void val_to_boolstring(double value, char* text);
void boolstring_to_val(const char* text, float* out);
int edit_value_demon_keystroke(object* o, void* sender, void* record, void* extra = nullptr);
int is_an_int(const char* text);
int is_a_float(const char* text);
int is_a_vector(const char* text);
int is_a_name(const char* text);

}  // namespace orvane

namespace orvane {

// ---- value demon ----
enum value_demon_message : int {
  kMsgValueDemonAddTo = 71,  // argument: a double increment, by value
  kMsgValueDemonEnable = 72,
  kMsgValueDemonDisable = 73,
};
struct value_demon : string_demon {
  ic* value_list;
  value_format format;
  value_parse parse;
  float minimum, maximum;  // equal: no range
  float value;
  int16_t enabled;
};
extern object_class* Value_Demon_Class;
extern set* Value_Demon_Set;
object_class* create_value_demon_class();
void ensure_value_demon_class();
// No format or parse, range and value 0, enabled.
void init_value_demon(value_demon* f);
value_demon* create_value_demon(set* s, ic* value_list, value_format format, value_parse parse,
                                double minimum, double maximum, double value, const char* label,
                                int font, int label_width, int field_width, int height);
value_demon* add_integer_value_demon_menu(demon* parent, int x, int y, int w, int h, double minimum,
                                          double maximum, double value, const char* label, int font,
                                          callback_function fn, void* arg);
value_demon* add_float_value_demon_menu(demon* parent, int x, int y, int w, int h, double minimum,
                                        double maximum, double value, const char* label, int font,
                                        callback_function fn, void* arg);
void value_demon_intercept(void* field);
// Non-finite values count as out of range.
int value_demon_bounds_check(value_demon* f, void* ignored, double value);
void update_all_value_demons();

// ---- value slider ----
extern object_class* Edit_Value_Slider_Demon_Class;
object_class* create_edit_value_slider_demon_class();
edit_value_demon* add_value_slider(demon* parent, int x, int y, int w, int h, int slider_width,
                                   const char* label, int pad, double minimum, double maximum,
                                   double value, value_parse parse, value_format format,
                                   callback_function fn, void* arg, int last);

}  // namespace orvane

namespace orvane {

// ---- list demon ----
enum list_demon_message : int {
  kMsgListAddName = 71,
  kMsgListScrollUp = 72,    // argument: n, by value
  kMsgListScrollDown = 73,  // argument: n, by value
  kMsgListScrollbar = 74,   // from the scrollbar's change list: its interval
};
// A directory entry of 255 bytes listed as "/" and the name, terminated.
inline constexpr int kListNameSize = 257;
struct list_names;
struct list_demon : demon {
  int32_t row_count;
  int32_t name_count;
  int32_t row_height;
  int16_t font;
  int32_t first;
  char selected[kListNameSize];
  ic* selection_list;
  demon* rows;
  list_names* names;
  interval_slider* scrollbar;
};
extern object_class* List_Demon_Class;
extern set* List_Demon_Set;
// The text of the row picked last by button 1.
extern char read_name[kListNameSize];
object_class* create_list_demon_class();
void list_demon_init_first(list_demon* l);
list_demon* create_list_demon(set* s, int rows, int width, int height, int font, ic* selection_list);
// Negative: a sorts before b; 0: equal.
int list_demon_compare_names(const char* a, const char* b);
// The name at a sorted index, or null past the end.
const char* list_demon_name(const list_demon* l, int index);

}  // namespace orvane

namespace orvane {

// ---- LED font and LED value demon ----
// Raster font 18 in the UI font table: seven-segment digits, ':', ' ', '_'
// in 16 x 16 cells; every other character draws and advances nothing.
void load_led_font();
int inquire_led_font_size(const char* text, int16_t extent[2]);
extern object_class* Led_Value_Demon_Class;
extern set* Led_Value_Demon_Set;
// The set argument is not read; the value shows in the LED font, the label
// in UI font 1.
value_demon* led_create_value_demon(set* s, ic* list, value_format format, value_parse parse, double minimum,
                                    double maximum, double value, const char* label, int font, int label_width,
                                    int field_width, int height);

// ---- edit time ----
enum edit_time_message : int {
  kMsgEditTimeSetSmpte = 74,  // argument: the display flag, by value
  kMsgEditTimeGetSmpte = 75,  // out int16
};
// Values travel as int frame counts in 8, 9 and 14; 74 sets the timecode
// display (by value), 75 reads it into an int16.
struct edit_time_demon : edit_value_demon {
  int32_t field_index;     // 0 hours .. 3 frames; -1 until a click
  int32_t digit_position;  // 0 first digit, 1 second; -1 until a click
  int16_t timecode;
  int32_t frame_rate;
  object* first_companion;  // destroyed with the field
  object* second_companion;
};
extern object_class* Edit_Time_Demon_Class;
extern set* Edit_Time_Demon_Set;
object_class* create_edit_time_demon_class();
edit_time_demon* create_edit_time_demon(ic* value_list, int minimum, int maximum, int value, const char* label,
                                        int ignored, int label_width, int field_width, int height, int flag,
                                        int timecode);
void edit_time_format_smpte(double value, char* text);
void edit_time_parse_smpte(const char* text, float* out);
void edit_time_format_cells(double value, char* text);
void edit_time_parse_cells(const char* text, float* out);
void edit_time_demon_draw_time(edit_time_demon* f, int select_window);
int edit_time_demon_keystroke(object* o, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane

namespace orvane {

// ---- pull-down menus ----
inline constexpr int kPulldownLabelSize = 256;
struct pulldown;
// Commands get (argument, sender, message record); state changes get the
// argument alone (the other two null).
typedef void (*pulldown_function)(void* argument, void* sender, void* record);
struct pulldown_switch : demon {
  char label[kPulldownLabelSize];
  int32_t reserved;
  int16_t dropped;
  int16_t font;
  pulldown* menu;
};
struct pulldown : demon {
  int32_t reserved;
  int32_t count;
  pulldown_switch* owner;
  pulldown* open_submenu;
  void* saved_image;  // freed and cleared here, never filled
  int32_t key_width;
};
struct pulldown_choice : demon {
  int32_t row;  // 1 for the top row
  int32_t entry_offset;
  char label[kPulldownLabelSize];
  int16_t separator;
  int32_t kind;  // 0 command, 1 check, 2 radio, 3 submenu
  char key_label[kPulldownLabelSize];
  pulldown_function function;
  void* argument;
  int16_t state;
  int16_t font;
  pulldown* submenu;
  int16_t active;
  int16_t copy_label;
  int16_t mark;  // the string list's last added string; nothing draws it
};
extern object_class* Pulldown_Switch_Class;
extern set* Pulldown_Switch_Set;
extern object_class* Pulldown_Class;
extern set* Pulldown_Set;
extern object_class* Pulldown_Choice_Class;
extern set* Pulldown_Choice_Set;
object_class* create_pulldown_switch_class();
object_class* create_pulldown_class();
object_class* create_pulldown_choice_class();
// Without a bar: "Must create menu bar before adding pulldowns" and null.
pulldown_switch* add_pulldown_switch(set* s, const char* label, demon* bar);
pulldown_switch* add_bevelled_pulldown_switch(set* s, demon* bar, const char* label);
pulldown_switch* add_arrow_pulldown_switch(set* s, demon* bar);
pulldown* add_pulldown(set* s, pulldown_switch* sw);
pulldown_choice* add_pulldown_choice(set* s, pulldown* p, pulldown_choice* after, const char* label, int separator,
                                     int kind, const char* key_label, pulldown_function function, void* argument,
                                     pulldown* submenu, int state, int active);
// The library's colour setters (the toolkit reaches them through its
// services).
void widget_pulldown_set_text_color(int r, int g, int b);
void widget_pulldown_set_fill_color(int r, int g, int b);
void widget_pulldown_set_bevel_color(int r, int g, int b);
void set_pulldown_colors();
generic_demon* create_pulldown_god();
int pulldown_god_setup();
// Forgets the god and the pulled bar (a new run in the same process).
void pulldown_forget();
void thatch_box(const int16_t* box);
void pulldown_bitmap_destroy(pulldown* p);
int pulldown_choice_b1_up(object* o, void* sender, void* record, void* extra = nullptr);
void pulldown_choice_toggle(void* choice);
void pulldown_launch(pulldown_choice* c, event* record);
int pulldown_switch_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int pulldown_switch_box_out(object* o, void* sender, void* record, void* extra = nullptr);
int pulldown_choice_box_in(object* o, void* sender, void* record, void* extra = nullptr);
int pulldown_choice_box_out(object* o, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane

namespace orvane {

// ---- multi-value demon ----
struct multi_value_record {
  demon* fields[4];
  text_demon* label;
  float values[4];
  ic* listeners;
  int32_t count;
};
// Nonzero: fields made afterwards are edit values chained for TAB; 0: value
// demons.
void set_td_uses_edit_strings(int flag);
demon* add_scalar_value_demon(demon* parent, int x, int y, int width, int height, double minimum, double maximum,
                              double value, const char* label, int font, callback_function fn, void* arg);
// 8 set and 9 get take as many floats as there are fields.
generic_demon* create_multi_value_demon(const char* label, int ignored, double minimum, double maximum, int width,
                                        int height, int label_width, int count, ic* listeners);
ic* get_iclist_multi_value_demon(demon* d);

}  // namespace orvane

namespace orvane {

// ---- string and path lists ----
// fn(argument, 0 after an add or 1 after a remove, the string).
typedef void (*string_list_notify)(void* argument, int removed, const char* string);
struct edit_string_list_demon : edit_string_demon {
  pulldown* menu;
  pulldown_choice* add_choice;
  pulldown_choice* remove_choice;
  pulldown_choice* tool_choice;  // the file list's; null for the others
  string_list_notify notify;
  void* notify_argument;
};
extern object_class* Edit_String_List_Demon_Class;
extern set* Edit_String_List_Demon_Set;
extern object_class* Edit_Path_List_Demon_Class;
extern set* Edit_Path_List_Demon_Set;
edit_string_list_demon* add_edit_string_list_demon(set* s, demon* parent, const char* label, const char* string,
                                                   int x, int y, int width, int height, int arrow_width,
                                                   callback_function fn, void* arg, int ignored,
                                                   const char* add_label, const char* remove_label,
                                                   string_list_notify notify, void* notify_arg,
                                                   int16_t no_choices);
edit_string_list_demon* add_edit_path_list_demon(set* s, demon* parent, const char* label, const char* string, int x,
                                                 int y, int width, int height, int arrow_width, callback_function fn,
                                                 void* arg, int ignored, string_list_notify notify,
                                                 void* notify_arg);
// The file list: a string list whose "Use File Tool..." row opens a file
// tool (kept as the field's user data) whose answer lands in the field.
extern object_class* Edit_File_List_Demon_Class;
extern set* Edit_File_List_Demon_Set;
edit_string_list_demon* add_edit_file_list_demon(set* s, demon* parent, const char* label, const char* string, int x,
                                                 int y, int width, int height, int arrow_width, callback_function fn,
                                                 void* arg, int ignored, string_list_notify notify, void* notify_arg);
void add_to_file_list(edit_string_list_demon* field);
// The file tool's accept function: its answer into the field, then closed.
void esld_get_tool_string(void* field);
int edit_file_list_demon_keystroke(object* o, void* sender, void* record, void* extra = nullptr);
// 0 when already remembered or too long to be remembered whole.
int add_string_to_list(edit_string_list_demon* field, const char* string);
void delete_string_from_list(edit_string_list_demon* field, const char* string);
void add_to_string_list(edit_string_list_demon* field);
void delete_from_string_list(edit_string_list_demon* field);
void add_to_path_list(edit_string_list_demon* field);
void delete_path_from_path_lists(edit_string_list_demon* field);
int add_path_to_path_lists(const char* path);
int num_quib_paths();
const char* inq_quib_path(int i);
void set_default_path_list_notify(string_list_notify fn, void* arg);
void pdc_set_string_demon(void* choice, void* sender, void* record);
int edit_string_list_demon_destroy(object* o, void* sender, void* record, void* extra = nullptr);
// Forgets the path-list registry (a new run in the same process).
void string_lists_forget();

}  // namespace orvane
