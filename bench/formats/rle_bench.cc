// The run-length writers on a 720 x 486 frame of the render loop
// benchmark's title (the closeness check's kept frame): for the SGI and RLA
// coders, our coder of the frame's channel rows against a plain coder of
// the same job (one sample a step, the same bytes), and every run-length
// writer's whole file (SGI, RLA, Targa, Alias, Softimage) against memcpy of
// the frame. Prints ms a frame and the ratios, and each writer's processor
// time beside its wall time.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/manual_time.h"
#include "formats/alias.h"
#include "formats/rla.h"
#include "formats/rows.h"
#include "formats/sgi.h"
#include "formats/softimage.h"
#include "formats/targa.h"
#include "platform/sgi_image/sgi_image.h"

namespace orvane {
namespace {

// Loads one picture, times coders and file writers on it, and keeps the results in namespace
// variables that print_summary reads once the benchmarks have run. frame() builds the picture on
// first use and ends the program if it cannot be read. The coder benchmarks run twice, argument 0
// for our coder and 1 for the plain one; the first of these also codes the rows with the plain
// coder, untimed, to compare the bytes. The writer benchmark takes an index from 0 to 4 that
// selects the format, its file suffix and its slot in the result arrays.
constexpr int kWidth = 720, kHeight = 486;

// The frame as the writers take it: A, B, G, R, row 0 at the bottom.
PixelFrame& frame() {
  static PixelFrame f = [] {
    PixelFrame out(kWidth, kHeight);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = ORVANE_SOURCE_DIR "/tests/render_output/data/closeness/still_fields_off.png";
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
      image.format = PNG_FORMAT_RGBA;
      // Sized from the format just set, four bytes a pixel, so the format has to be assigned
      // before this.
      rgba.resize(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) || image.width != kWidth ||
          image.height != kHeight)
        rgba.clear();
    }
    if (rgba.empty()) {
      std::fprintf(stderr, "rle_bench: %s cannot be read\n", path.c_str());
      std::exit(1);
    }
    for (int y = 0; y < kHeight; ++y) {
      // The PNG's top line goes to the last row, and 3 - c reverses the channels: c = 0 takes the
      // alpha at offset 3, c = 3 the red at offset 0.
      uint8_t* row = out.row(kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 4; ++c) row[4 * x + c] = rgba[(size_t(y) * kWidth + x) * 4 + 3 - c];
    }
    return out;
  }();
  return f;
}

// The frame's channel rows as the SGI writer codes them: R, G, B, A.
std::vector<std::vector<uint16_t>> sgi_rows() {
  // Gives 486 x 4 = 1944 rows of 720 samples, the 8-bit values widened to 16 bits because the
  // coders take 16-bit input.
  std::vector<std::vector<uint16_t>> rows;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* p = frame().get(y);
    for (int c : {kR, kG, kB, kA}) {
      std::vector<uint16_t> row(kWidth);
      for (int x = 0; x < kWidth; ++x) row[x] = p[4 * x + c];
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The SGI coder one sample a step.
size_t plain_sgi(const uint16_t* in, size_t n, uint8_t* out) {
  // Writes literals as 0x80 | count and then the samples, runs as a count and one sample, and a
  // zero at the end of the row. The samples 5 5 7 7 7 become 82 05 05 03 07 00 in hex: the pair of
  // fives stays literal, since only three equal samples start a run. The returned length includes
  // the closing zero.
  uint8_t* const start = out;
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j + 2 < n && !(in[j] == in[j + 1] && in[j + 1] == in[j + 2])) ++j;
    // Fewer than three samples remain at j, so no run can begin there and the literal takes in the
    // rest of the row.
    if (j + 2 >= n) j = n;
    while (i < j) {
      const size_t todo = std::min<size_t>(126, j - i);
      *out++ = uint8_t(0x80 | todo);
      for (size_t k = 0; k < todo; ++k) *out++ = uint8_t(in[i + k]);
      i += todo;
    }
    if (i >= n) break;
    size_t k = i;
    while (k < n && in[k] == in[i]) ++k;
    while (i < k) {
      // The count has seven bits and is capped at 126, so a run of 130 comes out as packets of 126
      // and 4.
      const size_t todo = std::min<size_t>(126, k - i);
      *out++ = uint8_t(todo);
      *out++ = uint8_t(in[i]);
      i += todo;
    }
  }
  *out++ = 0;
  return size_t(out - start);
}

