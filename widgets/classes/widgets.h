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
bool edit_string_holds_keyboard(edit_string_demon* f);
int edit_string_demon_destroy(object* o, void* sender, void* record, void* extra = nullptr);
int edit_string_demon_keystroke(object* o, void* sender, void* record, void* extra = nullptr);
int edit_string_demon_boxin(object* o, void* sender, void* record, void* extra = nullptr);
int edit_string_demon_boxout(object* o, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane

namespace orvane {

// ---- edit value ----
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
int is_an_int(const char* text);
int is_a_float(const char* text);
int is_a_vector(const char* text);
int is_a_name(const char* text);

}  // namespace orvane

namespace orvane {

// ---- value demon ----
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
