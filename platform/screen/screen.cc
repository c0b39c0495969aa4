// The virtual screen: window stack, window manager and compositor.

#include "platform/screen/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/screen/screen_internal.h"

namespace screen {
namespace {

// Keeps a stack of windows over one pixel surface, decides which window the pointer and keys
// belong to, and paints the stack. Input enters through pointer_moved, button and key, is matched
// against title bars, contents and icons, and leaves as events through the sink, which runs inside
// the call that caused them. Calls that move, restack or remove windows end in update_focus,
// because the focus follows the pointer. compose rebuilds the surface from the plane callbacks.
// All of this shares the state behind S(), with y growing upwards; open must come first to size
// the surface.
struct window_rec {
  int id = 0;
  window_info info;
  bool has_cursor = false;
  cursor_image cursor;
};

// What a press in the window manager's parts started.
enum class drag_kind { none, move, close_box, iconify_box, icon, program };

// The callbacks at the end outlive close, so they may be set before open and still serve after a
// reopening. An empty one means that its layer, title text or event delivery is left out.
struct screen_state {
  bool open = false;
  backend_kind kind = backend_kind::headless;
  int w = 0, h = 0;
  std::vector<std::uint8_t> surface;  // A B G R, bottom-up
  std::vector<window_rec> stack;      // bottom first
  int next_id = 1;
  int px = 0, py = 0;                 // pointer
  // Window id, or 0 when the pointer is on no window's content; destroy_window sets -1 for a
  // moment.
  int focus = 0;
  int buttons_down = 0;
  drag_kind drag = drag_kind::none;
  // Set on a press and meaningful only while drag is not none.
  int drag_window = 0;
  // Pointer position relative to the window's lower left corner at the press, kept so that the
  // window does not jump under the pointer.
  int drag_dx = 0, drag_dy = 0;
  bool drag_moved = false;
  std::function<void(const event&)> sink;
  std::function<planes(int)> source;
  std::function<planes()> top;
  std::function<planes()> desktop;
  title_painter painter;
};

// Built on the first call, so it also exists for callers that run during static initialisation.
screen_state& S() {
  static screen_state s;
  return s;
}

// The pointer leads into the stack vector, so creating, destroying, raising or lowering a window
// makes it stale. Look the window up again after such a call.
window_rec* find(int id) {
  for (auto& w : S().stack)
    if (w.id == id) return &w;
  return nullptr;
}

// The sink is called at once, not queued, and it may call back into this code. State has to be up
// to date before an event goes out.
void emit(event e) {
  if (S().sink) S().sink(e);
}

// Title bar rectangle of a bordered window (the bar sits on the content's top).
bool in_title(const window_rec& w, int x, int y) {
  const auto& i = w.info;
  return i.bordered && !i.iconified && x >= i.x && x < i.x + i.w && y >= i.y + i.h &&
         y < i.y + i.h + title_height;
}

// Ranges are half open: a window at y 100 with height 50 owns rows 100 to 149, and its title bar
// starts at row 150, so no point is in both.
bool in_content(const window_rec& w, int x, int y) {
  const auto& i = w.info;
  return !i.iconified && x >= i.x && x < i.x + i.w && y >= i.y && y < i.y + i.h;
}

// Boxes inside the title bar: close at the left, iconify at the right.
void close_box_origin(const window_info& i, int* x, int* y) {
  *x = i.x + 4;
  *y = i.y + i.h + (title_height - box_size) / 2;
}
void iconify_box_origin(const window_info& i, int* x, int* y) {
  *x = i.x + i.w - 4 - box_size;
  *y = i.y + i.h + (title_height - box_size) / 2;
}
bool in_box(int bx, int by, int x, int y) {
  return x >= bx && x < bx + box_size && y >= by && y < by + box_size;
}

// Icons of iconified windows sit in a row along the bottom of the screen.
void icon_origin(int id, int* x, int* y) {
  // The place is the number of iconified windows below this one in the stack, so icons shift when
  // windows are restacked or restored. The third icon starts at 4 + 2 * (icon_width + 4).
  int n = 0;
  for (auto& w : S().stack) {
    if (w.id == id) break;
    if (w.info.iconified) ++n;
  }
  *x = 4 + n * (icon_width + 4);
  *y = 4;
}

int icon_at(int x, int y) {
  for (auto& w : S().stack) {
    if (!w.info.iconified) continue;
    int ix, iy;
    icon_origin(w.id, &ix, &iy);
    if (x >= ix && x < ix + icon_width && y >= iy && y < iy + icon_height) return w.id;
  }
  return 0;
}

// The topmost window whose title bar or content holds the point.
window_rec* frame_at(int x, int y) {
  for (auto it = S().stack.rbegin(); it != S().stack.rend(); ++it)
    if (in_content(*it, x, y) || in_title(*it, x, y)) return &*it;
  return nullptr;
}

// Called after anything that can change what lies under the pointer, even if the pointer itself
// stood still. Moving onto a title bar or the desktop is reported as focus 0.
void update_focus() {
  auto& s = S();
  if (s.drag == drag_kind::program) return;  // implicit grab keeps the focus
  int f = window_at(s.px, s.py);
  if (f != s.focus) {
    // Stored before the event goes out, so a sink that asks for the focus sees the new one, and a
    // nested call does not report it twice.
    s.focus = f;
    emit({event_kind::focus, f, 0, 0, s.px, s.py});
  }
}

// ---- drawing into the surface --------------------------------------------

void put(int x, int y, const std::uint8_t rgb[3]) {
  // Drops points outside the surface, so callers may draw partly visible shapes without clipping.
  // The colour comes in as R, G, B and is stored reversed behind an opaque alpha byte.
  auto& s = S();
  if (x < 0 || y < 0 || x >= s.w || y >= s.h) return;
  std::uint8_t* p = &s.surface[(static_cast<std::size_t>(y) * s.w + x) * 4];
  p[0] = 255;
  p[1] = rgb[2];
  p[2] = rgb[1];
  p[3] = rgb[0];
}

void fill(int x, int y, int w, int h, const std::uint8_t rgb[3]) {
  auto& s = S();
  // Clipping before the loops keeps a mostly hidden rectangle cheap.
  int x0 = std::max(x, 0), x1 = std::min(x + w, s.w);
  int y0 = std::max(y, 0), y1 = std::min(y + h, s.h);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) put(xx, yy, rgb);
}

void frame(int x, int y, int w, int h, const std::uint8_t rgb[3]) {
  fill(x, y, w, 1, rgb);
  fill(x, y + h - 1, w, 1, rgb);
  fill(x, y, 1, h, rgb);
  fill(x + w - 1, y, 1, h, rgb);
}

const std::uint8_t desktop_rgb[3] = {58, 64, 72};
const std::uint8_t bar_rgb[3] = {96, 104, 116};
const std::uint8_t bar_focus_rgb[3] = {46, 84, 140};
const std::uint8_t box_rgb[3] = {220, 220, 220};
const std::uint8_t line_rgb[3] = {20, 20, 20};

void draw_title(const window_rec& w) {
  const auto& i = w.info;
  const std::uint8_t* bar = (S().focus == w.id) ? bar_focus_rgb : bar_rgb;
  fill(i.x, i.y + i.h, i.w, title_height, bar);
  int bx, by;
  close_box_origin(i, &bx, &by);
  frame(bx, by, box_size, box_size, box_rgb);
  for (int k = 3; k < box_size - 3; ++k) {  // a cross
    put(bx + k, by + k, box_rgb);
    put(bx + k, by + box_size - 1 - k, box_rgb);
  }
  iconify_box_origin(i, &bx, &by);
  frame(bx, by, box_size, box_size, box_rgb);
  fill(bx + 3, by + 3, box_size - 6, 2, box_rgb);  // a bar at the bottom
  if (S().painter && !i.title.empty()) {
    // The text starts after a margin of 4, the close box and a gap of 4. The same width is kept
    // free on the right for the iconify box; a window too narrow for both gets no text.
    int tx = i.x + 8 + box_size;
    int tw = i.w - 2 * (8 + box_size);
    if (tw > 0) S().painter(S().surface.data(), S().w, S().h, tx, i.y + i.h, tw, title_height, i.title);
  }
}

void draw_icon(const window_rec& w) {
  int x, y;
  icon_origin(w.id, &x, &y);
  fill(x, y, icon_width, icon_height, bar_rgb);
  frame(x, y, icon_width, icon_height, line_rgb);
  if (S().painter && !w.info.title.empty())
    S().painter(S().surface.data(), S().w, S().h, x + 4, y, icon_width - 8, icon_height, w.info.title);
}

// Copies a w by h picture with its lower left corner at (ox, oy), clipped to the screen. The
// colour plane has four bytes a pixel, mask and overlay one, all with rows of w pixels. With a
// mask, pixels whose mask byte is 0 keep what was drawn below; the overlay goes on top and does
// not consult the mask.
void draw_planes(int ox, int oy, int w, int h, const planes& p) {
  auto& s = S();
  if (!p.colour) return;
  int x0 = std::max(ox, 0), x1 = std::min(ox + w, s.w);
  int y0 = std::max(oy, 0), y1 = std::min(oy + h, s.h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    std::size_t src_row = static_cast<std::size_t>(y - oy) * w;
    // Skips what was clipped off at the left: with ox = -10, x0 is 0 and each row is read from its
    // pixel 10.
    const std::uint8_t* src = p.colour + (src_row + (x0 - ox)) * 4;
    std::uint8_t* dst = &s.surface[(static_cast<std::size_t>(y) * s.w + x0) * 4];
    int n = x1 - x0;
    if (!p.mask) {
      std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
      for (int k = 0; k < n; ++k) dst[k * 4] = 255;  // the screen is opaque
    } else {
      const std::uint8_t* m = p.mask + src_row + (x0 - ox);
      for (int k = 0; k < n; ++k)
        if (m[k]) {
          std::memcpy(dst + k * 4, src + k * 4, 4);
          dst[k * 4] = 255;
        }
    }
    if (p.overlay && p.overlay_map) {
      const std::uint8_t* o = p.overlay + src_row + (x0 - ox);
      // Most rows of the overlay are empty: test eight indices at a time.
      int k = 0;
      // A span of 20 pixels is handled as two groups of eight here and four single pixels in the
      // loop below.
      for (; k + 8 <= n; k += 8) {
        std::uint64_t v;
        // Copied rather than read through a cast pointer, as o + k need not be aligned for a
        // 64-bit value.
        std::memcpy(&v, o + k, 8);
        if (!v) continue;
        for (int j = k; j < k + 8; ++j)
          if (o[j]) {
            const std::uint8_t* c = p.overlay_map[o[j] & 3];
            std::uint8_t* d = dst + j * 4;
            d[0] = 255, d[1] = c[2], d[2] = c[1], d[3] = c[0];
          }
      }
      for (; k < n; ++k)
        if (o[k]) {
          const std::uint8_t* c = p.overlay_map[o[k] & 3];
          std::uint8_t* d = dst + k * 4;
          d[0] = 255, d[1] = c[2], d[2] = c[1], d[3] = c[0];
        }
    }
  }
}

// The standard arrow, used where the window under the pointer shows none of
// its own and over the desktop.
const cursor_image& arrow() {
  static cursor_image c = [] {
    cursor_image a;
    // Rows bottom-up: the tip is at the top left.
    const std::uint16_t rows[16] = {0x0000, 0x0000, 0x0000, 0x0180, 0x0300, 0x0300,
                                    0x4600, 0x6600, 0x7c00, 0x7f00, 0x7e00, 0x7c00,
                                    0x7800, 0x7000, 0x6000, 0x4000};
    std::memcpy(a.rows, rows, sizeof rows);
    // The tip is the single bit 0x4000 in row 15, which is column 1 counted from the left. With
    // this hot spot draw_cursor puts it exactly on the pointer pixel.
    a.hot_x = 1;
    a.hot_y = 15;
    return a;
  }();
  return c;
}

void draw_cursor() {
  auto& s = S();
  const cursor_image* c = &arrow();
  // Over a title bar window_at gives 0, so the arrow shows there even if the window has its own
  // cursor. A nonzero id was just found in the stack, so find cannot return null.
  int id = window_at(s.px, s.py);
  if (id) {
    window_rec* w = find(id);
    if (w->has_cursor) c = &w->cursor;
  }
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 16; ++b)
      if (c->rows[r] & (0x8000u >> b)) put(s.px - c->hot_x + b, s.py - c->hot_y + r, c->rgb);
}

}  // namespace