// The RLA coder one byte a step.
int plain_rla(const uint8_t* plane, uint8_t* output, int width) {
  // Here two equal bytes already make a run, stored as its length less one, while a literal stores
  // its length negated. The bytes 9 4 4 4 become 255 9 2 4. Neither kind of packet takes more than
  // two bytes for each byte it codes, which bounds the output at 2 * width.
  int out = 0, p = 0;
  while (p < width) {
    if (width - p >= 2 && plane[p] == plane[p + 1]) {
      int n = 2;
      while (n < 127 && p + n < width && plane[p + n] == plane[p + n - 1]) ++n;
      output[out++] = uint8_t(n - 1);
      output[out++] = plane[p];
      p += n;
    } else {
      int n = 1;
      while (n < 127 && p + n < width) {
        // Stops the literal just before the next equal pair, so that the pair opens a run on the
        // next pass.
        if (p + n + 1 < width && plane[p + n] == plane[p + n + 1]) break;
        ++n;
      }
      output[out++] = uint8_t(-n);
      std::memcpy(output + out, plane + p, size_t(n));
      out += n;
      p += n;
    }
  }
  return out;
}

using orvane::bench::seconds_per_run;

// Seconds per run, zero until the benchmark concerned has run; print_summary tests its divisors
// for this. A later call of the same benchmark overwrites the earlier result.
double memcpy_seconds = 0;
double sgi_ours = 0, sgi_plain = 0, rla_ours = 0, rla_plain = 0;
bool sgi_same = false, rla_same = false;
const char* const kWriters[5] = {"SGI", "RLA", "Targa", "Alias", "Softimage"};
double writer_seconds[5] = {0, 0, 0, 0, 0}, writer_cpu[5] = {0, 0, 0, 0, 0};

