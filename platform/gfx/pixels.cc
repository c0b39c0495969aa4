// Pixel rectangles: colour words and overlay indices in and out of a window.

#include <algorithm>
#include <cstring>

#include "platform/gfx/gfx_internal.h"

namespace gfx {

using namespace detail;

namespace {

// The buffer reads come from.
const std::uint8_t* read_buffer(gwindow& w) {
  surface& s = w.surf;
  switch (w.st.readsrc) {
    case SRC_FRONT: return s.colour[s.front].data();
    // A single-buffered window has no back buffer, so asking for it reads the shown one.
    case SRC_BACK: return s.has_back ? s.colour[1 - s.front].data() : s.colour[s.front].data();
    // SRC_AUTO and the overlay sources land here too. When drawing goes to both buffers, the front
    // one is read.
    default:
      // Automatic: the buffer that drawing goes to.
      if (s.has_back && w.st.draw_back && !w.st.draw_front) return s.colour[1 - s.front].data();
      return s.colour[s.front].data();
  }
}

// Reading follows `readsource` and writing follows `drawmode`, so the two can differ at the same
// moment. Pop-up and overlay choices both lead to the one overlay plane.
bool overlay_access(const gwindow& w, bool reading) {
  if (reading) return w.st.readsrc == SRC_OVER || w.st.readsrc == SRC_PUP;
  return w.st.mode != NORMALDRAW;
}

}  // namespace

// Returns the number of pixels stored, 0 without a window or output. Corners may come in either
// order and are inclusive: (0,0) to (3,1) gives 4 * 2 = 8 pixels, so `out` must hold 32 bytes.
int lrectread(int x1, int y1, int x2, int y2, std::uint8_t* out) {
  gwindow* w = current();
  if (!w || !out) return 0;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // The origin turns window coordinates into screen ones for pixels outside the window; in full
  // screen they are screen coordinates already.
  const screen::window_info* wi = screen::info(w->id);
  int ox = w->fullscreen ? 0 : (wi ? wi->x : 0), oy = w->fullscreen ? 0 : (wi ? wi->y : 0);
  int ww = w->surf.w, wh = w->surf.h;
  bool inside = !w->fullscreen && x1 >= 0 && y1 >= 0 && x2 < ww && y2 < wh;
  const std::uint8_t* buf = read_buffer(*w);
  const std::uint8_t* scr = nullptr;
  // Composing the whole screen is only needed when some pixel can't come from the window's own
  // buffer, which in full screen is all of them.
  if (!inside) {
    screen::compose(false);
    scr = screen::pixels();
  }
  int sw = screen::width(), sh = screen::height();
  std::size_t k = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x, ++k) {
      std::uint8_t* d = out + k * 4;
      if (!w->fullscreen && x >= 0 && y >= 0 && x < ww && y < wh) {
        std::memcpy(d, buf + (static_cast<std::size_t>(y) * ww + x) * 4, 4);
      } else {
        int sx = x + ox, sy = y + oy;
        if (scr && sx >= 0 && sy >= 0 && sx < sw && sy < sh) std::memcpy(d, scr + (static_cast<std::size_t>(sy) * sw + sx) * 4, 4);
        else std::memset(d, 0, 4);
      }
    }
  return static_cast<int>(k);
}