// ---- set-up --------------------------------------------------------------

backend_kind choose_backend() {
  // Only the exact value "headless" has an effect; with any other value the choice depends on
  // whether a display is reachable.
  const char* d = std::getenv("ORVANE_DISPLAY");
  if (d && std::strcmp(d, "headless") == 0) return backend_kind::headless;
  return backend_ops::display_reachable() ? backend_kind::window : backend_kind::headless;
}

backend_kind open(int width, int height, backend_kind wanted) {
  // Opening again starts afresh: windows of the previous screen are gone and their ids are handed
  // out anew.
  close();
  auto& s = S();
  s.w = std::max(width, 1);
  s.h = std::max(height, 1);
  s.surface.assign(static_cast<std::size_t>(s.w) * s.h * 4, 0);
  s.kind = backend_kind::headless;
  // A window that cannot be started is not a failure of open: the screen runs headless, and the
  // returned kind tells the caller which one it got.
  if (wanted == backend_kind::window && backend_ops::start(s.w, s.h)) s.kind = backend_kind::window;
  s.open = true;
  s.px = s.w / 2;
  s.py = s.h / 2;
  return s.kind;
}

void close() {
  auto& s = S();
  // Needs the old open and kind values, so it comes before the reset.
  if (s.open && s.kind == backend_kind::window) backend_ops::stop();
  s.open = false;
  s.stack.clear();
  s.next_id = 1;
  s.focus = 0;
  s.buttons_down = 0;
  s.drag = drag_kind::none;
  s.surface.clear();
}