double thread_cpu_seconds() {
  // This clock counts only the calling thread's processor time, so waiting for the disk or for a
  // turn on the processor is left out.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}
long writer_bytes[5] = {0, 0, 0, 0, 0};

void BM_Memcpy(benchmark::State& state) {
  // Allocated before timing starts, so the measured work is the copy alone.
  std::vector<uint8_t> to(frame().pixels().size());
  memcpy_seconds = seconds_per_run(state, [&] {
    std::memcpy(to.data(), frame().pixels().data(), to.size());
    benchmark::DoNotOptimize(to.data());
  });
}
BENCHMARK(BM_Memcpy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void BM_SgiCoder(benchmark::State& state) {
  const bool plain = state.range(0) != 0;
  const std::vector<std::vector<uint16_t>> rows = sgi_rows();
  std::vector<uint8_t> out(rows.size() * sgi_image::rle_max_bytes(kWidth, 1));
  size_t bytes = 0;
  (plain ? sgi_plain : sgi_ours) = seconds_per_run(state, [&] {
    // Starts again at the front of out on each run; otherwise the offsets would grow past the
    // buffer, which holds one frame's rows.
    bytes = 0;
    for (const auto& row : rows)
      bytes += plain ? plain_sgi(row.data(), row.size(), out.data() + bytes)
                     : sgi_image::rle_encode(row.data(), row.size(), 1, false, out.data() + bytes);
    benchmark::DoNotOptimize(out.data());
  });
  if (!plain) {
    std::vector<uint8_t> other(out.size());
    size_t other_bytes = 0;
    for (const auto& row : rows) other_bytes += plain_sgi(row.data(), row.size(), other.data() + other_bytes);
    // The lengths are compared first, so memcmp runs only over a length that both outputs share.
    sgi_same = other_bytes == bytes && std::memcmp(other.data(), out.data(), bytes) == 0;
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SgiCoder)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void BM_RlaCoder(benchmark::State& state) {
  const bool plain = state.range(0) != 0;
  std::vector<std::vector<uint8_t>> planes;
  for (int y = 0; y < kHeight; ++y)
    for (int c : {kR, kG, kB, kA}) {
      std::vector<uint8_t> plane(kWidth);
      for (int x = 0; x < kWidth; ++x) plane[x] = frame().get(y)[4 * x + c];
      planes.push_back(std::move(plane));
    }
  // 1442 bytes for each 720-byte plane, above the 1440 that the plain coder can need.
  std::vector<uint8_t> out(planes.size() * (2 * kWidth + 2));
  size_t bytes = 0;
  (plain ? rla_plain : rla_ours) = seconds_per_run(state, [&] {
    bytes = 0;
    for (const auto& plane : planes)
      bytes += size_t(plain ? plain_rla(plane.data(), out.data() + bytes, kWidth)
                            : RLB_EncodeChannel(plane.data(), out.data() + bytes, kWidth));
    benchmark::DoNotOptimize(out.data());
  });
  if (!plain) {
    std::vector<uint8_t> other(out.size());
    size_t other_bytes = 0;
    for (const auto& plane : planes) other_bytes += size_t(plain_rla(plane.data(), other.data() + other_bytes, kWidth));
    rla_same = other_bytes == bytes && std::memcmp(other.data(), out.data(), bytes) == 0;
  }
}
BENCHMARK(BM_RlaCoder)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void BM_Writer(benchmark::State& state) {
  const int which = int(state.range(0));
  // In memory where the machine has it: the disk's own speed is not the
  // writer's.
  std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/orvane-rle-bench-XXXXXX" : "/tmp/orvane-rle-bench-XXXXXX";
  // mkdtemp replaces the X's in place, so dir points into pattern's own buffer, which must live
  // until the folder is removed.
  char* dir = pattern.data();
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // Same order as kWriters and the switch below; a new format has to be added at the same index in
  // each.
  const char* suffix[5] = {"rgb", "rla", "tga", "als", "pic"};
  const std::string path = std::string(dir) + "/frame." + suffix[which];
  const ImageBounds b{0, kWidth, 0, kHeight};
  bool ok = true;
  // Counted here because seconds_per_run decides how often the closure is called, and the
  // processor time has to be divided by that number.
  int64_t runs = 0;
  const double cpu0 = thread_cpu_seconds();
  writer_seconds[which] = seconds_per_run(state, [&] {
    ++runs;
    int done = 0;
    switch (which) {
      case 0: done = sgi_write_rows(path.c_str(), kWidth, kHeight, frame()); break;
      case 1: done = rlb_write(path.c_str(), b, frame()); break;
      case 2: done = tga_write(path.c_str(), b, frame()); break;
      case 3: done = alias_write(path.c_str(), kWidth, kHeight, frame()); break;
      default: done = soft_write(path.c_str(), kWidth, kHeight, frame()); break;
    }
    // One failed write keeps this false for good, so a later success cannot hide it.
    ok = ok && done;
  });
  writer_cpu[which] = runs ? (thread_cpu_seconds() - cpu0) / double(runs) : 0;
  if (!ok) state.SkipWithError("the writer failed");
  // Each run writes the same path, so the size read is that of the last file written.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    writer_bytes[which] = std::ftell(f);
    std::fclose(f);
  }
  // The file goes first, since rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_Writer)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void print_summary() {
  auto ms = [](double s) { return s * 1e3; };
  std::printf("\nrun-length writing of a %d x %d frame of the benchmark title; memcpy of the frame %.3f ms\n", kWidth,
              kHeight, ms(memcpy_seconds));
  std::printf("coders of the frame's channel rows: ours, plain (one sample a step), ours / plain, ours / memcpy\n");
  std::printf("  SGI  %.3f ms, plain %.3f ms, %.3f, %.1f, same bytes %s\n", ms(sgi_ours), ms(sgi_plain),
              sgi_plain > 0 ? sgi_ours / sgi_plain : 0, memcpy_seconds > 0 ? sgi_ours / memcpy_seconds : 0,
              sgi_same ? "yes" : "NO");
  std::printf("  RLA  %.3f ms, plain %.3f ms, %.3f, %.1f, same bytes %s\n", ms(rla_ours), ms(rla_plain),
              rla_plain > 0 ? rla_ours / rla_plain : 0, memcpy_seconds > 0 ? rla_ours / memcpy_seconds : 0,
              rla_same ? "yes" : "NO");
  std::printf("whole files written (to /dev/shm, else /tmp): ms a frame, bytes, writer / memcpy\n");
  for (int i = 0; i < 5; ++i)
    std::printf("  %-9s %.3f ms (%.3f ms of processor time), %ld bytes, %.1f\n", kWriters[i], ms(writer_seconds[i]),
                ms(writer_cpu[i]), writer_bytes[i], memcpy_seconds > 0 ? writer_seconds[i] / memcpy_seconds : 0);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The summary has to come last, as it prints what the benchmarks left behind.
  orvane::print_summary();
  return 0;
}
