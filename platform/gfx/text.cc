// Character position, raster fonts and glyph drawing.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/gfx_internal.h"

namespace gfx {

using namespace detail;

namespace {

// The clip test runs on the homogeneous vertex, before to_window. A point outside the volume
// clears cpos_valid but leaves the old coordinates in cpos, so getcpos still answers them while
// glyph_coverage neither draws nor advances until a later move lands inside.
void set_cpos(float x, float y, float z) {
  gwindow* w = current();
  if (!w) return;
  vertex v = transform(*w, x, y, z, 1);
  wvertex wv;
  bool inside = v.w > 0 && v.x >= -v.w && v.x <= v.w && v.y >= -v.w && v.y <= v.w && v.z >= -v.w && v.z <= v.w;
  w->st.cpos_valid = inside && to_window(*w, v, &wv);
  if (w->st.cpos_valid) w->st.cpos[0] = wv.x, w->st.cpos[1] = wv.y;
}

const raster_font* current_raster_font(const gwindow& w) {
  auto it = C().fonts.find(w.st.font);
  return it == C().fonts.end() ? nullptr : &it->second;
}

}  // namespace

void cmov(float x, float y, float z) {
  GFX_RECORD(cmov(x, y, z));
  set_cpos(x, y, z);
}
void cmov2(float x, float y) { cmov(x, y, 0); }
void cmov2i(int x, int y) { cmov(static_cast<float>(x), static_cast<float>(y), 0); }
void cmov2s(std::int16_t x, std::int16_t y) { cmov(x, y, 0); }

void getcpos(std::int16_t* x, std::int16_t* y) {
  gwindow* w = current();
  *x = w ? static_cast<std::int16_t>(std::floor(w->st.cpos[0] + 0.5f)) : 0;
  *y = w ? static_cast<std::int16_t>(std::floor(w->st.cpos[1] + 0.5f)) : 0;
}

void defrasterfont(int n, int height, int count, const Fontchar chars[], int raster_words,
                   const std::uint16_t raster[]) {
  // Refused input leaves an existing font n as it was. A null array is accepted only when its
  // count is zero.
  if (n <= 0 || count < 0 || count > 65536 || raster_words < 0 || (count && !chars) || (raster_words && !raster))
    return;
  raster_font f;
  f.height = height;
  f.chars.assign(chars, chars + count);
  f.raster.assign(raster, raster + raster_words);
  // Windows store the font number, not a pointer, so those using n pick up the new definition at
  // their next lookup.
  C().fonts[n] = std::move(f);
}

void font(int n) {
  GFX_RECORD(font(n));
  // Without this, charstr would go on using the external drawer, which takes precedence over
  // raster fonts.
  C().external_font = nullptr;
  if (gwindow* w = current()) w->st.font = n;
}

int getfont() {
  gwindow* w = current();
  return w ? w->st.font : 0;
}

void select_external_font(std::function<void(const char*)> draw) { C().external_font = std::move(draw); }

void charstr(const char* text) {
  if (!text) return;
  std::string s = text;
  GFX_RECORD(charstr(s.c_str()));
  gwindow* w = current();
  if (!w) return;
  if (C().external_font) {
    C().external_font(text);
    return;
  }
  const raster_font* f = current_raster_font(*w);
  if (!f) return;
  std::vector<std::uint8_t> cov;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // A character beyond the table is skipped without any advance, and strwidth leaves it out in
    // the same way.
    if (*p >= f->chars.size()) continue;
    const Fontchar& g = f->chars[*p];
    // Each row starts on a fresh 16-bit word: a glyph 17 wide and 10 high takes 2 words a row, 20
    // in all from its offset.
    int words = (g.w + 15) / 16;
    std::size_t need = static_cast<std::size_t>(g.offset) + static_cast<std::size_t>(words) * g.h;
    // This bound protects the raster reads below. An empty glyph, such as a space, goes to the
    // other branch and still advances.
    if (g.w && g.h && need <= f->raster.size()) {
      cov.assign(static_cast<std::size_t>(g.w) * g.h, 0);
      for (int r = 0; r < g.h; ++r)
        for (int c = 0; c < g.w; ++c) {
          std::uint16_t word = f->raster[g.offset + r * words + c / 16];
          // Bit 15 is the leftmost pixel: column 17 reads the second word with mask 0x4000.
          if (word & (0x8000u >> (c % 16))) cov[static_cast<std::size_t>(r) * g.w + c] = 255;
        }
      glyph_coverage(cov.data(), g.w, g.h, g.xoff, g.yoff, g.width);
    } else {
      glyph_coverage(nullptr, 0, 0, 0, 0, g.width);
    }
  }
}

int strwidth(const char* text) {
  gwindow* w = current();
  if (!w || !text) return 0;
  const raster_font* f = current_raster_font(*w);
  if (!f) return 0;
  int sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < f->chars.size()) sum += f->chars[*p].width;
  return sum;
}

int getheight() {
  gwindow* w = current();
  const raster_font* f = w ? current_raster_font(*w) : nullptr;
  return f ? f->height : 0;
}

void glyph_coverage(const std::uint8_t* coverage, int w, int h, int xoff, int yoff, float advance) {
  gwindow* win = current();
  if (!win || !win->st.cpos_valid) return;
  if (coverage && w > 0 && h > 0) {
    // Only the drawing place is rounded; cpos keeps its fraction so errors don't add up. From 10.4
    // a glyph lands at 10, and after an advance of 7.3 the next lands at 18.
    int x0 = static_cast<int>(std::floor(win->st.cpos[0] + 0.5f)) + xoff;
    int y0 = static_cast<int>(std::floor(win->st.cpos[1] + 0.5f)) + yoff;
    blend_coverage(*win, coverage, w, h, x0, y0);
  }
  win->st.cpos[0] += advance;
}

}  // namespace gfx