bool is_open() { return S().open; }
backend_kind backend() { return S().kind; }
int width() { return S().w; }
int height() { return S().h; }

// ---- windows -------------------------------------------------------------

int create_window(int x, int y, int w, int h, const char* title, bool bordered) {
  auto& s = S();
  window_rec r;
  r.id = s.next_id++;
  r.info.x = x;
  r.info.y = y;
  r.info.w = std::max(w, 1);
  r.info.h = std::max(h, 1);
  r.info.bordered = bordered;
  r.info.title = title ? title : "";
  s.stack.push_back(r);
  // If the new window lies under the pointer, its focus event reaches the sink before the caller
  // has received the id.
  update_focus();
  return r.id;
}

void destroy_window(int id) {
  auto& s = S();
  s.stack.erase(std::remove_if(s.stack.begin(), s.stack.end(), [id](const window_rec& w) { return w.id == id; }),
                s.stack.end());
  // Ends a drag of this window; a program grab left standing would make update_focus return early.
  if (s.drag_window == id) s.drag = drag_kind::none;
  // Ids start at 1 and 0 means no window, so -1 differs from whatever window_at finds, even when
  // that is 0.
  if (s.focus == id) s.focus = -1;  // force a new focus report
  update_focus();
}

// Null for an unknown id. The pointer is only good until the stack changes, and a press on a title
// bar changes it as well, through raise.
const window_info* info(int id) {
  window_rec* w = find(id);
  return w ? &w->info : nullptr;
}