void lrectwrite(int x1, int y1, int x2, int y2, const std::uint8_t* in) {
  gwindow* w = current();
  // Unlike the reads, reversed corners are refused rather than swapped.
  if (!w || !in || x2 < x1 || y2 < y1) return;
  surface& s = target(*w);
  clip_rect c = scissor(*w);
  ++C().changes;
  std::uint8_t* bufs[2];
  int n = 0;
  // The full-screen layer is written through buffer 0 only. Otherwise a double-buffered window may
  // get both buffers, or none when drawing to each is off.
  if (w->fullscreen || !s.has_back) {
    bufs[n++] = s.colour[w->fullscreen ? 0 : s.front].data();
  } else {
    if (w->st.draw_front) bufs[n++] = s.colour[s.front].data();
    if (w->st.draw_back) bufs[n++] = s.colour[1 - s.front].data();
  }
  bool ovl = overlay_access(*w, false);
  if (ovl && w->overlay_planes == 0 && !w->fullscreen) return;
  int rw = x2 - x1 + 1;
  for (int y = std::max(y1, c.y0); y <= std::min(y2, c.y1); ++y) {
    int xa = std::max(x1, c.x0), xb = std::min(x2, c.x1);
    if (xa > xb) continue;
    // Rows in `in` keep the full unclipped width. With x1 = -2, x2 = 5 and xa = 0, rw is 8, so the
    // second row starts at pixel 8 + 2 = 10, byte 40.
    const std::uint8_t* src = in + (static_cast<std::size_t>(y - y1) * rw + (xa - x1)) * 4;
    std::size_t di = static_cast<std::size_t>(y) * s.w + xa;
    if (ovl) {
      // The index is the low two bits of the red byte, the last of A, B, G, R.
      for (int x = xa; x <= xb; ++x, src += 4, ++di) s.overlay[di] = src[3] & 3;
      continue;
    }
    for (int k = 0; k < n; ++k) std::memcpy(bufs[k] + di * 4, src, static_cast<std::size_t>(xb - xa + 1) * 4);
    if (w->fullscreen) std::fill(s.mask.begin() + di, s.mask.begin() + di + (xb - xa + 1), 1);
  }
  if (w->fullscreen) C().top_used = C().top_colour_drawn = true;
}

int rectread(int x1, int y1, int x2, int y2, std::uint16_t* out) {
  gwindow* w = current();
  if (!w || !out) return 0;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  surface& s = target(*w);
  bool ovl = overlay_access(*w, true);
  const std::uint8_t* buf = ovl ? nullptr : (w->fullscreen ? s.colour[0].data() : read_buffer(*w));
  std::size_t k = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x, ++k) {
      // Outside the surface the result is 0; the composed screen is not consulted as in
      // `lrectread`.
      if (x < 0 || y < 0 || x >= s.w || y >= s.h) {
        out[k] = 0;
        continue;
      }
      std::size_t i = static_cast<std::size_t>(y) * s.w + x;
      // Normal planes of an RGB window have no indices: the red byte serves.
      out[k] = ovl ? s.overlay[i] : buf[i * 4 + 3];
    }
  return static_cast<int>(k);
}

void rectwrite(int x1, int y1, int x2, int y2, const std::uint16_t* in) {
  gwindow* w = current();
  if (!w || !in || x2 < x1 || y2 < y1) return;
  surface& s = target(*w);
  clip_rect c = scissor(*w);
  ++C().changes;
  bool ovl = overlay_access(*w, false);
  if (ovl && w->overlay_planes == 0 && !w->fullscreen) return;
  int rw = x2 - x1 + 1;
  for (int y = std::max(y1, c.y0); y <= std::min(y2, c.y1); ++y)
    for (int x = std::max(x1, c.x0); x <= std::min(x2, c.x1); ++x) {
      std::uint16_t v = in[static_cast<std::size_t>(y - y1) * rw + (x - x1)];
      std::size_t i = static_cast<std::size_t>(y) * s.w + x;
      if (ovl) {
        // Only bits set in the write mask change: stored 1, mask 2 and new value 3 give 1 | 2 = 3.
        s.overlay[i] = static_cast<std::uint8_t>((s.overlay[i] & ~w->st.owmask) | (v & w->st.owmask & 3));
      } else {
        // An index in the normal planes shows its colour-map entry.
        const auto& m = C().cmap[v & 0xff];
        // Map entries are R, G, B and pixels A, B, G, R, so entry {10, 20, 30} becomes 255, 30,
        // 20, 10.
        std::uint8_t px[4] = {255, m[2], m[1], m[0]};
        if (s.has_back && !w->fullscreen) {
          if (w->st.draw_front) std::memcpy(&s.colour[s.front][i * 4], px, 4);
          if (w->st.draw_back) std::memcpy(&s.colour[1 - s.front][i * 4], px, 4);
        } else {
          std::memcpy(&s.colour[w->fullscreen ? 0 : s.front][i * 4], px, 4);
          // The mask records which pixels of the full-screen layer have had colour drawn.
          if (w->fullscreen) s.mask[i] = 1;
        }
      }
    }
  if (w->fullscreen) C().top_used = C().top_colour_drawn = true;
}

}  // namespace gfx
