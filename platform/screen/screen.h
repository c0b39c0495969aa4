#pragma once
// The virtual screen and its small window manager.
//
// The screen is one surface (1280 x 1024 unless a setting says otherwise) in
// which every program window is a rectangle with exact screen coordinates,
// stacked in an order kept here. The window manager draws title bars, moves a
// window whose title bar is dragged, closes one from its close box, iconifies
// one from its iconify box and raises one on a click in its title bar.
//
// Pixels are 4 bytes A, B, G, R, rows bottom-up, y upwards, as in the graphics
// layer. Two backends show the screen: headless (memory only) and an SDL2
// window. The graphics layer (platform/gfx) sits on top:
//   1. `open(width, height, backend)` once;
//   2. `set_plane_source` and `set_event_sink` to connect the window contents
//      and the input;
//   3. `create_window` ... per program window;
//   4. feed input (`pointer_moved`, `button`, `key`) or let `poll` read it from
//      the window backend; `compose`/`present` show the result.

#include <cstdint>
#include <functional>
#include <string>

namespace screen {

enum class backend_kind { headless, window };

// Chooses the backend: "headless" in ORVANE_DISPLAY forces headless;
// otherwise the window backend when a display is reachable.
backend_kind choose_backend();

// Opens the screen. A window backend that cannot start falls back to headless.
// Returns the backend actually used.
backend_kind open(int width, int height, backend_kind wanted);
// Closes every window and the backend; `open` may be called again.
void close();
bool is_open();
backend_kind backend();
int width();
int height();

// What the compositor shows of one window, handed over by the graphics layer.
struct planes {
  const std::uint8_t* colour = nullptr;   // width x height pixels, A B G R
  const std::uint8_t* overlay = nullptr;  // width x height indices, or null
  const std::uint8_t (*overlay_map)[3] = nullptr;  // 4 entries of R, G, B
  const std::uint8_t* mask = nullptr;     // non-zero where colour shows; null: all
};

// A 16 x 16 cursor: rows bottom-up, bit 15 the leftmost pixel.
struct cursor_image {
  std::uint16_t rows[16] = {};
  int hot_x = 0, hot_y = 0;
  std::uint8_t rgb[3] = {255, 255, 255};
};

// Window manager geometry.
constexpr int title_height = 22;  // title bar above a bordered window
constexpr int box_size = 14;      // close and iconify boxes in the title bar
constexpr int icon_width = 96;
constexpr int icon_height = 24;

struct window_info {
  int x = 0, y = 0, w = 0, h = 0;  // content rectangle, screen pixels
  bool bordered = false;
  bool iconified = false;
  std::string title;
};

// Returns the new window's id (1 and up), placed on top of the stack.
int create_window(int x, int y, int w, int h, const char* title, bool bordered);
void destroy_window(int id);
const window_info* info(int id);  // null for an unknown id
void move_window(int id, int x, int y);
void reshape_window(int id, int x, int y, int w, int h);
void set_title(int id, const char* title);
void raise(int id);
void lower(int id);
// 1 for the window nearest the viewer, counting down the stack; 0 unknown.
int depth(int id);
// Iconifies (true) or restores (false); queues freeze or thaw.
void iconify(int id, bool on);
// The topmost shown window whose content contains the point, or 0.
int window_at(int x, int y);
// True when a shown window's content or title bar covers the point.
bool on_frame(int x, int y);
// The window that has the keyboard (focus follows the pointer), or 0.
int focus();
void set_cursor(int id, const cursor_image* cursor);  // null: the standard arrow

// Input as the window manager reports it to the graphics layer.
enum class event_kind { pointer, button, key, redraw, focus, freeze, thaw, quit, shut };
struct event {
  event_kind kind;
  int window = 0;  // the window concerned (focus: 0 when none)
  int device = 0;  // button or key device number
  int value = 0;   // 1 press, 0 release
  int x = 0, y = 0;
};
void set_event_sink(std::function<void(const event&)> sink);
void set_plane_source(std::function<planes(int id)> source);
// Top layer drawn above every window (full-screen drawing), screen sized.
void set_top_layer(std::function<planes()> source);
// Desktop layer drawn below every window (what was painted on the desktop).
void set_desktop_layer(std::function<planes()> source);
// Draws a title text into the screen surface; installed by the font layer.
using title_painter = std::function<void(std::uint8_t* surface, int surface_w, int surface_h,
                                         int x, int y, int w, int h, const std::string& text)>;
void set_title_painter(title_painter painter);

// Pointer and keys. Positions are screen pixels, y upwards.
void pointer_moved(int x, int y);
void button(int device, bool down);  // 101 right, 102 middle, 103 left
void key(int device, bool down);
void close_display();  // the user closed the whole display: shut every window
int pointer_x();
int pointer_y();
void warp_pointer(int x, int y);
// The X window that shows the screen (a child program's WINDOWID), or 0.
unsigned long native_window();  // moves the pointer (and the real one when shown)

// Reads what the backend has (window backend), waiting at most timeout_ms for
// the first event. Returns true when something arrived. Headless: false.
bool poll(int timeout_ms);
bool live_input();

// Composition: windows bottom to top, their overlays, title bars, the top
// layer, icons, then the cursor. `present` also shows the result.
// Without the cursor the result is what programs read back: the cursor is
// no part of the frame buffer.
void compose(bool with_cursor = true);
void present();
const std::uint8_t* pixels();  // the last composed screen, A B G R, bottom-up
// Writes the composed screen as an RGB PNG, with the cursor unless
// with_cursor is false. 255 on success, 0 on failure.
int write_png(const char* path, bool with_cursor = true);

}  // namespace screen