void move_window(int id, int x, int y) {
  if (window_rec* w = find(id)) {
    w->info.x = x;
    w->info.y = y;
    update_focus();
  }
}

void reshape_window(int id, int x, int y, int w, int h) {
  if (window_rec* r = find(id)) {
    r->info.x = x;
    r->info.y = y;
    r->info.w = std::max(w, 1);
    r->info.h = std::max(h, 1);
    update_focus();
  }
}

void set_title(int id, const char* title) {
  if (window_rec* w = find(id)) w->info.title = title ? title : "";
}

void raise(int id) {
  auto& s = S();
  auto it = std::find_if(s.stack.begin(), s.stack.end(), [id](const window_rec& w) { return w.id == id; });
  if (it == s.stack.end()) return;
  // Copied out first, because erase shifts the later records down over this one. The other windows
  // keep their order among themselves.
  window_rec r = *it;
  s.stack.erase(it);
  s.stack.push_back(r);
  update_focus();
}

void lower(int id) {
  auto& s = S();
  auto it = std::find_if(s.stack.begin(), s.stack.end(), [id](const window_rec& w) { return w.id == id; });
  if (it == s.stack.end()) return;
  window_rec r = *it;
  s.stack.erase(it);
  s.stack.insert(s.stack.begin(), r);
  update_focus();
}

// 1 is the topmost window and 0 means unknown. Iconified windows count too: with windows 1, 2, 3
// from the bottom, window 1 has depth 3.
int depth(int id) {
  auto& s = S();
  int d = 1;
  for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it, ++d)
    if (it->id == id) return d;
  return 0;
}

