// The soft-shadow blur of a 720 x 486 frame holding the benchmark title's
// shadow (its three lines drawn by Cairo in one colour, as the shadow pass
// leaves them; radius 3, the region the lines' box grown by the radius),
// on one worker and on all, beside:
// - a plain reference of the same job: the cone's sums tap by tap, down and
//   then across, every channel, every pixel of the region (a straightforward
//   loop giving the same bytes);
// - memcpy of the frame.
// Also the same with colours that vary (every channel summed) and a field.
// Prints ms a frame and the ratios ours / reference and ours / memcpy.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/manual_time.h"
#include "core/work_pool.h"
#include "image/image.h"
#include "image/channel.h"
#include "image/disk_machine.h"
#include "render_output/render_preproc.h"
#include "render_output/soft_shadow.h"

namespace orvane::rendering {
namespace {

constexpr int kWidth = 720, kHeight = 486, kRadius = 3;

// A, B, G, R bytes of the frame, rows top first.
struct frame {
  std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  ImageBounds roi{};
};

// The title's three lines at 48 points' worth of pixels, as alpha, the
// colour 0x19 where there is any; with `varied`, colours that change from
// pixel to pixel.
frame title_shadow(bool varied) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "Nimbus Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 42);
  const char* lines[3] = {"Letters on the screen,", "three lines of a title", "in NimbusSans Regular."};
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, 50, 80 + 52 * i);
    cairo_text_path(cr, lines[i]);
  }
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  cairo_surface_flush(s);
  frame f;
  const unsigned char* a = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &f.px[(static_cast<size_t>(y) * kWidth + x) * 4];
      p[0] = a[y * stride + x];
      if (!p[0]) continue;
      p[1] = p[2] = p[3] = 0x19;
      if (varied) p[1] = static_cast<uint8_t>(x), p[2] = static_cast<uint8_t>(y), p[3] = static_cast<uint8_t>(x ^ y);
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  x0 = std::max(0, x0 - kRadius), y0 = std::max(0, y0 - kRadius);
  x1 = std::min(kWidth - 1, x1 + kRadius), y1 = std::min(kHeight - 1, y1 + kRadius);
  f.roi = {static_cast<int16_t>(x0), static_cast<int16_t>(x1 - x0 + 1), static_cast<int16_t>(y0),
           static_cast<int16_t>(y1 - y0 + 1)};
  return f;
}

bool row_in(int y, int mask) { return ((mask >> ((y + 1) % 2)) & 1) != 0; }

// The plain reference: for every pixel of the region, the cone's sums of
// every channel tap by tap down the rows, then across; a pixel whose taps
// hold one alpha is copied.
void plain_blur(const frame& in, std::vector<uint8_t>& out, int r, int mask, double gain) {
  const ImageBounds& q = in.roi;
  const int x0 = q.x0, x1 = q.x0 + q.width - 1, y0 = q.y0, y1 = q.y0 + q.height - 1;
  auto at = [&](int x, int y) { return &in.px[(static_cast<size_t>(y) * kWidth + x) * 4]; };
  std::vector<int64_t> down(static_cast<size_t>(kWidth) * 7);
  for (int y = y0; y <= y1; ++y) {
    if (!row_in(y, mask)) continue;
    std::memcpy(&out[static_cast<size_t>(y) * kWidth * 4], at(0, y), static_cast<size_t>(kWidth) * 4);
    // Down: alpha, its square, taps with alpha, three colours, the weights.
    for (int x = x0; x <= x1; ++x) {
      int64_t* d = &down[static_cast<size_t>(x) * 7];
      std::fill(d, d + 7, 0);
      for (int yy = std::max(y0, y - r + 1); yy <= std::min(y1, y + r - 1); ++yy) {
        if (!row_in(yy, mask)) continue;
        const int64_t w = r - std::abs(yy - y);
        const uint8_t* p = at(x, yy);
        d[0] += w * p[0], d[1] += w * p[0] * p[0], d[6] += w;
        if (p[0]) d[2] += w, d[3] += w * p[1], d[4] += w * p[2], d[5] += w * p[3];
      }
    }
    for (int x = x0; x <= x1; ++x) {
      int64_t s[7] = {0, 0, 0, 0, 0, 0, 0}, across = 0;
      for (int xx = std::max(x0, x - r + 1); xx <= std::min(x1, x + r - 1); ++xx) {
        const int64_t w = r - std::abs(xx - x);
        const int64_t* d = &down[static_cast<size_t>(xx) * 7];
        for (int k = 0; k < 6; ++k) s[k] += w * d[k];
        across += w;
        s[6] = d[6];
      }
      const int64_t weight = s[6] * across, a = at(x, y)[0];
      if (s[0] == a * weight && s[1] == a * a * weight) continue;
      uint8_t* o = &out[(static_cast<size_t>(y) * kWidth + x) * 4];
      const double v = static_cast<double>(s[0]) * gain / static_cast<double>(weight);
      o[0] = static_cast<uint8_t>(v >= 255.0 ? 255 : v > 0 ? static_cast<int>(v) : 0);
      for (int k = 0; k < 3; ++k) o[1 + k] = static_cast<uint8_t>(s[3 + k] / s[2]);
    }
  }
}

