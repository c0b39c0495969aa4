// The layer's context, windows, display configuration, buffers and modes.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/gfx/gfx_internal.h"

namespace gfx {
namespace detail {

namespace {
// The context is built on first use. reset() replaces the object inside the pointer, so a
// reference obtained from C() must not be kept across a reset.
std::unique_ptr<context>& ctx_ptr() {
  static std::unique_ptr<context> c = std::make_unique<context>();
  return c;
}

// The bits of the index select the channels: 1 is red, 2 green and 4 blue, so entry 5 is red plus
// blue.
const std::uint8_t basic_colours[8][3] = {{0, 0, 0},   {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                          {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Laid out for row vectors, with the translation in elements 12 to 14. The divisions need l != r,
// b != t and n != f, which ortho() checks and the window set-up guarantees by its sizes.
void ortho_matrix(float* m, float l, float r, float b, float t, float n, float f) {
  std::fill(m, m + 16, 0.0f);
  m[0] = 2.0f / (r - l);
  m[5] = 2.0f / (t - b);
  m[10] = -2.0f / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1.0f;
}

// Element 11 makes the clip w equal to -z, so the view looks down the negative z axis: a point at
// z = -n gets z/w = -1 and one at z = -f gets 1. The caller must rule out equal bounds.
void frustum_matrix(float* m, float l, float r, float b, float t, float n, float f) {
  std::fill(m, m + 16, 0.0f);
  m[0] = 2.0f * n / (r - l);
  m[5] = 2.0f * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  // Written so that a far plane near the float limit does not overflow.
  m[10] = -(f / (f - n)) - (n / (f - n));
  m[11] = -1.0f;
  m[14] = -2.0f * n * (f / (f - n));
}

// a x b, both row-major with row vectors.
void mul(const float* a, const float* b, float* out) {
  // The product is built in a local array because premultiply passes the same matrix as both b and
  // out; writing directly would destroy values still to be read.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

// Points are row vectors, so putting m on the left applies it before everything already on the
// stack. After translate(5, 0, 0) and then scale(2, 2, 2), x = 1 becomes 2 and then 7.
void premultiply(const float* m) {
  gwindow* w = current();
  if (!w) return;
  auto& top = top_matrix(*w);
  mul(m, top.data(), top.data());
}

void load(const float* m) {
  gwindow* w = current();
  if (!w) return;
  std::copy(m, m + 16, top_matrix(*w).begin());
}

// Discards whatever the surface held: colour and overlay become zero, depth becomes the farthest
// value, and buffer 0 is shown. The overlay colour map is left alone, so it survives a resize.
void alloc_surface(surface& s, int w, int h, bool back) {
  s.w = w;
  s.h = h;
  std::size_t n = static_cast<std::size_t>(w) * h;
  s.colour[0].assign(n * 4, 0);
  s.front = 0;
  s.has_back = back;
  if (back) s.colour[1].assign(n * 4, 0);
  else s.colour[1].clear();
  s.depth.assign(n, static_cast<float>(depth_max));
  s.overlay.assign(n, 0);
}

// Hands the screen raw pointers into the window's vectors. They hold only until a resize, swap,
// configuration change or close, so they should be fetched afresh for each use. An unknown id
// gives the default planes.
screen::planes planes_of(int id) {
  screen::planes p;
  auto it = C().windows.find(id);
  if (it == C().windows.end()) return p;
  gwindow& w = *it->second;
  // Only the shown buffer is exposed, so drawing in the back buffer stays unseen until swapbuffers
  // flips the index.
  p.colour = w.surf.colour[w.surf.front].data();
  if (w.overlay_planes > 0) {
    p.overlay = w.surf.overlay.data();
    p.overlay_map = w.surf.overlay_map;
  }
  return p;
}

screen::planes desk_planes() {
  screen::planes p;
  context& c = C();
  // The desktop layer has no buffers until endfullscrn first leaves colour outside the windows.
  if (!c.desk_used) return p;
  p.colour = c.desk.colour[0].data();
  p.mask = c.desk.mask.data();
  return p;
}

screen::planes top_planes() {
  screen::planes p;
  context& c = C();
  if (!c.top_used || c.top.colour[0].empty()) return p;
  p.colour = c.top.colour[0].data();
  p.mask = c.top.mask.data();
  p.overlay = c.top.overlay.data();
  p.overlay_map = c.top.overlay_map;
  return p;
}

// The whole value must be a decimal number from 0 to 99999999. Unset, empty, negative or trailing
// text such as "12x" gives the fallback.
int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (end && *end == '\0' && n >= 0 && n < 100000000) ? static_cast<int>(n) : fallback;
}

}  // namespace

context& C() { return *ctx_ptr(); }

config& cfg() { return settings(); }

// A clock set in the configuration replaces the steady clock, and the presentation limit and
// activity times then follow it.
std::int64_t now_us() {
  config& c = cfg();
  if (c.clock_us) return c.clock_us();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

gwindow* current() { return C().cur; }

// In full-screen drawing the pixels go to the one shared top surface, while the window's own
// surface stays as it was until endfullscrn.
surface& target(gwindow& w) { return w.fullscreen ? C().top : w.surf; }

// The stack is never empty for an open window: winopen pushes the first matrix and popmatrix
// refuses to remove the last, so back() is valid.
std::array<float, 16>& top_matrix(gwindow& w) { return w.st.matrices.back(); }

// Multiplies a row vector by the top matrix and returns clip coordinates; the division by w is
// left to later steps. The vertex takes the window's current colour before any lighting is
// applied.
vertex transform(gwindow& w, float x, float y, float z, float wc) {
  const float* m = top_matrix(w).data();
  vertex v;
  v.x = x * m[0] + y * m[4] + z * m[8] + wc * m[12];
  v.y = x * m[1] + y * m[5] + z * m[9] + wc * m[13];
  v.z = x * m[2] + y * m[6] + z * m[10] + wc * m[14];
  v.w = x * m[3] + y * m[7] + z * m[11] + wc * m[15];
  v.r = w.st.colour[0], v.g = w.st.colour[1], v.b = w.st.colour[2], v.a = w.st.colour[3];
  if (lighting_on()) light_vertex(v);
  return v;
}

// Does its work once per context, and reset() makes it run again. Entry points that need the
// screen call it first, so a program need not call init() itself.
void ensure_init() {
  context& c = C();
  if (c.initialised) return;
  config& s = cfg();
  const char* size = std::getenv("ORVANE_SCREEN_SIZE");
  int sw = 0, sh = 0;
  // Both sides must lie in 64 to 8192; otherwise the configured size stands. "1280x1024" is taken,
  // while "1280" yields only one number and is ignored.
  if (size && std::sscanf(size, "%dx%d", &sw, &sh) == 2 && sw >= 64 && sh >= 64 && sw <= 8192 && sh <= 8192) {
    s.screen_width = sw;
    s.screen_height = sh;
  }
  // The current setting is passed as the fallback, so a valid environment value wins over one set
  // by the program. This must come before the screen is opened and the descriptions are asked for.
  s.idle_timeout_ms = env_int("ORVANE_IDLE_TIMEOUT_MS", s.idle_timeout_ms);
  s.color_bits = env_int("ORVANE_COLOR_BITS", s.color_bits);
  screen::open(s.screen_width, s.screen_height, screen::choose_backend());
  screen::set_plane_source(planes_of);
  screen::set_top_layer(top_planes);
  screen::set_desktop_layer(desk_planes);
  screen::set_event_sink(on_screen_event);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) c.cmap[i][k] = i < 8 ? basic_colours[i][k] : 0;
  c.queued.assign(MAXDEVICE, false);
  // These two devices are queued from the start, so winopen can post the first REDRAW without the
  // program having asked for it.
  c.queued[REDRAW] = true;
  c.queued[INPUTCHANGE] = true;
  c.last_activity_us = now_us();
  c.initialised = true;
}

// Puts the requested modes into effect. Until this runs, the want_ fields change nothing that
// drawing or getdisplaymode sees.
void apply_config(gwindow& w) {
  bool back = w.want_double;
  if (back != w.surf.has_back) {
    w.surf.has_back = back;
    if (back) {
      // A window that gains a back buffer starts with a copy of the visible image in both buffers,
      // so the first swap does not show a blank picture.
      w.surf.colour[1] = w.surf.colour[w.surf.front];
      if (w.surf.front == 1) std::swap(w.surf.colour[0], w.surf.colour[1]);
    } else if (w.surf.front == 1) {
      // Dropping the back buffer must keep the image on show. If that is buffer 1, it moves to
      // slot 0 before slot 1 is emptied, since the index goes back to 0 below.
      std::swap(w.surf.colour[0], w.surf.colour[1]);
      w.surf.colour[1].clear();
    } else {
      w.surf.colour[1].clear();
    }
    w.surf.front = 0;
  }
  // The drawing targets are reset on each call, even when the buffering did not change, so earlier
  // frontbuffer or backbuffer choices are lost.
  w.st.draw_front = !back;
  w.st.draw_back = back;
  w.rgb = w.want_rgb;
  // Overlay indices run from 0 to 3, which two planes hold; a larger request is cut to 2.
  w.overlay_planes = std::clamp(w.want_overlay, 0, 2);
}

// The bookkeeping is updated on any backend, but only one with live input has something to show.
void present_now() {
  context& c = C();
  c.present_pending = false;
  c.presented_changes = c.changes;
  c.last_present_us = now_us();
  if (screen::live_input()) screen::present();
}

// Limits how often the screen is composed. A request 5000 microseconds after the last presentation
// only sets present_pending; one after 16667 or more presents at once and clears it.
void request_present() {
  context& c = C();
  if (!screen::live_input()) return;  // headless composes on demand
  ++c.changes;
  // At most 60 presentations a second; a later one picks up the rest.
  if (now_us() - c.last_present_us >= 16667) present_now();
  else c.present_pending = true;
}

// Number 0 and numbers without a definition both pass a null image. The window keeps the number,
// so defcursor can supply the picture later.
void set_screen_cursor(gwindow& w) {
  context& c = C();
  if (w.st.cursor == 0) {
    screen::set_cursor(w.id, nullptr);
    return;
  }
  auto it = c.cursors.find(w.st.cursor);
  if (it == c.cursors.end()) screen::set_cursor(w.id, nullptr);
  else screen::set_cursor(w.id, &it->second);
}

}  // namespace detail

using namespace detail;

// ---- settings and set-up -------------------------------------------------

config& settings() {
  // Kept apart from the context, so settings survive reset(), including values that ensure_init
  // took from the environment.
  static config c;
  return c;
}

void init() { ensure_init(); }

bool headless() {
  ensure_init();
  return screen::backend() == screen::backend_kind::headless;
}

// The screen is closed while the old context still exists, because its callbacks read through C().
// Replacing the context destroys the windows, and pointers to them become invalid.
void reset() {
  screen::close();
  ctx_ptr() = std::make_unique<context>();
}

// Shifts rather than a memory copy make the result independent of the machine's byte order: bytes
// ff, 10, 20, 30 give 0xff102030. abgr_bytes is the exact inverse.
std::uint32_t abgr_word(const std::uint8_t b[4]) {
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

void abgr_bytes(std::uint32_t word, std::uint8_t b[4]) {
  b[0] = static_cast<std::uint8_t>(word >> 24);
  b[1] = static_cast<std::uint8_t>(word >> 16);
  b[2] = static_cast<std::uint8_t>(word >> 8);
  b[3] = static_cast<std::uint8_t>(word);
}

int screen_snapshot(const char* path) {
  ensure_init();
  return screen::write_png(path);
}

// ---- windows -------------------------------------------------------------

void foreground() {}

// The two x values come first, then the two y values. They are inclusive corners in either order
// and are used up by the next successful winopen.
void prefposition(int x1, int x2, int y1, int y2) {
  context& c = C();
  c.pref_pos = true;
  c.pref_x1 = x1, c.pref_x2 = x2, c.pref_y1 = y1, c.pref_y2 = y2;
}

// Counts only when no position is preferred, since prefposition fixes the size as well; the window
// is then centred.
void prefsize(int w, int h) {
  context& c = C();
  c.pref_size = true;
  c.pref_w = w, c.pref_h = h;
}

void noborder() { C().no_border = true; }

// Builds the window from the stored preferences, makes it current and returns its id, or -1 when
// the size is out of range.
int winopen(const char* title) {
  ensure_init();
  context& c = C();
  int sw = screen::width(), sh = screen::height();
  int x, y, w, h;
  if (c.pref_pos) {
    x = std::min(c.pref_x1, c.pref_x2);
    y = std::min(c.pref_y1, c.pref_y2);
    // Both edges belong to the window, so 100 to 499 is 400 pixels wide.
    w = std::abs(c.pref_x2 - c.pref_x1) + 1;
    h = std::abs(c.pref_y2 - c.pref_y1) + 1;
  } else {
    w = c.pref_size ? c.pref_w : 400;
    h = c.pref_size ? c.pref_h : 300;
    x = (sw - w) / 2;
    y = (sh - h) / 2;
  }
  // Checked before anything is created, so a refusal leaves the current window as it was.
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return -1;
  bool bordered = !c.no_border;
  // The preferences serve one window only; the next one starts from the defaults.
  c.pref_pos = c.pref_size = c.no_border = false;
  int id = screen::create_window(x, y, w, h, title, bordered);
  auto win = std::make_unique<gwindow>();
  win->id = id;
  alloc_surface(win->surf, w, h, false);
  win->st.vp_l = 0, win->st.vp_r = w - 1, win->st.vp_b = 0, win->st.vp_t = h - 1;
  win->st.draw_front = true;
  win->st.draw_back = false;
  std::array<float, 16> m{};
  // The half-pixel margins put whole coordinates on pixel centres. At width 400 a pixel spans
  // 0.005 in clip space and x = 0 maps to -0.9975, half a pixel inside the left edge.
  ortho_matrix(m.data(), -0.5f, w - 0.5f, -0.5f, h - 0.5f, -1.0f, 1.0f);
  win->st.matrices.push_back(m);
  // The plain pointer stays good after the move below, because moving a unique_ptr does not move
  // the object it owns.
  c.cur = win.get();
  c.windows[id] = std::move(win);
  ++c.changes;
  if (c.queued[REDRAW]) enqueue(REDRAW, id);
  return id;
}

void winclose(int id) {
  context& c = C();
  ++C().changes;
  auto it = c.windows.find(id);
  if (it == c.windows.end()) return;
  // Cleared before the erase so that current() never answers a destroyed window. Calls that need a
  // window then do nothing until winset or winopen chooses one.
  if (c.cur == it->second.get()) c.cur = nullptr;
  // Erasing first means planes_of already answers empty planes for this id while the screen takes
  // its window down.
  c.windows.erase(it);
  screen::destroy_window(id);
}

// An unknown id leaves the current window unchanged.
void winset(int id) {
  context& c = C();
  auto it = c.windows.find(id);
  if (it != c.windows.end()) c.cur = it->second.get();
}

int winget() { return C().cur ? C().cur->id : 0; }

void winpop() {
  ++C().changes;
  if (gwindow* w = current()) screen::raise(w->id);
}

void winpush() {
  ++C().changes;
  if (gwindow* w = current()) screen::lower(w->id);
}

void winmove(int x, int y) {
  ++C().changes;
  if (gwindow* w = current()) screen::move_window(w->id, x, y);
}

void winposition(int x1, int x2, int y1, int y2) {
  ++C().changes;
  gwindow* w = current();
  if (!w) return;
  int nw = std::abs(x2 - x1) + 1, nh = std::abs(y2 - y1) + 1;
  if (nw > 8192 || nh > 8192) return;
  screen::reshape_window(w->id, std::min(x1, x2), std::min(y1, y2), nw, nh);
  // A plain move keeps the pixels. A new size clears them and leaves the viewport at its old
  // bounds, so the program has to call reshapeviewport and draw again.
  if (nw != w->surf.w || nh != w->surf.h) alloc_surface(w->surf, nw, nh, w->surf.has_back);
}

void wintitle(const char* title) {
  ++C().changes;
  if (gwindow* w = current()) screen::set_title(w->id, title);
}

int windepth(int id) { return screen::depth(id); }

void getorigin(int* x, int* y) {
  gwindow* w = current();
  // In full-screen drawing the window is the whole screen.
  const screen::window_info* i = w && !w->fullscreen ? screen::info(w->id) : nullptr;
  *x = i ? i->x : 0;
  *y = i ? i->y : 0;
}

void getsize(int* w, int* h) {
  gwindow* win = current();
  *w = win ? win->surf.w : 0;
  *h = win ? win->surf.h : 0;
}

void reshapeviewport() {
  if (gwindow* w = current()) viewport(0, w->surf.w - 1, 0, w->surf.h - 1);
}

void fullscrn() {
  gwindow* w = current();
  // A second call must stop here; otherwise the saved viewport and matrix would be overwritten
  // with the full-screen ones.
  if (!w || w->fullscreen) return;
  context& c = C();
  int sw = screen::width(), sh = screen::height();
  // The top surface is reused while the screen size stays the same, so it is not cleared on each
  // entry. The mask is sized here because alloc_surface does not touch it.
  if (c.top.w != sw || c.top.h != sh) {
    alloc_surface(c.top, sw, sh, false);
    c.top.mask.assign(static_cast<std::size_t>(sw) * sh, 0);
  }
  // Overlay indices drawn on the top surface must show the same colours as in the window.
  std::memcpy(c.top.overlay_map, w->surf.overlay_map, sizeof c.top.overlay_map);
  w->fullscreen = true;
  w->saved_vp[0] = w->st.vp_l, w->saved_vp[1] = w->st.vp_r, w->saved_vp[2] = w->st.vp_b, w->saved_vp[3] = w->st.vp_t;
  w->saved_matrix = top_matrix(*w);
  w->st.vp_l = 0, w->st.vp_r = sw - 1, w->st.vp_b = 0, w->st.vp_t = sh - 1;
  // Only the top matrix is replaced and later restored, so pushes and pops made during full-screen
  // drawing should balance.
  ortho_matrix(top_matrix(*w).data(), -0.5f, sw - 0.5f, -0.5f, sh - 0.5f, -1.0f, 1.0f);
}

void endfullscrn() {
  gwindow* w = current();
  if (!w || !w->fullscreen) return;
  w->fullscreen = false;
  context& c = C();
  if (c.top_colour_drawn) {
    // Colour drawn over the whole screen lands in the windows it covers (in
    // what they show) and on the desktop elsewhere, as on a shared frame buffer.
    surface& t = c.top;
    // The desktop copy is made on first need and whenever the screen size has changed; it starts
    // with an empty mask.
    if (c.desk.w != t.w || c.desk.h != t.h) {
      c.desk.w = t.w;
      c.desk.h = t.h;
      c.desk.colour[0].assign(static_cast<std::size_t>(t.w) * t.h * 4, 0);
      c.desk.mask.assign(static_cast<std::size_t>(t.w) * t.h, 0);
    }
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x) {
        std::size_t i = static_cast<std::size_t>(y) * t.w + x;
        // Only marked pixels are carried over. Each mark is cleared as it is handled, so the next
        // full-screen session does not copy it again.
        if (!t.mask[i]) continue;
        t.mask[i] = 0;
        int id = screen::window_at(x, y);
        auto it = c.windows.find(id);
        const screen::window_info* wi = screen::info(id);
        if (it == c.windows.end() || !wi) {
          // The desktop takes a pixel only where no window lies and no frame is drawn; marked
          // colour over a frame is dropped.
          if (id == 0 && !screen::on_frame(x, y)) {
            std::memcpy(&c.desk.colour[0][i * 4], &t.colour[0][i * 4], 4);
            c.desk.mask[i] = 1;
            c.desk_used = true;
          }
          continue;
        }
        surface& s = it->second->surf;
        // Screen to window coordinates: pixel (120, 80) over a window at (100, 50) becomes (20,
        // 30).
        int wx = x - wi->x, wy = y - wi->y;
        if (wx < 0 || wy < 0 || wx >= s.w || wy >= s.h) continue;
        std::memcpy(&s.colour[s.front][(static_cast<std::size_t>(wy) * s.w + wx) * 4], &t.colour[0][i * 4], 4);
      }
    c.top_colour_drawn = false;
    ++c.changes;
  }
  w->st.vp_l = w->saved_vp[0], w->st.vp_r = w->saved_vp[1], w->st.vp_b = w->saved_vp[2], w->st.vp_t = w->saved_vp[3];
  top_matrix(*w) = w->saved_matrix;
}

void gexit() {
  context& c = C();
  // winclose erases from the map, which would invalidate the iterator of a loop over it, so the
  // ids are collected first.
  std::vector<int> ids;
  for (auto& [id, w] : c.windows) ids.push_back(id);
  for (int id : ids) winclose(id);
}

// ---- configuration -------------------------------------------------------

void RGBmode() {
  // Only notes the wish, as do the other mode calls in this group; gconfig applies them together.
  if (gwindow* w = current()) w->want_rgb = true;
}
void cmode() {
  if (gwindow* w = current()) w->want_rgb = false;
}
void doublebuffer() {
  if (gwindow* w = current()) w->want_double = true;
}
void singlebuffer() {
  if (gwindow* w = current()) w->want_double = false;
}
void overlay(int planes) {
  if (gwindow* w = current()) w->want_overlay = planes;
}
void gconfig() {
  if (gwindow* w = current()) apply_config(*w);
}

// Reports the modes in effect, not the requested ones: after doublebuffer() the answer changes
// only once gconfig() has run.
int getdisplaymode() {
  gwindow* w = current();
  if (!w) return DMRGB;
  if (w->rgb) return w->surf.has_back ? DMRGBDOUBLE : DMRGB;
  return w->surf.has_back ? DMDOUBLE : DMSINGLE;
}

int getgdesc(int inquiry) {
  ensure_init();
  switch (inquiry) {
    case GD_XPMAX: return screen::width();
    case GD_YPMAX: return screen::height();
    case GD_ZMIN: return 0;
    case GD_ZMAX: return depth_max;
    case GD_BITS_NORM_SNG_RED:
    case GD_BITS_NORM_SNG_GREEN:
    // The total is shared by three channels with whole-number division: 24 bits give 8 each, 8
    // bits give 2. The clamp keeps the answer between 1 and 8.
    case GD_BITS_NORM_SNG_BLUE: return std::clamp(cfg().color_bits, 3, 24) / 3;
    case GD_BITS_NORM_DBL_RED:
    case GD_BITS_NORM_DBL_GREEN:
    case GD_BITS_NORM_DBL_BLUE:
    case GD_BITS_NORM_SNG_CMODE:
    case GD_BITS_NORM_DBL_CMODE:
    case GD_BITS_NORM_SNG_ALPHA: return 8;
    case GD_BITS_NORM_ZBUFFER: return 24;
    case GD_BITS_OVER_SNG_CMODE: return 2;
    case GD_BITS_PUP_SNG_CMODE: return 0;
    case GD_BLEND: return 1;
    default: return 0;
  }
}

// ---- buffers and modes ---------------------------------------------------

void frontbuffer(bool on) {
  GFX_RECORD(frontbuffer(on));
  if (gwindow* w = current()) w->st.draw_front = on;
}

void backbuffer(bool on) {
  GFX_RECORD(backbuffer(on));
  if (gwindow* w = current()) w->st.draw_back = on;
}

int getbuffer() {
  gwindow* w = current();
  if (!w) return 0;
  // With a single buffer the answer is the front one, whatever the drawing flags say.
  if (!w->surf.has_back) return FRTBUFFER;
  return (w->st.draw_back ? BCKBUFFER : 0) | (w->st.draw_front ? FRTBUFFER : 0);
}

void swapbuffers() {
  gwindow* w = current();
  if (!w) return;
  // No pixels are copied: the index flips between 0 and 1, and the new back buffer holds the image
  // that was on show. With a single buffer the call only asks for a presentation.
  if (w->surf.has_back) w->surf.front = 1 - w->surf.front;
  request_present();
}

void gflush() { request_present(); }
void finish() { request_present(); }

void drawmode(int mode) {
  GFX_RECORD(drawmode(mode));
  gwindow* w = current();
  if (!w) return;
  // Any other mode is ignored. The mode also decides whether color, mapcolor and getmcolor work on
  // the main colour map or the overlay one.
  if (mode == NORMALDRAW || mode == OVERDRAW || mode == PUPDRAW) w->st.mode = mode;
}

int getdrawmode() {
  gwindow* w = current();
  return w ? w->st.mode : NORMALDRAW;
}

void readsource(int source) {
  if (gwindow* w = current()) w->st.readsrc = source;
}

void logicop(int op) {
  GFX_RECORD(logicop(op));
  // Only the low four bits count, so 0x13 selects operation 3.
  if (gwindow* w = current()) w->st.logic = op & 0xf;
}

void shademodel(int model) {
  GFX_RECORD(shademodel(model));
  if (gwindow* w = current()) w->st.shade = model == FLAT ? FLAT : GOURAUD;
}

void zbuffer(bool on) {
  GFX_RECORD(zbuffer(on));
  if (gwindow* w = current()) w->st.zbuffer = on;
}

bool getzbuffer() {
  gwindow* w = current();
  return w && w->st.zbuffer;
}

void lsetdepth(std::int32_t near_depth, std::int32_t far_depth) {
  GFX_RECORD(lsetdepth(near_depth, far_depth));
  if (gwindow* w = current()) {
    // Each end is clamped by itself and the two are not sorted, so a reversed depth range stays
    // reversed.
    w->st.near_depth = std::clamp(near_depth, 0, depth_max);
    w->st.far_depth = std::clamp(far_depth, 0, depth_max);
  }
}

void zclear() {
  GFX_RECORD(zclear());
  if (gwindow* w = current()) clear_rect(*w, false, true, static_cast<float>(depth_max));
}

void czclear(std::uint32_t cpack_colour, std::int32_t depth) {
  GFX_RECORD(czclear(cpack_colour, depth));
  gwindow* w = current();
  if (!w) return;
  // clear_rect gets its colour from the window state, so the current colour is set aside, replaced
  // for the clear and put back afterwards.
  float saved[4];
  std::memcpy(saved, w->st.colour, sizeof saved);
  w->st.colour[0] = static_cast<float>(cpack_colour & 0xff);
  w->st.colour[1] = static_cast<float>((cpack_colour >> 8) & 0xff);
  w->st.colour[2] = static_cast<float>((cpack_colour >> 16) & 0xff);
  w->st.colour[3] = static_cast<float>(cpack_colour >> 24);
  clear_rect(*w, true, true, static_cast<float>(std::clamp(depth, 0, depth_max)));
  std::memcpy(w->st.colour, saved, sizeof saved);
}

void clear() {
  GFX_RECORD(clear());
  if (gwindow* w = current()) clear_rect(*w, true, false, 0);
}

// ---- colour --------------------------------------------------------------

void cpack(std::uint32_t v) {
  GFX_RECORD(cpack(v));
  gwindow* w = current();
  if (!w) return;
  // Red is in the lowest byte and alpha in the highest: 0x80ff0040 gives red 64, green 0, blue 255
  // and alpha 128.
  w->st.colour[0] = static_cast<float>(v & 0xff);
  w->st.colour[1] = static_cast<float>((v >> 8) & 0xff);
  w->st.colour[2] = static_cast<float>((v >> 16) & 0xff);
  w->st.colour[3] = static_cast<float>(v >> 24);
}

void RGBcolor(int r, int g, int b) {
  GFX_RECORD(RGBcolor(r, g, b));
  gwindow* w = current();
  if (!w) return;
  w->st.colour[0] = static_cast<float>(std::clamp(r, 0, 255));
  w->st.colour[1] = static_cast<float>(std::clamp(g, 0, 255));
  w->st.colour[2] = static_cast<float>(std::clamp(b, 0, 255));
  w->st.colour[3] = 255.0f;
}

// Channels are kept as floats from 0 to 255 and rounded here: a c4f value of 0.5 is stored as
// 127.5 and read back as 128.
void gRGBcolor(int* r, int* g, int* b) {
  gwindow* w = current();
  *r = w ? static_cast<int>(w->st.colour[0] + 0.5f) : 0;
  *g = w ? static_cast<int>(w->st.colour[1] + 0.5f) : 0;
  *b = w ? static_cast<int>(w->st.colour[2] + 0.5f) : 0;
}

void c4f(const float rgba[4]) {
  float r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  // The recorded statement builds its own array from the four floats, so it does not refer to the
  // caller's array.
  GFX_RECORD(const float t[4] = {r, g, b, a}; c4f(t));
  gwindow* w = current();
  if (!w) return;
  w->st.colour[0] = std::clamp(r, 0.0f, 1.0f) * 255.0f;
  w->st.colour[1] = std::clamp(g, 0.0f, 1.0f) * 255.0f;
  w->st.colour[2] = std::clamp(b, 0.0f, 1.0f) * 255.0f;
  w->st.colour[3] = std::clamp(a, 0.0f, 1.0f) * 255.0f;
}

void c3f(const float rgb[3]) {
  const float t[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
  c4f(t);
}

void c3i(const int rgb[3]) { RGBcolor(rgb[0], rgb[1], rgb[2]); }
void c3s(const std::int16_t rgb[3]) { RGBcolor(rgb[0], rgb[1], rgb[2]); }

void color(Colorindex index) {
  GFX_RECORD(color(index));
  gwindow* w = current();
  if (!w) return;
  w->st.index = index;
  // In normal drawing the index is turned into RGB at once, so a later mapcolor does not alter the
  // current colour. The lookup uses the low eight bits: 300 reads entry 44, while getcolor still
  // answers the index as stored.
  if (w->st.mode == NORMALDRAW) {
    const auto& c = C().cmap[index & 0xff];
    w->st.colour[0] = c[0], w->st.colour[1] = c[1], w->st.colour[2] = c[2], w->st.colour[3] = 255.0f;
  }
}

int getcolor() {
  gwindow* w = current();
  return w ? w->st.index : 0;
}

void mapcolor(Colorindex index, int r, int g, int b) {
  gwindow* w = current();
  if (!w) return;
  std::uint8_t rgb[3] = {static_cast<std::uint8_t>(std::clamp(r, 0, 255)), static_cast<std::uint8_t>(std::clamp(g, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(b, 0, 255))};
  if (w->st.mode != NORMALDRAW) {
    // The overlay map has four entries; a higher index is ignored here, whereas the main map below
    // wraps it into 0 to 255.
    if (index > 3) return;
    // One overlay colour map serves the whole screen, as on the hardware:
    // windows opened earlier show the new colour too.
    for (auto& [id, other] : C().windows) std::memcpy(other->surf.overlay_map[index], rgb, 3);
    std::memcpy(C().top.overlay_map[index], rgb, 3);
    return;
  }
  std::memcpy(C().cmap[index & 0xff].data(), rgb, 3);
}

// Reads the map that mapcolor would write in the current mode. An overlay index above 3 gives
// black, and with no window the main map is read.
void getmcolor(Colorindex index, std::int16_t* r, std::int16_t* g, std::int16_t* b) {
  gwindow* w = current();
  const std::uint8_t* c = nullptr;
  if (w && w->st.mode != NORMALDRAW) {
    if (index <= 3) c = w->surf.overlay_map[index];
  } else {
    c = C().cmap[index & 0xff].data();
  }
  *r = c ? c[0] : 0;
  *g = c ? c[1] : 0;
  *b = c ? c[2] : 0;
}

void RGBwritemask(int r, int g, int b) {
  GFX_RECORD(RGBwritemask(r, g, b));
  gwindow* w = current();
  if (!w) return;
  // The cast keeps the low eight bits rather than clamping: -1 becomes 255 and 256 becomes 0.
  w->st.wmask[0] = static_cast<std::uint8_t>(r);
  w->st.wmask[1] = static_cast<std::uint8_t>(g);
  w->st.wmask[2] = static_cast<std::uint8_t>(b);
}

void writemask(Colorindex mask) {
  GFX_RECORD(writemask(mask));
  if (gwindow* w = current()) w->st.owmask = mask & 3;
}

// Colour-map blinking needs a colour-map display; an RGB screen shows the
// entry's colour steadily.
void blink(int, Colorindex, int, int, int) {}

// ---- patterns and lines --------------------------------------------------

void defpattern(int n, int size, const std::uint16_t rows[16]) {
  // Only 16 by 16 patterns are taken. A refused call leaves any earlier pattern n in place.
  if (n <= 0 || size != 16 || !rows) return;
  std::array<std::uint16_t, 16> p;
  std::copy(rows, rows + 16, p.begin());
  C().patterns[n] = p;
}

void setpattern(int n) {
  GFX_RECORD(setpattern(n));
  if (gwindow* w = current()) w->st.pattern = n;
}

int getpattern() {
  gwindow* w = current();
  return w ? w->st.pattern : 0;
}

// Number 0 cannot be given a style. Redefining a number replaces its entry in the shared table.
void deflinestyle(int n, std::uint16_t style) {
  if (n > 0) C().linestyles[n] = style;
}

void setlinestyle(int n) {
  GFX_RECORD(setlinestyle(n));
  if (gwindow* w = current()) w->st.linestyle = n;
}

int getlstyle() {
  gwindow* w = current();
  return w ? w->st.linestyle : 0;
}

void linewidth(int width) {
  GFX_RECORD(linewidth(width));
  // The range 1 to 64 rules out zero and negative widths, and getlwidth answers the clamped value.
  if (gwindow* w = current()) w->st.linewidth = std::clamp(width, 1, 64);
}

int getlwidth() {
  gwindow* w = current();
  return w ? w->st.linewidth : 1;
}

// ---- matrices and viewport -----------------------------------------------

void ortho2(float left, float right, float bottom, float top) { ortho(left, right, bottom, top, -1.0f, 1.0f); }

void ortho(float left, float right, float bottom, float top, float near_z, float far_z) {
  GFX_RECORD(ortho(left, right, bottom, top, near_z, far_z));
  // Equal bounds would divide by zero, so the call leaves the matrix alone. Otherwise load
  // replaces the top matrix instead of multiplying it.
  if (left == right || bottom == top || near_z == far_z) return;
  float m[16];
  ortho_matrix(m, left, right, bottom, top, near_z, far_z);
  load(m);
}

void window(float left, float right, float bottom, float top, float near_z, float far_z) {
  GFX_RECORD(window(left, right, bottom, top, near_z, far_z));
  if (left == right || bottom == top || near_z == far_z) return;
  float m[16];
  frustum_matrix(m, left, right, bottom, top, near_z, far_z);
  load(m);
}

void perspective(Angle fovy, float aspect, float near_z, float far_z) {
  GFX_RECORD(perspective(fovy, aspect, near_z, far_z));
  // Angles are in tenths of a degree. The open range 0 to 1800 keeps the half angle below 90
  // degrees, where the tangent is positive and finite.
  if (fovy <= 0 || fovy >= 1800 || aspect <= 0 || near_z == far_z) return;
  // Half the height of the view at the near plane: for fovy 900 the half angle is 45 degrees, its
  // tangent is 1, and t equals near_z.
  float t = near_z * std::tan(static_cast<float>(fovy) / 10.0f * 3.14159265358979f / 360.0f);
  float m[16];
  frustum_matrix(m, -t * aspect, t * aspect, -t, t, near_z, far_z);
  load(m);
}

void loadmatrix(const float m[16]) {
  std::array<float, 16> a;
  std::copy(m, m + 16, a.begin());
  GFX_RECORD(loadmatrix(a.data()));
  load(a.data());
}

void multmatrix(const float m[16]) {
  std::array<float, 16> a;
  std::copy(m, m + 16, a.begin());
  GFX_RECORD(multmatrix(a.data()));
  premultiply(a.data());
}

void getmatrix(float m[16]) {
  gwindow* w = current();
  if (!w) {
    // With no window the result is all zeros, not the identity.
    std::fill(m, m + 16, 0.0f);
    return;
  }
  std::copy(top_matrix(*w).begin(), top_matrix(*w).end(), m);
}

void pushmatrix() {
  GFX_RECORD(pushmatrix());
  gwindow* w = current();
  // The stack stops growing at 64 levels. Pushing a reference to its own last element is fine, as
  // push_back allows for that when it reallocates.
  if (w && w->st.matrices.size() < 64) w->st.matrices.push_back(w->st.matrices.back());
}

void popmatrix() {
  GFX_RECORD(popmatrix());
  gwindow* w = current();
  // The last matrix must stay, because top_matrix reads back() without a check.
  if (w && w->st.matrices.size() > 1) w->st.matrices.pop_back();
}

void translate(float x, float y, float z) {
  GFX_RECORD(translate(x, y, z));
  // With row vectors the offsets sit in the last row, where transform multiplies them by the
  // point's fourth component.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  premultiply(m);
}

void scale(float x, float y, float z) {
  GFX_RECORD(scale(x, y, z));
  float m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
  premultiply(m);
}

// Positive angles turn anticlockwise about z: 90 degrees takes (1, 0) to (0, 1). An unknown axis
// leaves the matrix unchanged.
void rot(float degrees, char axis) {
  GFX_RECORD(rot(degrees, axis));
  float a = degrees * 3.14159265358979f / 180.0f;
  float c = std::cos(a), s = std::sin(a);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  switch (axis) {
    case 'x': case 'X': m[5] = c, m[6] = s, m[9] = -s, m[10] = c; break;
    case 'y': case 'Y': m[0] = c, m[2] = -s, m[8] = s, m[10] = c; break;
    case 'z': case 'Z': m[0] = c, m[1] = s, m[4] = -s, m[5] = c; break;
    default: return;
  }
  premultiply(m);
}

// The angle is in tenths of a degree, so 900 is a quarter turn.
void rotate(Angle a, char axis) { rot(static_cast<float>(a) / 10.0f, axis); }

void viewport(int left, int right, int bottom, int top) {
  GFX_RECORD(viewport(left, right, bottom, top));
  gwindow* w = current();
  // The edges are inclusive, so equal values make a viewport one pixel wide or high; reversed ones
  // are ignored and the old viewport stays.
  if (!w || right < left || top < bottom) return;
  w->st.vp_l = left, w->st.vp_r = right, w->st.vp_b = bottom, w->st.vp_t = top;
}

void getviewport(int* left, int* right, int* bottom, int* top) {
  gwindow* w = current();
  *left = w ? w->st.vp_l : 0;
  *right = w ? w->st.vp_r : 0;
  *bottom = w ? w->st.vp_b : 0;
  *top = w ? w->st.vp_t : 0;
}

// ---- cursors -------------------------------------------------------------

void defcursor(int n, const std::uint16_t rows[16]) {
  if (n <= 0 || !rows) return;
  // Creates the entry or reuses it. On a redefinition only the rows are replaced, so a hot spot
  // set by curorigin is kept.
  screen::cursor_image& c = C().cursors[n];
  std::copy(rows, rows + 16, c.rows);
  // Windows already using n get the new picture at once, including those that chose the number
  // before it was defined.
  for (auto& [id, w] : C().windows)
    if (w->st.cursor == n) set_screen_cursor(*w);
}

void curorigin(int n, int x, int y) {
  auto it = C().cursors.find(n);
  // The hot spot belongs to a defined cursor, so defcursor has to come before curorigin.
  if (it == C().cursors.end()) return;
  // The image is 16 by 16, so the hot spot is held within 0 to 15.
  it->second.hot_x = std::clamp(x, 0, 15);
  it->second.hot_y = std::clamp(y, 0, 15);
  for (auto& [id, w] : C().windows)
    if (w->st.cursor == n) set_screen_cursor(*w);
}

void setcursor(int n, Colorindex, Colorindex) {
  gwindow* w = current();
  if (!w) return;
  w->st.cursor = n;
  set_screen_cursor(*w);
}

int getcursor() {
  gwindow* w = current();
  return w ? w->st.cursor : 0;
}

}  // namespace gfx
