#pragma once
// The graphics layer's context: windows with their frame buffers and drawing
// state, the process-wide tables, and the rasterizer's entry points.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/screen/screen.h"

namespace gfx::detail {

// Depth values run from 0 (near) to depth_max (far); the test passes when the
// new value is less than or equal to the stored one.
constexpr std::int32_t depth_max = 0xFFFFFF;
constexpr int max_polygon_vertices = 256;

// A vertex after transformation: clip coordinates and colour (0-255 floats).
struct vertex {
  float x, y, z, w;
  float r, g, b, a;
};

// A vertex in window coordinates, ready for the rasterizer.
struct wvertex {
  float x, y, z;
  float r, g, b, a;
};

// What a drawing reaches: a window's buffers, or the screen-wide layer used
// while drawing full screen.
struct surface {
  int w = 0, h = 0;
  std::vector<std::uint8_t> colour[2];  // A B G R; colour[front] is shown
  int front = 0;
  bool has_back = false;
  std::vector<float> depth;
  std::vector<std::uint8_t> overlay;
  std::uint8_t overlay_map[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  std::vector<std::uint8_t> mask;  // the screen layer: where colour was drawn
};

enum class prim { none, points, line, closed_line, polygon, tmesh };

struct light_def {
  float colour[3] = {1, 1, 1};
  float ambient[3] = {0, 0, 0};
  float position[4] = {0, 0, 1, 0};
};
struct material_def {
  float ambient[3] = {0.2f, 0.2f, 0.2f};
  float diffuse[3] = {0.8f, 0.8f, 0.8f};
};

struct draw_state {
  float colour[4] = {255, 255, 255, 255};  // current RGBA, 0-255
  int index = 0;                           // colour index (overlay)
  int mode = NORMALDRAW;
  bool draw_front = false, draw_back = true;
  bool zbuffer = false;
  std::int32_t near_depth = 0, far_depth = depth_max;
  int vp_l = 0, vp_r = 0, vp_b = 0, vp_t = 0;
  int pattern = 0;
  int linestyle = 0;
  int linewidth = 1;
  std::uint8_t wmask[3] = {255, 255, 255};  // R, G, B
  int owmask = 3;
  int logic = LO_SRC;
  int shade = GOURAUD;
  bool concave = false;
  float cpos[2] = {0, 0};
  bool cpos_valid = false;
  int font = 0;
  int cursor = 0;
  int readsrc = SRC_AUTO;
  std::vector<std::array<float, 16>> matrices;
  // Primitive assembly.
  prim cur = prim::none;
  std::vector<vertex> verts;
  int style_phase = 0;
  bool have_prev = false;
  vertex prev{};
  vertex first{};
  // Triangle strip: two kept vertices and which one the next replaces.
  vertex kept[2]{};
  int strip_count = 0;
  bool replace = false;
  // move/draw current position.
  vertex pen{};
  bool lighting = false;
  float normal[3] = {0, 0, 1};
};

struct gwindow {
  int id = 0;
  surface surf;
  draw_state st;
  // Configuration asked for, applied by gconfig.
  bool want_rgb = true, want_double = false;
  int want_overlay = 0;
  bool rgb = true;
  int overlay_planes = 0;
  bool fullscreen = false;
  // Saved across full-screen drawing.
  int saved_vp[4] = {0, 0, 0, 0};
  std::array<float, 16> saved_matrix{};
};

struct raster_font {
  int height = 0;
  std::vector<Fontchar> chars;
  std::vector<std::uint16_t> raster;
};

struct timer {
  int ticks = 1;
  std::int64_t next_us = 0;
};

struct queue_entry {
  Device dev;
  std::int16_t value;
  int x = -1, y = -1;  // the pointer when a button came; -1 unknown
};

struct context {
  bool initialised = false;
  std::map<int, std::unique_ptr<gwindow>> windows;
  gwindow* cur = nullptr;
  surface top;  // full-screen layer
  bool top_used = false;
  bool top_colour_drawn = false;  // normal planes drawn while full screen
  surface desk;                   // colour painted on the desktop
  bool desk_used = false;
  // Next window.
  bool pref_pos = false;
  int pref_x1 = 0, pref_x2 = 0, pref_y1 = 0, pref_y2 = 0;
  bool pref_size = false;
  int pref_w = 0, pref_h = 0;
  bool no_border = false;
  // Process-wide tables.
  std::map<int, std::array<std::uint16_t, 16>> patterns;
  std::map<int, std::uint16_t> linestyles;
  std::map<int, raster_font> fonts;
  std::map<int, screen::cursor_image> cursors;
  std::array<std::array<std::uint8_t, 3>, 256> cmap{};
  std::function<void(const char*)> external_font;
  // Display lists.
  std::map<Object, std::vector<std::function<void()>>> objects;
  Object open_object = -1;
  Object next_object = 1;
  int call_depth = 0;
  // Lighting.
  std::map<int, light_def> lights;
  std::map<int, material_def> materials;
  int bound_light[2] = {0, 0};
  int bound_material = 0;
  bool lmodel_bound = false;
  // Device queue.
  std::deque<queue_entry> queue;
  std::vector<bool> queued = std::vector<bool>(MAXDEVICE, false);
  std::vector<int> state = std::vector<int>(MAXDEVICE, 0);
  std::map<Device, timer> timers;
  std::int64_t last_activity_us = 0;
  // An event was taken since the program last waited: the idle time runs
  // from the next wait, so the time spent on the event is not counted.
  bool activity_unwaited = false;
  int last_mx = -1, last_my = -1;  // valuator values last queued
  bool caps_on = false;
  bool closed = false;
  std::function<void()> closed_handler;
  std::int64_t last_present_us = -1000000;
  bool present_pending = false;
  // Counts drawing and window changes; the screen is shown again when it
  // moved on since the last presentation.
  std::uint64_t changes = 0, presented_changes = 0;
};

context& C();
config& cfg();
std::int64_t now_us();

// Window helpers.
gwindow* current();            // null without a current window
surface& target(gwindow& w);   // the surface drawings reach
void ensure_init();
void apply_config(gwindow& w);
void request_present();
void present_now();
void set_screen_cursor(gwindow& w);

// Matrix of the current window.
std::array<float, 16>& top_matrix(gwindow& w);
// The vertex in clip coordinates with the current colour, lit when lighting
// is bound.
vertex transform(gwindow& w, float x, float y, float z, float wc);
bool lighting_on();
void light_vertex(vertex& v);
bool to_window(const gwindow& w, const vertex& v, wvertex* out);

// Rasterizer (raster.cc).
struct clip_rect {
  int x0, y0, x1, y1;  // inclusive
};
clip_rect scissor(gwindow& w);
void fill_polygon(gwindow& w, const vertex* v, int n);
void draw_line(gwindow& w, const vertex& a, const vertex& b, bool skip_first, bool skip_last);
void draw_point(gwindow& w, const vertex& v);
void fill_pixel_rect(gwindow& w, int x0, int y0, int x1, int y1, float z);
void clear_rect(gwindow& w, bool colour, bool depth, float z);
void blend_coverage(gwindow& w, const std::uint8_t* cov, int cw, int ch, int x0, int y0);

// Queue (queue.cc).
void enqueue(Device dev, int value);
void on_screen_event(const screen::event& e);

// Display lists (objects.cc).
void record_call(std::function<void()> fn);

}  // namespace gfx::detail

// Inside an open display list the call is recorded with its arguments (copied
// by value) instead of being carried out.
#define GFX_RECORD(...)                                                   \
  do {                                                                    \
    if (::gfx::detail::C().open_object >= 0) {                           \
      ::gfx::detail::record_call([=] { __VA_ARGS__; });                  \
      return;                                                             \
    }                                                                     \
  } while (0)

namespace gfx::detail {

}  // namespace gfx::detail
