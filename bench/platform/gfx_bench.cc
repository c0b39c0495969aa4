// The software layer's two speed promises:
// - redrawing a 720 x 486 edit window holding 200 letters (triangle strips
//   plus outline quads, z-buffered, Gouraud-shaded) at 60 redraws a second or
//   better, measured immediate and from a display list, beside a plain
//   per-pixel rasterizer of the same triangles;
// - composing the full screen in under 4 ms, beside a per-pixel compositor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/screen/screen.h"

namespace {

// These sizes also give the plain rasterizer its row stride and buffer sizes, so both sides draw
// the same number of pixels.
constexpr int view_w = 720, view_h = 486;
// letter_origin lays these out 20 to a row, so 200 letters make ten rows. The last one starts at
// 682.5, 433 and its outline reaches about 712.5, 472.1, still inside the view.
constexpr int letters = 200;

// A corner in letter coordinates, with colour channels from 0 to 1.
struct pt {
  float x, y, z, r, g, b;
};

// One letter: a face strip zig-zagging over a 26 x 34 box and a band of
// outline quads around it, in letter coordinates.
struct letter_shape {
  std::vector<pt> strip;
  std::vector<std::array<pt, 4>> quads;
};

// Gives 34 strip corners (32 triangles) and 40 quads (80 triangles), so a redraw of 200 letters is
// 22400 triangles.
letter_shape make_letter() {
  letter_shape s;
  for (int i = 0; i <= 16; ++i) {
    float y = 34.0f * i / 16;
    // Both sides of the strip shift by the same amount, so the edges wave while the width stays
    // 26.
    float wob = 2.0f * std::sin(i * 0.7f);
    s.strip.push_back({wob, y, 0, 0.9f, 0.2f + 0.04f * i, 0.1f});
    s.strip.push_back({26 + wob, y, 0, 0.2f, 0.3f, 0.9f - 0.04f * i});
  }
  const int n = 40;
  for (int k = 0; k < n; ++k) {
    float a0 = 6.2831853f * k / n, a1 = 6.2831853f * (k + 1) / n;
    // Points lie on an ellipse about the box's centre, 1.3 times as tall as wide. The band slants
    // from z 1 inside to z -1 outside and crosses the corners of the face at z 0, so the depth
    // test decides pixels there.
    auto at = [](float a, float r, float z) { return pt{13 + r * std::cos(a), 17 + r * 1.3f * std::sin(a), z, 1, 1, 1}; };
    pt p0 = at(a0, 14, 1), p1 = at(a1, 14, 1), p2 = at(a1, 17, -1), p3 = at(a0, 17, -1);
    p2.r = p3.r = 0.3f;
    s.quads.push_back({p0, p1, p2, p3});
  }
  return s;
}

// The integer division picks the row: letter 47 is column 7 of row 2, at 256.5, 104.
void letter_origin(int i, float* x, float* y) {
  *x = 8.0f + (i % 20) * 35.5f;
  *y = 10.0f + (i / 20) * 47.0f;
}

// Used both for drawing directly and for recording the display list, so the two benchmarks issue
// identical calls.
void draw_letters(const letter_shape& s) {
  for (int i = 0; i < letters; ++i) {
    float ox, oy;
    letter_origin(i, &ox, &oy);
    // The push and pop keep each letter's translation from adding to the next one's.
    gfx::pushmatrix();
    gfx::translate(ox, oy, 0);
    gfx::bgntmesh();
    for (const pt& p : s.strip) {
      const float c[3] = {p.r, p.g, p.b}, v[3] = {p.x, p.y, p.z};
      // The colour goes before its vertex, because a vertex takes the colour current when it is
      // sent.
      gfx::c3f(c);
      gfx::v3f(v);
    }
    gfx::endtmesh();
    for (const auto& q : s.quads) {
      gfx::bgnpolygon();
      for (const pt& p : q) {
        const float c[3] = {p.r, p.g, p.b}, v[3] = {p.x, p.y, p.z};
        gfx::c3f(c);
        gfx::v3f(v);
      }
      gfx::endpolygon();
    }
    gfx::popmatrix();
  }
}

void open_view() {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  // Both ends are inclusive, hence the -1: 100 to 819 is 720 pixels.
  gfx::prefposition(100, 100 + view_w - 1, 100, 100 + view_h - 1);
  gfx::winopen("edit");
  gfx::RGBmode();
  gfx::doublebuffer();
  gfx::gconfig();
  // The half-unit margins put whole coordinates on pixel centres at one unit a pixel, the same
  // points the plain rasterizer samples.
  gfx::ortho(-0.5f, view_w - 0.5f, -0.5f, view_h - 0.5f, -100, 100);
  gfx::zbuffer(true);
}

void BM_EditRedrawImmediate(benchmark::State& state) {
  open_view();
  letter_shape s = make_letter();
  for (auto _ : state) {
    gfx::czclear(0xff000000u, gfx::getgdesc(gfx::GD_ZMAX));
    draw_letters(s);
    gfx::swapbuffers();
  }
  // The rate divides by processor time, since the benchmark does not ask for real time. The goal
  // of 60 a second is about 16.7 ms a redraw.
  state.counters["redraws_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Drops the window and its state, as the library may call this function several times while it
  // settles the iteration count.
  gfx::reset();
}
BENCHMARK(BM_EditRedrawImmediate)->Unit(benchmark::kMillisecond);

void BM_EditRedrawDisplayList(benchmark::State& state) {
  open_view();
  letter_shape s = make_letter();
  // Recording happens once, before timing. The clear and the swap stay outside the list, so only
  // the way the letters are sent differs from the immediate run.
  gfx::Object obj = gfx::genobj();
  gfx::makeobj(obj);
  draw_letters(s);
  gfx::closeobj();
  for (auto _ : state) {
    gfx::czclear(0xff000000u, gfx::getgdesc(gfx::GD_ZMAX));
    gfx::callobj(obj);
    gfx::swapbuffers();
  }
  state.counters["redraws_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  gfx::reset();
}
BENCHMARK(BM_EditRedrawDisplayList)->Unit(benchmark::kMillisecond);

// The same triangles through a plain rasterizer: every pixel of each
// triangle's bounding box is tested with edge functions.
void naive_triangle(std::vector<std::uint8_t>& px, std::vector<float>& z, const pt& a, const pt& b, const pt& c) {
  // Twice the signed area. Dividing by it makes the weights positive inside for either winding,
  // which matters because strip triangles alternate. For corners (0,0), (4,0), (0,4) it is 16, and
  // pixel (1,1) gets weights 0.5, 0.25 and 0.25.
  float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0) return;
  // Clamping the box to the view keeps every index in range; a triangle wholly outside leaves an
  // empty loop.
  int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  int x1 = std::min(view_w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  int y1 = std::min(view_h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float w0 = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
      float w1 = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
      float w2 = 1 - w0 - w1;
      // A zero weight counts as inside, so neighbouring triangles both cover pixels exactly on
      // their shared edge.
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      std::size_t i = static_cast<std::size_t>(y) * view_w + x;
      float d = w0 * a.z + w1 * b.z + w2 * c.z;
      // Smaller is nearer here, and at equal depth the later triangle wins.
      if (d > z[i]) continue;
      z[i] = d;
      // Bytes are stored as alpha, blue, green, red.
      px[i * 4 + 0] = 255;
      px[i * 4 + 1] = static_cast<std::uint8_t>(255 * (w0 * a.b + w1 * b.b + w2 * c.b));
      px[i * 4 + 2] = static_cast<std::uint8_t>(255 * (w0 * a.g + w1 * b.g + w2 * c.g));
      px[i * 4 + 3] = static_cast<std::uint8_t>(255 * (w0 * a.r + w1 * b.r + w2 * c.r));
    }
}

void BM_EditRedrawNaivePerPixel(benchmark::State& state) {
  letter_shape s = make_letter();
  std::vector<std::uint8_t> px(static_cast<std::size_t>(view_w) * view_h * 4);
  std::vector<float> z(static_cast<std::size_t>(view_w) * view_h);
  for (auto _ : state) {
    // Clearing is timed, as it is in the other two redraw benchmarks.
    std::fill(px.begin(), px.end(), 0);
    std::fill(z.begin(), z.end(), 1e30f);
    for (int i = 0; i < letters; ++i) {
      float ox, oy;
      letter_origin(i, &ox, &oy);
      auto moved = [&](pt p) {
        p.x += ox;
        p.y += oy;
        // Larger z is nearer in the letter's coordinates, so it is negated for the rasterizer's
        // smaller-is-nearer test.
        p.z = -p.z;
        return p;
      };
      // Each corner from the third on closes a triangle with the two before it.
      for (std::size_t k = 2; k < s.strip.size(); ++k)
        naive_triangle(px, z, moved(s.strip[k - 2]), moved(s.strip[k - 1]), moved(s.strip[k]));
      for (const auto& q : s.quads) {
        naive_triangle(px, z, moved(q[0]), moved(q[1]), moved(q[2]));
        naive_triangle(px, z, moved(q[0]), moved(q[2]), moved(q[3]));
      }
    }
    benchmark::DoNotOptimize(px.data());
  }
  state.counters["redraws_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EditRedrawNaivePerPixel)->Unit(benchmark::kMillisecond);

// A screen like the titler's: a full-screen root window, the edit window with
// an overlay in use, and a few panels on top.
void open_screen() {
  setenv("ORVANE_DISPLAY", "headless", 1);
  gfx::reset();
  // The root is opened first so that the later windows lie above it.
  gfx::prefposition(0, 1279, 0, 1023);
  gfx::noborder();
  gfx::winopen(nullptr);
  gfx::cpack(0xff404040u);
  gfx::clear();
  gfx::prefposition(100, 100 + view_w - 1, 300, 300 + view_h - 1);
  gfx::winopen("edit");
  gfx::overlay(2);
  gfx::gconfig();
  gfx::cpack(0xff102030u);
  gfx::clear();
  gfx::drawmode(gfx::OVERDRAW);
  // Index 1 is yellow; the per-pixel compositor repeats this entry in its own table, and the two
  // must agree.
  gfx::mapcolor(1, 255, 255, 0);
  gfx::color(1);
  gfx::recti(50, 50, 400, 300);
  gfx::drawmode(gfx::NORMALDRAW);
  for (int k = 0; k < 4; ++k) {
    // Each panel is 401 x 201, with 19 free rows between neighbours, and starts to the right of
    // the edit window, which ends at 819.
    gfx::prefposition(860, 1260, 60 + 220 * k, 260 + 220 * k);
    gfx::winopen("panel");
    gfx::cpack(0xff808080u + k);
    gfx::clear();
  }
}

void BM_ComposeScreen(benchmark::State& state) {
  open_screen();
  for (auto _ : state) {
    screen::compose();
    benchmark::DoNotOptimize(screen::pixels());
  }
  state.counters["composes_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  gfx::reset();
}
BENCHMARK(BM_ComposeScreen)->Unit(benchmark::kMillisecond);

// Per pixel: find the topmost window under it and take its colour, then its
// overlay index through the map.
void BM_ComposeScreenNaivePerPixel(benchmark::State& state) {
  open_screen();
  struct win {
    int x, y, w, h;
    std::vector<std::uint8_t> colour;
    std::vector<std::uint16_t> overlay;
  };
  std::vector<win> wins;
  // The root, the edit window and four panels make six. Their pixels are copied out before timing,
  // so the loop measures composing alone.
  for (int id = 1; id <= 6; ++id) {
    const screen::window_info* i = screen::info(id);
    if (!i) continue;
    gfx::winset(id);
    win w{i->x, i->y, i->w, i->h, std::vector<std::uint8_t>(static_cast<std::size_t>(i->w) * i->h * 4),
          std::vector<std::uint16_t>(static_cast<std::size_t>(i->w) * i->h)};
    gfx::lrectread(0, 0, i->w - 1, i->h - 1, w.colour.data());
    gfx::readsource(gfx::SRC_OVER);
    gfx::rectread(0, 0, i->w - 1, i->h - 1, w.overlay.data());
    wins.push_back(std::move(w));
  }
  const std::uint8_t map[4][3] = {{0, 0, 0}, {255, 255, 0}, {0, 0, 0}, {0, 0, 0}};
  std::vector<std::uint8_t> out(1280u * 1024u * 4);
  for (auto _ : state) {
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1280; ++x) {
        std::uint8_t* d = &out[(static_cast<std::size_t>(y) * 1280 + x) * 4];
        d[0] = 255, d[1] = d[2] = d[3] = 60;
        // Walks backwards because windows with higher ids are taken to lie on top; the first hit
        // ends the search.
        for (auto it = wins.rbegin(); it != wins.rend(); ++it) {
          if (x < it->x || y < it->y || x >= it->x + it->w || y >= it->y + it->h) continue;
          // Index within the window: for one at 100, 300 and 720 wide, screen pixel 150, 350 is 50
          // * 720 + 50 = 36050.
          std::size_t i = static_cast<std::size_t>(y - it->y) * it->w + (x - it->x);
          std::memcpy(d, &it->colour[i * 4], 4);
          // Index 0 is transparent and leaves the window's colour. The mask keeps the index within
          // the four entries, whose red, green, blue order is reversed for the output.
          if (std::uint16_t o = it->overlay[i]) d[1] = map[o & 3][2], d[2] = map[o & 3][1], d[3] = map[o & 3][0];
          break;
        }
      }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["composes_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  gfx::reset();
}
BENCHMARK(BM_ComposeScreenNaivePerPixel)->Unit(benchmark::kMillisecond);

}  // namespace