void iconify(int id, bool on) {
  window_rec* w = find(id);
  // Asking for the state the window already has sends nothing, so freeze and thaw events alternate
  // for a window.
  if (!w || w->info.iconified == on) return;
  w->info.iconified = on;
  emit({on ? event_kind::freeze : event_kind::thaw, id, 0, 0, S().px, S().py});
  if (!on) raise(id);
  // An iconified window no longer holds any point as content or title, so the focus passes to what
  // lies beneath it.
  update_focus();
}

int window_at(int x, int y) {
  for (auto it = S().stack.rbegin(); it != S().stack.rend(); ++it) {
    // Ends the search: a title bar hides the content of the windows under it, so those must not
    // get the focus through it.
    if (in_title(*it, x, y)) return 0;  // the window manager's part
    if (in_content(*it, x, y)) return it->id;
  }
  return 0;
}

bool on_frame(int x, int y) { return frame_at(x, y) != nullptr; }

int focus() { return S().focus; }

void set_cursor(int id, const cursor_image* cursor) {  // null: the arrow
  if (window_rec* w = find(id)) {
    // Null only switches the window's own image off; the stored image stays but is not used.
    w->has_cursor = cursor != nullptr;
    if (cursor) w->cursor = *cursor;
  }
}

void set_event_sink(std::function<void(const event&)> sink) { S().sink = std::move(sink); }
void set_plane_source(std::function<planes(int)> source) { S().source = std::move(source); }
void set_top_layer(std::function<planes()> source) { S().top = std::move(source); }
void set_desktop_layer(std::function<planes()> source) { S().desktop = std::move(source); }
void set_title_painter(title_painter painter) { S().painter = std::move(painter); }

// ---- input ---------------------------------------------------------------

void pointer_moved(int x, int y) {
  auto& s = S();
  x = std::clamp(x, 0, s.w - 1);
  y = std::clamp(y, 0, s.h - 1);
  // An unchanged position sends no event, so the backend can report the position before each
  // button without causing extra pointer events.
  if (x == s.px && y == s.py) return;
  s.px = x;
  s.py = y;
  if (s.drag == drag_kind::move) {
    if (window_rec* w = find(s.drag_window)) {
      // A window at x 100 grabbed at 130 has drag_dx 30; with the pointer at 200 it goes to 170.
      // The program hears nothing until the button is released, and the focus is not updated until
      // then either.
      w->info.x = x - s.drag_dx;
      w->info.y = y - s.drag_dy;
      s.drag_moved = true;
    }
    return;
  }
  // Remembered because update_focus may set the focus to 0, and the test below must still see that
  // a window was left.
  const int was = s.focus;
  update_focus();
  // The move that leaves every window (onto a title bar or the desktop) is
  // reported too: the program learns that the pointer left what it was on.
  if (s.focus || was || s.drag == drag_kind::program) emit({event_kind::pointer, s.focus, 0, 0, x, y});
}

