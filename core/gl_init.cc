// Start of the graphics layer: display mode, capabilities, fill patterns,
// line styles, the countdown clock, screen space, projections, matrices.

#include <chrono>
#include <csignal>

#include "core/dynamic_array.h"
#include "core/gl.h"
#include "core/gl_internal.h"
#include "core/truth.h"
#include "platform/fm/fm.h"
#include "platform/gfx/gfx.h"

namespace orvane {

// Starts the graphics layer and holds the state other code builds on: display size, line styles,
// fill patterns and the countdown clock. gl_initialize reads the display size first, and the
// screen-space functions derive their viewport and projection from it. Capabilities and time are
// read through the pointers gdesc and monotonic_us, so either source can be replaced in one place.
int debug_quib = 0;
int GL_IsRealityEngine = 0;
int GL_AlternativeDrawStyle = 0;

namespace gl_detail {

namespace {
int real_gdesc(int inquiry) { return gfx::getgdesc(inquiry); }
// The graphics layer's clock when a test simulates one, so that the
// countdown clock and the idle ticks keep the same time.
int64_t steady_us() {
  if (const auto& simulated = gfx::settings().clock_us) return simulated();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

int (*gdesc)(int inquiry) = real_gdesc;
int64_t (*monotonic_us)() = steady_us;

// False only with overlay planes and no pop-up planes. gl_has_overlay_planes follows the same rule
// and returns 0 when both kinds exist, so the two must change together.
bool overlay_uses_popup() {
  return !(gdesc(gfx::GD_BITS_OVER_SNG_CMODE) > 0 && gdesc(gfx::GD_BITS_PUP_SNG_CMODE) == 0);
}

}  // namespace gl_detail

namespace {

app_display_mode display_mode = {0, 0, 0, 1280, 1024, 1};

// D(2n) = [[4D, 4D + 3], [4D + 2, 4D + 1]] from D(1) = [0].
struct dither_builder {
  dither_builder(int* out) {
    // Rows stay 16 apart at every size, so the smaller matrices occupy the top left corner. The
    // first doubling gives 0, 3 over 2, 1; the second starts with the row 0, 12, 3, 15. After four
    // doublings each value from 0 to 255 occurs once.
    int d[256] = {0};
    int n = 1;
    while (n < 16) {
      int next[256] = {0};
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const int v = 4 * d[16 * i + j];
          next[16 * i + j] = v;
          next[16 * i + j + n] = v + 3;
          next[16 * (i + n) + j] = v + 2;
          next[16 * (i + n) + j + n] = v + 1;
        }
      for (int k = 0; k < 256; ++k) d[k] = next[k];
      n *= 2;
    }
    for (int k = 0; k < 256; ++k) out[k] = d[k];
  }
};

// The countdown's start: 20000 s, as the original interval timer was armed.
constexpr int64_t kClockStartUs = 20000LL * 1000000LL;
int64_t clock_origin_us = -1;

}  // namespace

int dm[256];
// Runs during static initialisation, so dm is filled before gl_initialize builds patterns from it.
static dither_builder build_dm(dm);
uint16_t gl_pixel_patterns[17][16];

void gl_initialize() {
  if (debug_quib) gfx::foreground();
  display_mode.x = 0;
  display_mode.y = 0;
  display_mode.width = static_cast<int16_t>(gl_detail::gdesc(gfx::GD_XPMAX));
  display_mode.height = static_cast<int16_t>(gl_detail::gdesc(gfx::GD_YPMAX));
  // The list is created once and kept when start-up runs again; only the count and the id below
  // are reset.
  if (!wid_list) wid_list = create_dynamic_array(10);
  num_wids = 0;
  god_wid = 0;
  // The 16 bits repeat along the line: style 1 is four pixels on and four off, style 2 eight and
  // eight.
  gfx::deflinestyle(1, 0xF0F0);
  gfx::deflinestyle(2, 0xFF00);
  gl_init_pixel_patterns();
  // gl_load_font looks fonts up in fm, so the library has to be started before the font table is
  // filled.
  fm::fminit();
}

app_display_mode* gl_inq_app_display_mode() { return &display_mode; }

int gl_small_screen() { return (display_mode.width < 1280 || display_mode.height < 1024) ? 1 : 0; }

int gl_has_overlay_planes() {
  const int over = gl_detail::gdesc(gfx::GD_BITS_OVER_SNG_CMODE);
  const int pup = gl_detail::gdesc(gfx::GD_BITS_PUP_SNG_CMODE);
  if (pup > 0 && over > 0) return 0;
  return over > 0 ? over : 0;
}

int gl_is_Cypress() { return kTrue; }

int gl_full_color() {
  const int bits = gl_detail::gdesc(gfx::GD_BITS_NORM_SNG_RED) +
                   gl_detail::gdesc(gfx::GD_BITS_NORM_SNG_GREEN) +
                   gl_detail::gdesc(gfx::GD_BITS_NORM_SNG_BLUE);
  return bits == 24 ? 1 : 0;
}

int gl_overlay_draw_mode() {
  return gl_detail::overlay_uses_popup() ? gfx::PUPDRAW : gfx::OVERDRAW;
}

void gl_init_pixel_pattern(int k) {
  if (k < 0 || k > 16) return;
  uint16_t* rows = gl_pixel_patterns[k];
  for (int i = 0; i < 16; ++i) {
    uint16_t row = 0;
    for (int j = 0; j < 16; ++j)
      if (dm[16 * i + j] < 16 * k) row = static_cast<uint16_t>(row | (1u << j));
    rows[i] = row;
  }
  // Reversed numbering makes level 16, fully set, pattern 1 and level 1 pattern 16, so that a
  // higher transparency selects a sparser pattern.
  gfx::defpattern(17 - k, 16, rows);
}

void gl_init_pixel_patterns() {
  for (int k = 1; k <= 16; ++k) gl_init_pixel_pattern(k);
}

// The original read an interval timer that restarted every 20000 s, which
// made one interval in each restart wrong; a monotonic clock never restarts.
int gl_init_time() {
  // The default action of an alarm signal would end the process.
  std::signal(SIGALRM, SIG_IGN);
  clock_origin_us = gl_detail::monotonic_us();
  return gl_get_time();
}

int gl_get_time() {
  // A call before gl_init_time starts the clock itself, so the first reading is close to 20000000.
  if (clock_origin_us < 0) clock_origin_us = gl_detail::monotonic_us();
  // The clock counts down in milliseconds: 1.5 s after the origin it reads 19998500. Elapsed time
  // is therefore the earlier reading minus the later one, and this still holds once the value
  // passes below zero.
  const int64_t remaining = kClockStartUs - (gl_detail::monotonic_us() - clock_origin_us);
  const int64_t seconds = remaining / 1000000;
  const int64_t micros = remaining % 1000000;
  return static_cast<int>(seconds * 1000 + micros / 1000);
}

namespace {

void set_screen_projection(int left, int right, int bottom, int top) {
  gfx::viewport(left, right, bottom, top);
  // The half-unit margins put whole coordinates on pixel centres. At width 1280 the range -0.5 to
  // 1280.5 spans 1281 units, matching the 1281 columns between the inclusive viewport edges 0 and
  // 1280.
  gfx::ortho2(-0.5f, display_mode.width + 0.5f, -0.5f, display_mode.height + 0.5f);
}

bool viewport_is(int left, int right, int bottom, int top) {
  int l, r, b, t;
  gfx::getviewport(&l, &r, &b, &t);
  return l == left && r == right && b == bottom && t == top;
}

}  // namespace

void gl_do_screenspace(int force) {
  int ox = 0, oy = 0;
  gfx::getorigin(&ox, &oy);
  const int W = display_mode.width, H = display_mode.height;
  // Shifting by the window's origin makes screen coordinates land at the same place on the screen
  // wherever the window is. An origin of (100, 50) on a 1280 x 1024 display gives left -100, right
  // 1180, bottom -50, top 974.
  const int left = -ox, right = W - ox, bottom = -oy, top = H - oy;
  // Only the viewport is compared, so a caller that has changed just the projection must pass a
  // force with some of its low 16 bits set.
  if ((force & 0xFFFF) == 0 && viewport_is(left, right, bottom, top)) return;
  set_screen_projection(left, right, bottom, top);
}

void gl_screenspace() { gl_do_screenspace(0); }

void gl_fullscreenspace() {
  const int W = display_mode.width, H = display_mode.height;
  if (viewport_is(0, W, 0, H)) return;
  // Takes no account of the window's origin, so it agrees with gl_do_screenspace only for a window
  // at (0, 0).
  set_screen_projection(0, W, 0, H);
}

void gl_get_viewport(int* left, int* right, int* bottom, int* top) {
  gfx::getviewport(left, right, bottom, top);
}

void gl_put_viewport(int left, int right, int bottom, int top) {
  gfx::viewport(left, right, bottom, top);
}

void gl_ortho(const float centre[2], const float size[2]) {
  // size is the full extent, not half of it: centre (5, 5) with size (10, 4) shows x 0 to 10 and y
  // 3 to 7.
  gfx::ortho2(centre[0] - size[0] / 2, centre[0] + size[0] / 2, centre[1] - size[1] / 2,
              centre[1] + size[1] / 2);
}

void gl_set_projection(const float centre[3], const float size[2], int16_t perspective) {
  const float left = centre[0] - size[0] / 2, right = centre[0] + size[0] / 2;
  const float bottom = centre[1] - size[1] / 2, top = centre[1] + size[1] / 2;
  // The small step puts the near plane just short of centre[2], so that in perspective, geometry
  // exactly at that distance isn't clipped.
  const float near_z = centre[2] - 0.0001f;
  if (perspective)
    gfx::window(left, right, bottom, top, near_z, 1.7e38f);
  else
    gfx::ortho(left, right, bottom, top, near_z, -1000.0f);
}

void gl_load_matrix(const float m[16]) { gfx::loadmatrix(m); }
void gl_mult_matrix(const float m[16]) { gfx::multmatrix(m); }
void gl_push_matrix() { gfx::pushmatrix(); }
void gl_pop_matrix() { gfx::popmatrix(); }
void gl_get_matrix(float m[16]) { gfx::getmatrix(m); }
// Replaces the top of the matrix stack, so a matrix read with gl_get_matrix can be put back
// without a push and pop.
void gl_put_matrix(const float m[16]) { gfx::loadmatrix(m); }

}  // namespace orvane