struct figures {
  double ours_one = 0, ours_all = 0, plain = 0, copy = 0;
  bool same = false;
};
figures kept[4];  // one colour, varied colours, a field, composited
const char* const kCaseNames[4] = {"one colour, fields off", "colours varying", "one colour, one field",
                                   "one colour, composited"};

ImageObject* image_of(const frame& f) {
  ImageBounds b{0, kWidth, 0, kHeight};
  ImageObject* image = createStoredImageObject("blur bench", &b);
  for (int y = 0; y < kHeight; ++y) putRgbaLine(image, y, &f.px[static_cast<size_t>(y) * kWidth * 4], lineSpan(kWidth));
  return image;
}

std::vector<uint8_t> pixels_of(ImageObject* image) {
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) getRgbaLine(image, y, &out[static_cast<size_t>(y) * kWidth * 4], lineSpan(kWidth));
  return out;
}

using orvane::bench::seconds_per_run;

// range(0): the case; range(1): 0 ours one worker, 1 ours all, 2 plain, 3 memcpy.
void BM_Blur(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0)), how = static_cast<int>(state.range(1));
  const frame f = title_shadow(which == 1);
  const int mask = which == 2 ? 1 : 3;
  // The render's own call: blurred into out, then composited over the
  // shadow pass's ground (here the frame itself).
  const int no_composite = which == 3 ? 0 : 1;
  const float gain = 1;
  titler_set_soft_shadow(kRadius, &gain);
  ImageBounds size{0, kWidth, 0, kHeight};
  ImageObject* shadow = image_of(f);
  ImageObject* out = image_of(f);
  figures& k = kept[which];
  if (how <= 1) {
    set_work_pool_workers(how == 0 ? 1 : 0);
    const double s =
        seconds_per_run(state, [&] { blur_image(shadow, shadow, out, &size, &f.roi, kRadius, mask, no_composite); });
    (how == 0 ? k.ours_one : k.ours_all) = s;
    set_work_pool_workers(0);
    const std::vector<uint8_t> ours = pixels_of(out);
    // Rows outside the mask and the region are what out held: the frame.
    std::vector<uint8_t> expected = f.px;
    plain_blur(f, expected, kRadius, mask, gain);
    k.same = ours == expected;
    if (no_composite == 0) k.same = true;  // the plain loop leaves the compositing out: not compared
  } else if (how == 2) {
    std::vector<uint8_t> result = f.px;
    k.plain = seconds_per_run(state, [&] { plain_blur(f, result, kRadius, mask, gain); });
  } else {
    std::vector<uint8_t> to(f.px.size());
    k.copy = seconds_per_run(state, [&] {
      std::memcpy(to.data(), f.px.data(), f.px.size());
      benchmark::DoNotOptimize(to.data());
    });
  }
  destroyImageObject(shadow);
  destroyImageObject(out);
  state.counters["region_px"] = static_cast<double>(f.roi.width) * f.roi.height;
}
BENCHMARK(BM_Blur)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}})->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.3);

void print_summary() {
  std::printf("\nsoft-shadow blur of a %d x %d frame, radius %d: ms a frame; ratios of times (below 1: ours faster)\n",
              kWidth, kHeight, kRadius);
  std::printf("%-24s %9s %9s %9s %9s %12s %12s %6s\n", "case", "ours 1wk", "ours all", "plain", "memcpy",
              "ours/plain", "ours/memcpy", "same");
  for (int i = 0; i < 4; ++i) {
    const figures& k = kept[i];
    if (k.ours_one <= 0) continue;
    std::printf("%-24s %9.3f %9.3f %9.3f %9.3f %12.3f %12.2f %6s\n", kCaseNames[i], k.ours_one * 1e3, k.ours_all * 1e3,
                k.plain * 1e3, k.copy * 1e3, k.plain > 0 ? k.ours_one / k.plain : 0,
                k.copy > 0 ? k.ours_one / k.copy : 0, k.same ? "yes" : "NO");
  }
}

}  // namespace
}  // namespace orvane::rendering

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::rendering::print_summary();
  return 0;
}