// The first press decides the kind of drag, and the last release carries it out. Boxes and icons
// act only if the pointer is still on them at that release, so sliding off cancels the action.
void button(int device, bool down) {
  auto& s = S();
  int x = s.px, y = s.py;
  if (down) {
    ++s.buttons_down;
    if (s.buttons_down > 1) {  // further buttons go where the first one went
      if (s.drag == drag_kind::program) emit({event_kind::button, s.focus, device, 1, x, y});
      return;
    }
    // Tested before the windows because compose draws icons over them.
    if (int icon = icon_at(x, y)) {
      s.drag = drag_kind::icon;
      s.drag_window = icon;
      return;
    }
    window_rec* w = frame_at(x, y);
    if (!w) {
      s.drag = drag_kind::none;
      return;
    }
    if (in_title(*w, x, y)) {
      int bx, by;
      close_box_origin(w->info, &bx, &by);
      if (in_box(bx, by, x, y)) {
        s.drag = drag_kind::close_box;
      } else {
        iconify_box_origin(w->info, &bx, &by);
        if (in_box(bx, by, x, y)) {
          s.drag = drag_kind::iconify_box;
        } else {
          s.drag = drag_kind::move;
          s.drag_dx = x - w->info.x;
          s.drag_dy = y - w->info.y;
          s.drag_moved = false;
        }
      }
      // Taken before raise, which rebuilds the stack and leaves w pointing at a stale place.
      s.drag_window = w->id;
      raise(w->id);
      return;
    }
    // From here the focus is frozen, so moves and releases outside the window still go to it until
    // the last button is up.
    s.drag = drag_kind::program;
    s.drag_window = w->id;
    emit({event_kind::button, s.focus, device, 1, x, y});
    return;
  }
  // A release without a counted press, for example one begun before the screen was opened, must
  // not take the count below zero.
  if (s.buttons_down == 0) return;
  --s.buttons_down;
  if (s.drag == drag_kind::program) emit({event_kind::button, s.focus, device, 0, x, y});
  if (s.buttons_down > 0) return;
  drag_kind d = s.drag;
  int id = s.drag_window;
  // Cleared before the final update_focus, which would otherwise return early after a program drag
  // and leave the focus on the old window.
  s.drag = drag_kind::none;
  window_rec* w = find(id);
  // One redraw for the whole move, and none for a mere click on the title bar.
  if (w && d == drag_kind::move && s.drag_moved) emit({event_kind::redraw, id, 0, 0, x, y});
  if (w && d == drag_kind::close_box) {
    int bx, by;
    close_box_origin(w->info, &bx, &by);
    if (in_box(bx, by, x, y)) emit({event_kind::quit, id, 0, 0, x, y});
  }
  if (w && d == drag_kind::iconify_box) {
    int bx, by;
    iconify_box_origin(w->info, &bx, &by);
    if (in_box(bx, by, x, y)) iconify(id, true);
  }
  if (w && d == drag_kind::icon && icon_at(x, y) == id) iconify(id, false);
  update_focus();
}

void key(int device, bool down) {
  auto& s = S();
  // Keys go to the window with the focus and are dropped when there is none.
  if (s.focus) emit({event_kind::key, s.focus, device, down ? 1 : 0, s.px, s.py});
}

void close_display() {
  for (auto& w : S().stack) emit({event_kind::shut, w.id, 0, 0, S().px, S().py});
}

int pointer_x() { return S().px; }
int pointer_y() { return S().py; }

unsigned long native_window() {
  return S().open && S().kind == backend_kind::window ? backend_ops::native_window() : 0;
}

void warp_pointer(int x, int y) {
  auto& s = S();
  if (s.kind == backend_kind::window) backend_ops::warp(std::clamp(x, 0, s.w - 1), std::clamp(y, 0, s.h - 1));
  // Done here as well as in the backend, so that position and focus are right at once and warping
  // works headless.
  pointer_moved(x, y);
}

bool poll(int timeout_ms) {
  // Without a window this returns at once and does not wait out the timeout.
  if (!S().open || S().kind != backend_kind::window) return false;
  return backend_ops::pump(timeout_ms);
}

bool live_input() { return S().open && S().kind == backend_kind::window; }

// ---- composition ---------------------------------------------------------

void compose(bool with_cursor) {
  auto& s = S();
  if (!s.open) return;
  std::uint8_t bg[4] = {255, desktop_rgb[2], desktop_rgb[1], desktop_rgb[0]};
  std::uint32_t word;
  // Filling by whole words is faster than by bytes; copying the bytes into the word keeps their
  // order in memory on either byte order.
  std::memcpy(&word, bg, 4);
  std::uint32_t* p = reinterpret_cast<std::uint32_t*>(s.surface.data());
  std::fill(p, p + static_cast<std::size_t>(s.w) * s.h, word);
  if (s.desktop) draw_planes(0, 0, s.w, s.h, s.desktop());
  // Bottom window first, each with its title bar, so a higher window covers both parts of a lower
  // one. The top layer, the icons and the cursor follow in that order, each over what came before.
  for (auto& w : s.stack) {
    if (w.info.iconified) continue;
    if (s.source) draw_planes(w.info.x, w.info.y, w.info.w, w.info.h, s.source(w.id));
    if (w.info.bordered) draw_title(w);
  }
  if (s.top) draw_planes(0, 0, s.w, s.h, s.top());
  for (auto& w : s.stack)
    if (w.info.iconified) draw_icon(w);
  if (with_cursor) draw_cursor();
}

void present() {
  compose();
  if (S().kind == backend_kind::window) backend_ops::show(S().surface.data(), S().w, S().h);
}

const std::uint8_t* pixels() { return S().surface.empty() ? nullptr : S().surface.data(); }

}  // namespace screen
