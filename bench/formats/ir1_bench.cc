// IR1 coding and expanding of a 720 x 484 frame, beside libjpeg-turbo
// compressing and decompressing the same frame (quality 75, 4:2:0). Each
// iteration times both; the counters give each per frame and IR1's share of
// libjpeg's time.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "formats/reel.h"

namespace {

// Makes one synthetic frame in memory and gives it to both codecs, to IR1 as it stands and to the
// JPEG side through to_rgb, which drops alpha. Each benchmark wraps its two jobs in closures over
// data prepared beforehand; side_by_side runs them in turn and leaves the averages as counters.
// Decompressing first codes the frame once with each codec, outside the timed loop.
constexpr int kWidth = 720, kHeight = 484;

// A frame of soft gradients with a few hard-edged shapes, like a title.
std::vector<uint8_t> frame_abgr() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  std::mt19937 rng(4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
      // Blocks are 40 pixels wide, one column in three, in every second 60-line band: the first
      // covers x 40 to 79, y 60 to 119. Only pixels outside them draw noise, and the fixed seed
      // repeats it on each run.
      const bool letter = ((x / 40) % 3 == 1) && ((y / 60) % 2 == 1);
      p[0] = 255;
      p[1] = letter ? 250 : uint8_t(x * 255 / kWidth);
      p[2] = letter ? 240 : uint8_t(y * 255 / kHeight);
      p[3] = letter ? 30 : uint8_t(128 + (rng() & 7));
    }
  return px;
}

std::vector<uint8_t> to_rgb(const std::vector<uint8_t>& abgr) {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (size_t i = 0, j = 0; i < abgr.size(); i += 4, j += 3) rgb[j] = abgr[i + 3], rgb[j + 1] = abgr[i + 2], rgb[j + 2] = abgr[i + 1];
  return rgb;
}

std::vector<uint8_t> jpeg_compress(const std::vector<uint8_t>& rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Given a null pointer and zero size, the library allocates the buffer itself. The pointer and
  // size are final only after jpeg_finish_compress, so the copy waits for it, and freeing falls to
  // this function.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first; they also reset the quality, so
  // jpeg_set_quality must follow.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(c.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// The caller sizes rgb beforehand to kWidth x kHeight x 3 bytes, because rows are decoded straight
// into it at a pitch fixed by kWidth.
void jpeg_decompress(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& rgb) {
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), jpeg.size());
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &rgb[size_t(d.output_scanline) * kWidth * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

template <typename A, typename B>
void side_by_side(benchmark::State& state, A ours, B theirs) {
  using clock = std::chrono::steady_clock;
  double ir1 = 0, jpeg = 0;
  for (auto _ : state) {
    const auto t0 = clock::now();
    ours();
    // One reading ends our time and starts theirs, so no gap falls between the two.
    const auto t1 = clock::now();
    theirs();
    const auto t2 = clock::now();
    ir1 += std::chrono::duration<double, std::micro>(t1 - t0).count();
    jpeg += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["ir1_us"] = ir1 / n;
  state.counters["jpeg_us"] = jpeg / n;
  state.counters["ir1_over_jpeg"] = ir1 / jpeg;
}

void BM_Compress(benchmark::State& state) {
  const std::vector<uint8_t> abgr = frame_abgr(), rgb = to_rgb(abgr);
  // Room for 18 bytes per 4 x 4 block plus 4: 180 x 121 blocks make 392,044 bytes.
  std::vector<uint8_t> out(4 + 18 * size_t(kWidth / 4) * (kHeight / 4));
  int bytes = 0;
  std::vector<uint8_t> jpeg;
  side_by_side(state, [&] { bytes = orvane::IR1_compress(abgr.data(), kWidth, kHeight, out.data(), 200); },
               [&] { jpeg = jpeg_compress(rgb); });
  state.counters["ir1_bytes"] = bytes;
  state.counters["jpeg_bytes"] = double(jpeg.size());
}

void BM_Decompress(benchmark::State& state) {
  const std::vector<uint8_t> abgr = frame_abgr(), rgb = to_rgb(abgr);
  std::vector<uint8_t> coded(4 + 18 * size_t(kWidth / 4) * (kHeight / 4));
  // Cut to the length the coder returned, since the decoder is passed coded.size().
  coded.resize(size_t(orvane::IR1_compress(abgr.data(), kWidth, kHeight, coded.data(), 200)));
  const std::vector<uint8_t> jpeg = jpeg_compress(rgb);
  uint8_t* table = orvane::IR1_init_tables();
  std::vector<uint8_t> pixels(abgr.size()), back(rgb.size());
  side_by_side(state, [&] { orvane::IR1_decompress(table, coded.data(), coded.size(), pixels.data(), kWidth, kHeight); },
               [&] { jpeg_decompress(jpeg, back); });
  std::free(table);
}

BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

}  // namespace
