#pragma once
// The toolkit's graphics layer over platform/gfx and platform/fm: start-up and
// screen space, colour numbers and overlay colours, UI fonts, primitives, the
// window list, icons, input state, window opening and closing, virtual
// devices and button faces. Everything above the platform draws through it.
//
// Use:
//  1. gl_terminate(255), gl_initialize(), gl_init_font_table(),
//     gl_init_bitmap_table() (device start-up).
//  2. gl_win_open(title, demon, nullptr) for each window demon: the first one
//     creates the default colour map, the cursors and queues the input
//     devices. The caller stores the returned index in demon->window.
//  3. gl_set_win(index) before drawing a window's demons; draw in screen
//     pixels with the primitives and faces.
//  4. gl_free_bitmap_table(), gl_terminate(0) at the end.
//
// Boxes are four int16 x, y, w, h covering x..x+w-1, y..y+h-1, y upwards.
// Truth values are 255/0 unless a function says otherwise.

#include <cstdint>

#include "core/demon.h"
#include "core/event.h"

namespace orvane {

// ===================================================================
// Start, capabilities, clock, screen space, projections, matrices
// ===================================================================

struct app_display_mode {
  int16_t reserved;
  int16_t x, y;
  int16_t width, height;
  int16_t color_mode;  // 1 RGB, 0 colour map
};

// Debugging switch: keeps the process in the foreground while set.
extern int debug_quib;
extern int GL_IsRealityEngine;
extern int GL_AlternativeDrawStyle;

// The ordered-dither matrix (row i, column j at 16i + j) and the fill
// patterns built from it (row k is pattern k; row 0 all zeros).
extern int dm[256];
extern uint16_t gl_pixel_patterns[17][16];

void gl_initialize();
app_display_mode* gl_inq_app_display_mode();
int gl_small_screen();         // 1 or 0
int gl_has_overlay_planes();   // 0 with pop-up planes, else overlay bit planes
int gl_is_Cypress();           // 255
int gl_full_color();           // 1 or 0
void gl_init_pixel_pattern(int k);
void gl_init_pixel_patterns();
// The drawing mode that takes overlay graphics (gfx::OVERDRAW or PUPDRAW).
int gl_overlay_draw_mode();

// Millisecond countdown clock: later readings are smaller; callers use the
// difference of two readings.
int gl_init_time();
int gl_get_time();

void gl_do_screenspace(int force);
void gl_screenspace();
void gl_fullscreenspace();
void gl_get_viewport(int* left, int* right, int* bottom, int* top);
void gl_put_viewport(int left, int right, int bottom, int top);
void gl_ortho(const float centre[2], const float size[2]);
void gl_set_projection(const float centre[3], const float size[2], int16_t perspective);

void gl_load_matrix(const float m[16]);
void gl_mult_matrix(const float m[16]);
void gl_push_matrix();
void gl_pop_matrix();
void gl_get_matrix(float m[16]);
void gl_put_matrix(const float m[16]);

// ===================================================================
// Colour maps, draw values, drawing modes
// ===================================================================

struct color_block {
  uint16_t base;
  int32_t first;
  int32_t size;
};

struct local_color_map {
  app_display_mode* display;
  void** colors;         // dynamic array of packed colours by number
  int32_t word;          // 0
  int32_t capacity;      // colour capacity requested
  color_block* blocks;
  int32_t block_count;
  int32_t block_capacity;
  int32_t block_growth;
  int32_t color_limit;   // numbers below this are inside the colour array
};

// The default colour map (null until gl_init_colors); a null map argument
// means this one.
extern local_color_map* default_color_map;

uint32_t* gl_pack_color(uint32_t* out, int r, int g, int b);
void gl_unpack_color(uint32_t word, int16_t* r, int16_t* g, int16_t* b);
int gl_inq_color_mode();
local_color_map* gl_create_local_color_map(int colors, int blocks);
void gl_destroy_local_color_map(local_color_map** map);
int gl_define_color_block(local_color_map* map, int base, int first, int size);
int gl_create_color_block(local_color_map* map, int size);  // block or -1
int gl_copy_color_block(local_color_map* map, int block);   // block or -1
int gl_get_color_map_index(local_color_map* map, int block);
uint32_t gl_get_color_map_entry(local_color_map* map, int number, uint32_t* out);
void gl_set_color_map_entry(local_color_map* map, int number, uint32_t word);
int gl_map_color(local_color_map* map, int number, int r, int g, int b);
void gl_init_colors();
int gl_inquire_bevel_button_block();

void gl_set_draw_value_map(local_color_map* map, int number);
void gl_set_draw_value(int number);
void gl_set_fill_value(int number);
void gl_set_overlay_draw_value(int number);
void gl_set_rgb_value(uint16_t r, uint16_t g, uint16_t b);
void gl_set_rgb_mask(uint16_t r, uint16_t g, uint16_t b);
void gl_use_draw_value(const int16_t point[2]);
void gl_blink(int rate, int number, int r, int g, int b);
void gl_set_linestyle(int style);
void gl_set_linewidth(int width);

void gl_set_draw_mode(int ignored, int mode);
int gl_get_draw_mode();  // 1 while drawing the overlay
void gl_overlay_map_color(int index, int r, int g, int b);
void push_overlay_colors();
void pop_overlay_colors();
// The overlay colour table (kept for the pop-up planes).
extern int16_t overlay_colors[4][3];

void gl_set_window_color_map(int window, const float* colors, const uint16_t* indices, int count);
void gl_set_window_color_map_entry(int window, int k, const float colour[3]);
void gl_get_window_color_map_entry(int window, int k, float out[3]);
void gl_window_map_color(int window, int k);

void gl_set_menu();
void gl_set_rect();
void gl_acquire_display();
void gl_release_display();

// ===================================================================
// UI fonts
// ===================================================================

inline constexpr int kFontCount = 20;
inline constexpr int kFontNameSize = 32;

typedef void (*font_print_routine)(const char* text);
typedef void (*font_select_routine)(int number);
typedef int (*font_size_routine)(const char* text, int16_t out[2], int number);

struct font_entry {
  char name[kFontNameSize];
  void* handle;  // the font library's scaled font
  int32_t baseline;
  int32_t height;
  font_print_routine print;
  font_select_routine select;
  font_size_routine size;
  int16_t loaded;
};

extern font_entry fonts_info[kFontCount];

// 0 when every font was loaded; otherwise -1 after "Exit: unable to load
// fmfont %s" on standard error. The program must then end with a non-zero
// status (start-up does that; library code never exits).
int gl_init_font_table();
void gl_set_font_names_table(const char* name0, double size0, const char* name1, double size1,
                             const char* name2, double size2, const char* name3, double size3,
                             const char* name4, double size4);
// 255 when loaded, 0 (message on standard error) when the name is unknown.
int gl_load_font(const char* name, int number, double size);
void gl_select_font(int number);
int gl_inq_current_font();
font_entry* gl_inquire_font(int number);  // null outside 0-19
int gl_inq_text_extent(const char* text, int16_t out[2], int number);
int gl_inq_font_y_extent(int number);
void gl_inq_text_offset();
void gl_fmprstr(const char* text);
void gl_select_fm_font(int number);
int gl_inquire_fm_font_size(const char* text, int16_t out[2], int number);

// ===================================================================
// Primitives
// ===================================================================

void gl_move_2d(const float p[2]);
void gl_draw_2d(const float p[2]);
void gl_move_3d(const float p[3]);
void gl_draw_3d(const float p[3]);
void gl_move_abs(const int16_t p[2]);
void gl_draw_abs(const int16_t p[2]);
void gl_draw_point_2d(const float p[2]);
void gl_draw_bezier();

void gl_draw_circle(const float centre[2], double radius);
void gl_draw_circle2d(const float centre[2], double radius);
void gl_fill_circle(const float centre[2], double radius);
void gl_circle(float x, float y, float radius);
void gl_fill_circ(const int16_t box[4]);
void gl_draw_circ(const int16_t box[4]);

// points: n x 3 floats (2 for the 2d form); colours: null or n x 3 floats.
void gl_fill_polygon(const float* points, const float* colors, int n);
void gl_fill_polygon2d(const float* points, const float* colors, int n);
// points: n pairs of int16.
void gl_fill_poly(int n, const int16_t* points, int number);

void gl_fill_box(const int16_t box[4], int number);
void gl_fill_box_curr(const int16_t box[4]);
void gl_fill_rect_curr(int x, int y, int w, int h);
void gl_draw_box(const int16_t box[4]);
void gl_draw_box_curr(const int16_t box[4]);
void gl_clearscreen();
void gl_bevelled_box(local_color_map* map, const int16_t box[4], int block, int hilited);
// direction 0 up, 1 right, 2 down, 3 left
void gl_arrow_box(local_color_map* map, const int16_t box[4], int block, int hilited,
                  int direction);

void gl_set_transparency_value(double t);
int gl_enable_transparency();
void gl_disable_transparency();
void gl_enable_zbuffering();
void gl_disable_zbuffering();
int gl_inq_transparency();  // the transparency flag
int gl_inq_zbuffering();    // the z-buffering flag
void gl_transparency_on();
void gl_transparency_off();
void gl_z_buffer(int flag);
void gl_z_clear();

// ===================================================================
// Window list and current window
// ===================================================================

struct window_entry {
  int32_t id;          // GL window id, -1 once closed
  demon* owner;        // the window demon; null marks a free entry
  int16_t frozen;      // 255 while iconified
  int16_t cmap;        // 255 once in local colour-map mode
  float* colors;       // 3 floats per local colour-map entry, or null
  uint16_t* indices;   // hardware index per entry, or null
  int32_t count;
  int32_t allocated;   // entries the two tables hold
};

struct virtual_device;

extern void** wid_list;  // dynamic array of window_entry*
extern int32_t num_wids;
extern int32_t curr_wid;
extern int32_t god_wid;

// The entry at index, null when out of range.
window_entry* gl_window_entry(int index);

demon* gl_get_wid_demon(int index);
void gl_set_wid_demon(int index, demon* d);
int gl_gl_to_iris_wid(int index);
int gl_iris_to_gl_wid(int id);
int gl_get_iris_wid_demon(demon* d);
int gl_window_demon_iconized(demon* d);
int gl_window_demon_destroyed(demon* d);
void gl_set_god_demon(demon* d);
int inq_god_wid();
int gl_get_win();
void gl_win_orig_wid(int index, int16_t* x, int16_t* y);
void gl_get_box_wid(int index, virtual_device* device);
void gl_win_orig(int* x, int* y);
void gl_get_device_extent(int* x0, int* y0, int* x1, int* y1);
int gl_get_top_win_box(const int16_t box[4]);
int gl_get_win_pos(const int16_t point[2]);
int gl_win_set(int index);  // 0 when out of range, else 1
int gl_set_win(int index);

void gl_lock_fullscrn();
void gl_unlock_fullscrn();
void gl_fullscrn();
void gl_endfullscrn();
void gl_clear_over();
void gl_set_cursor(int n);
void gl_wait_cursor_on();
void gl_wait_cursor_off();
void gl_suspend_wait_cursor();
void gl_resume_wait_cursor();
int gl_inq_wait_count();

// ===================================================================
// Bitmaps, icons, frame buffers
// ===================================================================

// ".icn" file, big-endian, no magic:
//   offset 0  size 4          width, signed 32-bit (1-32767)
//   offset 4  size 4          height, signed 32-bit (1-32767)
//   offset 8  size 4*w*h      pixels 0xAABBGGRR, bottom row first
struct bitmap {
  int16_t width;
  int16_t height;
  uint32_t* pixels;  // width x height, rows bottom-up, 0xAABBGGRR
};

inline constexpr int kBitmapCount = 200;
inline constexpr int kBitmapNameSize = 32;

struct bitmap_entry {
  char name[kBitmapNameSize];  // "xxx" when free
  bitmap* bits;
  int16_t number;
};

extern bitmap_entry bitmap_table[kBitmapCount];

void gl_init_bitmap_table();
void gl_free_bitmap_table();
int gl_ind_bitmap(const char* name);  // -1 when the table is full or the name is null
bitmap* gl_load_bitmap(int number);
void gl_draw_bitmap(int number, int x, int y);
int gl_read_icon_from_file(int number);  // 255 read, 0 refused or missing
int gl_save_icon_to_file(const bitmap* b, const char* path);
int gl_save_bitmap(const bitmap* b, const char* name);
void make_bg1();
void make_bg2();
void make_bg3();
int gl_inq_buffer_mode();
void gl_double_buffer(int window, int on);
// 255 when the current window is double-buffered, else 0.
int gl_inq_double_buffer();
void gl_flip_buffers();
void gl_set_the_planes(int mask);
int gl_get_buffer_planes();

// ===================================================================
// Input devices and input state
// ===================================================================

typedef void (*cursor_filter_function)(const int16_t in[2], int16_t out[2]);
typedef void (*timer_function)();

struct filter_node {
  int16_t box[4];
  int32_t window;  // window-list index, -1 for any window
  filter_node* next;
};

// The process-wide input state; the event pump and the recorder write it.
struct input_state {
  int16_t cursor[2];          // stored cursor position
  int64_t last_motion_time;   // profiling clock reading, microseconds
  int32_t mouse_queued;       // 1 queued, 0 polled
  int32_t modifiers;          // 1 Alt, 2 Ctrl, 4 Shift
  int16_t caps_lock;
  int32_t clicks[3];          // right, middle, left
  int16_t click_pos[3][2];
  int32_t double_click_running;
  int32_t double_click_ticks;
  int32_t null_events;
  // Recorded states while playing back, 0 or 1.
  int32_t rec_alt, rec_ctrl, rec_shift, rec_left, rec_right;
  int16_t play_on;
  int16_t record_on;
  int16_t step_mode;
  int32_t cursor_speed;
  int16_t mouse_box_pair[2];  // the pair of the previous gl_set_mouse_box
  int16_t filter_box[4];
  int32_t filter_window;
};

extern input_state gl_input;
extern cursor_filter_function cursor_filter;
extern filter_node* filter_stack;
extern timer_function timer2_function;
extern timer_function timer3_function;

void gl_input_init();
void restart_event_timer();
// The profiling clock's remaining time in microseconds (seconds x 1000000 +
// microseconds), as the pump compares it. 64 bits: a day of microseconds
// does not fit in 32.
int64_t gl_read_event_timer();

void enable_null_events(int rate);
void adjust_null_event_freq(int rate);
void disable_null_events();
void enable_timer2_events(timer_function fn, int rate);
void enable_timer3_events(timer_function fn, int rate);
void post_null_event();

void gl_set_valuator(int x, int y);
void gl_get_valuator(int16_t* x, int16_t* y);
int gl_set_mouse_box(int x, int y, const int16_t* box);
void null_filter(const int16_t in[2], int16_t out[2]);
void box_filter(const int16_t in[2], int16_t out[2]);
filter_node* push_filter(const int16_t box[4], int window);
int pop_filter();
void set_filter(int mode, const int16_t box[4], int window);
void gl_toggle_cursor_speed();
void gl_constrain_mouse();
void gl_unconstrain_mouse();

int gl_inq_b1_down();
int gl_inq_b3_down();
int is_alt_key_down();
int is_ctrl_key_down();
int is_shift_key_down();
int inq_last_alt_key_state();
int inq_special_key();
int gl_arrow_key(int device);

int16_t get_play_on();
void set_play_on(int16_t v);
int16_t get_record_on();
void set_record_on(int16_t v);
void locator_step_on();
void locator_step_off();
int16_t inq_locator_step();

void gl_qreset();
void gl_debug_wait_for_keystroke();

// ===================================================================
// Opening, closing and refreshing windows
// ===================================================================

typedef void (*overlay_restore_function)(void* argument);
typedef int (*quit_function)(void* argument);  // 2 refuses the close

// Returns the window index, -2 in batch mode, -1 when no window could be
// opened. title null: no border.
int gl_win_open(const char* title, demon* d, event* record);
// Reopens the demon's window; the new GL id, or 0 when no entry is the demon's.
int gl_new_win(const char* title, demon* d, event* record);
void gl_win_close(int index);
void gl_close_iris_wid(int id);
void set_quit_function(quit_function fn, void* argument);
void gl_terminate(int flag);
// A method: reopens the window of an iris_window_demon with its title.
int iris_demon_new_window(object* d, void* sender, void* record, void* extra = nullptr);

void gl_win_pop(int index);
void gl_win_push(int index);
void gl_win_freeze(int id);
void gl_win_thaw(int id);
void gl_check_demon_extent(demon* d);
void gl_win_position(demon* d, int x1, int x2, int y1, int y2);
void gl_win_rename(demon* d, const char* title);

void gl_refresh(int id);
int16_t inq_doing_refresh();
// Work whose pixels nobody will see (a batch of changes redrawn once at its
// end, a reset between a fuzz entry's inputs) holds drawing: while held
// (counted, so holds nest) demon and display-object draws and refreshes do
// nothing, and releasing draws nothing either. A display that draws no pixels
// (gfx::settings().draw_pixels off) is not refreshed at all.
void gl_hold_drawing(bool hold);
bool gl_drawing_held();
void gl_set_overlay_restore(overlay_restore_function fn, void* argument);
void gl_invoke_overlay_restore();

// ===================================================================
// Virtual devices and viewports
// ===================================================================

// A camera's view box: a pixel box and the device of the window showing it.
struct camera_view {
  int16_t box[4];
  virtual_device* device;
};

struct virtual_device {
  int16_t box[4];   // the owning window demon's box
  int32_t window;   // window-list index
  void (*move_3d)(const float p[3]);
  void (*draw_3d)(const float p[3]);
  void (*draw_point_2d)(const float p[2]);
  void (*draw_bezier)();
  void (*draw_rect)(void* saved);
  void (*fill_polygon)(const float* points, const float* colors, int n);
  void (*fill_circle)(const float centre[2], double radius);
  void (*draw_circle)(const float centre[2], double radius);
  void (*set_clip_box)(const int16_t box[4]);
  void (*set_viewport)(const camera_view* view);
  void (*unset_viewport)();
  void (*set_projection)(const float centre[3], const float size[2], int16_t perspective);
  void (*load_matrix)(const float m[16]);
  void (*push_matrix)();
  void (*pop_matrix)();
  void (*mult_matrix)(const float m[16]);
  void (*fill_box_curr)(const int16_t box[4]);
  void (*clear_viewport)();
  void (*set_draw_value)(int number);
  void (*set_rgb_value)(uint16_t r, uint16_t g, uint16_t b);
  void (*set_linestyle)(int style);
  void (*set_linewidth)(int width);
};

void gl_viewport(const int16_t box[4]);
void gl_set_viewport(const camera_view* view);
void gl_unset_viewport();
void gl_clear_viewport();
void gl_clear_viewport_no_overlay();
int gl_inq_screenspace();
virtual_device* gl_virtual_device(int window);
void gl_init_virtual_device(virtual_device* device);

// ===================================================================
// Button faces, text, pixel rectangles
// ===================================================================

void arrow_pulldown_switch_box(local_color_map* map, const int16_t box[4], int block, int hilited,
                               int flag);
void pulldown_switch_box(local_color_map* map, const int16_t box[4], int block, int ignored,
                         int outline);
void gl_chiselled_box(local_color_map* map, const int16_t box[4], int block, int hilited);
void gl_right_tri(local_color_map* map, const int16_t box[4], int block, int hilited);
void gl_left_tri(local_color_map* map, const int16_t box[4], int block, int hilited);
void gl_up_tri(local_color_map* map, const int16_t box[4], int block, int hilited);
void gl_down_tri(local_color_map* map, const int16_t box[4], int block, int hilited);

void gl_draw_text(int x, int y, int font, const char* text);
void gl_draw_line(const int16_t a[2], const int16_t b[2]);
void gl_gray_box(const int16_t box[4], int level);
void gl_inq_screen_size(int16_t size[2]);

// Corners inclusive; the buffer belongs to the caller and holds
// (x2 - x1 + 1) x (y2 - y1 + 1) pixels.
int gl_short_rect_read(int x1, int y1, int x2, int y2, uint16_t* pixels);
void gl_short_rect_write(int x1, int y1, int x2, int y2, const uint16_t* pixels);
// Pixels as bytes A, B, G, R, rows bottom-up.
int gl_rect_read(int x1, int y1, int x2, int y2, uint8_t* pixels);
void gl_rect_write(int x1, int y1, int x2, int y2, const uint8_t* pixels);
void gl_overlay_read_source();
void gl_normal_read_source();

void xor_box(const int16_t box[4]);
void erase_box(const int16_t box[4]);

void* gl_save_rect(const int16_t box[4]);
void* gl_comp_rect(void* saved, int x, int y);
void gl_draw_rect(void* saved);
void gl_delete_rect(void* saved);
void gl_set_clip_box(const int16_t box[4]);
void gl_reset_clip_box();

}  // namespace orvane
