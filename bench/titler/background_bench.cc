// The background blend of two 720 x 486 stored images (combine_images, run
// per frame while rendering between two background keys) against a plain
// loop doing the same per-byte blend over one flat buffer. Prints both frame
// times and the ratio blend / plain at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "text/style_keyframe.h"
#include "titler/tools/background.h"
#include "edit_view.h"

namespace orvane {
namespace {

constexpr int kW = 720, kH = 486;

// The byte at row y, offset i is (y * 31 + i * seed) mod 256: with seed 7, row 1, offset 2 it is
// 31 + 14 = 45. Different seeds therefore give the blend sources that differ. The caller destroys
// the image.
ImageObject* filled(int seed) {
  const ImageBounds b = {0, kW, 0, kH};
  ImageObject* image = createStoredImageObject("bench", &b);
  std::vector<uint8_t> row(kW * 4);
  for (int y = 0; y < kH; ++y) {
    for (int i = 0; i < kW * 4; ++i) row[i] = static_cast<uint8_t>((y * 31 + i * seed) & 0xFF);
    putRgbaLine(image, y, row.data(), lineSpan(kW));
  }
  return image;
}

using bench::timed;

double blend_ms = 0, plain_ms = 0;

void BM_CombineImages(benchmark::State& state) {
  style_keyframe* a = alloc_style_keyframe();
  style_keyframe* z = alloc_style_keyframe();
  // The keys span 0 to 30, the same span the plain loop divides by, so both loops blend with the
  // same weights.
  a->time = 0;
  z->time = 30;
  a->surface.fill.color.image_source.image = filled(7);
  z->surface.fill.color.image_source.image = filled(3);
  ImageObject* out = filled(1);
  float t = 1;
  blend_ms = timed(state, [&] {
    combine_images(a, z, out, t);
    // Runs t through 1 to 29 and back to 1, so no frame falls on a key's own time.
    t = t < 29 ? t + 1 : 1;
  });
  // The image pointers are read out of the keyframes, so this must come before the keyframes are
  // freed.
  destroyImageObject(a->surface.fill.color.image_source.image);
  destroyImageObject(z->surface.fill.color.image_source.image);
  destroyImageObject(out);
  std::free(a);
  std::free(z);
}

void BM_PlainLoop(benchmark::State& state) {
  const size_t n = static_cast<size_t>(kW) * kH * 4;
  std::vector<uint8_t> a(n), z(n), out(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = static_cast<uint8_t>(i * 7);
    z[i] = static_cast<uint8_t>(i * 3);
  }
  float t = 1;
  plain_ms = timed(state, [&] {
    const float u = t / 30.0f;
    for (size_t i = 0; i < n; ++i) {
      const float e = a[i];
      // With a byte of 100 in a, 200 in z and t at 15, u is 0.5 and the result 150. As u stays
      // between 0 and 1, the value stays between the two bytes and fits uint8_t; the cast drops
      // the fraction.
      out[i] = static_cast<uint8_t>(static_cast<int>((static_cast<float>(z[i]) - e) * u + e));
    }
    // Marks the buffer as used, so the compiler can't drop the stores as dead.
    benchmark::DoNotOptimize(out.data());
    t = t < 29 ? t + 1 : 1;
  });
}

BENCHMARK(BM_CombineImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  // A figure stays 0 when a command-line filter leaves its benchmark out; the ratio is then not
  // printed.
  if (blend_ms > 0 && plain_ms > 0)
    std::printf("720 x 486 background blend: combine_images %.3f ms, plain loop %.3f ms; blend / plain %.2f\n",
                blend_ms, plain_ms, blend_ms / plain_ms);
  return 0;
}
